// Included ellipse, rectangle and two circles: node tables against finite
// differences of the curve, clockwise orientation, extents against dense
// sampling, the fit and coarseness refusals, and the critical-contrast test.
#include "geometry/analytic_bodies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <set>
#include <vector>

#include "analytic_checks.hpp"
#include "geometry/polygon_curves.hpp"

namespace grating {
namespace {

using testing::expect_columns_match_curve;
using testing::kPi;
using testing::kTwoPi;
using testing::signed_area2;
using cplx = std::complex<double>;

struct Table {
  explicit Table(int rows) : n(rows), data(static_cast<std::size_t>(7 * rows), -7.0) {}
  Mat1<double> view() { return Mat1<double>(data.data(), n, 7); }
  double operator()(int j, int c) const { return data[static_cast<std::size_t>((c - 1) * n + j - 1)]; }
  int n;
  std::vector<double> data;
};

struct Extents {
  double xtop = -1, ymax = -1, ymin = -1;
};

// The ellipse from its geometric description: semi-axis A along the
// direction turned clockwise by alpha from the x axis, B perpendicular,
// centre (pi + x0, 0), running clockwise from the end of the A axis.
testing::Curve ellipse_curve(double a1, double a2, double deg, double s) {
  return [=](double t, double& x, double& y) {
    const double A = kPi * a2, B = kPi * a1, al = deg * kPi / 180;
    const double ux = std::cos(al), uy = -std::sin(al);  // A axis, turned clockwise
    const double vx = -std::sin(al), vy = -std::cos(al);  // B axis, a quarter turn clockwise on
    x = kPi + kTwoPi * s + A * std::cos(t) * ux + B * std::sin(t) * vx;
    y = A * std::cos(t) * uy + B * std::sin(t) * vy;
  };
}

TEST(EllipseProfile, WorkedExampleAndKinds) {
  ProfileRecords rec;
  const double param[4] = {0.2, 0.4, 0.0, 0.0};
  Table tab(32);
  Extents e;
  int status = 1;
  ELLIPSEPROFILE(rec, 32, param, tab.view(), e.xtop, e.ymax, e.ymin, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rec.corners.kind, kKindEllipse);
  EXPECT_EQ(rec.corners.count, 0);
  EXPECT_DOUBLE_EQ(rec.shape(1), 0.4 * kPi);
  EXPECT_DOUBLE_EQ(rec.shape(2), 0.2 * kPi);
  EXPECT_DOUBLE_EQ(e.ymax, 0.2 * kPi);
  EXPECT_DOUBLE_EQ(e.ymin, -0.2 * kPi);
  EXPECT_DOUBLE_EQ(e.xtop, kPi);
  EXPECT_DOUBLE_EQ(tab(1, 1), 1.4 * kPi);
  EXPECT_DOUBLE_EQ(tab(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(tab(1, 3), 0.0);
  EXPECT_DOUBLE_EQ(tab(1, 4), -0.2 * kPi);

  const double circle[4] = {0.3, 0.3, 10.0, 0.1};
  ELLIPSEPROFILE(rec, 32, circle, tab.view(), e.xtop, e.ymax, e.ymin, status);
  EXPECT_EQ(rec.corners.kind, kKindCircle);
}

TEST(EllipseProfile, TableCurveOrientationAndExtents) {
  struct Case {
    double a1, a2, deg, s;
  };
  for (const Case& c : {Case{0.2, 0.4, 0.0, 0.0}, Case{0.3, 0.1, 30.0, 0.2},
                        Case{0.15, 0.35, -70.0, -0.45}, Case{0.2, 0.3, 90.0, 0.4},
                        Case{0.25, 0.25, 0.0, 0.3}}) {
    SCOPED_TRACE(::testing::Message() << c.a1 << " " << c.a2 << " " << c.deg << " " << c.s);
    const int n = 96;
    const double param[4] = {c.a1, c.a2, c.deg, c.s};
    ProfileRecords rec;
    Table tab(n);
    Extents e;
    int status = 1;
    ELLIPSEPROFILE(rec, n, param, tab.view(), e.xtop, e.ymax, e.ymin, status);
    EXPECT_EQ(status, 0);
    const auto curve = ellipse_curve(c.a1, c.a2, c.deg, c.s);
    expect_columns_match_curve(tab.data, n, curve);
    EXPECT_LT(signed_area2(tab.data, n, 1, n), 0.0);  // clockwise
    // The evaluator reproduces the table.
    for (int j = 1; j <= n; ++j) {
      double x, y, xd, yd;
      ELLIPSECURVE(rec.shape, node_parameter(j, n), x, y, xd, yd);
      EXPECT_NEAR(x, tab(j, 1), 1e-14);
      EXPECT_NEAR(y, tab(j, 2), 1e-14);
      EXPECT_NEAR(xd, tab(j, 3), 1e-14);
      EXPECT_NEAR(yd, tab(j, 4), 1e-14);
    }
    // Extents against a dense sampling of the curve.
    double ymax = -1e300, xat = 0;
    for (int i = 0; i < 200000; ++i) {
      double x, y;
      curve(kTwoPi * i / 200000, x, y);
      if (y > ymax) ymax = y, xat = x;
    }
    xat = std::fmod(xat + 2 * kTwoPi, kTwoPi);
    EXPECT_NEAR(e.ymax, ymax, 1e-9);
    EXPECT_NEAR(e.ymin, -ymax, 1e-9);
    EXPECT_NEAR(e.xtop, xat, 2e-4);
  }
}

TEST(EllipseProfile, FitIntoThePeriod) {
  struct Case {
    double a1, a2, deg;
    int status;
  };
  const Case cases[] = {
      {1.0, 0.2, 90.0, kEllipseVerticalTooLong},  // B = pi, turned upright
      {0.99, 0.2, 90.0, 0},                       // upright and shorter than the period
      {0.2, 1.0, 0.0, kEllipseTooWide},           // horizontal chord 2*pi
      {0.2, 0.999, 0.0, 0},
      {0.2, 1.8, 45.0, 0},  // chord about 0.56 period, though the body is wider
      {1.5, 1.5, 30.0, kEllipseTooWide},
  };
  for (const Case& c : cases) {
    ProfileRecords rec;
    const double param[4] = {c.a1, c.a2, c.deg, 0.0};
    Table tab(16);
    Extents e;
    int status = 7;
    ELLIPSEPROFILE(rec, 16, param, tab.view(), e.xtop, e.ymax, e.ymin, status);
    EXPECT_EQ(status, c.status) << c.a1 << " " << c.a2 << " " << c.deg;
    EXPECT_NE(tab(1, 1), -7.0);  // the table is filled in any case
  }
  // The half chord of the 45-degree case is A*B/sqrt((A^2 + B^2)/2).
  const double A = 1.8 * kPi, B = 0.2 * kPi;
  EXPECT_NEAR(A * B / std::sqrt((A * A + B * B) / 2) / kPi, 0.28, 0.005);
}

std::set<int> corner_rows(const CornerTable& c) {
  std::set<int> rows;
  for (int i = 1; i <= c.count; ++i) rows.insert(c.node(i));
  return rows;
}

TEST(RecProfile, SquareDistributionCornersAndTable) {
  ProfileRecords rec;
  const double param[4] = {0.2, 0.2, 2.0, 0.0};
  const int N = 64, n = 128;
  Table tab(n);
  Extents e;
  ASSERT_EQ(RECPROFILE(rec, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const CornerTable& c = rec.corners;
  EXPECT_EQ(c.kind, kKindRectangle);
  EXPECT_EQ(c.count, 4);
  // l = 32, k = 16: every side 16 intervals.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_DOUBLE_EQ(c.t(i), kTwoPi * 16 * (i - 1) / 64);
    EXPECT_EQ(c.node(i), 32 * (i - 1) + 1);
    EXPECT_EQ(c.term(i), -0.5);
    EXPECT_NEAR(tab(c.node(i), 1), c.x(i), 1e-14);
    EXPECT_NEAR(tab(c.node(i), 2), c.y(i), 1e-14);
  }
  const double a = kTwoPi * 0.2, xl = (kTwoPi - a) / 2;
  EXPECT_DOUBLE_EQ(c.x(1), xl);
  EXPECT_DOUBLE_EQ(c.y(2), a);
  EXPECT_DOUBLE_EQ(e.xtop, xl);
  EXPECT_DOUBLE_EQ(e.ymax, a);
  EXPECT_EQ(e.ymin, 0.0);
  EXPECT_LT(signed_area2(tab.data, n, 1, n), 0.0);  // clockwise
  EXPECT_NEAR(-signed_area2(tab.data, n, 1, n) / 2, a * a, 1e-12);
  // Away from the corners the table is the graded closed polygon.
  auto curve = [&rec](double t, double& x, double& y) {
    GradedPoint p;
    ASSERT_EQ(CLOSEDCURVE1(rec.corners, rec.grading, t, 2.0, p), kSegmentOk);
    x = p.x, y = p.y;
  };
  expect_columns_match_curve(tab.data, n, curve, corner_rows(c), 2e-5);
}

TEST(RecProfile, RightSideBeyondThePeriodAndNarrowRectangles) {
  ProfileRecords rec;
  const double param[4] = {0.1, 0.3, 1.0, 0.45};
  Table tab(64);
  Extents e;
  ASSERT_EQ(RECPROFILE(rec, 32, 64, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const double xr = kTwoPi * 0.45 + (kTwoPi - kTwoPi * 0.3) / 2 + kTwoPi * 0.3;
  EXPECT_NEAR(e.xtop, xr - kTwoPi, 1e-14);

  // b*l < a + b: the top and the bottom would get no interval.
  const double narrow[4] = {0.5, 0.01, 2.0, 0.0};
  ProfileRecords r2;
  Table t2(32);
  EXPECT_EQ(RECPROFILE(r2, 16, 32, narrow, t2.view(), e.xtop, e.ymax, e.ymin), kProfileTooCoarse);
  EXPECT_EQ(r2.corners.count, 0);
  EXPECT_EQ(t2(1, 1), -7.0);
  // The same rectangle on a finer discretisation is accepted.
  Table t3(256);
  EXPECT_EQ(RECPROFILE(r2, 128, 256, narrow, t3.view(), e.xtop, e.ymax, e.ymin), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double bad[4] = {nan, 0.1, 2.0, 0.0};
  EXPECT_EQ(RECPROFILE(r2, 16, 32, bad, t2.view(), e.xtop, e.ymax, e.ymin), kProfileDegenerate);
}

TEST(TwoCircleProfile, TwoClockwiseCirclesWithOwnSpeed) {
  const double v = 0.1, p = 0.4, d = 0.3, s = 0.05;
  const int n = 64;
  ProfileRecords rec;
  const double param[4] = {v, p, d, s};
  Table tab(n);
  Extents e;
  TWOCIRCLEPROFILE(rec, n, param, tab.view(), e.xtop, e.ymax, e.ymin);
  EXPECT_EQ(rec.corners.kind, kKindTwoCircles);
  EXPECT_EQ(rec.corners.count, 0);
  const double H = kPi * v, X1 = (1 - p) * kPi, rho = kPi * d, xs = kTwoPi * s;
  EXPECT_DOUBLE_EQ(e.xtop, X1);
  EXPECT_DOUBLE_EQ(e.ymax, rho + H);
  EXPECT_DOUBLE_EQ(e.ymin, -(rho + H));
  // Rows 1 and n/2 + 1 are the rightmost points of the two circles.
  EXPECT_DOUBLE_EQ(tab(1, 1), X1 + xs + rho);
  EXPECT_DOUBLE_EQ(tab(1, 2), H);
  EXPECT_NEAR(tab(n / 2 + 1, 1), kTwoPi - X1 + xs + rho, 1e-14);
  EXPECT_NEAR(tab(n / 2 + 1, 2), -H, 1e-14);
  for (int j = 1; j <= n; ++j) {
    EXPECT_EQ(tab(j, 5), -2.0);
    EXPECT_DOUBLE_EQ(tab(j, 6), std::log(rho * rho));
    EXPECT_EQ(tab(j, 7), 0.0);
  }
  EXPECT_LT(signed_area2(tab.data, n, 1, n / 2), 0.0);
  EXPECT_LT(signed_area2(tab.data, n, n / 2 + 1, n), 0.0);
  // Columns 3 and 4 are derivatives in t of each circle's curve.
  for (int j = 1; j <= n; ++j) {
    const bool first = j <= n / 2;
    const double xc = (first ? X1 : kTwoPi - X1) + xs, yc = first ? H : -H;
    auto point = [&](double t, double& x, double& y) {
      x = xc + rho * std::cos(2 * t);
      y = yc - rho * std::sin(2 * t);
    };
    const double t = node_parameter(j, n), h = 1e-5;
    double xp, yp, xm, ym, x0, y0;
    point(t + h, xp, yp);
    point(t - h, xm, ym);
    point(t, x0, y0);
    EXPECT_NEAR(tab(j, 1), x0, 1e-13);
    EXPECT_NEAR(tab(j, 2), y0, 1e-13);
    EXPECT_NEAR(tab(j, 3), (xp - xm) / (2 * h), 1e-8);
    EXPECT_NEAR(tab(j, 4), (yp - ym) / (2 * h), 1e-8);
  }
  // A negative offset puts the top on the second circle.
  const double down[4] = {-v, p, d, s};
  TWOCIRCLEPROFILE(rec, n, down, tab.view(), e.xtop, e.ymax, e.ymin);
  EXPECT_DOUBLE_EQ(e.xtop, kTwoPi - X1);
}

TEST(CritContrast, SmoothAndCorneredProfiles) {
  CornerTable smooth;
  smooth.count = 0;
  const cplx one(1, 0), i(0, 1);
  // q = (a_above/a_below)^2 = -1 exactly: critical, for eps or for mu.
  EXPECT_TRUE(CRITCONTRAST(smooth, 1, i, one, one, one));
  EXPECT_TRUE(CRITCONTRAST(smooth, 1, one, one, 2.0 * i, 2.0 * one));
  EXPECT_FALSE(CRITCONTRAST(smooth, 1, cplx(1e-9, 1), one, one, one));
  EXPECT_FALSE(CRITCONTRAST(smooth, 1, cplx(2, 0), one, one, one));

  // Right-angle corners (H = 0.5): rho = 5/3, R = 4/3, critical for real
  // contrasts between -3 and -1/3.
  CornerTable rect;
  rect.count = 4;
  for (int k = 1; k <= 4; ++k) rect.term(k) = -0.5;
  struct Case {
    double q;
    bool critical;
  };
  for (const Case& c : {Case{-2.9, true}, Case{-1.0, true}, Case{-0.34, true}, Case{-3.1, false},
                        Case{-0.3, false}, Case{0.5, false}, Case{-20.0, false}}) {
    const cplx a_above = std::sqrt(cplx(c.q, 0.0));
    EXPECT_EQ(CRITCONTRAST(rect, 1, a_above, one, one, one), c.critical) << c.q;
    EXPECT_EQ(CRITCONTRAST(rect, 1, one, one, a_above, one), c.critical) << c.q;
  }
  // Off the real axis: inside the disc around -5/3 of radius 4/3.
  EXPECT_TRUE(CRITCONTRAST(rect, 1, std::sqrt(cplx(-5.0 / 3, 1.3)), one, one, one));
  EXPECT_FALSE(CRITCONTRAST(rect, 1, std::sqrt(cplx(-5.0 / 3, 1.4)), one, one, one));
  // A cusp (|term| = 1) is always critical.
  CornerTable cusp;
  cusp.count = 2;
  cusp.term(1) = 0.2;
  cusp.term(2) = -1.0;
  EXPECT_TRUE(CRITCONTRAST(cusp, 1, cplx(3, 0), one, one, one));
}

}  // namespace
}  // namespace grating
