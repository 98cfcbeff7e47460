// H0 and H1 of the first kind against high-precision values and the
// standard library's real Bessel functions, and the status cases.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "kernels/hankel.hpp"
#include "tests/data/special_functions_reference.inc"

namespace grating {
namespace {

using cplx = std::complex<double>;

struct H01 {
  cplx h0, h1;
  int32_t nz, ierr;
};

H01 hankel(double x, double y) {
  double cyr[2] = {-9, -9}, cyi[2] = {-9, -9};
  H01 r{};
  r.nz = -9;
  r.ierr = -9;
  ZHANKEL01(x, y, 0.0, 1, 1, 2, cyr, cyi, r.nz, r.ierr);
  r.h0 = cplx(cyr[0], cyi[0]);
  r.h1 = cplx(cyr[1], cyi[1]);
  return r;
}

TEST(Hankel, MatchesHighPrecisionAcrossSeriesRecurrenceAndScaledBranch) {
  for (const auto& row : kHankelReference) {
    const H01 r = hankel(row[0], row[1]);
    const cplx h0(row[2], row[3]), h1(row[4], row[5]);
    EXPECT_LE(r.nz, 0);
    EXPECT_LE(std::abs(r.h0 - h0), 1e-13 * std::abs(h0)) << "z = " << row[0] << " + i " << row[1];
    EXPECT_LE(std::abs(r.h1 - h1), 1e-13 * std::abs(h1)) << "z = " << row[0] << " + i " << row[1];
  }
}

TEST(Hankel, RealAxisAgreesWithStandardLibraryBessel) {
  // Across |z| = 2, r2 = 28.667 and up to 60 (the forward-recurrence start).
  for (double x = 0.05; x < 60.0; x *= 1.09) {
    const H01 r = hankel(x, 0.0);
    const cplx h0(std::cyl_bessel_j(0.0, x), std::cyl_neumann(0.0, x));
    const cplx h1(std::cyl_bessel_j(1.0, x), std::cyl_neumann(1.0, x));
    EXPECT_LE(std::abs(r.h0 - h0), 1e-13 * std::abs(h0)) << x;
    EXPECT_LE(std::abs(r.h1 - h1), 1e-13 * std::abs(h1)) << x;
  }
}

TEST(Hankel, WorkedValuesAndContinuityAtTheSeriesSwitch) {
  const H01 r = hankel(1.0, 0.0);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.nz, 0);
  EXPECT_NEAR(r.h0.real(), 0.7651976866, 1e-10);
  EXPECT_NEAR(r.h0.imag(), 0.0882569642, 1e-10);
  EXPECT_NEAR(r.h1.real(), 0.4400505857, 1e-10);
  EXPECT_NEAR(r.h1.imag(), -0.7812128213, 1e-10);
  const H01 a = hankel(2.0, 0.0), b = hankel(2.0000001, 0.0);
  EXPECT_NEAR(std::abs(a.h0 - b.h0), 0.0, 1e-7);
  EXPECT_NEAR(std::abs(a.h1 - b.h1), 0.0, 1e-7);
}

TEST(Hankel, StatusCases) {
  // Both members underflow far above the real axis.
  H01 r = hankel(0.0, 700.0);
  EXPECT_EQ(r.nz, 2);
  EXPECT_EQ(r.ierr, 0);
  EXPECT_EQ(r.h0, cplx(0.0));
  EXPECT_EQ(r.h1, cplx(0.0));
  // Same scaled path, values survive.
  r = hankel(0.0, 680.0);
  EXPECT_EQ(r.nz, 0);
  EXPECT_GT(std::abs(r.h0), 1e-298);
  EXPECT_LT(std::abs(r.h0), 1e-296);
  // Too small: nothing written.
  r = hankel(1e-17, 0.0);
  EXPECT_EQ(r.ierr, 1);
  EXPECT_EQ(r.nz, -9);
  EXPECT_EQ(r.h0, cplx(-9, -9));
  // Large but computed.
  r = hankel(4e4, 0.0);
  EXPECT_EQ(r.ierr, 3);
  EXPECT_NEAR(r.h0.real(), std::cyl_bessel_j(0.0, 4e4), 1e-13);
  // Out of range.
  r = hankel(2e9, 0.0);
  EXPECT_EQ(r.ierr, 4);
  EXPECT_EQ(r.nz, 0);
  EXPECT_EQ(r.h0, cplx(-9, -9));
}

TEST(Hankel, RepeatedCallsGiveTheSameValues) {
  const H01 a = hankel(50.0, 3.0), b = hankel(50.0, 3.0), c = hankel(0.0, 690.0), d = hankel(0.0, 690.0);
  EXPECT_EQ(a.h0, b.h0);
  EXPECT_EQ(a.h1, b.h1);
  EXPECT_EQ(c.h0, d.h0);
  EXPECT_EQ(c.nz, d.nz);
}

}  // namespace
}  // namespace grating
