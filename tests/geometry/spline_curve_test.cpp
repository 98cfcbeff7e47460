// The spline module: Steffen's fit (end rules, monotonicity, C1), the length
// rule, arc-length parametrisation, the uniform partition, corner deletion,
// junction angles and the piece evaluator.
#include "geometry/spline_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace grating {
namespace {

constexpr double kPi = std::numbers::pi;

// Value and first derivative of row i (1-based) of an (ns x 4) fit at u.
std::pair<double, double> cubic(const std::vector<double>& c, int ns, int i, double u) {
  const double a = c[i - 1], b = c[i - 1 + ns], cc = c[i - 1 + 2 * ns], d = c[i - 1 + 3 * ns];
  return {a + u * (b + u * (cc + u * d)), b + 2 * cc * u + 3 * d * u * u};
}

std::vector<double> fit(const std::vector<double>& t, const std::vector<double>& y, bool periodic) {
  const int n = static_cast<int>(t.size());
  std::vector<double> c(4 * (n - 1));
  steffen_coeff(t.data(), y.data(), n, periodic, c.data());
  return c;
}

TEST(SteffenFit, OpenEndRuleTable) {
  // h1 = h2 = 1, s1 = 1: p1 = 1.5 - 0.5 s2, so s2 picks p1.
  struct Case { double p1, expected; };
  for (const Case& c : {Case{-3.0, 2.0}, Case{-1.5, 0.0}, Case{1.5, 1.5}, Case{2.0, 2.0}}) {
    const double s2 = (1.5 - c.p1) / 0.5;
    const auto coef = fit({0, 1, 2}, {0, 1, 1 + s2}, false);
    EXPECT_DOUBLE_EQ(coef[2], c.expected) << "p1 = " << c.p1;  // b of row 1
  }
}

TEST(SteffenFit, InteriorSlopesAndStraightLines) {
  // A strict local maximum gets a zero slope.
  auto c = fit({0, 1, 2.5, 3}, {0, 2, 1, 0.5}, false);
  EXPECT_EQ(c[1 + 3], 0.0);  // b of row 2 (ns = 3)
  // Collinear, evenly spaced data: the common slope everywhere, no c or d.
  c = fit({0, 0.5, 1, 1.5, 2}, {1, 2, 3, 4, 5}, false);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_DOUBLE_EQ(c[i - 1 + 4], 2.0);
    EXPECT_NEAR(c[i - 1 + 8], 0.0, 1e-14);
    EXPECT_NEAR(c[i - 1 + 12], 0.0, 1e-14);
  }
  // Two nodes: the line, with a its value at parameter 0.
  c = fit({0, 2}, {1, 5}, false);
  EXPECT_DOUBLE_EQ(c[0], 1.0);
  EXPECT_DOUBLE_EQ(c[1], 2.0);
  EXPECT_EQ(c[2], 0.0);
  EXPECT_EQ(c[3], 0.0);
  c = fit({1, 3}, {1, 5}, true);
  EXPECT_DOUBLE_EQ(c[0], -1.0);
}

TEST(SteffenFit, MonotoneWithoutOvershootAndC1AtKnots) {
  // Monotone data with very uneven steps and a flat stretch.
  const std::vector<double> t = {0, 0.1, 0.15, 1.0, 1.2, 3.0, 3.05, 4.0};
  const std::vector<double> y = {0, 0.01, 1.0, 1.0, 1.3, 5.0, 9.0, 9.1};
  for (bool periodic : {false, true}) {
    const int ns = static_cast<int>(t.size()) - 1;
    const auto c = fit(t, y, periodic);
    for (int i = 1; i <= ns; ++i) {
      const double h = t[i] - t[i - 1];
      double prev = y[i - 1];
      for (int k = 1; k <= 200; ++k) {
        const double v = cubic(c, ns, i, h * k / 200).first;
        EXPECT_GE(v, prev - 1e-12) << "segment " << i;
        EXPECT_LE(v, y[i] + 1e-12);
        prev = v;
      }
      if (y[i] == y[i - 1]) {  // a flat segment stays flat
        EXPECT_NEAR(cubic(c, ns, i, 0.5 * h).first, y[i], 1e-14);
      }
      const auto end = cubic(c, ns, i, h);
      EXPECT_NEAR(end.first, y[i], 1e-12);
      if (i < ns) {
        EXPECT_NEAR(end.second, c[i + ns], 1e-10);  // slope continues
      }
    }
  }
}

