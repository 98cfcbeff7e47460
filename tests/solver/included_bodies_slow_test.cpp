// Convergence of whole computations with included bodies, printed as the
// tables the notes quote: a glass cylinder in air (radius 0.2 period) with
// the free-space and the quasi-periodic interior kernel, TE and TM,
// classical and conical; a lossy cylinder whose absorbed power converges;
// a glass rectangle with corner windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "body_inputs.hpp"
#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

struct Setting {
  bool te = true;
  bool hankel = true;
  double phi = 0.0;
  C eps_body = 2.25;
};

class BodyConvergence : public SolverRuns {
 public:
  Solved at(const Setting& c, int N, const std::string& body) {
    ParamRecord r = polarised(base(1.0, 1.0, 10.0), c.te);
    r.nprof = 3;
    r.ndis = N;
    r.imod = 4;
    r.phi = c.phi;
    r.lambda = 632.8;
    r.period = 1000.0;
    r.lhelm = c.hankel ? 0 : 1;
    const std::string g = "PLA\n" + layer(300.0, 1.0) + body + "\n" + layer(500.0, c.eps_body) + "PLA\n";
    const Solved s = solve(r, g);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
};

struct Table {
  std::vector<double> diff, defect;
  Solved finest;
};

Table levels(BodyConvergence& t, const Setting& c, const std::vector<int>& Ns, const std::string& body,
             const char* title) {
  Table tab;
  Solved prev;
  std::printf("%s\n     N   level diff   1 - sum\n", title);
  for (std::size_t i = 0; i < Ns.size(); ++i) {
    const Solved s = t.at(c, Ns[i], body);
    if (s.o.status != 0) break;
    tab.defect.push_back(1.0 - s.sum() / 100.0);
    if (i > 0) tab.diff.push_back(max_difference(s, prev));
    std::printf("%6d   %10.3e   %10.3e\n", Ns[i], i > 0 ? tab.diff.back() : 0.0, tab.defect.back());
    prev = s;
  }
  tab.finest = prev;
  return tab;
}

const std::vector<int> kNs{32, 64, 128, 256, 512};

// Both interior kernels converge faster than any power of 1/N (the log
// weights carry the kernels' own log factors; a third-order rule would
// gain 8 per doubling, these gain 50 to 400) and close the energy balance
// to the kernel accuracy; at N = 512 the two kernels agree to the same
// (3e-11 to 1.5e-10).
// Measured (level difference / 1 - sum):
//                        free-space interior       quasi-periodic interior
//   TE, phi 0,  N = 128   5.9e-08 / 5.9e-11          1.2e-07 / 6.7e-11
//               N = 256   2.1e-10 / 6.0e-11          4.0e-10 / 2.2e-10
//               N = 512   9.4e-13 / 6.0e-11          1.3e-12 / 2.2e-10
//   TM, phi 0,  N = 512   1.6e-12 / 2.8e-10          3.8e-12 / 3.3e-10
//   TE, phi 30, N = 512   4.4e-12 / 3.2e-12          4.5e-12 / 7.0e-11
//   TM, phi 30, N = 512   2.9e-12 / 2.3e-12          3.0e-12 / 1.5e-10
// (With plain log weights the free-space fill converged at third order:
// 6e-7 and 1e-7 at N = 512.)
TEST_F(BodyConvergence, GlassCylinderConvergesWithBothInteriorKernels) {
  for (double phi : {0.0, 30.0}) {
    for (bool te : {true, false}) {
      Solved finest[2];
      for (bool hankel : {true, false}) {
        Setting c;
        c.te = te;
        c.hankel = hankel;
        c.phi = phi;
        char title[120];
        std::snprintf(title, sizeof title, "glass cylinder %s, %s interior kernel, phi %.0f", te ? "TE" : "TM",
                      hankel ? "free-space" : "quasi-periodic", phi);
        const Table t = levels(*this, c, kNs, "ELL 0.4 0.4 0 0", title);
        ASSERT_EQ(t.diff.size(), kNs.size() - 1);
        if (hankel) {
          for (std::size_t i = 1; i < t.diff.size(); ++i) EXPECT_LT(t.diff[i], t.diff[i - 1] / 30) << i;
        }
        EXPECT_LT(t.diff.back(), 1e-11);
        EXPECT_LT(std::fabs(t.defect.back()), 1e-9);
        finest[hankel ? 0 : 1] = t.finest;
      }
      const double d = max_difference(finest[0], finest[1]);
      std::printf("free-space against quasi-periodic at N = %d: %.3e\n", kNs.back(), d);
      EXPECT_LT(d, 1e-9);
    }
  }
}

// A lossy cylinder (eps 2.25 + 0.3i, a complex interior wave number): the
// absorbed power 1 - sum is positive at every level and its level
// differences shrink faster than any power of 1/N (measured TE: 1.2e-6,
// 1.2e-8, 1.6e-11, 3.1e-13 from N = 32 to 512).
TEST_F(BodyConvergence, LossyCylinderAbsorbsAConvergingPower) {
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    c.eps_body = C(2.25, 0.3);
    const Table t = levels(*this, c, kNs, "ELL 0.4 0.4 0 0", te ? "lossy cylinder TE" : "lossy cylinder TM");
    ASSERT_EQ(t.defect.size(), kNs.size());
    for (double a : t.defect) EXPECT_GT(a, 1e-3);
    std::printf("absorbed power differences:");
    for (std::size_t i = 1; i < t.defect.size(); ++i) {
      const double d = std::fabs(t.defect[i] - t.defect[i - 1]);
      std::printf(" %.3e", d);
      if (i > 1) {
        // 1e-12: the rounding floor of the sums at the finest levels
        EXPECT_LT(d, std::max(std::fabs(t.defect[i - 1] - t.defect[i - 2]) / 30, 1e-12)) << i;
      }
    }
    std::printf("\n");
  }
}

