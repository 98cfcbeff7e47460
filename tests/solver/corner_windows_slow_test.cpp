// Convergence of whole computations on lamellar gratings, whose corners
// need the corner windows: the level-to-level differences with windows
// (imod 4) against the graded fills alone (imod 0), the energy balance, the
// independence of a horizontal shift of the ridge, and a lossy metal ridge
// whose absorbed power converges. Prints the tables the notes quote.
//
// The differences fall like about N^-(q-1) or a little faster for q = 4
// (a factor 8 to 19 per doubling from N = 160 to 2560) and no faster for
// q = 5 (about 11 per doubling): the density per unit of
// the mesh parameter leaves a corner like |t - t_c|^(q-1) with a different
// factor on each side, which the cubic cardinal functions of a window
// interpolate across the corner node. Raising the Gauss orders inside the
// windows changes nothing measurable. The efficiencies are checked against
// the spline collocation, an independent discretisation of the same
// equations: the energy balance and the level differences alone would not
// show a limit that is off (without windows the graded mesh converges, with
// small differences and a closing balance, to efficiencies about 1 % away).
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
// differences keep falling at about the power q - 1 = 3 or faster (by 11
// from N = 640 to 1280, TE and TM), the energy defect with them (from 5e-8
// and 4e-8 at N = 320, where the corner windows' rules take two more
// points than at 640, to 4.8e-9 and 2.3e-9 at N = 1280; at least by 2.3 a
// doubling).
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
    EXPECT_LT(t.diff[1], t.diff[0] / 8.0);
    for (std::size_t k = 1; k < Ns.size(); ++k) EXPECT_LT(t.defect[k], t.defect[k - 1] / 2.0) << Ns[k];
    EXPECT_LT(t.defect.back(), 1e-8);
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