TEST(SteffenFit, PeriodicEndsShareOneSlope) {
  // One period of a shifted cosine; node n is node 1 one period on.
  const int n = 9;
  std::vector<double> t(n), y(n);
  for (int j = 0; j < n; ++j) {
    t[j] = 2 * kPi * j / (n - 1) + 0.1 * std::sin(j);  // uneven, still increasing
    y[j] = std::cos(t[j] - 0.3);
  }
  t[n - 1] = t[0] + 2 * kPi;
  y[n - 1] = y[0];
  const auto c = fit(t, y, true);
  const int ns = n - 1;
  const double end_slope = cubic(c, ns, ns, t[n - 1] - t[n - 2]).second;
  EXPECT_NEAR(end_slope, c[ns], 1e-12);
  // The shared slope is formed from segments n-1 and 1 alone.
  const double s1 = (y[1] - y[0]) / (t[1] - t[0]);
  const double sn = (y[n - 1] - y[n - 2]) / (t[n - 1] - t[n - 2]);
  const double h1 = t[1] - t[0], hn = t[n - 1] - t[n - 2];
  const double p = (sn * h1 + s1 * hn) / (hn + h1);
  const double sgn = (sn < 0 ? -1.0 : 1.0) + (s1 < 0 ? -1.0 : 1.0);
  EXPECT_DOUBLE_EQ(c[ns], sgn * std::min({std::fabs(sn), std::fabs(s1), 0.5 * std::fabs(p)}));
}

TEST(LengthRule, AdaptiveSimpsonAgainstClosedForms) {
  double v = 0;
  ASSERT_EQ(adaptive_simpson([](double x) { return std::exp(x); }, 0.0, 2.0, 1e-10, v), kSplineOk);
  EXPECT_NEAR(v, std::exp(2.0) - 1.0, 1e-9);
  // Arc length of the parabola y = x^2 over [0, 1].
  ASSERT_EQ(adaptive_simpson([](double x) { return std::sqrt(1 + 4 * x * x); }, 0.0, 1.0, 1e-12, v),
            kSplineOk);
  EXPECT_NEAR(v, std::sqrt(5.0) / 2 + std::asinh(2.0) / 4, 1e-11);
  // Degenerate interval.
  ASSERT_EQ(adaptive_simpson([](double) { return 1.0; }, 1.0, 1.0, 1e-10, v), kSplineOk);
  EXPECT_EQ(v, 0.0);
}

TEST(LengthRule, BadIntegrandOrToleranceEndsWithStatus) {
  double v = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(adaptive_simpson([nan](double x) { return x > 0.5 ? nan : 1.0; }, 0.0, 1.0, 1e-10, v),
            kSplineBadNodes);
  EXPECT_EQ(adaptive_simpson([](double) { return 1.0; }, 0.0, 1.0, 1e4, v), kSplineBadNodes);
  EXPECT_EQ(adaptive_simpson([](double) { return 1.0; }, 0.0, 1.0, 0.0, v), kSplineBadNodes);
  // A jump that no step width resolves below the tolerance runs into the cap.
  EXPECT_EQ(adaptive_simpson([](double x) { return x < 0.3 ? 0.0 : 1e300; }, 0.0, 1.0, 1e-10, v),
            kSplineQuadratureCap);
}

TEST(LocateInterval, Table) {
  const double table[] = {0, 1, 2};
  struct Case { double x; int expected; };
  for (const Case& c : {Case{0, 2}, Case{0.5, 2}, Case{1.5, 3}, Case{-1, 1}, Case{2, 3}, Case{5, 3}})
    EXPECT_EQ(locate_interval(table, 3, c.x), c.expected) << c.x;
}

TEST(ArcLength, StraightLineGivesChords) {
  // Collinear nodes, unevenly spaced in the parameter and in space.
  const std::vector<double> t = {0, 1, 2, 3, 4};
  const std::vector<double> s = {0, 0.5, 1.7, 2.0, 3.5};  // distance along the line
  std::vector<double> x(5), y(5);
  for (int i = 0; i < 5; ++i) {
    x[i] = 1 + 0.6 * s[i];
    y[i] = -2 + 0.8 * s[i];
  }
  std::vector<double> cx(16), cy(16), arc(5), step(4);
  ASSERT_EQ(arclength_param(t.data(), x.data(), y.data(), 5, false, cx.data(), cy.data(),
                            arc.data(), step.data()),
            kSplineOk);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(step[i], s[i + 1] - s[i], 1e-9);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(arc[i], s[i], 1e-9);
}

