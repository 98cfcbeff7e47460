// E1, the Faddeeva function (the general algorithm, its Taylor grid and
// erfcx on the imaginary axis) and the machine constants against
// high-precision values (tests/data/gen_special_functions_reference.py and
// binary128 evaluations here).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <quadmath.h>
#include <thread>
#include <vector>

#include "kernels/special_functions.hpp"
#include "tests/data/special_functions_reference.inc"

namespace grating {
namespace {

using cplx = std::complex<double>;

TEST(ExpIntE1, MatchesHighPrecisionAcrossAllThreeApproximations) {
  for (const auto& row : kE1Reference) {
    const double x = row[0], ref = row[1];
    EXPECT_NEAR(EXPINTE1(x), ref, 1e-14 * std::fabs(ref)) << "x = " << x;
  }
}

TEST(ExpIntE1, AgreesWithStandardLibraryExponentialIntegral) {
  // E1(x) = -Ei(-x): a second, independent implementation.
  for (double x = 0.01; x < 40.0; x *= 1.37) {
    const double ref = -std::expint(-x);
    EXPECT_NEAR(EXPINTE1(x), ref, 1e-14 * std::fabs(ref)) << "x = " << x;
  }
}

TEST(ExpIntE1, WorkedValues) {
  EXPECT_NEAR(EXPINTE1(1e-3), 6.331539364136149, 1e-14 * 6.33);
  EXPECT_NEAR(EXPINTE1(1.0), 0.21938393439552, 1e-13);
  EXPECT_NEAR(EXPINTE1(30.0), 3.0215520106888e-15, 1e-26);
}

// The general algorithm and the Taylor grid (inside its box, at its edges
// and beyond, where it hands over to the general algorithm). Inside the box
// both stay below 2.4e-15 on these points.
TEST(Faddeeva, MatchesHighPrecisionOnBothSidesOfEverySwitch) {
  for (auto* w : {&FADDEEVA, &FADDEEVAGRID})
    for (const auto& row : kFaddeevaReference) {
      double re, im;
      int32_t flag = 7;
      w(row[0], row[1], re, im, flag);
      const cplx ref(row[2], row[3]);
      const bool box = std::fabs(row[0]) < 6.5 && row[1] >= 0.0 && row[1] < 6.5;
      EXPECT_EQ(flag, 0);
      EXPECT_LE(std::abs(cplx(re, im) - ref), (box ? 5e-15 : 1e-13) * std::abs(ref))
          << (w == &FADDEEVA ? "general" : "grid") << " z = " << row[0] << " + i " << row[1];
    }
}

TEST(Faddeeva, LowerHalfPlaneFollowsReflection) {
  // w(z) = 2 exp(-z^2) - w(-z), the right side from the upper half plane.
  const cplx zs[] = {{0.3, -0.2}, {1.5, -0.8}, {-2.0, -1.0}, {4.0, -2.5}, {0.5, -3.0}};
  for (cplx z : zs) {
    double re, im, rr, ri;
    int32_t flag, f2;
    FADDEEVA(z.real(), z.imag(), re, im, flag);
    FADDEEVA(-z.real(), -z.imag(), rr, ri, f2);
    const cplx ref = 2.0 * std::exp(-z * z) - cplx(rr, ri);
    EXPECT_EQ(flag, 0);
    EXPECT_LE(std::abs(cplx(re, im) - ref), 1e-13 * std::abs(ref)) << z;
  }
}

// The Taylor grid against the general algorithm on a fine sweep of its box.
TEST(FaddeevaGrid, AgreesWithTheGeneralAlgorithmOverItsBox) {
  for (double x = -6.6; x <= 6.6; x += 0.0137)
    for (double y = 0.0; y <= 6.6; y += 0.0291) {
      double re, im, gre, gim;
      int32_t flag = 7, gflag = 7;
      FADDEEVA(x, y, re, im, flag);
      FADDEEVAGRID(x, y, gre, gim, gflag);
      ASSERT_EQ(gflag, 0);
      const cplx w(re, im);
      // Each within a few 1e-15 of w, so apart by at most about twice that.
      ASSERT_LE(std::abs(cplx(gre, gim) - w), 1e-14 * std::abs(w)) << "z = " << x << " + i " << y;
    }
}

// The grid is built on first use; fills make that use from many threads at
// once. Run alone (as the thread-sanitizer stage runs it) this test is the
// first use.
TEST(FaddeevaGrid, ConcurrentFirstUseGivesTheSameValues) {
  constexpr int kThreads = 8;
  std::vector<std::vector<cplx>> got(kThreads);
  std::vector<std::thread> team;
  for (int t = 0; t < kThreads; ++t)
    team.emplace_back([&got, t] {
      for (double x = -6.0; x <= 6.0; x += 0.37)
        for (double y = 0.0; y <= 6.0; y += 0.41) {
          double re, im;
          int32_t flag;
          FADDEEVAGRID(x, y, re, im, flag);
          got[t].emplace_back(re, im);
        }
    });
  for (auto& th : team) th.join();
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]) << t;
  std::size_t k = 0;
  for (double x = -6.0; x <= 6.0; x += 0.37)
    for (double y = 0.0; y <= 6.0; y += 0.41, ++k) {
      double re, im;
      int32_t flag;
      FADDEEVA(x, y, re, im, flag);
      EXPECT_LE(std::abs(got[0][k] - cplx(re, im)), 1e-14 * std::abs(cplx(re, im))) << x << " " << y;
    }
}

