// Conical mounting on the lossless glass ridge (0.4 period high, half a
// period wide, eps 2.25, theta 10, phi 30, corner windows imod 4) with
// grading exponent 5 (the exponent 4 is the conical corner tests' ridge):
// the energy balance closes and the efficiencies settle as N grows, and the
// spline collocation agrees. This exercises the coupling block
// T1 V2 next to graded corners, where the tangential kernel's Cauchy part
// meets the corner windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class ConicalGrading : public SolverRuns {};

// Before the window rows took the plain rule past their cardinal entries
// and the corner rows the scale jump between their legs, the defect
// stalled: q = 5 at 2.6e-5 (s) and 1.4e-5 (p) from N = 640 on, q = 4 near
// 3e-7 with level differences rising again beyond N = 1280. Now, s / p:
//   q  N = 320          640              960              1600
//   4  4.8e-8/8.8e-8    1.6e-8/1.5e-8    7.2e-9/8.8e-9    1.7e-9/2.5e-9
//   5  4.0e-7/5.6e-7    3.0e-8/5.0e-8    6.7e-9/1.1e-8    5.9e-9/2.5e-9
// with level differences 640 -> 960 of 8e-9 / 6e-9 (q = 4) and
// 1.2e-8 / 1.9e-8 (q = 5), 1280 -> 1600 of 5e-10 to 1.5e-9.
TEST_F(ConicalGrading, EnergyBalanceClosesAtGradingExponentFive) {
  for (bool te : {true, false}) {
    Solved prev;
    for (int N : {320, 640, 960}) {
      ParamRecord r = polarised(base(1.0, 2.25, 10.0), te);
      r.ndis = N;
      r.imod = 4;
      r.phi = 30.0;
      const Solved a = solve(r, "LAM 0.4 0.5 5.0\n");
      ASSERT_EQ(a.o.status, 0) << a.o.log;
      const double diff = N > 320 ? max_difference(a, prev) : 0.0;
      std::printf("conical ridge q 5 %s, N = %4d: defect %.2e, level difference %.2e\n", te ? "s" : "p", N, defect(a),
                  diff);
      if (N == 960) {
        EXPECT_LT(defect(a), 2e-8) << (te ? "s" : "p");
        EXPECT_LT(diff, 3e-8) << (te ? "s" : "p");
      }
      prev = a;
    }
  }
}

// The spline collocation (a negative corner window on the profile line) is
// a second discretisation of the same equations: at q = 5 its finest level
// and the graded mesh's agree to within the spline's own level difference.
// Before the spline's corner rows took the scale jump between their legs
// its defect stalled at 2.9e-5 and the gap to the mended graded mesh stayed
// there (spline level difference 1.9e-6 at N = 640); now the defect falls
// 2.6e-6, 1.7e-7 at N = 320, 640 and the gap is 7.6e-8 there, against a
// level difference of 1.3e-6 (s; p alike).
TEST_F(ConicalGrading, SplineCollocationAndGradedMeshAgreeAtGradingExponentFive) {
  ParamRecord r = polarised(base(1.0, 2.25, 10.0), true);
  r.imod = 4;
  r.phi = 30.0;
  r.ndis = 1280;
  const Solved graded = solve(r, "LAM 0.4 0.5 5.0\n");
  ASSERT_EQ(graded.o.status, 0) << graded.o.log;
  r.ndis = 320;
  const Solved coarse = solve(r, "LAM 0.4 0.5 5.0 0 0 -1\n");
  r.ndis = 640;
  const Solved fine = solve(r, "LAM 0.4 0.5 5.0 0 0 -1\n");
  ASSERT_EQ(coarse.o.status, 0) << coarse.o.log;
  ASSERT_EQ(fine.o.status, 0) << fine.o.log;
  const double diff = max_difference(fine, coarse), gap = max_difference(fine, graded);
  std::printf("conical ridge q 5, s: spline N = 640 defect %.2e, level difference %.2e, gap to graded N = 1280 %.2e\n",
              defect(fine), diff, gap);
  EXPECT_LT(gap, diff);
  EXPECT_LT(defect(fine), 1e-6);
}

}  // namespace
}  // namespace grating::testing_host
