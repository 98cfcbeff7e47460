// Plane, sinusoidal, lamellar and triangular profiles: node tables against
// finite differences of the curve, corner layouts and interval counts, the
// extents, and the refusals of discretisations that leave a side without an
// interval.
#include "geometry/analytic_open.hpp"

#include <gtest/gtest.h>

#include <cmath>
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

std::set<int> corner_rows(const CornerTable& c) {
  std::set<int> rows;
  for (int i = 1; i <= c.count; ++i) rows.insert(c.node(i));
  return rows;
}

// The open polygon curve of `rec`, evaluated by the first-derivative
// evaluator (not the one the set-ups build their tables with).
testing::Curve polygon_curve(ProfileRecords& rec, double q) {
  return [&rec, q](double t, double& x, double& y) {
    GradedPoint p;
    ASSERT_EQ(POLYCURVE1(rec.corners, rec.grading, t, q, p), kSegmentOk);
    x = p.x, y = p.y;
  };
}

TEST(PlaneProfile, BuildsTheFlatTableOnlyWhenAsked) {
  ProfileRecords rec;
  rec.corners.kind = 4;
  rec.corners.count = 3;
  Table tab(8);
  Extents e;
  PLANEPROFILE(rec, 8, 0, tab.view(), e.xtop, e.ymax, e.ymin);
  EXPECT_EQ(rec.corners.kind, kKindPlane);
  EXPECT_EQ(rec.corners.count, 0);
  EXPECT_EQ(tab(1, 1), -7.0);
  PLANEPROFILE(rec, 8, 1, tab.view(), e.xtop, e.ymax, e.ymin);
  for (int j = 1; j <= 8; ++j) {
    EXPECT_DOUBLE_EQ(tab(j, 1), (j - 1) * kTwoPi / 8);
    EXPECT_EQ(tab(j, 3), 1.0);
    for (int c : {2, 4, 5, 6, 7}) EXPECT_EQ(tab(j, c), 0.0);
  }
  EXPECT_EQ(e.xtop, 0.0);
  EXPECT_EQ(e.ymax, 0.0);
  EXPECT_EQ(e.ymin, 0.0);
}

// The sinusoidal curve from its definition, independently of the set-up.
testing::Curve sine_curve(double d, double s) {
  return [d, s](double t, double& x, double& y) {
    const double A = kPi * d;
    const double r = (std::sqrt(A * A + 1) - 1) / (std::sqrt(A * A + 1) + 1);
    const double tau = t - r * std::sin(2 * t) * (5.0 / 12 - std::cos(2 * t) / 6);
    x = kTwoPi * s + tau;
    y = A * std::sin(tau);
  };
}

TEST(SinProfile, TableMatchesCurveAndEvaluator) {
  for (double d : {0.05, 0.5, -1.2}) {
    SCOPED_TRACE(d);
    const int n = 64;
    const double param[2] = {d, 0.2};
    ProfileRecords rec;
    Table tab(n);
    Extents e;
    SINPROFILE(rec, n, param, tab.view(), e.xtop, e.ymax, e.ymin);
    EXPECT_EQ(rec.corners.kind, kKindSinusoidal);
    EXPECT_EQ(rec.corners.count, 0);
    expect_columns_match_curve(tab.data, n, sine_curve(d, 0.2));
    for (int j = 1; j <= n; ++j) {
      double x, y, xd, yd;
      SINPROFVAL(rec.shape, node_parameter(j, n), x, y, xd, yd);
      EXPECT_EQ(x, tab(j, 1));
      EXPECT_EQ(y, tab(j, 2));
      EXPECT_EQ(xd, tab(j, 3));
      EXPECT_EQ(yd, tab(j, 4));
    }
    // The evaluator beyond one period, without wrapping.
    double x, y, xd, yd, xr, yr;
    SINPROFVAL(rec.shape, 7.5, x, y, xd, yd);
    sine_curve(d, 0.2)(7.5, xr, yr);
    EXPECT_NEAR(x, xr, 1e-14);
    EXPECT_NEAR(y, yr, 1e-14);
  }
}