TEST(FaddeevaGrid, OutsideItsBoxIsTheGeneralAlgorithm) {
  struct Case { double x, y; };
  for (Case c : {Case{6.5, 0.2}, Case{-7.0, 1.0}, Case{1.0, 6.5}, Case{0.3, -0.2}, Case{1.0, -30.0}, Case{6e153, 1.0},
                 Case{NAN, 1.0}}) {
    double re, im, gre, gim;
    int32_t flag, gflag;
    FADDEEVA(c.x, c.y, re, im, flag);
    FADDEEVAGRID(c.x, c.y, gre, gim, gflag);
    EXPECT_EQ(gflag, flag) << c.x << " " << c.y;
    EXPECT_TRUE(re == gre || (std::isnan(re) && std::isnan(gre))) << c.x << " " << c.y;
    EXPECT_TRUE(im == gim || (std::isnan(im) && std::isnan(gim))) << c.x << " " << c.y;
  }
}

TEST(Faddeeva, MirrorImageIsTheConjugateBitForBit) {
  // w(-x + iy) = conj w(x + iy) exactly as computed, by both evaluations:
  // the kernels take one value for the other.
  for (double x : {1e-8, 0.3, 1.2, 2.9, 5.0, 7.0, 40.0})
    for (double y : {0.0, 1e-6, 0.2, 0.9, 3.0, 4.5, 30.0}) {
      double re, im, mre, mim;
      int32_t flag, mflag;
      for (auto* w : {&FADDEEVA, &FADDEEVAGRID}) {
        w(x, y, re, im, flag);
        w(-x, y, mre, mim, mflag);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(mflag, 0);
        EXPECT_EQ(mre, re) << x << " " << y;
        EXPECT_EQ(mim, -im) << x << " " << y;
      }
    }
}

TEST(Faddeeva, OverflowIsFlagged) {
  struct Case { double x, y; };
  // Huge arguments; reflection whose exp(-z^2) overflows; a huge phase.
  for (Case c : {Case{6e153, 1.0}, Case{1.0, -6e153}, Case{1.0, -30.0}, Case{1e9, -1e7}}) {
    double re = 0, im = 0;
    int32_t flag = 0;
    FADDEEVA(c.x, c.y, re, im, flag);
    EXPECT_EQ(flag, -1) << c.x << " " << c.y;
  }
  // Beyond the argument bound nothing is computed: the outputs are NaN,
  // not whatever the caller's variables held.
  double re = 1.0, im = 1.0;
  int32_t flag = 0;
  FADDEEVA(1.0, 6e153, re, im, flag);
  EXPECT_EQ(flag, -1);
  EXPECT_TRUE(std::isnan(re));
  EXPECT_TRUE(std::isnan(im));
}

