// Whole computations with the spline collocation (a negative corner
// parameter on the profile line) through the library's entry: a sinusoid
// against the graded mesh, dielectric and perfectly conducting, small
// meshes on both sides of N = 28 (where the near-diagonal range of the
// conical block meets itself across the seam), and cornered profiles.
// The longer convergence tables are in spline_convergence_slow_test.cpp.
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "spline_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// The graded mesh converges spectrally on the sinusoid: at N = 80 it is
// exact to the spline's accuracy, which the spline's own level difference
// bounds. Both media kinds of the substrate.
TEST_F(SplineRuns, SinusoidAgreesWithTheGradedMesh) {
  for (const C substrate : {C(2.25, 0.0), kConductor}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << substrate << (m.te ? " TE" : " TM") << " phi " << m.phi);
      const Solved g = run(fourier_sinusoid(false), 80, m.te, m.phi, substrate);
      const Solved s80 = run(fourier_sinusoid(true), 80, m.te, m.phi, substrate);
      const Solved s160 = run(fourier_sinusoid(true), 160, m.te, m.phi, substrate);
      ASSERT_EQ(s160.o.status, 0) << s160.o.log;
      const double level = max_difference(s80, s160), agree = max_difference(g, s160);
      EXPECT_LT(agree, level);
      EXPECT_LT(level, 5e-8);
      EXPECT_LT(defect(s160), 1e-9);
    }
  }
}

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

// A triangle and a trapezoid: both converge and close the energy balance of
// a lossless substrate as N doubles. (The corner terms of the diagonal are
// checked entry by entry with the fills: with grading exponents of 4 and 5
// the density at the corner node enters the far field with a vanishing
// weight, so the efficiencies hardly depend on them.)
TEST_F(SplineRuns, CorneredProfilesConvergeAndConserveEnergy) {
  for (const std::string& g : {triangle(), trapezoid()}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << g << (te ? " TE" : " TM"));
      const Solved a = run(g, 80, te), b = run(g, 160, te);
      ASSERT_EQ(a.o.status, 0) << a.o.log;
      ASSERT_EQ(b.o.status, 0) << b.o.log;
      std::printf("%s %s: level difference %.3e, energy defects %.3e %.3e\n", g.substr(0, 3).c_str(),
                  te ? "TE" : "TM", max_difference(a, b), defect(a), defect(b));
      EXPECT_LT(max_difference(a, b), 2e-4);
      EXPECT_LT(defect(b), defect(a) / 4.0);
      EXPECT_LT(defect(b), 2e-5);
    }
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
