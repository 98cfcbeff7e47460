// Polygonal profiles and included polygons: corner clean-up, interval
// distribution, orientation and crossing statuses, and the node table
// against finite differences, the curve's length and the corner rules.
#include "geometry/polygon_profiles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/polygon_curves.hpp"

namespace grating {
namespace {

constexpr double kTwoPi = 2 * M_PI;

// One set-up call with its arrays. Corners are given in periods.
struct Build {
  std::unique_ptr<ProfileRecords> rec = std::make_unique<ProfileRecords>();
  int N, n;
  double param[4] = {0, 0, 1, 0};
  std::vector<double> table, work;
  std::vector<std::int32_t> intervals;
  PolygonExtent ext;
  int status = 99;

  Build(const std::vector<double>& x, const std::vector<double>& y, int N_, int n_, double q,
        double shift = 0.0)
      : N(N_), n(n_), table(static_cast<std::size_t>(n_) * 7), work(static_cast<std::size_t>(N_) * 6),
        intervals(x.size() + 1) {
    param[2] = q;
    param[3] = shift;
    const int m = static_cast<int>(x.size());
    rec->corners.count = m;
    for (int i = 0; i < m; ++i) {
      table[i] = x[i];
      table[m + i] = y[i];
    }
  }
  PolygonArgs args() {
    return {N, n, param, Mat1<double>(table.data(), n, 7), Mat1<double>(work.data(), N, 6),
            intervals.data()};
  }
  double T(int j, int col) const { return table[(col - 1) * n + (j - 1)]; }
  CornerTable& c() { return rec->corners; }
};

int open_setup(Build& b) { return b.status = POLYGONPROFILE(*b.rec, b.args(), b.ext); }
int closed_setup(Build& b) { return b.status = INCLUSIONPROFILE(*b.rec, b.args(), b.ext); }

// Open polygon with segment lengths 0.5, 0.5, 1 (in periods).
const std::vector<double> kPyX = {0.0, 0.4, 0.4}, kPyY = {0.0, 0.3, 0.8};

TEST(IntervalDistribution, Cases) {
  struct Case {
    std::vector<double> L;
    int N;
    std::vector<std::int32_t> k;
  };
  const Case cases[] = {
      {{1, 1, 2}, 12, {3, 3, 6}},
      {{1, 1, 1}, 10, {2, 4, 4}},   // M = 12 gives (4,4,4); 2 off the first largest
      {{1, 3, 2}, 7, {1, 4, 2}},    // M = 7: (1,3,2), K = 6; M = 8: (1,4,2), K = 7
      {{1e-3, 1, 1}, 6, {1, 2, 3}}, // the short segment gets an interval from the first largest
  };
  for (const auto& c : cases) {
    std::vector<std::int32_t> k(c.L.size());
    distribute_intervals(c.L.data(), static_cast<int>(c.L.size()), c.N, k.data());
    EXPECT_EQ(k, c.k) << "N=" << c.N;
  }
}

TEST(PolygonProfile, CornerParametersAndNodes) {
  Build b(kPyX, kPyY, 12, 24, 2.0);
  ASSERT_EQ(open_setup(b), 0);
  EXPECT_EQ(b.c().kind, kKindPolygonal);
  ASSERT_EQ(b.c().count, 3);
  EXPECT_EQ(b.intervals[0], 3);
  EXPECT_EQ(b.intervals[1], 3);
  EXPECT_EQ(b.intervals[2], 6);
  const double t[] = {0, M_PI / 2, M_PI, kTwoPi};
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(b.c().t(i), t[i - 1], 1e-15);
  EXPECT_EQ(b.c().node(1), 1);
  EXPECT_EQ(b.c().node(2), 7);
  EXPECT_EQ(b.c().node(3), 13);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(b.c().refinement(i), 2.0);
    // The node at a corner is the corner.
    EXPECT_NEAR(b.T(b.c().node(i), 1), kTwoPi * kPyX[i - 1], 1e-14);
    EXPECT_NEAR(b.T(b.c().node(i), 2), kTwoPi * kPyY[i - 1], 1e-14);
  }
  EXPECT_NEAR(b.ext.ymax, kTwoPi * 0.8, 1e-15);
  EXPECT_NEAR(b.ext.xtop, kTwoPi * 0.4, 1e-15);
  EXPECT_EQ(b.ext.ymin, 0.0);
  EXPECT_FALSE(b.rec->grading.reset);
  EXPECT_EQ(b.rec->grading.last_error(), 0);
  EXPECT_EQ(b.rec->grading.c2, 128.0 / 315.0);
}

TEST(PolygonProfile, CornerTermsAreSignedTurningAngles) {
  // Triangle (0,0) -> (0.4,0.3) -> (0.4,0.8) -> (1,0): turning angles from
  // the segment directions.
  Build b(kPyX, kPyY, 12, 12, 1.0);
  ASSERT_EQ(open_setup(b), 0);
  const double dir[] = {std::atan2(-0.8, 0.6), std::atan2(0.3, 0.4), M_PI / 2, std::atan2(-0.8, 0.6)};
  for (int i = 1; i <= 3; ++i) {
    double turn = dir[i] - dir[i - 1];  // arriving dir[i-1], leaving dir[i]
    turn = std::remainder(turn, kTwoPi);
    EXPECT_NEAR(b.c().term(i), turn / M_PI, 1e-14) << i;
  }
}

TEST(PolygonProfile, CornerListCleanUp) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    std::vector<double> kept_x, kept_y;
  };
  const Case cases[] = {
      {"last line repeats the first", {0.0, 0.3, 0.6, 0.0}, {0.0, 0.4, 0.1, 0.0},
       {0.0, 0.3, 0.6}, {0.0, 0.4, 0.1}},
      {"three collinear corners", {0.0, 0.2, 0.4, 0.7}, {0.0, 0.2, 0.4, 0.1},
       {0.0, 0.4, 0.7}, {0.0, 0.4, 0.1}},
      {"corner 1 straight across the seam", {0.0, 0.3, 0.6, 0.8}, {0.0, 0.3, 0.3, -0.2},
       {0.3, 0.6, 0.8}, {0.3, 0.3, -0.2}},
      {"repeat in the middle", {0.0, 0.3, 0.3, 0.6}, {0.0, 0.4, 0.4, 0.1},
       {0.0, 0.3, 0.6}, {0.0, 0.4, 0.1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build b(c.x, c.y, 30, 60, 1.5);
    ASSERT_EQ(open_setup(b), 0);
    ASSERT_EQ(b.c().count, static_cast<int>(c.kept_x.size()));
    for (int i = 1; i <= b.c().count; ++i) {
      EXPECT_NEAR(b.c().x(i), kTwoPi * c.kept_x[i - 1], 1e-15);
      EXPECT_NEAR(b.c().y(i), kTwoPi * c.kept_y[i - 1], 1e-15);
    }
    // The first kept corner sits at t = 0 on node 1.
    EXPECT_EQ(b.c().t(1), 0.0);
    EXPECT_NEAR(b.T(1, 1), b.c().x(1), 1e-14);
    EXPECT_NEAR(b.c().t(b.c().count + 1), kTwoPi, 1e-15);
  }
}

TEST(PolygonProfile, DegenerateListsAreRefusedWithoutHanging) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    int N;
  };
  const Case cases[] = {
      {"flat", {0.0, 0.5}, {0.0, 0.0}, 12},
      {"flat with a repeat", {0.0, 0.5, 0.5, 0.25}, {0.1, 0.1, 0.1, 0.1}, 12},
      {"one corner", {0.2}, {0.3}, 12},
      {"more corners than intervals", {0.0, 0.3, 0.6}, {0.0, 0.4, 0.1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Build b(c.x, c.y, c.N, c.N, 1.0);
    EXPECT_EQ(open_setup(b), kPolygonDegenerate);
    EXPECT_LT(b.c().count, 2 + (c.N < 3) * 3);
    Build b2(c.x, c.y, c.N, c.N, 1.0);
    EXPECT_EQ(POLYGONPROFILE2(*b2.rec, true, b2.args(), b2.ext), kPolygonDegenerate);
  }
}

TEST(IncludedPolygon, OrientationAndCrossingStatuses) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    int expect;
  };
  const Case cases[] = {
      {"clockwise square", {0.1, 0.1, 0.3, 0.3}, {0.1, 0.3, 0.3, 0.1}, 0},
      {"counterclockwise square", {0.1, 0.3, 0.3, 0.1}, {0.1, 0.1, 0.3, 0.3}, kPolygonCounterClockwise},
      {"bow tie", {0.1, 0.1, 0.3, 0.3}, {0.1, 0.3, 0.1, 0.3}, kPolygonCrossing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool build : {false, true}) {
      Build b(c.x, c.y, 40, 40, 2.0);
      EXPECT_EQ(INCLUSIONPROFILE2(*b.rec, build, b.args(), b.ext), c.expect);
      EXPECT_EQ(b.c().kind, kKindIncludedPolygon);
      EXPECT_EQ(b.c().count, 4);
    }
  }
  // A square's corners all turn right by a quarter.
  Build b(cases[0].x, cases[0].y, 40, 80, 2.0);
  ASSERT_EQ(closed_setup(b), 0);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(b.c().term(i), -0.5, 1e-15);
  // Closing segment: no period shift, the body closes; t(m+1) = 2*pi.
  EXPECT_NEAR(b.c().t(5), kTwoPi, 1e-15);
  EXPECT_NEAR(b.T(b.n, 1), b.c().x(1), 0.05);
  EXPECT_NEAR(b.T(b.n, 2), b.c().y(1), 0.05);
}

