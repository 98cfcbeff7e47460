// Offsets of near point pairs integrated along the curve: where the
// coordinates still carry the offset to many digits the integral gives
// their difference, and next to a graded corner, where the coordinates
// have lost it, it follows the grading's own power law.
#include "assembly/curve_offsets.hpp"

#include <gtest/gtest.h>

#include <cmath>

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
    cardinal::Row row;
    row.t = tc + 2 * d;
    row.node = a;
    double rx = 0, ry = 0;
    CornerWindowCall exact = f.call;
    exact.exact_offsets = true;  // as a conical run asks
    ASSERT_TRUE(cardinal::row_offset(exact, q, row, tc + d, b, rx, ry));
    EXPECT_EQ(rx, dx);
    EXPECT_EQ(ry, dy);
    exact.exact_offsets = false;  // a classical run keeps the coordinate differences
    ASSERT_TRUE(cardinal::row_offset(exact, q, row, tc + d, b, rx, ry));
    EXPECT_EQ(rx, a.x - b.x);
    EXPECT_EQ(ry, a.y - b.y);
  }
}

}  // namespace
}  // namespace grating::cardinal_testing
