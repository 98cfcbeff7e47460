// Whole computations with the spline collocation (a negative corner
// parameter on the profile line) through the library's entry: small meshes
// on both sides of N = 28 (where the near-diagonal range of the conical
// block meets itself across the seam), and 1 against 8 threads. The
// comparisons with the graded mesh and the convergence of cornered
// profiles are in spline_convergence_slow_test.cpp.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "spline_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// The exact Cauchy part of the conical block is added with the offset of
// the column's image nearest to the row for every N. Taking the far image
// for some entries (as a single correction across the seam would for
// N <= 28, and a parameter difference wrapped at 2 radians for N <= 50)
// leaves errors of about 1e-2 at every N up to 50; here the error stays at
// the level of its neighbours through N = 28 and 32 (the TM error is flat
// there: the rule's orders step at N = 34).
TEST_F(SplineRuns, SmallMeshesContinueSmoothlyThroughTheSeamRange) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    const Solved ref = run(fourier_sinusoid(true), 160, te, 30.0);
    double lo = 1.0, hi = 0.0;
    for (int N : {24, 28, 32}) {
      const Solved s = run(fourier_sinusoid(true), N, te, 30.0);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const double e = max_difference(s, ref);
      std::printf("conical %s N %d: error %.3e\n", te ? "TE" : "TM", N, e);
      EXPECT_LT(e, 5e-6) << N;
      lo = std::min(lo, e);
      hi = std::max(hi, e);
    }
    EXPECT_LT(hi / lo, 3.0);
  }
}

// The spline fills' kernel passes run on the team, their stores on the
// calling thread: a conical solve of the trapezoid gives the same
// efficiencies with 1 and with 8 threads.
TEST_F(SplineRuns, OneAndEightThreadsGiveTheSameEfficiencies) {
  const int saved = omp_get_max_threads();
  omp_set_num_threads(1);
  const Solved one = run(trapezoid(), 40, true, 30.0);
  omp_set_num_threads(8);
  const Solved eight = run(trapezoid(), 40, true, 30.0);
  omp_set_num_threads(saved);
  ASSERT_EQ(one.o.status, 0) << one.o.log;
  ASSERT_EQ(eight.o.status, 0) << eight.o.log;
  EXPECT_LT(max_difference(one, eight), 1e-13);
}

}  // namespace
}  // namespace grating::testing_host