TEST(PolygonProfile, CheckPassWithoutBuildLeavesTable) {
  Build b({0.0, 0.3, 0.6, 1.2}, {0.0, 1.0, 0.0, 0.5}, 30, 30, 1.0);
  EXPECT_EQ(POLYGONPROFILE2(*b.rec, false, b.args(), b.ext), kPolygonCrossing);
  EXPECT_EQ(b.c().count, 4);
  EXPECT_EQ(b.T(1, 1), 0.0);
  EXPECT_EQ(b.T(30, 7), 0.0);  // untouched
}

// Node table columns against independent truth.
void check_table(Build& b, double perimeter) {
  const int n = b.n;
  const double h = kTwoPi / n;
  std::vector<bool> near_corner(n + 1, false);
  for (int i = 1; i <= b.c().count; ++i)
    for (int d = -4; d <= 4; ++d) near_corner[((b.c().node(i) - 1 + d + n) % n) + 1] = true;
  std::vector<bool> corner_row(n + 1, false);
  for (int i = 1; i <= b.c().count; ++i) corner_row[b.c().node(i)] = true;
  double length = 0.0;
  for (int j = 1; j <= n; ++j) {
    const double D = b.T(j, 3) * b.T(j, 3) + b.T(j, 4) * b.T(j, 4);
    // At a corner with q = 1 the speed is that of either side (column 6),
    // not the length of the averaged derivative.
    const bool one_sided = corner_row[j] && b.param[2] == 1.0;
    length += h * (one_sided ? std::exp(0.5 * b.T(j, 6)) : std::sqrt(D));
    EXPECT_EQ(b.T(j, 5), 0.0);  // straight segments carry no curvature
    if (near_corner[j] || j == 1 || j == n) continue;
    for (int d : {1, 2}) {
      const double fd1 = (b.T(j + 1, d) - b.T(j - 1, d)) / (2 * h);
      EXPECT_NEAR(b.T(j, d + 2), fd1, 2e-3 * (1 + std::fabs(fd1))) << "row " << j;
    }
    const double xdd = (b.T(j + 1, 1) - 2 * b.T(j, 1) + b.T(j - 1, 1)) / (h * h);
    const double ydd = (b.T(j + 1, 2) - 2 * b.T(j, 2) + b.T(j - 1, 2)) / (h * h);
    EXPECT_NEAR(b.T(j, 6), std::log(D), 1e-12);
    const double stretch = (b.T(j, 3) * xdd + b.T(j, 4) * ydd) / D;
    EXPECT_NEAR(b.T(j, 7), stretch, 1e-2 * (1 + std::fabs(stretch))) << "row " << j;
  }
  // The speed integrates to the length of the polygon over one period.
  EXPECT_NEAR(length, perimeter, 1e-5 * perimeter);
}

