// quelmara's spline quadratures against adaptive Gauss-Kronrod integrals of
// the same integrands on a sinusoid slot: QUADKO with a log-singular
// integrand at the node and a smooth one; QUADPQ for targets above the
// profile at distances from 1 down to 1e-6 (smooth, log and near-singular
// double-layer integrands), its far-target form, its capacity shortfall and
// a target on the profile, which must end with a status instead of halving
// forever.
#include "coupled/solver/spline_quadrature.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/solver/slot_curves.hpp"
#include "tests/assembly/quadrature_reference.hpp"

namespace grating::coupled {
namespace {

using grating::testing::Kronrod;
using grating::testing::kTwoPiL;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kA = 0.3;  // the slot's curve: x = t, y = kA sin t

struct Rule {
  std::vector<double> tau, wV, wD;
  std::vector<std::int32_t> panel;
  int count = 0;
  explicit Rule(int M) : tau(M + 1, -7.0), wV(M + 1, -7.0), wD(M + 1, -7.0), panel(M + 1, -7) {}
  // A view of capacity M, one entry short of the arrays: the last entry
  // shows a store beyond the capacity.
  NearRule view() {
    return NearRule(static_cast<int>(tau.size()) - 1, tau.data(), wV.data(), panel.data(), wD.data());
  }
};

struct SineSlot {
  std::unique_ptr<CoupledProfiles> record = std::make_unique<CoupledProfiles>();
  std::vector<double> table;
  explicit SineSlot(int n) : table(7 * n) {
    const double par[2] = {kA / 3.141592653589793, 0.0};
    double xt = 0, ymax = 0, ymin = 0;
    SINPROFILE(record->current, n, 0.0, par, Mat1<double>(table.data(), n, 7), xt, ymax, ymin);
  }
  SlotNearCurve curve() { return SlotNearCurve(*record, record->current, record->lower_spline); }
};

double sx(double t) { return t; }
double sy(double t) { return kA * std::sin(t); }
double speed(double t) { return std::sqrt(1 + kA * kA * std::cos(t) * std::cos(t)); }

// (1/2pi) int_0^2pi f(t) dt, cut at the given points.
double kronrod(const std::function<long double(long double)>& f, std::vector<long double> cuts) {
  return static_cast<double>(Kronrod::integrate(f, 0, kTwoPiL, cuts, 1e-13L) / kTwoPiL);
}

double rule_sum(const Rule& r, const std::vector<double>& w, const std::function<double(double)>& f) {
  long double s = 0;
  for (int k = 0; k < r.count; ++k) s += w[k] * f(r.tau[k]);
  return static_cast<double>(s);
}

// The graded panels of the two intervals touching the node (at most five
// levels of ratio 5 on an ungraded profile, with few points each) take a
// log singularity to about 1e-3 of the integral at n = 40; orders and
// levels grow with n, and the error falls about tenfold at n = 80.
TEST(Quadko, LogSingularAndSmoothIntegrandsMatchAdaptiveIntegrals) {
  for (int n : {40, 80}) {
    SineSlot s(n);
    const SlotNearCurve curve = s.curve();
    for (int j : {1, 7, n / 2 + 1, n}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " j " << j);
      Rule r(40 * n);
      ASSERT_EQ(QUADKO(curve, n, j, r.view(), r.count), 0);
      const double tj = kTwoPi * (j - 1) / n;
      // A periodic log-singular integrand, log(4 sin^2((t - t_j)/2) + (y(t) -
      // y(t_j))^2) times a smooth weight: the single-layer part of the
      // kernel, for the graded column.
      auto logf = [&](double t) {
        const double s2 = std::sin(0.5 * (t - tj));
        return std::log(4 * s2 * s2 + std::pow(sy(t) - sy(tj), 2)) * std::exp(std::cos(t)) * speed(t);
      };
      const double ref_log =
          kronrod([&](long double t) { return logf(static_cast<double>(t)); }, {tj, tj + kTwoPiL, tj - kTwoPiL});
      EXPECT_NEAR(rule_sum(r, r.wV, logf), ref_log, (n == 40 ? 3e-3 : 3e-4) * std::max(1.0, std::abs(ref_log)));
      auto smooth = [](double t) { return std::exp(std::sin(t)) * speed(t); };
      const double ref = kronrod([&](long double t) { return smooth(static_cast<double>(t)); }, {});
      // Two-point panels away from the node: (h^4) accuracy.
      EXPECT_NEAR(rule_sum(r, r.wV, smooth), ref, n == 40 ? 5e-8 : 4e-9);
      EXPECT_NEAR(rule_sum(r, r.wD, smooth), ref, n == 40 ? 5e-8 : 4e-9);
    }
  }
}

TEST(Quadko, ShortListReportsTheCountAndStoresNothingBeyondIt) {
  const int n = 40;
  SineSlot s(n);
  const SlotNearCurve curve = s.curve();
  Rule full(40 * n);
  ASSERT_EQ(QUADKO(curve, n, 5, full.view(), full.count), 0);
  Rule r(full.count - 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QUADKO(curve, n, 5, r.view(), r.count), kQuadkoCapacity);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.count, full.count);
  EXPECT_EQ(r.tau.back(), -7.0);
  EXPECT_NE(out.find(" Problems with quadko - stop " + std::to_string(full.count) + " " +
                     std::to_string(full.count - 1)),
            std::string::npos)
      << out;
}

