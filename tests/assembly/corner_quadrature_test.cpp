// The near-corner rule of one window row: the panels it covers across the
// period seam, its entry counts, its statuses, and its accuracy on a log
// kernel and on a graded-corner integrand against adaptive Gauss-Kronrod.
#include "assembly/corner_quadrature.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "tests/assembly/quadrature_reference.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating {
namespace {

using namespace grating::testing;
constexpr double kTwoPi = 2 * kFixturePi;
constexpr double kSentinel = -777.0;

struct Rule {
  std::vector<double> tau, wV, wD;
  std::vector<std::int32_t> panel;
  int count = 0, status = 99;
  explicit Rule(int M, int slack = 0)
      : tau(M + slack, kSentinel), wV(M + slack, kSentinel), wD(M + slack, kSentinel), panel(M + slack, -7) {}
  NearRule view(int M) { return NearRule(M, tau.data(), wV.data(), panel.data(), wD.data()); }
  // Sum of w f(tau) over one column, on the panels `only` if it is given.
  long double apply(bool graded, const std::function<long double(double)>& f, std::set<int> only = {}) const {
    long double s = 0;
    for (int p = 0; p < count; ++p) {
      if (!only.empty() && !only.count(panel[p])) continue;
      const double w = graded ? wV[p] : wD[p];
      if (w != 0) s += w * f(tau[p]);
    }
    return s;
  }
};

Rule corner_rule(SetUpProfile& prof, int N, int j, int a, int b) {
  Rule r(16 * N);
  r.status = NEARQUADECK(*prof.rec, *prof.spline, N, j, a, b, r.view(16 * N), r.count);
  return r;
}

// Rows against columns across the seam: the panels are taken a period
// toward the row; stored panel numbers and parameters come back into the
// period; each column covers every panel of the range once; the touching
// intervals in range carry the graded sub-panels, which meet t_j.
TEST(NearCorner, PanelsAcrossTheSeam) {
  const int N = 40;
  const double h = kTwoPi / N;
  SetUpProfile prof = open_polygon(N, N, 2.0);
  ASSERT_EQ(prof.status, 0);
  struct Case {
    int j, a, b;
    std::vector<int> panels;  // stored, in order
    int graded_panel;         // the touching interval in range with sub-panels
    double graded_lo, graded_hi;
  };
  const Case cases[] = {
      {2, 38, 40, {35, 36, 37, 38, 39, 0}, 0, 0.0, h},
      {39, 1, 4, {38, 39, 0, 1, 2, 3, 4}, 38, 38 * h, 39 * h},
      {1, 1, 4, {38, 39, 0, 1, 2, 3, 4}, -1, 0, 0},
      {20, 17, 23, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "j=" << c.j << " columns " << c.a << ".." << c.b);
    Rule r = corner_rule(prof, N, c.j, c.a, c.b);
    ASSERT_EQ(r.status, 0);
    const CornerPanelRange range = corner_panel_range(N, c.j, c.a, c.b);
    EXPECT_EQ(range.last - range.first + 1, c.b - c.a + 4);
    std::vector<int> seen;
    std::map<int, long double> sumV, sumD;
    long double totV = 0, totD = 0;
    for (int p = 0; p < r.count; ++p) {
      const int L = r.panel[p];
      if (seen.empty() || seen.back() != L) seen.push_back(L);
      EXPECT_GE(r.tau[p], L * h - 1e-13);
      EXPECT_LE(r.tau[p], (L + 1) * h + 1e-13);
      EXPECT_GE(r.tau[p], 0.0);
      EXPECT_LE(r.tau[p], kTwoPi);
      sumV[L] += r.wV[p];
      sumD[L] += r.wD[p];
      totV += r.wV[p];
      totD += r.wD[p];
      const bool graded = r.wV[p] != 0 && r.wD[p] == 0;
      if (graded && c.graded_panel >= 0) {
        EXPECT_EQ(L, c.graded_panel);
        EXPECT_GT(r.tau[p], c.graded_lo);
        EXPECT_LT(r.tau[p], c.graded_hi);
      }
    }
    EXPECT_EQ(seen, c.panels);
    for (int L : c.panels) {
      EXPECT_NEAR(sumV[L] * N, 1.0, 1e-13) << "panel " << L;
      EXPECT_NEAR(sumD[L] * N, 1.0, 1e-13) << "panel " << L;
    }
    EXPECT_NEAR(totV * N, range.last - range.first + 1, 1e-12);
    EXPECT_NEAR(totD * N, range.last - range.first + 1, 1e-12);
  }
}

// Node 1 against columns 1..4: the left touching interval is panel 39; its
// sub-panels end at 2 pi, the right one's start at 0, and the two graded
// ends are mirror images.
TEST(NearCorner, FirstNodeGradesTowardBothEndsOfThePeriod) {
  const int N = 40;
  SetUpProfile prof = open_polygon(N, N, 2.0);
  Rule r = corner_rule(prof, N, 1, 1, 4);
  ASSERT_EQ(r.status, 0);
  double lo = 1e9, hi = -1e9;
  for (int p = 0; p < r.count; ++p) {
    if (!(r.wV[p] != 0 && r.wD[p] == 0)) continue;
    if (r.panel[p] == 39) hi = std::max(hi, r.tau[p]);
    if (r.panel[p] == 0) lo = std::min(lo, r.tau[p]);
  }
  EXPECT_GT(lo, 0.0);
  EXPECT_LT(hi, kTwoPi);
  EXPECT_NEAR(kTwoPi - hi, lo, 1e-12);
  EXPECT_LT(lo, 1e-3 * kTwoPi / N);
}

// Columns j-3..j+3 cover 10 panels. With w = 3 every panel has 2 points and
// each touching interval i + 1 graded sub-panels of 3 (56 entries at the
// cap i = 5); with w = 2 there are no graded or plain panels at all.
TEST(NearCorner, EntryCounts) {
  {
    const int N = 64, j = 20;  // ungraded, w = 3
    SetUpProfile prof = open_polygon(N, N, 1.0);
    ASSERT_EQ(prof.status, 0);
    Rule r = corner_rule(prof, N, j, j - 3, j + 3);
    ASSERT_EQ(r.status, 0);
    int graded = 0;
    for (int p = 0; p < r.count; ++p) graded += r.wV[p] != 0 && r.wD[p] == 0;
    ASSERT_EQ(graded % 6, 0);
    const int i = graded / 6 - 1;
    EXPECT_GE(i, 0);
    EXPECT_LE(i, 5);
    EXPECT_EQ(r.count, 16 + 4 + 6 * (i + 1));
    if (i == 5) {
      EXPECT_EQ(r.count, 56);
    }
  }
  {
    const int N = 32, j = 12;  // w = 2
    SetUpProfile prof = open_polygon(N, N, 1.0);
    Rule r = corner_rule(prof, N, j, j - 3, j + 3);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.count, 20);
    for (int p = 0; p < r.count; ++p) {
      EXPECT_NE(r.wV[p], 0.0);
      EXPECT_EQ(r.wV[p], r.wD[p]);
    }
  }
}

