// The shared near-singular rules on quelmara's profile slots: the rule of a
// node follows the slot's grading exponent, covers every mesh interval once in each
// column, and integrates a smooth periodic function to its closed form; a
// sinusoid slot gives the rule of ostrelin's records for the same sinusoid.
#include "coupled/solver/slot_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "assembly/corner_quadrature.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating::coupled {
namespace {

struct Rule {
  std::vector<double> tau, wV, wD;
  std::vector<std::int32_t> panel;
  int count = 0;
  explicit Rule(int M) : tau(M), wV(M), wD(M), panel(M) {}
  NearRule view() { return NearRule(static_cast<int>(tau.size()), tau.data(), wV.data(), panel.data(), wD.data()); }
};

// (1/2pi) int_0^2pi exp(sin t) dt = I_0(1).
constexpr double kBesselI0At1 = 1.2660658777520083;

struct SlotFixture {
  std::unique_ptr<CoupledProfiles> record = std::make_unique<CoupledProfiles>();
  std::vector<double> table;
  SlotFixture(int n, int N, double q) : table(static_cast<std::size_t>(7 * N)) {
    const double par[4] = {0.25, 0.5, q, 0.0};
    double xt, yh, yl;
    EXPECT_EQ(LAMELLARPROFILE(record->current, n, N, par, Mat1<double>(table.data(), N, 7), xt, yh, yl), 0);
  }
};

TEST(SlotNearCurve, CornerRuleCoversThePeriodAndFollowsTheSlotsGrading) {
  const int N = 128;
  int corner_points[2] = {0, 0};  // q = 1 and q = 3
  for (double q : {1.0, 2.0, 3.0}) {
    SlotFixture f(N, N, q);
    const SlotNearCurve curve(*f.record, f.record->current, SplineCurve{});
    ASSERT_EQ(curve.corner_count(), 4);
    const int corner = f.record->current.rec.corners.node(2);
    const int smooth = corner + 8;
    for (int j : {corner, smooth}) {
      SCOPED_TRACE(::testing::Message() << "q=" << q << " j=" << j);
      Rule r(40 * N);
      ASSERT_EQ(NEARQUAD(curve, N, j, r.view(), r.count), 0);
      if (j == corner && q != 2.0) corner_points[q == 1.0 ? 0 : 1] = r.count;
      std::vector<long double> sumV(N, 0), sumD(N, 0);
      long double smoothV = 0, smoothD = 0;
      for (int p = 0; p < r.count; ++p) {
        sumV[r.panel[p]] += r.wV[p];
        sumD[r.panel[p]] += r.wD[p];
        smoothV += r.wV[p] * std::exp(std::sin(r.tau[p]));
        smoothD += r.wD[p] * std::exp(std::sin(r.tau[p]));
      }
      for (int L = 0; L < N; ++L) {
        EXPECT_NEAR(sumV[L] * N, 1.0, 1e-13) << L;
        EXPECT_NEAR(sumD[L] * N, 1.0, 1e-13) << L;
      }
      EXPECT_NEAR(static_cast<double>(smoothV), kBesselI0At1, 1e-9);  // two-point panels away from the node
      EXPECT_NEAR(static_cast<double>(smoothD), kBesselI0At1, 1e-9);  // two-point panels away from the node
    }
    // The corner rule reads the slot too.
    Rule r(40 * N);
    EXPECT_EQ(NEARQUADECK(curve, N, corner, corner - 3, corner + 3, r.view(), r.count), 0);
    EXPECT_GT(r.count, 0);
  }
  // The slot's exponent reaches the rule: the corner rule changes with it.
  EXPECT_NE(corner_points[1], corner_points[0]);
}

TEST(SlotNearCurve, SinusoidSlotGivesTheRuleOfTheSharedRecords) {
  const int N = 64;
  testing::SetUpProfile ref = testing::sinusoid(N);
  ASSERT_EQ(ref.status, 0);
  auto record = std::make_unique<CoupledProfiles>();
  std::vector<double> table(static_cast<std::size_t>(7 * N));
  double xt = 0, ymax = 0, ymin = 0;
  const double par[2] = {0.3, 0.1};  // the fixture's sinusoid; its height shift moves no distance
  SINPROFILE(record->current, N, 0.0, par, Mat1<double>(table.data(), N, 7), xt, ymax, ymin);
  const SlotNearCurve curve(*record, record->current, SplineCurve{});
  for (int j : {1, 9, N / 2 + 1, N}) {
    Rule a(16 * N), b(16 * N);
    ASSERT_EQ(NEARQUAD(curve, N, j, a.view(), a.count), 0);
    ASSERT_EQ(NEARQUAD(*ref.rec, *ref.spline, N, j, b.view(), b.count), 0);
    ASSERT_EQ(a.count, b.count) << j;
    for (int p = 0; p < a.count; ++p) {
      EXPECT_EQ(a.tau[p], b.tau[p]);
      EXPECT_EQ(a.wV[p], b.wV[p]);
      EXPECT_EQ(a.wD[p], b.wD[p]);
    }
  }
}

}  // namespace
}  // namespace grating::coupled
