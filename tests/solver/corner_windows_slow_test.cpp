// Convergence of whole computations on lamellar gratings, whose corners
// need the corner windows: the level-to-level differences with windows
// (imod 4) against the graded fills alone (imod 0), the energy balance, the
// independence of a horizontal shift of the ridge, and a lossy metal ridge
// whose absorbed power converges. Prints the tables the notes quote.
//
// With exponent q the differences fall like about N^-(q-1) (q = 3: a factor
// 4 per doubling, q = 4: about 7): the density per unit of the mesh
// parameter leaves a corner like |t - t_c|^(q-1) with a different factor on
// each side, with and without windows; the windows lower the constant.
// Raising the Gauss orders inside the windows changes nothing measurable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

struct Setting {
  int N = 40;
  int imod = 4;
  double theta = 10.0, lambda = 632.8, phi = 0.0;
  bool te = true;
  std::complex<double> eps = 2.25;
};

class CornerRuns : public SolverRuns {
 public:
  Solved solve_public(const Setting& c, const std::string& geometry) {
    ParamRecord r = polarised(base(1.0, c.eps, c.theta), c.te);
    r.ndis = c.N;
    r.imod = c.imod;
    r.lambda = c.lambda;
    r.phi = c.phi;
    const Solved s = solve(r, geometry);
    if (s.o.status != 0) std::printf("%s\n%s\n", s.o.console.c_str(), s.o.log.c_str());
    return s;
  }
};

// The energy balance with windows closes to a few 1e-6 at N = 320, not to
// the kernel accuracy: rows outside the windows still integrate the
// density's corner singularity (graded with q = 4) with the plain rule,
// which limits the order to about h^2.2 on these ridges.

// Level-to-level differences (largest over all orders) and energy defects
// of one lamellar grating for the levels Ns.
struct Table {
  std::vector<double> diff, defect;
  std::vector<Solved> runs;
};

Table levels(CornerRuns& t, Setting c, const std::vector<int>& Ns, const std::string& geometry) {
  Table tab;
  for (int N : Ns) {
    c.N = N;
    tab.runs.push_back(t.solve_public(c, geometry));
    EXPECT_EQ(tab.runs.back().o.status, 0) << N;
    if (tab.runs.back().o.status != 0) break;
    tab.defect.push_back(defect(tab.runs.back()));
    if (tab.runs.size() > 1) tab.diff.push_back(max_difference(tab.runs.back(), tab.runs[tab.runs.size() - 2]));
  }
  return tab;
}

// The same grating without (imod 0) and with corner windows (imod 4),
// printed as one table under `title`.
struct WindowPair {
  Table plain, windows;
};

WindowPair without_and_with_windows(CornerRuns& t, Setting c, const std::vector<int>& Ns, const std::string& geometry,
                                    const std::string& title) {
  WindowPair r;
  c.imod = 0;
  r.plain = levels(t, c, Ns, geometry);
  c.imod = 4;
  r.windows = levels(t, c, Ns, geometry);
  if (r.plain.defect.size() != Ns.size() || r.windows.defect.size() != Ns.size()) return r;
  std::printf("%s\n     N   imod 0: max|diff|  defect      imod 4: max|diff|  defect\n", title.c_str());
  for (std::size_t k = 0; k < Ns.size(); ++k)
    std::printf("  %4d          %.3e   %.3e            %.3e   %.3e\n", Ns[k], k ? r.plain.diff[k - 1] : 0.0,
                r.plain.defect[k], k ? r.windows.diff[k - 1] : 0.0, r.windows.defect[k]);
  return r;
}

// A glass ridge 0.4 period high and half a period wide, TE and TM: with
// corner windows (imod 4) the differences fall markedly faster than with
// the graded fills alone (imod 0); the energy balance closes better at
// each level; and a horizontal shift of the ridge changes the
// efficiencies by less than the last level difference.
TEST_F(CornerRuns, LamellarGlassConvergesFasterWithCornerWindows) {
  const std::vector<int> Ns{40, 80, 160, 320};
  const std::string ridge = "LAM 0.4 0.5 4.0\n";
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    const WindowPair w = without_and_with_windows(*this, c, Ns, ridge,
        "lamellar glass ridge h 0.4 w 0.5 q 4, lambda 632.8, theta 10, " + std::string(te ? "TE" : "TM"));
    const Table& plain = w.plain;
    const Table& windows = w.windows;
    ASSERT_EQ(plain.diff.size(), 3u);
    ASSERT_EQ(windows.diff.size(), 3u);
    for (std::size_t k = 1; k < 3; ++k) EXPECT_LT(windows.diff[k], 0.2 * plain.diff[k]) << k;
    EXPECT_LT(windows.diff[2], windows.diff[1] / 3.0);
    EXPECT_LT(windows.defect.back(), 0.2 * plain.defect.back());
    EXPECT_LT(windows.defect.back(), 1e-5);

    // The same ridge 0.13 period further right (41.6 node steps at N = 320).
    c.N = Ns.back();
    const Solved shifted = solve_public(c, "LAM 0.4 0.5 4.0 0.13\n");
    ASSERT_EQ(shifted.o.status, 0);
    const double shift = max_difference(shifted, windows.runs.back());
    std::printf("  shift 0.13 at N = %d: max|diff| %.3e (last level difference %.3e)\n", Ns.back(), shift,
                windows.diff.back());
    EXPECT_LT(shift, 2.0 * windows.diff.back());
  }
}