TEST(SinProfile, Extents) {
  struct Case {
    double d, s, xtop;
  };
  for (const Case& c : {Case{0.5, 0.0, kPi / 2}, Case{-0.5, 0.0, 1.5 * kPi},
                        Case{0.5, 0.9, 0.3 * kPi}, Case{-0.5, -0.9, 2 * kPi * (0.75 - 0.9) + kTwoPi}}) {
    ProfileRecords rec;
    const double param[2] = {c.d, c.s};
    Table tab(16);
    Extents e;
    SINPROFILE(rec, 16, param, tab.view(), e.xtop, e.ymax, e.ymin);
    EXPECT_NEAR(e.xtop, c.xtop, 1e-14) << c.d << " " << c.s;
    EXPECT_DOUBLE_EQ(e.ymax, kPi / 2);
    EXPECT_DOUBLE_EQ(e.ymin, -kPi / 2);
  }
  // d = 0.5, s = 0: the node at t = pi/2 is the crest (x = pi/2, y = A).
  ProfileRecords rec;
  const double param[2] = {0.5, 0.0};
  Table tab(16);
  Extents e;
  SINPROFILE(rec, 16, param, tab.view(), e.xtop, e.ymax, e.ymin);
  EXPECT_NEAR(tab(5, 1), kPi / 2, 1e-15);
  EXPECT_NEAR(tab(5, 2), kPi / 2, 1e-15);
}

TEST(SinProfile, ZeroDepthIsAPlaneWithoutShift) {
  ProfileRecords rec;
  const double param[2] = {0.0, 0.3};
  Table tab(8);
  Extents e;
  SINPROFILE(rec, 8, param, tab.view(), e.xtop, e.ymax, e.ymin);
  EXPECT_EQ(rec.corners.kind, kKindPlane);
  EXPECT_DOUBLE_EQ(tab(1, 1), 0.0);
  EXPECT_DOUBLE_EQ(tab(3, 1), kPi / 2);
  EXPECT_EQ(tab(3, 3), 1.0);
  EXPECT_EQ(e.xtop, 0.0);
  EXPECT_EQ(e.ymax, 0.0);
  EXPECT_EQ(e.ymin, 0.0);
}