TEST(PolygonProfile, NodeTableAgainstFiniteDifferencesAndLength) {
  for (double q : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(q);
    Build b(kPyX, kPyY, 256, 2048, q, 0.1);
    ASSERT_EQ(open_setup(b), 0);
    check_table(b, kTwoPi * 2.0);
    // Corner rows: both one-sided speeds vanish for q > 1; for q = 1 each is
    // scale times the unit direction, and the graded map starts straight.
    for (int i = 1; i <= 3; ++i) {
      const int r = b.c().node(i);
      if (q > 1) {
        for (int col : {3, 4, 6, 7}) EXPECT_EQ(b.T(r, col), 0.0) << "corner " << i;
      } else {
        EXPECT_NEAR(b.T(r, 6), 2 * std::log(b.rec->grading.scale), 1e-9);
        EXPECT_NEAR(b.T(r, 7), 0.0, 1e-6);
      }
    }
  }
}

TEST(IncludedPolygon, NodeTableAgainstFiniteDifferencesAndLength) {
  Build b({0.1, 0.1, 0.3, 0.35}, {0.1, 0.3, 0.3, 0.1}, 200, 2000, 2.0);
  ASSERT_EQ(closed_setup(b), 0);
  const double perim = 0.2 + 0.2 + std::hypot(0.05, 0.2) + 0.25;
  check_table(b, kTwoPi * perim);
}

TEST(IncludedPolygon, LargestCornerCountFits) {
  // A clockwise regular polygon with the full corner capacity.
  const int m = kMaxCorners;
  std::vector<double> x(m), y(m);
  for (int i = 0; i < m; ++i) {
    const double a = -kTwoPi * i / m;
    x[i] = 0.5 + 0.3 * std::cos(a);
    y[i] = 0.5 + 0.3 * std::sin(a);
  }
  Build b(x, y, 3 * m, 3 * m, 1.0);
  ASSERT_EQ(INCLUSIONPROFILE2(*b.rec, true, b.args(), b.ext), 0);
  EXPECT_EQ(b.c().count, m);
  EXPECT_NEAR(b.c().t(m + 1), kTwoPi, 1e-14);
  for (int i = 0; i < m; ++i) EXPECT_EQ(b.intervals[i], 3);
}

}  // namespace
}  // namespace grating