// -10: more entries than room, full count reported, nothing past the
// capacity. -1: a curve that does not move (no evaluator), nothing written.
TEST(NearCorner, Statuses) {
  const int N = 128, j = 1;
  SetUpProfile prof = closed_polygon(N, N, 3.0);
  Rule full = corner_rule(prof, N, j, 1, 4);
  ASSERT_EQ(full.status, 0);
  const int M = full.count - 3;
  Rule cut(M, 20);
  int count = 0;
  EXPECT_EQ(NEARQUADECK(*prof.rec, *prof.spline, N, j, 1, 4, cut.view(M), count), kNearCornerCapacity);
  EXPECT_EQ(count, full.count);
  for (int p = M; p < M + 20; ++p) {
    EXPECT_EQ(cut.tau[p], kSentinel);
    EXPECT_EQ(cut.wV[p], kSentinel);
    EXPECT_EQ(cut.wD[p], kSentinel);
    EXPECT_EQ(cut.panel[p], -7);
  }

  SetUpProfile none(N, N);
  none.c().kind = kKindNodeMemory;
  none.c().refinement(1) = 2.0;
  Rule r(16 * N);
  count = 4711;
  EXPECT_EQ(NEARQUADECK(*none.rec, *none.spline, N, 5, 3, 7, r.view(16 * N), count), kNearCornerRegrade);
  EXPECT_EQ(count, 4711);
  EXPECT_EQ(r.tau[0], kSentinel);
}

// On the two intervals touching the row (where the columns differ): the log
// kernel of a smooth curve (the sine, ungraded) and the graded-corner
// integrand log(u^2) u^2 at the corner row of a polygon graded with q = 3,
// against adaptive Gauss-Kronrod. The graded column resolves the log kernel
// far better than the plain one and improves as N doubles.
TEST(NearCorner, TouchingIntervalsAgainstAdaptiveReference) {
  double prev_log = 1.0;
  for (int N : {64, 128, 256}) {
    SCOPED_TRACE(::testing::Message() << "N=" << N);
    const double h = kTwoPi / N;
    {
      SetUpProfile prof = sinusoid(N);
      prof.c().refinement(1) = 1.0;
      const int j = N / 2;
      Rule r = corner_rule(prof, N, j, j - 3, j + 2);
      ASSERT_EQ(r.status, 0);
      const double tj = (j - 1) * h;
      const CurvePoint o = curve_at(*prof.rec, *prof.spline, tj, 1.0);
      auto f = [&](long double t) -> long double {
        const CurvePoint s = curve_at(*prof.rec, *prof.spline, t, 1.0);
        return periodic_log_kernel(o, s) * std::hypot(s.xd, s.yd) * (1 + std::cos(t));
      };
      const long double ref = Kronrod::integrate(f, tj - h, tj + h, std::vector<long double>{tj}) / kTwoPiL;
      const std::set<int> touching = {j - 2, j - 1};
      const double eV = std::fabs(static_cast<double>(r.apply(true, [&](double t) { return f(t); }, touching) - ref));
      const double eD = std::fabs(static_cast<double>(r.apply(false, [&](double t) { return f(t); }, touching) - ref));
      EXPECT_LT(eV, eD / 10);
      EXPECT_LT(eV, prev_log / 1.9);
      prev_log = eV;
    }
    {
      SetUpProfile prof = closed_polygon(N, N, 3.0);
      ASSERT_EQ(prof.status, 0);
      const int j = prof.c().node(2);
      Rule r = corner_rule(prof, N, j, j - 2, j + 2);
      ASSERT_EQ(r.status, 0);
      const double tj = (j - 1) * h;
      auto f = [&](long double t) -> long double {
        const long double s = std::sin((t - tj) / 2);
        return s == 0 ? 0 : std::log(4 * s * s) * 4 * s * s;
      };
      const long double ref = Kronrod::integrate(f, tj - h, tj + h, std::vector<long double>{tj}) / kTwoPiL;
      const double eV =
          std::fabs(static_cast<double>(r.apply(true, [&](double t) { return f(t); }, {j - 2, j - 1}) - ref));
      // u^2 log u over an interval of length h: third order in h.
      EXPECT_LT(eV, 1e-6 * std::pow(64.0 / N, 3));
    }
  }
}

}  // namespace
}  // namespace grating
