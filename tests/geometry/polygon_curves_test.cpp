// Curve evaluators of cornered profiles: segment and corner selection,
// corner averaging, the closing segment of open and closed chains, the
// parameters outside one period, and concurrent evaluation.
#include "geometry/polygon_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace grating {
namespace {

constexpr double kTwoPi = 2 * M_PI;

struct Curve {
  std::unique_ptr<CornerTable> c = std::make_unique<CornerTable>();
  std::unique_ptr<CornerGrading> g = std::make_unique<CornerGrading>();
  bool open = true;
  double q = 1.0;

  // Corners with their parameters; t(m+1) = 2*pi as the set-ups leave it.
  Curve(bool open_chain, double exponent, std::vector<double> x, std::vector<double> y,
        std::vector<double> t)
      : open(open_chain), q(exponent) {
    c->count = static_cast<int>(x.size());
    c->kind = open ? kKindPolygonal : kKindIncludedPolygon;
    for (int i = 1; i <= c->count; ++i) {
      c->x(i) = x[i - 1];
      c->y(i) = y[i - 1];
      c->t(i) = t[i - 1];
    }
    c->t(c->count + 1) = kTwoPi;
    start_grading(*g, q);
    // Settle the grading scale as a node-table build does.
    for (int pass = 0; pass < 60; ++pass) {
      bool ok = true;
      for (int k = 0; k < 64 && ok; ++k) ok = eval(k * kTwoPi / 64)[6] == kSegmentOk;
      if (ok) break;
    }
  }
  // x, y, x', y', x'', y'', status
  std::array<double, 7> eval(double t, int order = 2) {
    GradedPoint p;
    std::uint8_t err;
    if (order == 1) {
      err = open ? POLYCURVE1(*c, *g, t, q, p) : CLOSEDCURVE1(*c, *g, t, q, p);
    } else {
      err = open ? POLYCURVE2(*c, *g, t, q, p) : CLOSEDCURVE2(*c, *g, t, q, p);
    }
    const std::array<double, 7> o{p.x, p.y, p.xd, p.yd, p.xdd, p.ydd, static_cast<double>(err)};
    EXPECT_EQ(g->last_error(), err);
    return o;
  }
  // Segment k evaluated directly (k = m: the closing segment).
  std::array<double, 7> segment(int k, double t) {
    const int m = c->count;
    const int e = k == m ? 1 : k + 1;
    const double tb = k == m ? c->t(1) + kTwoPi : c->t(k + 1);
    const double xb = c->x(e) + (k == m && open ? kTwoPi : 0.0);
    GradedPoint p;
    std::uint8_t err;
    SEGCURVE2(*g, k, q, SegmentEnds{c->t(k), tb, c->x(k), c->y(k), xb, c->y(e)}, t, err, p);
    return {p.x, p.y, p.xd, p.yd, p.xdd, p.ydd, static_cast<double>(err)};
  }
};

Curve open_triangle(double q) {
  return Curve(true, q, {0.3, 2.0, 3.5}, {0.0, 1.5, 0.2}, {0.0, 2.0, 4.0});
}
Curve closed_quad(double q) {  // clockwise
  return Curve(false, q, {0.0, 0.0, 1.0, 1.2}, {0.0, 1.0, 1.1, 0.0}, {0.0, 1.5, 3.0, 4.5});
}

TEST(PolygonCurves, FirstCornerAveragesTheTwoSides) {
  for (double q : {1.0, 2.0}) {
    SCOPED_TRACE(q);
    Curve cv = open_triangle(q);
    const auto o = cv.eval(0.0);
    ASSERT_EQ(o[6], kSegmentOk);
    EXPECT_EQ(o[0], 0.3);
    EXPECT_EQ(o[1], 0.0);
    // Arriving: closing segment from (x3 - 2pi, y3); leaving: segment 1.
    const double ax = 0.3 - (3.5 - kTwoPi), ay = 0.0 - 0.2;
    const double lx = 2.0 - 0.3, ly = 1.5;
    const double s = cv.g->scale;
    const double ex = q == 1.0 ? 0.5 * (s * ax / std::hypot(ax, ay) + s * lx / std::hypot(lx, ly)) : 0.0;
    const double ey = q == 1.0 ? 0.5 * (s * ay / std::hypot(ax, ay) + s * ly / std::hypot(lx, ly)) : 0.0;
    EXPECT_NEAR(o[2], ex, 1e-14);
    EXPECT_NEAR(o[3], ey, 1e-14);
    const auto o1 = cv.eval(0.0, 1);
    EXPECT_EQ(o1[2], o[2]);
    EXPECT_EQ(o1[3], o[3]);
  }
}

TEST(PolygonCurves, CornerWindowAndOneSidedValues) {
  for (bool open : {true, false}) {
    Curve cv = open ? open_triangle(1.0) : closed_quad(1.0);
    const int m = cv.c->count;
    for (int j = 2; j <= m; ++j) {
      SCOPED_TRACE(testing::Message() << "open=" << open << " corner " << j);
      const double tj = cv.c->t(j);
      const auto at = cv.eval(tj);
      const auto left = cv.segment(j - 1, tj);
      const auto right = cv.segment(j, tj);
      EXPECT_EQ(at[0], cv.c->x(j));
      EXPECT_EQ(at[1], cv.c->y(j));
      for (int d = 2; d < 6; ++d) EXPECT_DOUBLE_EQ(at[d], 0.5 * (left[d] + right[d]));
      for (double dt : {-5e-14, 5e-14}) {
        const auto near = cv.eval(tj + dt);
        for (int d = 0; d < 6; ++d) EXPECT_EQ(near[d], at[d]);
      }
      // Just outside the window: the segment alone, no averaging.
      const auto after = cv.eval(tj + 2e-13);
      const auto seg = cv.segment(j, tj + 2e-13);
      for (int d = 0; d < 6; ++d) EXPECT_EQ(after[d], seg[d]);
    }
  }
}

TEST(PolygonCurves, ClosingSegmentOfOpenAndClosedChains) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    Curve cv = open ? open_triangle(2.0) : closed_quad(2.0);
    const double xend = cv.c->x(1) + (open ? kTwoPi : 0.0);
    // Approaching t(1) + 2*pi, the curve approaches the first corner (of the
    // next period for an open chain).
    double prev = 1e9;
    for (double d : {1e-2, 1e-3, 1e-4}) {
      const auto o = cv.eval(kTwoPi - d);
      ASSERT_EQ(o[6], kSegmentOk);
      const double dist = std::hypot(o[0] - xend, o[1] - cv.c->y(1));
      EXPECT_LT(dist, prev);
      prev = dist;
      // Both evaluator orders agree on the closing segment.
      const auto o1 = cv.eval(kTwoPi - d, 1);
      EXPECT_EQ(o1[0], o[0]);
      EXPECT_EQ(o1[2], o[2]);
    }
    EXPECT_LT(prev, 1e-6);
  }
}