// Total length of a closed periodic fit through n nodes on a circle of radius R.
double circle_length(int n, double R) {
  std::vector<double> t(n), x(n), y(n);
  for (int j = 0; j < n; ++j) {
    t[j] = 2 * kPi * j / (n - 1);
    x[j] = R * std::cos(t[j]);
    y[j] = R * std::sin(t[j]);
  }
  x[n - 1] = x[0];
  y[n - 1] = y[0];
  std::vector<double> cx(4 * (n - 1)), cy(4 * (n - 1)), arc(n), step(n - 1);
  EXPECT_EQ(arclength_param(t.data(), x.data(), y.data(), n, true, cx.data(), cy.data(),
                            arc.data(), step.data()),
            kSplineOk);
  return arc[n - 1];
}

TEST(ArcLength, CircleLengthConverges) {
  const double R = 1.5;
  double prev_err = 0;
  for (int nodes : {17, 33, 65, 129}) {
    const double err = std::fabs(circle_length(nodes, R) - 2 * kPi * R);
    if (prev_err > 0) {
      EXPECT_GT(prev_err / err, 3.5) << nodes;  // at least second order
    }
    prev_err = err;
  }
  EXPECT_LT(prev_err, 1e-4);
}

TEST(ArcLength, NonFiniteNodeIsRefusedNotLooped) {
  SplineCurve cv;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> t = {0, 1, 2, 3}, x = {0, 1, nan, 3}, y = {0, 0, 0, 0};
  int node[1] = {1};
  double term[1];
  EXPECT_EQ(curve_init(cv, 4, 0, t.data(), x.data(), y.data(), nullptr, false, 12, node, term),
            kSplineBadNodes);
  EXPECT_FALSE(cv.built());
  // Two consecutive nodes at one point: a segment of zero length.
  const std::vector<double> x2 = {0, 1, 1, 3};
  EXPECT_EQ(curve_init(cv, 4, 0, t.data(), x2.data(), y.data(), nullptr, false, 12, node, term),
            kSplineBadNodes);
  EXPECT_FALSE(cv.built());
}

// A polyline through the points p[0..P], each leg cut into `per` equal
// segments, built as a P-piece curve with corners at the inner points.
struct Polyline {
  std::vector<double> t, x, y;
  std::vector<int> corners;
  std::vector<int> node;
  std::vector<double> term;
  SplineCurve cv;
  int status = -1;
};

Polyline polyline(const std::vector<std::pair<double, double>>& p, int per, int N) {
  Polyline pl;
  const int P = static_cast<int>(p.size()) - 1;
  pl.x.push_back(p[0].first);
  pl.y.push_back(p[0].second);
  for (int k = 1; k <= P; ++k) {
    for (int i = 1; i <= per; ++i) {
      const double f = static_cast<double>(i) / per;
      pl.x.push_back(p[k - 1].first + f * (p[k].first - p[k - 1].first));
      pl.y.push_back(p[k - 1].second + f * (p[k].second - p[k - 1].second));
    }
    if (k < P) pl.corners.push_back(1 + k * per);
  }
  const int n = static_cast<int>(pl.x.size());
  for (int j = 1; j <= n; ++j) pl.t.push_back((j - 1) * (2 * kPi / n));
  pl.node.assign(P, 0);
  pl.node[0] = 1;
  pl.term.assign(P, 0.0);
  pl.status = curve_init(pl.cv, n, P - 1, pl.t.data(), pl.x.data(), pl.y.data(),
                         pl.corners.data(), false, N, pl.node.data(), pl.term.data());
  return pl;
}

TEST(UniformPartition, ThreeEqualPiecesWorkedExample) {
  // Legs of length 1: right, up, left; every turn is a left turn.
  const auto pl = polyline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 10);
  ASSERT_EQ(pl.status, kSplineOk);
  const SplineCurve& cv = pl.cv;
  EXPECT_EQ(pl.node, (std::vector<int>{1, 5, 8}));
  const double W = (1.0 / 4 + 1.0 / 3 + 1.0 / 3) / 3;
  EXPECT_NEAR(cv.len(1), 4 * W, 1e-12);
  EXPECT_NEAR(cv.len(2), 3 * W, 1e-12);
  EXPECT_NEAR(cv.len(3), 3 * W, 1e-12);
  EXPECT_NEAR(cv.total_length, 10 * W, 1e-12);
  EXPECT_NEAR(cv.end_of(3), 10 * W, 1e-12);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(cv.interval_at(k, 1), 0.0);
    EXPECT_NEAR(cv.interval_at(k, 2), 2 * kPi * (k == 1 ? 4 : 3) / 10.0, 1e-12);
    EXPECT_EQ(cv.arc_at(k, 1), 0.0);
    EXPECT_NEAR(cv.arc_at(k, cv.seg(k) + 1), cv.len(k), 1e-12);
  }
  // Junctions: two left turns by 90 degrees; the seam turns from -x back to +x.
  EXPECT_NEAR(pl.term[1], 0.5, 1e-12);
  EXPECT_NEAR(pl.term[2], 0.5, 1e-12);
  EXPECT_NEAR(pl.term[0], -1.0, 1e-12);
}