// Targets above the curve point at parameter 1.3 (and at 0.02, next to the
// seam), at distances from 1 to 1e-6. The integrands are periodic in the
// curve's parameter: the distance enters as 4 sin^2(dx/2) + dy^2. The rule's
// far panels have two points, so its error is that of the composite 2-point
// rule at this n (a few 1e-6 of the integral at n = 64, falling at least fourfold a doubling);
// what must not happen is a loss of accuracy as the target comes near.
TEST(Quadpq, NearAndFarTargetsMatchAdaptiveIntegrals) {
  double worst64 = 0;
  for (int n : {64, 128}) {
    SineSlot s(n);
    const SlotNearCurve curve = s.curve();
    auto point = [&](double t) {
      double x = 0, y = 0, xp = 0, yp = 0;
      curve.point(t, 1.0, x, y, xp, yp);
      return std::array<double, 4>{x, y, xp, yp};
    };
    double worst = 0;
    for (double t0 : {1.3, 0.02}) {
      for (double d : {1.0, 0.1, 1e-2, 1e-4, 1e-6}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << " t0 " << t0 << " distance " << d);
        const auto p0 = point(t0);
        const double x0 = p0[0], y0 = p0[1] + d;
        Rule r(4000);
        ASSERT_EQ(QUADPQ(curve, n, x0, y0, r.view(), r.count), 0);
        auto r2 = [&](const std::array<double, 4>& p) {
          const double sn = std::sin(0.5 * (x0 - p[0]));
          return 4 * sn * sn + std::pow(y0 - p[1], 2);
        };
        auto smooth = [](double t) { return std::exp(std::sin(t)); };
        auto logf = [&](double t) { return std::log(r2(point(t))) * std::exp(std::cos(t)); };
        // The double-layer kernel: a peak of height 1/d and width d.
        auto dbl = [&](double t) {
          const auto p = point(t);
          return (std::sin(x0 - p[0]) * (-p[3]) + (y0 - p[1]) * p[2]) / r2(p);
        };
        const std::vector<long double> cuts{t0};
        for (const auto& f : {std::function<double(double)>(smooth), std::function<double(double)>(logf),
                              std::function<double(double)>(dbl)}) {
          const double ref = kronrod([&](long double t) { return f(static_cast<double>(t)); }, cuts);
          worst = std::max(worst, std::abs(rule_sum(r, r.wV, f) - ref) / std::max(1.0, std::abs(ref)));
        }
        long double ws = 0;
        for (int k = 0; k < r.count; ++k) {
          ASSERT_EQ(r.wV[k], r.wD[k]);
          ASSERT_GE(r.tau[k], r.panel[k] * kTwoPi / n - 1e-15);
          ASSERT_LE(r.tau[k], (r.panel[k] + 1) * kTwoPi / n + 1e-15);
          ws += r.wV[k];
        }
        EXPECT_NEAR(static_cast<double>(ws), 1.0, 1e-14);
      }
    }
    SCOPED_TRACE(::testing::Message() << "n " << n << " worst relative error " << worst);
    if (n == 64) {
      worst64 = worst;
      EXPECT_LT(worst, 2e-5);
    } else {
      EXPECT_LT(worst, worst64 / 4);
    }
  }
}

TEST(Quadpq, FarTargetTakesEveryIntervalWholeWithTwoPoints) {
  const int n = 24;
  SineSlot s(n);
  Rule r(400);
  ASSERT_EQ(QUADPQ(s.curve(), n, 0.4, 40.0, r.view(), r.count), 0);
  ASSERT_EQ(r.count, 2 * n);
  for (int k = 0; k < r.count; ++k) {
    EXPECT_EQ(r.panel[k], k / 2);
    EXPECT_NEAR(r.wV[k], 0.5 / n, 1e-16);
  }
  Rule none(4);
  EXPECT_EQ(QUADPQ(s.curve(), 0, 0.4, 40.0, none.view(), none.count), 0);
  EXPECT_EQ(none.count, 0);
}

TEST(Quadpq, ShortListReportsTheCountAndStoresNothingBeyondIt) {
  const int n = 24;
  SineSlot s(n);
  Rule full(4000);
  ASSERT_EQ(QUADPQ(s.curve(), n, 1.0, 0.4, full.view(), full.count), 0);
  Rule r(full.count - 1);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(QUADPQ(s.curve(), n, 1.0, 0.4, r.view(), r.count), kQuadpqCapacity);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.count, full.count);
  EXPECT_EQ(r.tau.back(), -7.0);
  EXPECT_NE(out.find(" Problems with quadpq - stop " + std::to_string(full.count) + " " +
                     std::to_string(full.count - 1)),
            std::string::npos)
      << out;
}

// A target on the curve: at a mesh node (a sub-panel end at distance zero)
// and between nodes. Halving could never make a chord shorter than a zero
// distance; the shortest sub-panel ends the rule with a status.
TEST(Quadpq, TargetOnTheProfileEndsWithAStatusInsteadOfHalvingForever) {
  const int n = 24;
  SineSlot s(n);
  for (double t0 : {kTwoPi * 5 / n, 1.3}) {
    SCOPED_TRACE(t0);
    Rule r(100000);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(QUADPQ(s.curve(), n, sx(t0), sy(t0), r.view(), r.count), kQuadpqTouch);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" Problems with quadpq - target on the profile"), std::string::npos) << out;
    EXPECT_LE(r.count, 100000);
  }
}

}  // namespace
}  // namespace grating::coupled