// The metal ridge of the notes at normal incidence (LAM 0.3 0.5, lambda
// 632.8, TM): its kernel decays over 1/Im kappa, 0.015 period. At N = 400
// and 480, graded with q = 3 and 4, every efficiency lies within 5e-7 of
// the incident power of the q = 4 ridge at N = 1440 (itself about 1e-8 from
// N = 2880). When the log factors' switch began at r_out/2, the factor's
// bump, unresolved on the ridge's sides, held these levels 3.6e-6 (q = 3,
// N = 400) and 1.9e-6 (q = 4, N = 480) off, erratic in N.
TEST_F(CornerRuns, LamellarMetalInTMIsResolvedByN480) {
  Setting c;
  c.te = false;
  c.theta = 0.0;
  c.eps = std::complex<double>(0.22, 6.71) * std::complex<double>(0.22, 6.71);
  const Table limit = levels(*this, c, {1440}, "LAM 0.3 0.5 4.0\n");
  ASSERT_EQ(limit.runs.size(), 1u);
  std::printf("metal ridge h 0.3 w 0.5, eps (0.22+6.71i)^2, theta 0, TM, imod 4, against q 4 at N = 1440\n");
  for (const char* q : {"3.0", "4.0"}) {
    const Table t = levels(*this, c, {400, 480}, std::string("LAM 0.3 0.5 ") + q + "\n");
    ASSERT_EQ(t.runs.size(), 2u) << q;
    for (const Solved& s : t.runs) {
      const double off = max_difference(s, limit.runs[0]);
      std::printf("  q %s  max|diff| %.3e\n", q, off);
      EXPECT_LT(off, 5e-7) << "q " << q;
    }
  }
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
    // The conductor's corner singularity is stronger than the dielectric's;
    // before the window rows took the columns next to the window with the
    // cardinal functions, the TE differences stalled near 1.4e-5 from
    // N = 160 on. Now they fall by more than 10 from N = 160 to 320.
    EXPECT_LT(windows.diff.back(), 0.05 * plain.diff.back());
    EXPECT_LT(windows.diff[2], windows.diff[1] / 8.0);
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

// The spline collocation of the same profile: a negative corner window on
// the profile line (the trailing value after shift and node count).
std::string spline_of(const std::string& profile_line) { return profile_line + " 0 0 -1"; }

// The graded mesh with corner windows (imod 4) and the spline collocation
// converge to the same efficiencies: the finest levels of the two agree to
// the larger of their last level differences. A corner term, window entry
// or corner grading that moved the graded mesh's limit would show here
// although the energy still balanced; without windows the gap is twice the
// last level difference for glass and twenty times for the metal ridge.
// The spline collocation is run one level coarser: it costs about fifteen
// times as much per level.
TEST_F(CornerRuns, WindowsAndSplineCollocationConvergeToOneLimit) {
  Setting glass;
  Setting metal;
  metal.lambda = 1000.0;
  metal.theta = 30.0;
  metal.eps = std::complex<double>(0.22, 6.71) * std::complex<double>(0.22, 6.71);
  struct Case {
    const char* name;
    Setting s;
    bool te;
    std::string profile;  // the profile line without its line end
    std::vector<int> graded, spline;
  };
  const std::string ridge = "LAM 0.4 0.5 4.0", triangle = "TRI 0.3 0.4 4.0";
  const Case cases[] = {
      {"glass ridge TE", glass, true, ridge, {320, 640}, {160, 320}},
      {"glass ridge TM", glass, false, ridge, {320, 640}, {160, 320}},
      {"metal ridge TM", metal, false, ridge, {640, 1280}, {320, 640}},
      {"glass echelette TE", glass, true, triangle, {320, 640}, {160, 320}},
  };
  std::printf("graded mesh (imod 4) against spline collocation at the finer level of each\n"
              "  case                  N graded  diff          N spline  diff          gap\n");
  for (const Case& k : cases) {
    Setting c = k.s;
    c.te = k.te;
    const Table graded = levels(*this, c, k.graded, k.profile + "\n");
    const Table spline = levels(*this, c, k.spline, spline_of(k.profile) + "\n");
    ASSERT_EQ(graded.diff.size(), 1u) << k.name;
    ASSERT_EQ(spline.diff.size(), 1u) << k.name;
    const double gap = max_difference(graded.runs.back(), spline.runs.back());
    std::printf("  %-18s %5d     %.3e  %5d     %.3e     %.3e\n", k.name, k.graded.back(), graded.diff[0],
                k.spline.back(), spline.diff[0], gap);
    EXPECT_LT(gap, std::max(graded.diff[0], spline.diff[0])) << k.name;
  }
}

// The rows of a window integrate the columns next to it with the cardinal
// functions too. Before they did, the plain entries there held the graded
// mesh off its limit by an amount that did not fall with N while the level
// differences kept falling and the energy balanced: with imod 4 the glass
// ridge's specular order stayed 2.2e-8 off from N = 1280 on, with imod 2
// 0.1 % off. Now imod 4 at N = 1280 gives the specular order of the spline
// collocation at N = 1280 (an independent discretisation, itself about
// 2e-9 from its limit there) to 2.2e-9, and imod 2 all orders to 1e-6
// (what is left there comes from the rows next to so narrow a window,
// which integrate across the corner with the plain rule).
TEST_F(CornerRuns, NarrowWindowsReachTheSplineCollocationLimit) {
  const std::string ridge = "LAM 0.4 0.5 4.0";
  Setting c;
  const Table spline = levels(*this, c, {1280}, spline_of(ridge) + "\n");
  ASSERT_EQ(spline.runs.size(), 1u);
  const Solved& ref = spline.runs[0];
  std::printf("glass ridge TE, N = 1280, against the spline collocation\n  imod   specular gap   max gap\n");
  for (int imod : {2, 4}) {
    c.imod = imod;
    const Table graded = levels(*this, c, {1280}, ridge + "\n");
    ASSERT_EQ(graded.runs.size(), 1u);
    const Solved& g = graded.runs[0];
    const double specular = std::fabs(g.eff_top(g.at_top(0)) - ref.eff_top(ref.at_top(0))) / 100.0;
    const double gap = max_difference(g, ref);
    std::printf("  %4d   %.3e      %.3e\n", imod, specular, gap);
    if (imod == 4) {
      EXPECT_LT(specular, 3e-9);
      EXPECT_LT(gap, 2e-8);
    } else {
      EXPECT_LT(gap, 3e-6);
    }
  }
}

// Profiles whose corners are not right angles: an echelette (apex angle
// about 112 degrees, base corners reflex from above) and a trapezoid ridge
// (obtuse top corners, reflex base corners, one corner on the period seam).
// Both converge, at least by a factor 3 per doubling, and close the energy
// balance to a few 1e-9 at N = 1280.
TEST_F(CornerRuns, EcheletteAndTrapezoidConvergeAndConserveEnergy) {
  const std::vector<int> Ns{160, 320, 640, 1280};
  const char* profiles[] = {"TRI 0.3 0.4 4.0\n", "POL 4 4.0 0.0\n0.0 0.0\n0.3 0.15\n0.6 0.15\n0.9 0.0\n"};
  for (const char* profile : profiles) {
    for (bool te : {true, false}) {
      Setting c;
      c.te = te;
      const Table t = levels(*this, c, Ns, profile);
      ASSERT_EQ(t.diff.size(), Ns.size() - 1) << profile;
      std::printf("%.3s profile, glass, lambda 632.8, theta 10, %s, imod 4\n     N   max|diff|   defect\n", profile,
                  te ? "TE" : "TM");
      for (std::size_t k = 0; k < Ns.size(); ++k)
        std::printf("  %4d   %.3e   %.3e\n", Ns[k], k ? t.diff[k - 1] : 0.0, t.defect[k]);
      for (std::size_t k = 1; k < t.diff.size(); ++k) EXPECT_LT(t.diff[k], t.diff[k - 1] / 3.0) << profile << Ns[k + 1];
      EXPECT_LT(t.defect.back(), 3e-9) << profile;
    }
  }
}

// A right-angled ridge written as a polygon gives the lamellar kind's
// efficiencies to the level difference (the two kinds share the corner
// grading but not the distribution of the nodes over the sides).
TEST_F(CornerRuns, RightAngledPolygonMatchesTheLamellarKind) {
  const std::vector<int> Ns{160, 320};
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    const Table lam = levels(*this, c, Ns, "LAM 0.4 0.5 4.0\n");
    const Table pol = levels(*this, c, Ns, "POL 4 4.0 0.0\n0.25 0.0\n0.25 0.4\n0.75 0.4\n0.75 0.0\n");
    ASSERT_EQ(lam.diff.size(), 1u);
    ASSERT_EQ(pol.diff.size(), 1u);
    const double gap = max_difference(lam.runs.back(), pol.runs.back());
    std::printf("right-angled ridge, %s, N = %d: polygon against lamellar %.3e (level differences %.3e, %.3e)\n",
                te ? "TE" : "TM", Ns.back(), gap, lam.diff[0], pol.diff[0]);
    EXPECT_LT(gap, std::min(lam.diff[0], pol.diff[0]));
  }
}

}  // namespace
}  // namespace grating::testing_host
