// E1, the Faddeeva function and the machine constants against
// high-precision values (tests/data/gen_special_functions_reference.py).
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>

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

TEST(Faddeeva, MatchesHighPrecisionOnBothSidesOfEverySwitch) {
  for (const auto& row : kFaddeevaReference) {
    double re, im;
    int32_t flag = 7;
    FADDEEVA(row[0], row[1], re, im, flag);
    const cplx ref(row[2], row[3]);
    EXPECT_EQ(flag, 0);
    EXPECT_LE(std::abs(cplx(re, im) - ref), 1e-13 * std::abs(ref)) << "z = " << row[0] << " + i " << row[1];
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