TEST(PolygonCurves, ParametersOutsideOnePeriod) {
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    Curve cv = open ? open_triangle(1.5) : closed_quad(1.5);
    const double shift = open ? kTwoPi : 0.0;
    // The gap just below t(1) + 2*pi: the first corner of the next period.
    const auto gap = cv.eval(kTwoPi - 5e-14);
    ASSERT_EQ(gap[6], kSegmentOk);
    EXPECT_NEAR(gap[0], cv.c->x(1) + shift, 1e-15);
    EXPECT_EQ(gap[1], cv.c->y(1));
    // A parameter k periods on is the same point moved by k periods.
    for (double t : {0.7, 3.1, 5.9}) {
      const auto base = cv.eval(t);
      for (int k : {-2, 1, 3}) {
        const auto o = cv.eval(t + k * kTwoPi);
        ASSERT_EQ(o[6], kSegmentOk);
        EXPECT_NEAR(o[0], base[0] + k * shift, 1e-12);
        EXPECT_NEAR(o[1], base[1], 1e-12);
        EXPECT_NEAR(o[2], base[2], 1e-9);
      }
    }
  }
  // The first-order open evaluator answers everything below t(1) with the
  // first corner.
  Curve cv = open_triangle(1.5);
  const auto below = cv.eval(-1.0, 1);
  EXPECT_DOUBLE_EQ(below[0], 0.3);  // A + 1*(B - A) on the arriving segment
  EXPECT_EQ(below[1], 0.0);
}

TEST(PolygonCurves, BrokenInputGivesStatus) {
  Curve cv = open_triangle(1.0);
  auto o = cv.eval(std::nan(""));
  EXPECT_EQ(o[6], kSegmentDegenerate);
  o = cv.eval(INFINITY, 1);
  EXPECT_EQ(o[6], kSegmentDegenerate);
  // Far-off parameters give a status or a point, never a non-finite value.
  for (double t : {1e300, -1e300, 1e17, 12345.678}) {
    o = cv.eval(t, 1);
    for (int d = 0; d < 4; ++d) EXPECT_TRUE(std::isfinite(o[d])) << t;
    o = cv.eval(t, 2);
    for (int d = 0; d < 6; ++d) EXPECT_TRUE(std::isfinite(o[d])) << t;
  }
  cv.c->count = 1;
  o = cv.eval(1.0);
  EXPECT_EQ(o[6], kSegmentDegenerate);
  for (int d = 0; d < 6; ++d) EXPECT_EQ(o[d], 0.0);
}

TEST(PolygonCurves, ConcurrentEvaluationMatchesSerial) {
  Curve cv = open_triangle(2.0);
  const int n = 4000;
  std::vector<double> serial(2 * n), parallel(2 * n);
  for (int j = 0; j < n; ++j) {
    const auto o = cv.eval(j * kTwoPi / n, 1);
    serial[2 * j] = o[0];
    serial[2 * j + 1] = o[3];
  }
  const double scale = cv.g->scale;
#pragma omp parallel for schedule(static) num_threads(8)
  for (int j = 0; j < n; ++j) {
    GradedPoint p;
    POLYCURVE1(*cv.c, *cv.g, j * kTwoPi / n, cv.q, p);
    parallel[2 * j] = p.x;
    parallel[2 * j + 1] = p.yd;
  }
  EXPECT_EQ(serial, parallel);
  EXPECT_EQ(cv.g->scale, scale);
  EXPECT_EQ(cv.g->last_error(), kSegmentOk);
}

}  // namespace
}  // namespace grating