TEST(LamellarProfile, IntervalDistributionOfTheWorkedExample) {
  // h = 0.25, w = 0.5: the base gets 2*17, the walls 16 each (16/66 and 17/66
  // are equally far from 1/4; the first wins), the top 34.
  const LamellarIntervals li = lamellar_intervals(kTwoPi * 0.25, kTwoPi * 0.5, 100);
  EXPECT_EQ(li.T, 17);
  EXPECT_EQ(li.K, 66);
  EXPECT_EQ(li.B, 16);

  ProfileRecords rec;
  const double param[4] = {0.25, 0.5, 2.0, 0.0};
  const int N = 100, n = 200;
  Table tab(n);
  Extents e;
  ASSERT_EQ(LAMELLARPROFILE(rec, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const CornerTable& c = rec.corners;
  EXPECT_EQ(c.kind, kKindLamellar);
  EXPECT_EQ(c.count, 4);
  const int nodes[4] = {1, 2 * 16 + 1, 2 * 50 + 1, 2 * 66 + 1};
  const double ts[4] = {0.0, kTwoPi * 16 / 100, kTwoPi * 50 / 100, kTwoPi * 66 / 100};
  const double xs[4] = {kPi / 2, kPi / 2, 1.5 * kPi, 1.5 * kPi};
  const double ys[4] = {0.0, kPi / 2, kPi / 2, 0.0};
  const double terms[4] = {0.5, -0.5, -0.5, 0.5};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(c.node(i), nodes[i - 1]);
    EXPECT_DOUBLE_EQ(c.t(i), ts[i - 1]);
    EXPECT_DOUBLE_EQ(c.x(i), xs[i - 1]);
    EXPECT_DOUBLE_EQ(c.y(i), ys[i - 1]);
    EXPECT_EQ(c.term(i), terms[i - 1]);
    EXPECT_EQ(c.refinement(i), 2.0);
    // The corner rows hold the corners.
    EXPECT_NEAR(tab(nodes[i - 1], 1), xs[i - 1], 1e-14);
    EXPECT_NEAR(tab(nodes[i - 1], 2), ys[i - 1], 1e-14);
  }
  EXPECT_DOUBLE_EQ(e.xtop, kPi / 2);
  EXPECT_DOUBLE_EQ(e.ymax, kPi / 2);
  EXPECT_EQ(e.ymin, 0.0);
  EXPECT_FALSE(rec.grading.reset);
  EXPECT_EQ(rec.grading.last_error(), 0);
  expect_columns_match_curve(tab.data, n, polygon_curve(rec, 2.0), corner_rows(c), 2e-5);
}

TEST(LamellarProfile, ExponentOneCornerRowsHoldOneSidedMeans) {
  // With q = 1 the speed at either side of a corner is scale (the segment
  // map leaves a corner with f' = scale/L), so log D is 2 log(scale) on both
  // sides; the stretch column is the mean of the one-sided values.
  ProfileRecords rec;
  const double param[4] = {0.1, 0.3, 1.0, 0.1};
  const int N = 40, n = 80;
  Table tab(n);
  Extents e;
  ASSERT_EQ(LAMELLARPROFILE(rec, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const double scale = rec.grading.scale;
  for (int i = 1; i <= 4; ++i) {
    const int row = rec.corners.node(i);
    EXPECT_NEAR(tab(row, 6), 2 * std::log(scale), 1e-9);
    EXPECT_EQ(tab(row, 5), 0.0);
  }
  expect_columns_match_curve(tab.data, n, polygon_curve(rec, 1.0), corner_rows(rec.corners), 2e-5);
}

TEST(LamellarProfile, RidgeBeyondThePeriodAndCoarseDiscretisations) {
  ProfileRecords rec;
  const double param[4] = {0.2, 0.4, 2.0, 0.45};
  Table tab(12);
  Extents e;
  ASSERT_EQ(LAMELLARPROFILE(rec, 6, 12, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const double f = kTwoPi * 0.45 + (kTwoPi + kTwoPi * 0.4) / 2;
  EXPECT_NEAR(e.xtop, f - kTwoPi, 1e-14);
  // N = 6: every segment has at least one interval.
  for (int i = 1; i <= 4; ++i) EXPECT_LT(rec.corners.t(i), i < 4 ? rec.corners.t(i + 1) : kTwoPi);

  for (int N : {-2, 0, 4, 5}) {
    ProfileRecords r2;
    Table t2(12);
    EXPECT_EQ(LAMELLARPROFILE(r2, N, 12, param, t2.view(), e.xtop, e.ymax, e.ymin), kProfileTooCoarse) << N;
    EXPECT_EQ(t2(1, 1), -7.0);
    EXPECT_EQ(r2.corners.count, 0);
  }
}

TEST(TriProfile, SymmetricTriangleWithExponentOne) {
  ProfileRecords rec;
  const double h = 0.3;
  const double param[4] = {h, 0.0, 1.0, 0.0};
  const int N = 64, n = 128;
  Table tab(n);
  Extents e;
  ASSERT_EQ(TRIPROFILE(rec.corners, rec.grading, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  const CornerTable& c = rec.corners;
  const double H = kTwoPi * h;
  EXPECT_EQ(c.kind, kKindTriangular);
  EXPECT_EQ(c.count, 2);
  // Equal sides, q = 1: omega = 1/4, D = 1, G = N/4: both sides N/2.
  EXPECT_DOUBLE_EQ(c.t(2), kPi);
  EXPECT_EQ(c.node(2), n / 2 + 1);
  EXPECT_NEAR(c.term(2), (kPi - 2 * std::atan2(H, kPi)) / kPi - 1, 1e-15);
  EXPECT_EQ(c.term(1), -c.term(2));
  EXPECT_DOUBLE_EQ(e.xtop, kPi);
  EXPECT_DOUBLE_EQ(e.ymax, H);
  EXPECT_NEAR(tab(n / 2 + 1, 1), kPi, 1e-14);
  EXPECT_NEAR(tab(n / 2 + 1, 2), H, 1e-14);
  // Corner rows: column 6 the one-sided mean (2 log scale), column 7 zero.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(tab(c.node(i), 6), 2 * std::log(rec.grading.scale), 1e-9);
    EXPECT_EQ(tab(c.node(i), 7), 0.0);
  }
  expect_columns_match_curve(tab.data, n, polygon_curve(rec, 1.0), corner_rows(c), 2e-5);
}

TEST(TriProfile, AsymmetricGradedTriangle) {
  // Apex right of centre: the falling side is the shorter one and gets 2G.
  const double h = 0.1, p = 0.5, q = 2.5, s = 0.6;
  const int N = 60, n = 120;
  const double H = kTwoPi * h, d = 1.5 * kPi, l = 0.5 * kPi;
  const double L1 = std::hypot(H, d), L2 = std::hypot(H, l);
  const double omega = 0.5 * std::min(L1, L2) / (L1 + L2);
  const int G = static_cast<int>(omega * N / std::pow(4 * omega, 0.8 * std::log(q)));
  ASSERT_GT(G, 0);
  ASSERT_LT(2 * G, N);

  ProfileRecords rec;
  const double param[4] = {h, p, q, s};
  Table tab(n);
  Extents e;
  ASSERT_EQ(TRIPROFILE(rec.corners, rec.grading, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  EXPECT_DOUBLE_EQ(rec.corners.t(2), kTwoPi * (N - 2 * G) / N);
  EXPECT_EQ(rec.corners.node(2), 2 * (N - 2 * G) + 1);
  EXPECT_NEAR(e.xtop, kTwoPi * s + d - kTwoPi, 1e-14);
  EXPECT_DOUBLE_EQ(rec.corners.x(2), kTwoPi * s + d);
  expect_columns_match_curve(tab.data, n, polygon_curve(rec, q), corner_rows(rec.corners), 2e-5);

  // Mirrored apex: the rising side is the shorter one.
  const double mirrored[4] = {h, -p, q, s};
  ASSERT_EQ(TRIPROFILE(rec.corners, rec.grading, N, n, mirrored, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  EXPECT_DOUBLE_EQ(rec.corners.t(2), kTwoPi * 2 * G / N);
}

TEST(TriProfile, RefusesWhatLeavesASideWithoutIntervals) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double param[4];
    int N;
    int status;
  };
  const Case cases[] = {
      {"G = 0 on a coarse discretisation", {0.3, 0.0, 1.0, 0.0}, 2, kProfileTooCoarse},
      {"2G >= N for a strongly graded short side", {0.005, 0.95, 5.0, 0.0}, 40, kProfileTooCoarse},
      {"flat with a vertical side: zero denominator", {0.0, 1.0, 2.0, 0.0}, 40, kProfileDegenerate},
      {"flat with a vertical side, other way", {0.0, -1.0, 3.0, 0.0}, 40, kProfileDegenerate},
      {"NaN height", {nan, 0.0, 2.0, 0.0}, 40, kProfileDegenerate},
      {"NaN exponent", {0.3, 0.0, nan, 0.0}, 40, kProfileDegenerate},
  };
  for (const Case& c : cases) {
    ProfileRecords rec;
    Table tab(2 * std::max(c.N, 1));
    Extents e;
    EXPECT_EQ(TRIPROFILE(rec.corners, rec.grading, c.N, 2 * c.N, c.param, tab.view(), e.xtop, e.ymax, e.ymin),
              c.status)
        << c.name;
    EXPECT_EQ(rec.corners.count, 0) << c.name;
    EXPECT_EQ(tab(1, 1), -7.0) << c.name;
  }
}

TEST(TriProfile, VerticalSideWithHeightIsAValidEchelle) {
  // p = 1 with h > 0: the falling side is vertical, of length H; nothing
  // vanishes in the distribution.
  ProfileRecords rec;
  const double param[4] = {0.2, 1.0, 2.0, 0.0};
  const int N = 40, n = 80;
  Table tab(n);
  Extents e;
  ASSERT_EQ(TRIPROFILE(rec.corners, rec.grading, N, n, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  for (double v : tab.data) ASSERT_TRUE(std::isfinite(v));
  EXPECT_DOUBLE_EQ(rec.corners.x(2), kTwoPi);
  expect_columns_match_curve(tab.data, n, polygon_curve(rec, 2.0), corner_rows(rec.corners), 2e-5);
}

TEST(TriProfile, ProcessWideFormWritesTheProcessRecords) {
  const double param[4] = {0.3, 0.2, 2.0, 0.0};
  Table tab(64);
  Extents e;
  ASSERT_EQ(TRIPROFILE(32, 64, param, tab.view(), e.xtop, e.ymax, e.ymin), 0);
  EXPECT_EQ(profile_records().corners.kind, kKindTriangular);
  EXPECT_EQ(profile_records().corners.count, 2);
}

// A ridge and the gap beside it must each be at least one mean node
// spacing, (2h + 1) / nodes, wide; test points on both sides.
TEST(LamellarProfile, ResolvedOnlyDownToOneNodeSpacing) {
  const double spacing = (2 * 0.2 + 1.0) / 200;  // 0.007
  EXPECT_TRUE(lamellar_resolved(0.2, 0.5, 200));
  EXPECT_TRUE(lamellar_resolved(0.2, spacing * 1.01, 200));
  EXPECT_FALSE(lamellar_resolved(0.2, spacing * 0.99, 200));
  EXPECT_TRUE(lamellar_resolved(0.2, 1.0 - spacing * 1.01, 200));
  EXPECT_FALSE(lamellar_resolved(0.2, 1.0 - spacing * 0.99, 200));
  EXPECT_FALSE(lamellar_resolved(0.2, 1e-12, 800));
  EXPECT_FALSE(lamellar_resolved(0.2, 0.5, 0));
}

}  // namespace
}  // namespace grating