TEST(UniformPartition, PartCountsAndRefusals) {
  struct Case {
    std::vector<double> lengths;
    int N;
    std::vector<int> node;  // empty: refused
  };
  const std::vector<Case> cases = {
      {{2.5, 1.5}, 8, {1, 6}},
      {{2.5, 1.5}, 2, {1, 2}},      // nint(1.25) = nint(0.75) = 1
      {{0.5, 0.5}, 3, {1, 2}},      // 2 + 2 > 3: the first piece drops to 1
      {{1, 1, 1}, 2, {}},           // surplus as large as the largest part
      {{0.01, 1, 1}, 10, {}},       // a piece without interval
      {{1, 1}, 0, {}},              // no points at all
  };
  for (const Case& c : cases) {
    // Legs alternate between +x and +y so that every piece is straight.
    std::vector<std::pair<double, double>> p = {{0, 0}};
    for (std::size_t k = 0; k < c.lengths.size(); ++k) {
      auto q = p.back();
      (k % 2 == 0 ? q.first : q.second) += c.lengths[k];
      p.push_back(q);
    }
    auto pl = polyline(p, 2, c.N);
    if (c.node.empty()) {  // refused
      EXPECT_EQ(pl.status, kSplineBadPartition) << c.N;
      EXPECT_FALSE(pl.cv.built());
    } else {
      ASSERT_EQ(pl.status, kSplineOk) << c.N;
      EXPECT_EQ(pl.node, c.node) << c.N;
      double share = 0;
      for (int k = 1; k <= pl.cv.piece_count; ++k) share += pl.cv.interval_at(k, 2);
      EXPECT_NEAR(share, 2 * kPi, 1e-12);
    }
  }
}