// The same glass ridge on fine meshes: the steps next to the corners are
// tiny but still resolved, so the exponent 4 is kept (no regrading, which
// used to lower it to 3 and stall the energy balance near 1e-6), and the
// differences and the energy defect keep falling at about the third power
// of 1/N.
TEST_F(CornerRuns, LamellarGlassKeepsItsGradingOnFineMeshes) {
  const std::vector<int> Ns{320, 640, 1280};
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    const Table t = levels(*this, c, Ns, "LAM 0.4 0.5 4.0\n");
    ASSERT_EQ(t.diff.size(), 2u);
    std::printf("lamellar glass ridge h 0.4 w 0.5 q 4, lambda 632.8, theta 10, %s, imod 4\n"
                "     N   max|diff|   defect\n",
                te ? "TE" : "TM");
    for (std::size_t k = 0; k < Ns.size(); ++k)
      std::printf("  %4d   %.3e   %.3e\n", Ns[k], k ? t.diff[k - 1] : 0.0, t.defect[k]);
    for (std::size_t k = 0; k < Ns.size(); ++k)
      EXPECT_EQ(t.runs[k].o.console.find("refinement changed"), std::string::npos) << Ns[k];
    EXPECT_LT(t.diff[1], t.diff[0] / 5.0);
    for (std::size_t k = 1; k < Ns.size(); ++k) EXPECT_LT(t.defect[k], t.defect[k - 1] / 5.0) << Ns[k];
    EXPECT_LT(t.defect.back(), 2e-7);
  }
}

// A metal ridge in TM, eps = (0.22 + 6.71i)^2, period = wavelength,
// theta = 30: the efficiencies converge across the levels and the absorbed
// power 1 - sum R stays positive and converges.
TEST_F(CornerRuns, LamellarMetalInTMConverges) {
  const std::vector<int> Ns{80, 160, 320, 640};
  Setting c;
  c.te = false;
  c.imod = 4;
  c.lambda = 1000.0;
  c.theta = 30.0;
  c.eps = std::complex<double>(0.22, 6.71) * std::complex<double>(0.22, 6.71);
  const Table t = levels(*this, c, Ns, "LAM 0.4 0.5 4.0\n");
  ASSERT_EQ(t.diff.size(), 3u);
  std::printf("lamellar metal ridge h 0.4 w 0.5 q 4, eps (0.22+6.71i)^2, d = lambda, theta 30, TM, imod 4\n"
              "     N   max|diff|   absorbed 1 - sum R\n");
  for (std::size_t k = 0; k < Ns.size(); ++k)
    std::printf("  %4d   %.3e   %.10f\n", Ns[k], k ? t.diff[k - 1] : 0.0, t.defect[k]);
  for (std::size_t k = 0; k < Ns.size(); ++k) EXPECT_GT(1.0 - t.runs[k].sum() / 100.0, 0.0) << Ns[k];
  for (std::size_t k = 1; k < t.diff.size(); ++k) EXPECT_LT(t.diff[k], t.diff[k - 1] / 2.0) << k;
}

// The same ridge on a perfect conductor (both parts of eps below -1e8):
// windows in the single medium's blocks; lossless, so sum R = 1.
TEST_F(CornerRuns, LamellarPerfectConductorConvergesWithCornerWindows) {
  const std::vector<int> Ns{40, 80, 160, 320};
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    c.eps = std::complex<double>(-1e9, -1e9);
    const WindowPair w = without_and_with_windows(*this, c, Ns, "LAM 0.4 0.5 4.0\n",
        "lamellar perfect conductor h 0.4 w 0.5 q 4, lambda 632.8, theta 10, " + std::string(te ? "TE" : "TM"));
    const Table& plain = w.plain;
    const Table& windows = w.windows;
    ASSERT_EQ(plain.diff.size(), 3u);
    ASSERT_EQ(windows.diff.size(), 3u);
    // In TE the differences with windows stall near 1.4e-5 from N = 160 on
    // (the conductor's corner singularity is stronger than the dielectric's
    // and the rows outside the windows integrate it with the plain rule), so
    // only the gain over imod 0 is asserted.
    EXPECT_LT(windows.diff.back(), 0.5 * plain.diff.back());
    EXPECT_LT(windows.defect.back(), 0.2 * plain.defect.back());
  }
}

// Conical mounting (phi = 30, s and p): the windows of T1 carry the
// coupling of the two polarisations.
TEST_F(CornerRuns, LamellarGlassConicalWithCornerWindows) {
  const std::vector<int> Ns{80, 160, 320};
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    c.phi = 30.0;
    const WindowPair w = without_and_with_windows(*this, c, Ns, "LAM 0.4 0.5 4.0\n",
        "lamellar glass h 0.4 w 0.5 q 4, lambda 632.8, theta 10, phi 30, " + std::string(te ? "s" : "p"));
    const Table& plain = w.plain;
    const Table& windows = w.windows;
    ASSERT_EQ(plain.diff.size(), 2u);
    ASSERT_EQ(windows.diff.size(), 2u);
    EXPECT_LT(windows.diff.back(), 0.2 * plain.diff.back());
    EXPECT_LT(windows.defect.back(), plain.defect.back());
  }
}

}  // namespace
}  // namespace grating::testing_host