// erfcx(t) = exp(t^2) erfc(t) in binary128 by two slow, plainly correct
// methods: for t <= 4 exp(t^2) minus the all-positive series
// erf(t) exp(t^2) = 2/sqrt(pi) sum_n 2^n t^(2n+1)/(2n+1)!! (it loses at
// most exp(16)/erfcx(4), eight of its 33 digits); for t >= 2 Laplace's
// continued fraction 1/sqrt(pi) / (t + (1/2)/(t + 1/(t + (3/2)/(t + ...)))),
// 4000 levels deep, evaluated from the bottom.
__float128 erfcx_series(__float128 t) {
  const __float128 t2 = t * t;
  __float128 term = t, sum = t;
  for (int n = 1; term > 1e-40Q * sum; ++n) {
    term *= 2 * t2 / (2 * n + 1);
    sum += term;
  }
  return expq(t2) - 2 / sqrtq(M_PIq) * sum;
}
__float128 erfcx_fraction(__float128 t) {
  __float128 k = t;
  for (int n = 4000; n >= 1; --n) k = t + (n / 2.0Q) / k;
  return 1 / (sqrtq(M_PIq) * k);
}
__float128 erfcx_reference(double t) { return t <= 3.0 ? erfcx_series(t) : erfcx_fraction(t); }

// Points of the whole domain: zero, tiny, a geometric sweep, and both sides
// of every switch (FADDEEVA's series ellipse at 1.2848 and its unit ellipse
// at 4.4 on this axis, ERFCX's product limit at 26, the reference's at 3).
std::vector<double> erfcx_points() {
  std::vector<double> ts{0.0, 1e-300, 1e-12, 1.28, 1.29, 2.99, 3.01, 4.39, 4.41, 25.999, 26.0, 26.001, 1e150, 5e153};
  for (double t = 1e-3; t < 1e6; t *= 1.13) ts.push_back(t);
  return ts;
}

TEST(Erfcx, ReferencesAgreeWhereBothHold) {
  for (double t = 2.0; t <= 4.0; t += 0.125) {
    const __float128 a = erfcx_series(t), b = erfcx_fraction(t);
    EXPECT_LT(static_cast<double>(fabsq(a - b) / b), 1e-25) << t;
  }
}

TEST(Erfcx, MatchesHighPrecisionOverItsDomain) {
  for (double t : erfcx_points()) {
    const double ref = static_cast<double>(erfcx_reference(t));
    EXPECT_LE(std::fabs(ERFCX(t) - ref), 1e-15 * ref) << "t = " << t;
  }
}

TEST(Erfcx, AgreesWithFaddeevaOnTheImaginaryAxis) {
  for (double t : erfcx_points()) {
    double re, im;
    int32_t flag = 7;
    FADDEEVA(0.0, t, re, im, flag);
    ASSERT_EQ(flag, 0) << t;
    EXPECT_EQ(im, 0.0) << t;
    EXPECT_LE(std::fabs(ERFCX(t) - re), 1e-13 * re) << "t = " << t;
  }
}

TEST(MachineConstants, Tables) {
  const int32_t expected[17] = {0, 5, 6, 7, 0, 32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  for (int code = 1; code <= 16; ++code) EXPECT_EQ(I1MACH(code), expected[code]) << code;
  EXPECT_EQ(I1MACH(0), 0);
  EXPECT_EQ(I1MACH(17), 0);
  EXPECT_EQ(D1MACH(1), std::ldexp(1.0, -1022));
  EXPECT_EQ(D1MACH(2), DBL_MAX);
  EXPECT_EQ(D1MACH(3), std::ldexp(1.0, -53));
  EXPECT_EQ(D1MACH(4), std::ldexp(1.0, -52));
  EXPECT_NEAR(D1MACH(5), 0.30102999566398120, 1e-17);
  EXPECT_EQ(D1MACH(6), 0.0);
  EXPECT_EQ(D1MACH(0), 0.0);
}

}  // namespace
}  // namespace grating
