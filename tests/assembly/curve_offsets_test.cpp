// Offsets of near point pairs integrated along the curve: where the
// coordinates still carry the offset to many digits the integral gives
// their difference, and next to a graded corner, where the coordinates
// have lost it, it follows the grading's own power law.
#include "assembly/curve_offsets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/assembly/cardinal_fixture.hpp"

namespace grating::cardinal_testing {
namespace {

using cardinal::integrated_offset;
using cardinal::Point;
using cardinal::wrap_period;

// Pairs straddling every corner (node 1 sits on the seam), lying on one
// side of it, and one pair reversed: offsets of 1e-2 to 1 whose coordinate
// differences are good to about 1e-14.
TEST(CurveOffsets, IntegralIsTheCoordinateDifferenceWhereThatIsAccurate) {
  Fixture f(64, 3, 4.0);
  const double q = f.corners.refinement(1);
  ASSERT_GE(f.corners.count, 2);
  const double pairs[][2] = {{-0.2, 0.15}, {0.05, 0.3}, {-0.3, -0.02}, {0.25, -0.1}};
  for (int k = 1; k <= f.corners.count; ++k) {
    const double tc = f.corners.t(k);
    for (const auto& pr : pairs) {
      const double t = wrap_period(tc + pr[0]), tau = wrap_period(tc + pr[1]);
      Point a, b;
      ASSERT_TRUE(cardinal::curve_at(f.call, t, q, a));
      ASSERT_TRUE(cardinal::curve_at(f.call, tau, q, b));
      double ex = a.x - b.x;
      ex -= 2 * kPi * std::nearbyint(ex / (2 * kPi));  // the image across the seam
      const double ey = a.y - b.y;
      double dx = 0, dy = 0;
      ASSERT_TRUE(integrated_offset(f.call, q, t, tau, dx, dy));
      const double r = std::hypot(ex, ey);
      ASSERT_GT(r, 1e-3) << k << " " << pr[0];
      EXPECT_LT(std::hypot(dx - ex, dy - ey), 1e-12 * r) << "corner " << k << " pair " << pr[0] << " " << pr[1];
    }
  }
}

// Next to a corner the graded curve leaves it like (sigma/q) |t - t_c|^q
// along the side (sigma the grading scale), up to a factor 1 + O(|t - t_c|).
// At 1e-7 and 2e-7 after the corner the two points are about 4e-27 apart:
// their coordinates no longer tell them apart, the integral gives the
// offset to the accuracy of the power law, and row_offset takes it.
TEST(CurveOffsets, NextToAGradedCornerTheOffsetKeepsItsDigits) {
  Fixture f(64, 3, 4.0);
  const double q = f.corners.refinement(1);
  const double sigma = f.prof.rec->grading.scale;
  const double d = 1e-7;
  for (int k = 1; k <= f.corners.count; ++k) {
    const double tc = f.corners.t(k);
    Point after, a, b;
    ASSERT_TRUE(cardinal::curve_at(f.call, tc + 1e-3, q, after));
    const double len = std::hypot(after.xp, after.yp);
    const double size = sigma / q * (std::pow(2.0, q) - 1.0) * std::pow(d, q);
    double dx = 0, dy = 0;
    ASSERT_TRUE(integrated_offset(f.call, q, tc + 2 * d, tc + d, dx, dy));
    EXPECT_LT(std::hypot(dx - size * after.xp / len, dy - size * after.yp / len), 1e-3 * size) << k;

    ASSERT_TRUE(cardinal::curve_at(f.call, tc + 2 * d, q, a));
    ASSERT_TRUE(cardinal::curve_at(f.call, tc + d, q, b));
    EXPECT_GT(std::hypot(a.x - b.x - dx, a.y - b.y - dy), 0.5 * size) << "the coordinates keep the offset " << k;
    // row_offset takes the closed form of the straight graded side, which
    // agrees with the integral to its accuracy.
    cardinal::Row row;
    row.t = tc + 2 * d;
    row.node = a;
    double rx = 0, ry = 0;
    ASSERT_TRUE(cardinal::row_offset(f.call, q, row, tc + d, b, rx, ry));
    EXPECT_LT(std::hypot(rx - dx, ry - dy), (1e-12 + 8e-16 * tc / d) * size) << k;
    EXPECT_LT(std::hypot(rx - size * after.xp / len, ry - size * after.yp / len), 1e-3 * size) << k;
  }
}

// The closed-form offsets (PROFOFFSET) of pairs next to each corner of the
// glass ridge, on one side, across the corner and across the seam (corner
// 1 sits at t = 0), against the offset integrated along the curve, from
// 1e-2 of a mesh step down to offsets of 1e-40. The integral evaluates the
// tangent at rounded absolute parameters, which moves its points by about
// eps |t| against their distance |t - tau|: it is good to that relative
// accuracy only (about 1e-6 for the closest pairs away from t = 0), the
// closed form to rounding (checked against binary128 in the geometry
// tests). Next to corner 1, at t = 0, the two agree to 1e-12.
TEST(CurveOffsets, ClosedFormAgreesWithTheIntegralAtEveryCorner) {
  Fixture f(2560, 4, 4.0);
  const double q = f.corners.refinement(1);
  const double h = 2 * kPi / f.N;
  // (offset of t, offset of tau) from the corner, in mesh steps.
  const double pairs[][2] = {{1e-2, 2e-2}, {1.0, 1.0 + 1e-9}, {-3.0, -2.5}, {-0.5, 0.25}, {2e-8, -1e-8},
                             {0.0, 1e-6}, {-1e-6, 0.0}, {4.0, 0.0}};
  for (int k = 1; k <= f.corners.count; ++k) {
    const double tc = f.corners.t(k);
    for (const auto& pr : pairs) {
      const double t = wrap_period(tc + pr[0] * h), tau = wrap_period(tc + pr[1] * h);
      double ix = 0, iy = 0, cx = 0, cy = 0;
      ASSERT_TRUE(integrated_offset(f.call, q, t, tau, ix, iy));
      ASSERT_TRUE(PROFOFFSET(profile_records(), t, tau, q, cx, cy));
      const double r = std::hypot(ix, iy);
      ASSERT_GT(r, 0.0);
      double gap = std::fabs(t - tau);
      gap = std::min(gap, 2 * kPi - gap);
      const double reach = std::max(t, tau);
      const double tol = 1e-12 + 8 * std::numeric_limits<double>::epsilon() * reach / gap;
      EXPECT_LT(std::hypot(cx - ix, cy - iy), tol * r) << "corner " << k << " pair " << pr[0] << " " << pr[1];
    }
  }
}

}  // namespace
}  // namespace grating::cardinal_testing
