// Corner regrading and the corner-window check: the exponent sequence, the
// regraded table against a fresh set-up with the lower exponent, the
// refusals, the quadrature levels and windows of the panel check, and the
// check driving a strongly graded polygon down until it passes.
#include "geometry/node_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "geometry/corner_grading.hpp"
#include "geometry/polygon_curves.hpp"
#include "geometry/profile_curve.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating {
namespace {

using namespace grating::testing;
constexpr double kTwoPi = 2 * kFixturePi;

TEST(Regrading, ExponentSequence) {
  std::vector<double> seq = {6.0};
  for (int i = 0; i < 9; ++i) seq.push_back(lowered_exponent(seq.back()));
  EXPECT_EQ(seq, (std::vector<double>{6, 5, 4, 3.5, 3, 2.5, 2, 1.5, 1, 1}));
  EXPECT_EQ(lowered_exponent(1.2), 1.0);
  EXPECT_EQ(lowered_exponent(4.5), 3.5);
}

void expect_same_table(const SetUpProfile& got, const SetUpProfile& want, double tol) {
  ASSERT_EQ(got.n, want.n);
  for (int col = 1; col <= 7; ++col)
    for (int j = 1; j <= got.n; ++j)
      ASSERT_NEAR(got.T(j, col), want.T(j, col), tol * std::max(1.0, std::abs(want.T(j, col))))
          << "row " << j << " column " << col;
}

// Regrading a profile gives the table its own set-up builds with the lower
// exponent, for every exponent down to 1, and leaves the corners alone.
TEST(Regrading, TableEqualsAFreshSetUpWithTheLowerExponent) {
  struct Case {
    const char* name;
    double q0;
    std::function<SetUpProfile(double)> make;
  };
  const Case cases[] = {
      {"open polygon", 6.0, [](double q) { return open_polygon(40, 80, q); }},
      {"included polygon", 3.0, [](double q) { return closed_polygon(40, 80, q); }},
      {"lamellar", 2.0, [](double q) { return lamellar(32, 64, q); }},
      {"rectangle", 2.5, [](double q) { return rectangle(32, 64, q); }},
      {"open spline", 3.0, [](double q) { return open_spline(32, 64, q); }},
      {"included spline", 2.0, [](double q) { return closed_spline(32, 64, q); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpProfile p = c.make(c.q0);
    ASSERT_EQ(p.status, 0);
    const int m = p.c().count;
    ASSERT_GE(m, 1);
    const std::vector<double> t0(p.c().t.data(), p.c().t.data() + m + 1);
    const std::vector<std::int32_t> node0(p.c().node.data(), p.c().node.data() + m);
    const std::vector<double> term0(p.c().term.data(), p.c().term.data() + m);
    for (double q = c.q0; q > 1.0;) {
      q = lowered_exponent(q);
      ASSERT_EQ(PROFNODETAB(*p.rec, *p.spline, p.n, 1, p.view()), 0) << q;
      for (int i = 1; i <= m; ++i) EXPECT_EQ(p.c().refinement(i), q);
      EXPECT_EQ(p.rec->grading.c1, GRADEMESH(1.0, q));
      EXPECT_TRUE(curve_caches_ready(*p.rec));
      SetUpProfile fresh = c.make(q);
      ASSERT_EQ(fresh.status, 0);
      EXPECT_EQ(p.rec->grading.scale, fresh.rec->grading.scale) << q;
      expect_same_table(p, fresh, 1e-13);
      if (q > 1.0) {
        // Both one-sided derivatives vanish at a corner graded with q > 1.
        for (int i = 1; i <= m; ++i)
          for (int col : {3, 4, 6, 7}) EXPECT_EQ(p.T(p.c().node(i), col), 0.0) << q << " corner " << i;
      }
    }
    EXPECT_EQ(std::vector<double>(p.c().t.data(), p.c().t.data() + m + 1), t0);
    EXPECT_EQ(std::vector<std::int32_t>(p.c().node.data(), p.c().node.data() + m), node0);
    EXPECT_EQ(std::vector<double>(p.c().term.data(), p.c().term.data() + m), term0);
    // At 1 it stays at 1.
    ASSERT_EQ(PROFNODETAB(*p.rec, *p.spline, p.n, 1, p.view()), 0);
    EXPECT_EQ(p.c().refinement(1), 1.0);
  }
}

// With exponent 1 the speed jumps at a corner; the corner rows of columns 6
// and 7 are the means of the values just before and just after it.
TEST(Regrading, ExponentOneCornerRowsHoldOneSidedMeans) {
  SetUpProfile p = open_polygon(40, 80, 1.5);
  ASSERT_EQ(p.status, 0);
  ASSERT_EQ(PROFNODETAB(*p.rec, *p.spline, p.n, 1, p.view()), 0);
  ASSERT_EQ(p.c().refinement(1), 1.0);
  for (int i = 1; i <= p.c().count; ++i) {
    double logd[2], stretch[2];
    for (int side = 0; side < 2; ++side) {
      GradedPoint pt;
      const double t = p.c().t(i) + (side == 0 ? -2e-13 : 2e-13);
      ASSERT_EQ(POLYCURVE2(p.c(), p.rec->grading, t, 1.0, pt), 0);
      const double xd = pt.xd, yd = pt.yd, xdd = pt.xdd, ydd = pt.ydd;
      const double d = xd * xd + yd * yd;
      logd[side] = std::log(d);
      stretch[side] = (xd * xdd + yd * ydd) / d;
    }
    const int row = p.c().node(i);
    // With q = 1 both legs leave the corner at the speed `scale`, so the
    // one-sided log D agree up to terms of the size of the offset (they
    // differed before only by the rounding of 1 - s at the far end).
    EXPECT_NEAR(logd[0], logd[1], 1e-11) << i;
    EXPECT_NEAR(p.T(row, 6), 0.5 * (logd[0] + logd[1]), 1e-14) << i;
    EXPECT_NEAR(p.T(row, 7), 0.5 * (stretch[0] + stretch[1]), 1e-12) << i;
  }
}

TEST(Regrading, SplineTableOfAnyLeadingDimension) {
  SetUpProfile p = open_spline(32, 64, 3.0);
  SetUpProfile wide = open_spline(32, 64, 3.0);
  ASSERT_EQ(p.status, 0);
  const int ld = p.n + 5;
  std::vector<double> big(static_cast<std::size_t>(ld) * 7, -1.0);
  ASSERT_EQ(PROFNODETAB(*p.rec, *p.spline, p.n, 1, p.view()), 0);
  ASSERT_EQ(PROFNODETAB(*wide.rec, *wide.spline, wide.n, 1, Mat1<double>(big.data(), ld, 7)), 0);
  for (int col = 1; col <= 7; ++col) {
    for (int j = 1; j <= p.n; ++j) EXPECT_EQ(big[static_cast<std::size_t>((col - 1) * ld + j - 1)], p.T(j, col));
    EXPECT_EQ(big[static_cast<std::size_t>((col - 1) * ld + p.n)], -1.0);  // padding untouched
  }
}

TEST(Regrading, ProfilesWithoutGradingAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<SetUpProfile()> make;
  };
  const Case cases[] = {
      {"sinusoid", [] { return sinusoid(32); }},
      {"ellipse", [] { return ellipse(32, 0.2, 0.3); }},
      {"fourier", [] { return fourier(32); }},
      {"ungraded spline", [] { return open_spline(32, 32, 0.0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpProfile p = c.make();
    ASSERT_EQ(p.status, 0);
    const std::vector<double> table = p.table;
    const double q = p.c().refinement(1);
    EXPECT_EQ(PROFNODETAB(*p.rec, *p.spline, p.n, 1, p.view()), kNodeTableNoCorners);
    EXPECT_EQ(p.table, table);
    EXPECT_EQ(p.c().refinement(1), q);
  }
}

TEST(PanelCheck, QuadratureLevels) {
  struct Case {
    double q;
    int M, b;
  };
  const Case cases[] = {
      {3.0, 100, 6},                                                    // 2 + 2 + 2
      {1.0, 32, 2},   {1.0, 33, 3},   {1.0, 64, 3},   {1.0, 65, 4},     // exponent 1
      {1.0, 128, 4},  {1.0, 129, 6},  {1.0, 512, 6},  {1.0, 513, 7},
      {1.0, 2048, 7}, {1.0, 2049, 8}, {1.0, 8192, 8}, {1.0, 8193, 10},
      {1.5, 32, 2},   {1.5, 64, 3},   {1.5, 128, 4},  {1.5, 256, 6},    // 1 < q <= 2
      {1.5, 512, 8},  {1.5, 1024, 10}, {2.0, 2048, 12}, {2.0, 4096, 14},
      {2.0, 8192, 16}, {2.0, 8193, 18},
      {2.5, 32, 4},   {6.0, 8193, 20},                                  // q > 2
      {6.0, 40, 5},   {6.0, 4, 4},    {6.0, 3, 3},    {6.0, 1, 2},      // few panels
      {1.0, 2, 2},    {2.5, 2, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(panel_check_level(c.q, c.M), c.b) << c.q << " " << c.M;
}

TEST(PanelCheck, WindowsTakenCyclically) {
  struct Case {
    int v, w, M;
    std::vector<std::pair<int, int>> ranges;
  };
  const Case cases[] = {
      {0, 5, 64, {{1, 6}, {60, 64}}},  // a corner at node 1
      {63, 5, 64, {{1, 5}, {59, 64}}},
      {20, 5, 64, {{16, 26}}},
      {4, 3, 10, {{2, 8}}},
      {1, 3, 10, {{1, 5}, {9, 10}}},
  };
  for (const Case& c : cases) {
    PanelRange r[2];
    const int k = corner_window(c.v, c.w, c.M, r);
    std::vector<std::pair<int, int>> got;
    for (int i = 0; i < k; ++i) got.emplace_back(r[i].first, r[i].last);
    EXPECT_EQ(got, c.ranges) << c.v << " " << c.w << " " << c.M;
  }
}

TEST(CornerWindows, SkipsWithoutEvaluating) {
  SetUpProfile p = open_polygon(64, 128, 6.0);
  ASSERT_EQ(p.status, 0);
  p.rec->grading.set_error(77);  // any evaluation would store its outcome here
  EXPECT_EQ(CORNERWINDOWS(*p.rec, *p.spline, false, 64, 2, 0), 0);
  EXPECT_EQ(p.rec->grading.last_error(), 77);
  SetUpProfile s = sinusoid(32);  // no corners
  EXPECT_EQ(CORNERWINDOWS(*s.rec, *s.spline, true, 32, 1, 0), 0);
  EXPECT_EQ(CORNERWINDOWS(*p.rec, *p.spline, true, 0, 2, 0), kCornerWindowsBadArgs);
  EXPECT_EQ(CORNERWINDOWS(*p.rec, *p.spline, true, 64, 0, 0), kCornerWindowsBadArgs);
  EXPECT_EQ(CORNERREFINE(*p.rec, *p.spline, 5, 4, 64), 0);  // empty range
}

// Whether the curve point moves measurably (by more than
// graded_step_tolerance) over the step g to either side of the panel start
// tau, measured on the polygon evaluator itself.
bool moves(SetUpProfile& p, double tau, double g) {
  const double q = p.c().refinement(1);
  GradedPoint p0, pt;
  POLYCURVE1(p.c(), p.rec->grading, tau, q, p0);
  const double x0 = p0.x, y0 = p0.y;
  const double tol = graded_step_tolerance(x0, y0);
  bool any = false;
  for (double t : {tau + g, tau - g < 0 ? tau - g + kTwoPi : tau - g}) {
    POLYCURVE1(p.c(), p.rec->grading, t, q, pt);
    any = any || std::fabs(pt.x - x0) + std::fabs(pt.y - y0) > tol;
  }
  return any;
}

// A polygon graded with exponent 6. On 1024 panels the steps next to the
// corners are small but still well above the rounding of the coordinates
// (a fixed tolerance of 3e-10 used to lower the exponent here). On 8192
// panels the first base-level step next to some corner no longer moves the
// rounded point at all; the check measures the step by the offset computed
// from the parameters instead (PROFOFFSET, full relative accuracy), which
// the corner windows' kernels take too, so the grading is kept there as
// well: nothing asks for regrading.
TEST(CornerWindows, StrongGradingIsKeptWhereTheParametersResolveTheSteps) {
  for (const int M : {1024, 8192}) {
    SCOPED_TRACE(M);
    const int r = 2;
    SetUpProfile p = open_polygon(M, r * M, 6.0);
    ASSERT_EQ(p.status, 0);
    INITGAUSS();
    const double F = kTwoPi / M;
    const double g2 = gauss_tables().first_node(2) * F;  // largest first step of the check
    bool stuck = false;
    for (int i = 1; i <= p.c().count; ++i) {
      const double tau = ((p.c().node(i) - 1) / r) * F;
      stuck = stuck || !moves(p, tau, g2);
      // The offset over the step, from the parameters, is there however
      // far below the rounding of the coordinates it lies.
      double dx = 0, dy = 0;
      ASSERT_TRUE(PROFOFFSET(*p.rec, tau + g2, tau, 6.0, dx, dy));
      EXPECT_GT(std::hypot(dx, dy), 0.0) << i;
    }
    EXPECT_EQ(stuck, M == 8192);  // the rounded coordinates alone would have asked to regrade
    EXPECT_EQ(CORNERWINDOWS(*p.rec, *p.spline, true, M, r, 0), 0);
    EXPECT_EQ(p.c().refinement(1), 6.0);
    // The window check agrees with checking every panel around each corner.
    for (int i = 1; i <= p.c().count; ++i) {
      PanelRange rg[2];
      const int k = corner_window((p.c().node(i) - 1) / r, 5, M, rg);
      for (int w = 0; w < k; ++w) EXPECT_EQ(CORNERREFINE(*p.rec, *p.spline, rg[w].first, rg[w].last, M), 0);
    }
  }
}

// With few panels one window covers the whole period.
TEST(CornerWindows, OneWindowCoversEveryPanel) {
  for (double q : {6.0, 1.0}) {
    SetUpProfile p = open_polygon(10, 20, q);
    ASSERT_EQ(p.status, 0);
    int every = 0;
    for (int P = 1; P <= 10 && every == 0; ++P) every = CORNERREFINE1(*p.rec, *p.spline, 10, P);
    EXPECT_EQ(CORNERWINDOWS(*p.rec, *p.spline, true, 10, 2, 0), every) << q;
    EXPECT_EQ(CORNERREFINE(*p.rec, *p.spline, 1, 10, 10), every) << q;
  }
}

// Smooth curves pass every panel: a step moves the point by about the
// speed times the step.
TEST(PanelCheck, SmoothProfilesPass) {
  SetUpProfile s = sinusoid(64);
  SetUpProfile e = ellipse(64, 0.2, 0.3);
  for (int P = 1; P <= 64; P += 7) {
    EXPECT_EQ(CORNERREFINE1(*s.rec, *s.spline, 64, P), 0) << P;
    EXPECT_EQ(CORNERREFINE1(*e.rec, *e.spline, 64, P), 0) << P;
  }
}

}  // namespace
}  // namespace grating