TEST(UniformPartition, SinglePieceKeepsTrueArcLength) {
  auto pl = polyline({{0, 0}, {3, 4}}, 3, 7);
  ASSERT_EQ(pl.status, kSplineOk);
  EXPECT_EQ(pl.node[0], 1);
  EXPECT_NEAR(pl.cv.total_length, 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(pl.cv.interval_at(1, 2), 2 * kPi);
}

TEST(JunctionAngles, LeftRightAndStraight) {
  struct Case { std::pair<double, double> end; double term; };
  for (const Case& c : {Case{{1, 1}, 0.5}, Case{{1, -1}, -0.5}, Case{{2, 0}, 0.0},
                        Case{{1 + std::cos(kPi / 3), std::sin(kPi / 3)}, 1.0 / 3}}) {
    auto pl = polyline({{0, 0}, {1, 0}, c.end}, 3, 12);
    ASSERT_EQ(pl.status, kSplineOk);
    EXPECT_NEAR(pl.term[1], c.term, 1e-12);
    EXPECT_FALSE(std::isnan(pl.term[0]));
  }
}

TEST(DeleteCorner, MergesTwoPiecesKeepingTheCurve) {
  // Four legs; the junction of pieces 2 and 3 is straight (up, then up again).
  auto pl = polyline({{0, 0}, {1, 0}, {1, 1}, {1, 2.5}, {0, 2.5}}, 3, 40);
  ASSERT_EQ(pl.status, kSplineOk);
  SplineCurve before = pl.cv;
  SplineCurve& cv = pl.cv;
  EXPECT_NEAR(pl.term[2], 0.0, 1e-12);
  const int o = 1 + cv.seg(1) + cv.seg(2);
  EXPECT_EQ(delete_corner(cv, o + 1), kSplineBadJunction);  // not a junction: nothing changes
  EXPECT_EQ(cv.piece_count, 4);
  ASSERT_EQ(delete_corner(cv, o), kSplineOk);
  EXPECT_EQ(cv.piece_count, 3);
  EXPECT_EQ(cv.seg(2), before.seg(2) + before.seg(3));
  EXPECT_NEAR(cv.arc_at(2, cv.seg(2) + 1), before.len(2) + before.len(3), 1e-12);
  EXPECT_DOUBLE_EQ(cv.interval_at(2, 2), before.interval_at(2, 2) + before.interval_at(3, 2));
  EXPECT_DOUBLE_EQ(cv.interval_at(3, 2), before.interval_at(4, 2));
  EXPECT_EQ(cv.total_length, before.total_length);
  EXPECT_NEAR(cv.end_of(3), before.end_of(4), 1e-12);
  // Every point of the old pieces 2, 3, 4 is still where it was.
  for (double s = before.end_of(1) + 0.01; s < before.total_length; s += 0.137) {
    const int old_k = s < before.end_of(2) ? 2 : s < before.end_of(3) ? 3 : 4;
    const int new_k = old_k == 4 ? 3 : 2;
    double x0, y0, a, b, c, d, x1, y1;
    SPLPROFEVAL(before, old_k, s, x0, y0, a, b, c, d);
    SPLPROFEVAL(cv, new_k, s, x1, y1, a, b, c, d);
    EXPECT_NEAR(x0, x1, 1e-12) << s;
    EXPECT_NEAR(y0, y1, 1e-12) << s;
  }
}

TEST(SplineCurveValue, CopiesAndReleasesCleanly) {
  auto pl = polyline({{0, 0}, {1, 0.2}, {1.5, 1}}, 4, 24);
  ASSERT_EQ(pl.status, kSplineOk);
  SplineCurve copy = pl.cv;
  double x0, y0, xd0, yd0, a, b;
  SPLPROFEVAL(pl.cv, 2, 1.3, x0, y0, xd0, yd0, a, b);
  curve_free(pl.cv);
  EXPECT_FALSE(pl.cv.built());
  EXPECT_EQ(pl.cv.piece_count, 2);  // scalars are kept
  curve_free2(pl.cv);               // a second release does nothing
  double x1, y1, xd1, yd1;
  SPLPROFEVAL(copy, 2, 1.3, x1, y1, xd1, yd1, a, b);
  EXPECT_EQ(x0, x1);
  EXPECT_EQ(yd0, yd1);
  // Building over a built curve is refused.
  int node[2] = {1, 0};
  double term[2];
  const int c = 5;
  EXPECT_EQ(curve_init(copy, 9, 1, pl.t.data(), pl.x.data(), pl.y.data(), &c, false, 24, node, term),
            kSplineNotEmpty);
  SplineCurve empty;
  curve_free2(empty);
  EXPECT_FALSE(empty.built());
}

// A smooth open curve (one piece) through n nodes of y = sin x on [0, 2].
Polyline smooth_piece(int n) {
  Polyline pl;
  for (int j = 0; j < n; ++j) {
    const double x = 2.0 * j / (n - 1) + 0.05 * std::sin(3.0 * j);
    pl.t.push_back(j * (2 * kPi / n));
    pl.x.push_back(x);
    pl.y.push_back(std::sin(x));
  }
  pl.node = {1};
  pl.term = {0};
  pl.status = curve_init(pl.cv, n, 0, pl.t.data(), pl.x.data(), pl.y.data(), nullptr, false, 3 * n,
                         pl.node.data(), pl.term.data());
  return pl;
}

TEST(PieceEvaluator, DerivativesAgreeWithDifferences) {
  auto pl = smooth_piece(9);
  ASSERT_EQ(pl.status, kSplineOk);
  const SplineCurve& cv = pl.cv;
  const double L = cv.total_length;
  const double h = 1e-6;  // in tau; s = tau L / 2 pi
  for (double tau = 0.3; tau < 6.0; tau += 0.71) {
    auto at = [&](double tt, double& x, double& y, double& xd, double& yd, double& xdd, double& ydd) {
      SPLPROFEVAL(cv, 1, tt * L / (2 * kPi), x, y, xd, yd, xdd, ydd);
    };
    double x, y, xd, yd, xdd, ydd, xp, yp, xdp, ydp, xm, ym, xdm, ydm, u1, u2;
    at(tau, x, y, xd, yd, xdd, ydd);
    at(tau + h, xp, yp, xdp, ydp, u1, u2);
    at(tau - h, xm, ym, xdm, ydm, u1, u2);
    EXPECT_NEAR(xd, (xp - xm) / (2 * h), 1e-6) << tau;
    EXPECT_NEAR(yd, (yp - ym) / (2 * h), 1e-6) << tau;
    if (std::fabs(xdp - xdm) > 0) {  // away from knots the second derivative is smooth
      EXPECT_NEAR(xdd, (xdp - xdm) / (2 * h), 1e-4) << tau;
    }
  }
}

TEST(ArcLength, StepsAreTheLengthsOfTheCubics) {
  // A slow midpoint sum of the speed of each segment's cubics, independent of
  // the adaptive rule, matches its parameter step to the settling tolerance.
  auto pl = smooth_piece(9);
  ASSERT_EQ(pl.status, kSplineOk);
  const SplineCurve& cv = pl.cv;
  for (int i = 1; i <= cv.seg(1); ++i) {
    const double h = cv.step_at(1, i);
    const int M = 20000;
    double sum = 0;
    for (int k = 0; k < M; ++k) {
      const double u = (k + 0.5) * h / M;
      const double xd = cv.cx(1, i, 2) + 2 * cv.cx(1, i, 3) * u + 3 * cv.cx(1, i, 4) * u * u;
      const double yd = cv.cy(1, i, 2) + 2 * cv.cy(1, i, 3) * u + 3 * cv.cy(1, i, 4) * u * u;
      sum += std::hypot(xd, yd) * h / M;
    }
    EXPECT_NEAR(sum, h, 1e-7) << i;
  }
}

TEST(PieceEvaluator, KnotRuleClampAndEnds) {
  auto pl = smooth_piece(6);
  ASSERT_EQ(pl.status, kSplineOk);
  const SplineCurve& cv = pl.cv;
  const double scale = cv.total_length / (2 * kPi);
  const int ns = cv.seg(1);
  const double K2 = cv.step_at(1, 1) + cv.step_at(1, 2);  // knot between segments 2 and 3
  auto second = [&](int row, double v) { return (2 * cv.cx(1, row, 3) + 6 * cv.cx(1, row, 4) * v) * scale * scale; };
  double x, y, xd, yd, xdd, ydd;
  // Within 1e-8: segment 2 evaluated, second derivatives averaged over both sides.
  SPLPROFEVAL(cv, 1, K2 + 0.9e-8, x, y, xd, yd, xdd, ydd);
  const double v2 = K2 + 0.9e-8 - cv.arc_at(1, 2);
  EXPECT_NEAR(xdd, 0.5 * (second(2, v2) + second(3, 0.0)), 1e-9);
  EXPECT_NE(second(2, v2), second(3, 0.0));
  // 2e-8 beyond: the segment that holds the position, one-sided.
  SPLPROFEVAL(cv, 1, K2 + 2e-8, x, y, xd, yd, xdd, ydd);
  EXPECT_NEAR(xdd, second(3, K2 + 2e-8 - cv.arc_at(1, 3)), 1e-12);
  // Before the start: clamped to the first node.
  SPLPROFEVAL(cv, 1, -0.5, x, y, xd, yd, xdd, ydd);
  EXPECT_DOUBLE_EQ(x, pl.x[0]);
  EXPECT_DOUBLE_EQ(y, pl.y[0]);
  // At the end: the last segment at its end, the last node (to the
  // settling tolerance of the arc lengths, which the last fit predates).
  SPLPROFEVAL(cv, 1, cv.len(1), x, y, xd, yd, xdd, ydd);
  EXPECT_NEAR(x, pl.x.back(), 1e-7);
  EXPECT_NEAR(y, pl.y.back(), 1e-7);
  // Beyond the end: the last cubic continued.
  const double over = cv.len(1) + 0.1;
  SPLPROFEVAL(cv, 1, over, x, y, xd, yd, xdd, ydd);
  const double v = over - cv.arc_at(1, ns);
  EXPECT_NEAR(x, cv.cx(1, ns, 1) + v * (cv.cx(1, ns, 2) + v * (cv.cx(1, ns, 3) + v * cv.cx(1, ns, 4))), 1e-12);
  // The unscaled variant: derivatives in the spline parameter.
  double x2, y2, xd2, yd2, xdd2, ydd2;
  SPLPROFEVAL2(cv, 1, 0.4, x2, y2, xd2, yd2, xdd2, ydd2);
  SPLPROFEVAL(cv, 1, 0.4, x, y, xd, yd, xdd, ydd);
  EXPECT_DOUBLE_EQ(x2, x);
  EXPECT_NEAR(xd2 * scale, xd, 1e-12);
}

}  // namespace
}  // namespace grating