// A glass rectangle (corner grading 4, corner windows): both interior
// kernels converge, and agree to the level difference at the finest level.
TEST_F(BodyConvergence, GlassRectangleConvergesWithCornerWindows) {
  for (bool te : {true, false}) {
    Setting c;
    c.te = te;
    const Table on = levels(*this, c, {64, 128, 256, 512}, "REC 0.3 0.4 4 0.05", te ? "rectangle TE, free-space" : "rectangle TM, free-space");
    c.hankel = false;
    const Table off = levels(*this, c, {64, 128, 256, 512}, "REC 0.3 0.4 4 0.05", te ? "rectangle TE, quasi-periodic" : "rectangle TM, quasi-periodic");
    ASSERT_EQ(on.diff.size(), 3u);
    ASSERT_EQ(off.diff.size(), 3u);
    EXPECT_LT(on.diff.back(), on.diff.front() / 4);
    EXPECT_LT(std::fabs(on.defect.back()), 1e-5);
    EXPECT_LT(std::fabs(off.defect.back()), 1e-5);
  }
}

// Lossless spline-discretised bodies: level differences and 1 - sum by N.
// Measured (level difference / 1 - sum), TE; TM alike:
//                 circle (kind 12)       spline body (kind 16)   rectangle q 4         rectangle q 1.5
//   N =  64    3.6e-04 / -1.8e-04     2.2e-03 / -6.8e-04     2.9e-03 / -9.8e-05     7.2e-03 / 1.2e-02
//   N = 128    3.3e-04 / -1.7e-05     5.4e-04 / -3.1e-04     2.4e-04 /  6.0e-06     4.6e-03 / 7.3e-03
//   N = 256    3.1e-05 / -5.3e-07     1.9e-04 /  7.0e-05     4.9e-05 /  1.2e-06     2.6e-03 / 4.2e-03
//   N = 512    5.1e-07 / -3.0e-07     4.1e-05 /  1.3e-05     8.3e-07 /  1.5e-06     1.4e-03 / 2.3e-03
// The circle (TE; TM alike) differs by 2.1e-4, 1.3e-5, 1.1e-5 and 4.2e-8
// from N = 32 to 64, 128, 256 and 512 with 1 - sum 7.9e-6, -5.0e-6, 3.5e-9
// and -2.7e-8 at 64 .. 512: at 64 and 128 the near-singular rule's order
// window is one and two panels wide, and the logarithm on the 2-point
// panels beyond it errs alike at both; from 256 on it is four panels wide.
// (With 3-point sub-panels at the node itself the circle gave the column
// above.) It meets the graded-mesh circle (converged to 1e-12 at N = 512)
// within its last level difference. The
// spline body (a spline through 10 points of the circle) converges at
// about second order, exactly as the same body on the graded mesh does
// (3.5e-4, 1.9e-4, 2.8e-5): the curve, not the fill, sets that rate. A
// grading of 1.5 converges at first order, as on the graded mesh and as a
// lamellar profile with the spline collocation at q = 1.5 do: the corner
// density is not resolved by so weak a grading.
TEST_F(BodyConvergence, SplineBodiesConverge) {
  const std::vector<int> Ns{32, 64, 128, 256, 512};
  struct Case {
    std::string body;
    const char* name;
    double last_diff, last_defect;  // bounds at N = 512
  };
  const Case cases[] = {{"ELL 0.4 0.4 0 0 4096 -1", "circle", 2e-7, 1e-7},
                        {spline_circle(9, -1), "spline body", 1e-4, 3e-5},
                        {"REC 0.3 0.4 4 0.05 4096 -1", "rectangle q 4", 2e-6, 3e-6},
                        {"REC 0.3 0.4 1.5 0.05 4096 -1", "rectangle q 1.5", 3e-3, 5e-3}};
  for (const Case& k : cases) {
    for (bool te : {true, false}) {
      Setting c;
      c.te = te;
      char title[120];
      std::snprintf(title, sizeof title, "spline %s %s", k.name, te ? "TE" : "TM");
      const Table t = levels(*this, c, Ns, k.body, title);
      ASSERT_EQ(t.diff.size(), Ns.size() - 1);
      EXPECT_LT(t.diff.back(), k.last_diff);
      EXPECT_LT(std::fabs(t.defect.back()), k.last_defect);
      EXPECT_LT(t.diff.back(), t.diff[1] / 1.5);  // every body converges
      if (std::string(k.name) == "circle") {
        EXPECT_LT(t.diff[3], t.diff[1] / 64);
        const Solved graded = at(c, 512, "ELL 0.4 0.4 0 0");
        const double d = max_difference(t.finest, graded);
        std::printf("spline against graded-mesh circle at N = 512: %.3e\n", d);
        EXPECT_LT(d, 2 * t.diff.back());
      }
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
