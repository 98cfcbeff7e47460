// The grading retry of a cornered profile: the exponent steps down until
// the quadrature copes, the table is then the one a fresh set-up with the
// lowered exponent builds (a spline profile's from its spline, not from the
// polygon of its corners), and a quadrature that never copes ends the
// retry at q = 1 with its status.
#include "coupled/solver/regrading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "coupled/geometry/coupled_setups.hpp"
#include "tests/coupled/geometry/spline_slots.hpp"

namespace grating::coupled {
namespace {

struct Lamellar {
  std::unique_ptr<ProfileSlot> slot = std::make_unique<ProfileSlot>();
  std::vector<double> table = std::vector<double>(7 * 80);
  explicit Lamellar(double q) {
    const double par[4] = {0.3, 0.35, q, 0.2};
    double xt, yh, yl;
    EXPECT_EQ(LAMELLARPROFILE(*slot, 40, 80, par, view(), xt, yh, yl), 0);
  }
  Mat1<double> view() { return Mat1<double>(table.data(), 80, 7); }
};

TEST(Regrading, LowersTheExponentUntilTheQuadratureCopes) {
  Lamellar p(4.0);
  int calls = 0;
  testing::internal::CaptureStdout();
  const int st = regrade_corners(*p.slot, SplineCurve{}, 80, p.view(), 2, [&] { return ++calls <= 2 ? -10 : 0; });
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(p.slot->q, 3.0);
  EXPECT_EQ(console, "refinement changed to 3.500  2\nrefinement changed to 3.000  2\n");
  const Lamellar fresh(3.0);
  for (std::size_t i = 0; i < p.table.size(); ++i) EXPECT_NEAR(p.table[i], fresh.table[i], 1e-13) << i;
}

TEST(Regrading, SplineProfileIsRebuiltFromItsSpline) {
  SplineSlot s = tent(0.2, 3.0, 24, 48);
  const std::vector<double> before = s.table;
  int calls = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(regrade_corners(*s.slot, *s.cv, 48, Mat1<double>(s.table.data(), 48, 7), 1,
                            [&] { return ++calls == 1 ? -10 : 0; }),
            0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.slot->q, 2.5);
  EXPECT_EQ(s.slot->rec.corners.kind, kKindSpline);
  const SplineSlot fresh = tent(0.2, 2.5, 24, 48);
  double moved = 0;
  for (std::size_t i = 0; i < s.table.size(); ++i) {
    EXPECT_NEAR(s.table[i], fresh.table[i], 1e-13) << i;
    moved = std::max(moved, std::fabs(s.table[i] - before[i]));
  }
  EXPECT_GT(moved, 1e-3);  // the nodes near the corners did move
}

TEST(Regrading, EndsAtExponentOneWithTheQuadraturesStatus) {
  for (double q : {1.0, 2.0, 5.0}) {
    Lamellar p(q);
    int calls = 0;
    testing::internal::CaptureStdout();
    const int st = regrade_corners(*p.slot, SplineCurve{}, 80, p.view(), 1, [&] {
      ++calls;
      return -1;
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, -1) << q;
    EXPECT_EQ(p.slot->q, 1.0);
    // 5 -> 4 -> 3.5 -> ... -> 1: one call per exponent tried.
    EXPECT_EQ(calls, q == 1.0 ? 1 : q == 2.0 ? 3 : 8) << q;
  }
}

}  // namespace
}  // namespace grating::coupled
