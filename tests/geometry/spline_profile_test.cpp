// Spline profiles: the node readers and their statuses, the check pass
// (corner search, flat corners, crossing and orientation), the solver-pass
// node tables against the evaluator, and the evaluator's wrap and grading.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "geometry/spline_profile.hpp"
#include "geometry/spline_read.hpp"

namespace grating {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kUnit = 4;

// Puts the lines on the input unit (a scratch file), positioned at its start.
void feed(const std::vector<std::string>& lines) {
  ASSERT_EQ(units().open(kUnit, "", OpenStatus::Scratch), 0);
  for (const auto& l : lines) units().write_record(kUnit, l);
  units().rewind(kUnit);
}

struct Read {
  int status;
  int kind, count;
  std::vector<double> x, y;
  std::vector<int> marks;
};

Read read_spline(int n, int N, const std::vector<std::string>& lines) {
  feed(lines);
  CornerTable ct;
  std::vector<double> nodes(4 * std::max(n, 1), -99.0);
  std::vector<int> marks(2 * std::max(n, 1), 0);
  Read r;
  r.status = READSPLINE(ct, n, nodes.data(), N, marks.data());
  r.kind = ct.kind;
  r.count = ct.count;
  r.x.assign(nodes.begin(), nodes.begin() + n);
  r.y.assign(nodes.begin() + n, nodes.begin() + 2 * n);
  r.marks.assign(marks.begin(), marks.begin() + n);
  units().close(kUnit);
  return r;
}

TEST(SplineReader, StatusTable) {
  struct Case {
    const char* what;
    int n, N;
    std::vector<std::string> lines;
    int status, kind;
  };
  const std::vector<Case> cases = {
      {"two nodes", 2, 100, {"0 0", "1 0"}, kSplineTooFewNodes, 6},
      {"N = 3n - 1", 3, 8, {"0 0", "0.5 0.1", "1 0"}, kSplineNminTooSmall, 6},
      {"N = 3n", 3, 9, {"0 0", "0.5 0.1", "1 0"}, 0, 6},
      {"closed, 3 nodes", 3, 9, {"0.2 0.1", "0.3 0.2", "0.2 0.1"}, kSplineInclusionTooSmall, 6},
      {"closed, 4 nodes", 4, 12, {"0.2 0.1", "0.3 0.2", "0.25 0.3", "0.2 0.1"}, 0, 16},
      {"last x off by 5e-11", 3, 9, {"0.1 0", "0.5 0.1", "1.10000000005 0"}, 0, 6},
      {"last x off by 2e-10", 3, 9, {"0.1 0", "0.5 0.1", "1.1000000002 0"}, kSplineNotClosing, 6},
      {"last y off by 2e-10", 3, 9, {"0.1 0", "0.5 0.1", "1.1 2e-10"}, kSplineNotClosing, 6},
      {"comment skipped", 3, 9, {"# a comment", "0 0", "#", "0.5 0.1", "1 0"}, 0, 6},
      {"blank before #", 3, 9, {"0 0", " # a comment", "0.5 0.1", "1 0"}, kSplineNodeUnreadable, 6},
      {"end of file", 3, 9, {"0 0", "0.5 0.1"}, kSplineNodeUnreadable, 6},
      {"one number", 3, 9, {"0 0", "0.5", "1 0"}, kSplineNodeUnreadable, 6},
  };
  for (const Case& c : cases) {
    const Read r = read_spline(c.n, c.N, c.lines);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.kind, c.kind) << c.what;
  }
}

TEST(SplineReader, ClosureSnapsExactly) {
  Read r = read_spline(3, 9, {"0.1 0.3", "0.5 0.1", "1.10000000005 0.30000000004"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.x[2], r.x[0] + 1.0);
  EXPECT_EQ(r.y[2], r.y[0]);
  r = read_spline(4, 12, {"0.2 0.1", "0.3 0.2", "0.25 0.3", "0.2000000000005 0.1"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.x[3], r.x[0]);
}

TEST(SplineReader, MarksAndNodeForms) {
  // c and C mark a corner, any other first word reads the node unmarked,
  // three numbers take the last two as x and y.
  Read r = read_spline(6, 18, {"0 0", "c 0.2 0.1", "Corner 0.4, 0.2", "x 0.5 0.25", "7 0.7 0.1", "1 0"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.count, 2);
  // The list is rotated to begin at the first corner; moved nodes shift by one period.
  EXPECT_EQ(r.marks, (std::vector<int>{1, 1, 0, 0, 0, 1}));
  const std::vector<double> x = {0.2, 0.4, 0.5, 0.7, 1.0, 1.2};
  const std::vector<double> y = {0.1, 0.2, 0.25, 0.1, 0.0, 0.1};
  for (int j = 0; j < 6; ++j) {
    EXPECT_DOUBLE_EQ(r.x[j], x[j]) << j;
    EXPECT_DOUBLE_EQ(r.y[j], y[j]) << j;
  }
  // A mark on the last node marks the first; the closing node is not counted.
  r = read_spline(4, 12, {"0 0", "0.3 0.1", "0.6 0.1", "C 1 0"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.marks, (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(r.count, 1);
  r = read_spline(4, 12, {"c 0 0", "0.3 0.1", "0.6 0.1", "1 0"});
  EXPECT_EQ(r.marks, (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(r.count, 1);
  // An included body is rotated without a shift.
  r = read_spline(5, 15, {"0.2 0.1", "0.3 0.2", "c 0.25 0.3", "0.15 0.2", "0.2 0.1"});
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.kind, 16);
  EXPECT_EQ(r.x, (std::vector<double>{0.25, 0.15, 0.2, 0.3, 0.25}));
  EXPECT_EQ(r.marks, (std::vector<int>{1, 0, 0, 0, 1}));
}

TEST(SplineReader, MessagesGoToTheLog) {
  host_log().text.clear();
  read_spline(3, 9, {"0.1 0", "0.5 0.1", "1.5 0"});
  EXPECT_NE(host_log().text.find("Spline profile not continuos or inclusion. Add last spline node\n"),
            std::string::npos);
  read_spline(5, 15, {"0 0", "0.5 0.1"});
  EXPECT_NE(host_log().text.find("Error reading polygonal profile data\n"), std::string::npos);
}

TEST(SplineReader, SolverPassReadsTheCleanedList) {
  feed({"   C   0.100000000000000   0.000000000000000", "       0.500000000000000   0.200000000000000",
        "   C   1.100000000000000   0.000000000000000"});
  CornerTable ct;
  std::vector<double> nodes(6);
  std::vector<int> marks(3);
  EXPECT_EQ(READSPLNODES(ct, kUnit, 3, nodes.data(), marks.data()), 0);
  EXPECT_EQ(ct.kind, 6);
  EXPECT_EQ(ct.count, 1);
  EXPECT_EQ(nodes[2], nodes[0] + 1.0);
  EXPECT_EQ(READSPLNODES(ct, kUnit, 3, nodes.data(), marks.data()), kSplineNodeUnreadable);  // at end
  units().close(kUnit);
}

// The check pass on a node list given in period units.
struct Checked {
  int status;
  CornerTable ct;
  std::vector<double> table, final_nodes;
  std::vector<int> marks;
  double xext[2], xtop, ymax, ymin;
};

Checked check(int kind, const std::vector<double>& x, const std::vector<double>& y,
              std::vector<int> marks, int Ntot, double q = 0.0, double shift = 0.0) {
  const int n = static_cast<int>(x.size());
  Checked c;
  c.ct.kind = kind;
  c.ct.count = 0;
  for (int j = 0; j < n - 1; ++j) c.ct.count += marks[j];
  c.table.assign(7 * Ntot, 0.0);
  for (int j = 0; j < n; ++j) {
    c.table[j] = x[j];
    c.table[n + j] = y[j];
  }
  c.final_nodes.assign(2 * n, 0.0);
  const double p[4] = {static_cast<double>(n), q, q, shift};
  SplineCurve cv;
  ProfileExtent extent{c.xtop, c.ymax, c.ymin};
  c.status = SPLINECHECK(cv, c.ct, false, 1, Ntot, p, n, c.table.data(), c.final_nodes.data(), c.xext,
                         marks.data(), extent);
  c.xtop = extent.xtop;
  c.ymax = extent.ymax;
  c.ymin = extent.ymin;
  EXPECT_FALSE(cv.built());
  c.marks = marks;
  return c;
}

TEST(SplineCheck, AddsACornerAtASpikeAndRotatesToIt) {
  // Both coordinates turn back at node 3: the tangent vanishes there.
  const std::vector<double> x = {0, 0.2, 0.4, 0.35, 0.6, 0.8, 1.0};
  const std::vector<double> y = {0, 0.05, 0.3, 0.1, 0.05, 0.02, 0};
  const Checked c = check(kKindSpline, x, y, std::vector<int>(7, 0), 64);
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.ct.count, 1);
  EXPECT_EQ(c.marks.front(), 1);
  EXPECT_EQ(c.marks.back(), 1);
  EXPECT_NEAR(c.final_nodes[0], 0.4, 1e-15);
  EXPECT_NEAR(c.final_nodes[6], 1.4, 1e-15);
  EXPECT_NEAR(c.final_nodes[7], 0.3, 1e-15);
  EXPECT_GT(std::fabs(c.ct.term(1)), 0.5);  // a sharp turn
  EXPECT_NEAR(c.ymax, kTwoPi * 0.3, 1e-8);  // the seam row, to the settling of the arc lengths
}

TEST(SplineCheck, ReportsTheAddedCorner) {
  const std::vector<double> x = {0, 0.2, 0.4, 0.35, 0.6, 0.8, 1.0};
  const std::vector<double> y = {0, 0.05, 0.3, 0.1, 0.05, 0.02, 0};
  CornerTable ct;
  ct.kind = kKindSpline;
  std::vector<double> table(7 * 64);
  for (int j = 0; j < 7; ++j) {
    table[j] = x[j];
    table[7 + j] = y[j];
  }
  std::vector<double> fin(14);
  std::vector<int> marks(7, 0);
  const double p[4] = {7, 0, 0, 0};
  double xext[2];
  ProfileExtent extent;
  SplineCurve cv;
  testing::internal::CaptureStdout();
  SPLINECHECK(cv, ct, true, 3, 64, p, 7, table.data(), fin.data(), xext, marks.data(), extent);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" " + std::string(71, '-') + "\n"), std::string::npos);
  EXPECT_NE(out.find(" Profile   3 :  Steffen algorithm adds new corner at scaled nodes\n"
                     "           0.4000      0.3000\n"),
            std::string::npos)
      << out;
}

TEST(SplineCheck, FlatCornersAreDropped) {
  // A straight line with corner marks at nodes 1 and 3: both are flat.
  Checked c = check(kKindSpline, {0, 0.25, 0.5, 0.75, 1.0}, {0.1, 0.1, 0.1, 0.1, 0.1}, {1, 0, 1, 0, 1}, 32);
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.ct.count, 0);
  EXPECT_EQ(c.marks, (std::vector<int>{1, 0, 1, 0, 1}));  // marks stay
  // A triangle with a flat mark on its rising flank: corners 1 and 3 stay,
  // the flat one is removed from the middle of the corner table.
  c = check(kKindSpline, {0, 0.25, 0.5, 0.75, 1.0}, {0, 0.25, 0.5, 0.25, 0}, {1, 1, 1, 0, 1}, 32);
  ASSERT_EQ(c.status, 0);
  ASSERT_EQ(c.ct.count, 2);
  EXPECT_NEAR(c.ct.term(1), 0.5, 1e-9);   // at the seam: down-right, then up-right: a left turn
  EXPECT_NEAR(c.ct.term(2), -0.5, 1e-9);  // at the apex: a right turn
  EXPECT_EQ(c.ct.node(2), 17);            // the apex on the 32-point partition
  EXPECT_NEAR(c.ct.x(2), kTwoPi * 0.5, 1e-12);
  EXPECT_NEAR(c.ct.y(2), kTwoPi * 0.5, 1e-12);
}

std::vector<double> circle(double cx, double cy, double r, int n, int dir, bool xs) {
  std::vector<double> v(n);
  for (int j = 0; j < n; ++j) {
    const double a = dir * kTwoPi * j / (n - 1);
    v[j] = xs ? cx + r * std::cos(a) : cy + r * std::sin(a);
  }
  v[n - 1] = v[0];
  return v;
}

TEST(SplineCheck, OrientationAndCrossing) {
  const int n = 13;
  // Clockwise body: accepted; anticlockwise: refused with its own status.
  Checked c = check(kKindIncludedSpline, circle(0.5, 0.3, 0.1, n, -1, true), circle(0.5, 0.3, 0.1, n, -1, false),
                    std::vector<int>(n, 0), 64);
  EXPECT_EQ(c.status, 0);
  c = check(kKindIncludedSpline, circle(0.5, 0.3, 0.1, n, 1, true), circle(0.5, 0.3, 0.1, n, 1, false),
            std::vector<int>(n, 0), 64);
  EXPECT_EQ(c.status, kSplineAnticlockwise);
  // A figure eight crosses itself.
  std::vector<double> x(n), y(n);
  for (int j = 0; j < n; ++j) {
    const double a = -kTwoPi * j / (n - 1);
    x[j] = 0.5 + 0.2 * std::cos(a);
    y[j] = 0.3 + 0.1 * std::sin(2 * a);
  }
  x[n - 1] = x[0];
  y[n - 1] = y[0];
  c = check(kKindIncludedSpline, x, y, std::vector<int>(n, 0), 64);
  EXPECT_EQ(c.status, kSplineSelfCrossing);
}

// Solver-pass set-up of the triangle-with-bumps profile used below.
struct ProfileSetup {
  int status;
  SplineCurve cv;
  CornerTable ct;
  CornerGrading g;
  std::vector<double> table;
  double xext[2], xtop, ymax, ymin;
};

void setup(ProfileSetup& s, int N, int M, double q, std::vector<int> marks, const std::vector<double>& x,
           const std::vector<double>& y, double shift = 0.0) {
  const int n = static_cast<int>(x.size());
  s.ct.kind = kKindSpline;
  s.ct.count = 0;
  for (int j = 0; j < n - 1; ++j) s.ct.count += marks[j];
  s.table.assign(7 * N * M, 0.0);
  for (int j = 0; j < n; ++j) {
    s.table[j] = x[j];
    s.table[n + j] = y[j];
  }
  const double p[4] = {static_cast<double>(n), q, q, shift};
  ProfileExtent extent{s.xtop, s.ymax, s.ymin};
  s.status = SPLINEPROFILE(s.cv, s.ct, s.g, N, N * M, p, n, s.table.data(), s.xext, marks.data(), extent);
  s.xtop = extent.xtop;
  s.ymax = extent.ymax;
  s.ymin = extent.ymin;
}

const std::vector<double> kX = {0, 0.1, 0.3, 0.45, 0.6, 0.8, 0.9, 1.0};
const std::vector<double> kY = {0, 0.05, 0.1, 0.3, 0.12, 0.08, 0.03, 0};
const std::vector<int> kMarks = {1, 0, 0, 1, 0, 0, 0, 1};  // corners at the seam and the apex

double col(const ProfileSetup& s, int j, int c) {
  const int Ntot = static_cast<int>(s.table.size() / 7);
  return s.table[(c - 1) * Ntot + (j - 1)];
}

// Point and derivatives of the set-up profile by differences of splinepoint.
struct Diff {
  double x, y, xd, yd, xdd, ydd;
};
Diff differences(ProfileSetup& s, double t, double q) {
  const double h = 1e-5;
  double x, y, xd, yd, xp, yp, xdp, ydp, xm, ym, xdm, ydm;
  double tt = t, tp = t + h, tm = t - h;
  EXPECT_EQ(splinepoint(s.cv, s.ct, s.g, tt, q, x, y, xd, yd), 0);
  EXPECT_EQ(splinepoint(s.cv, s.ct, s.g, tp, q, xp, yp, xdp, ydp), 0);
  EXPECT_EQ(splinepoint(s.cv, s.ct, s.g, tm, q, xm, ym, xdm, ydm), 0);
  return {x, y, (xp - xm) / (2 * h), (yp - ym) / (2 * h), (xdp - xdm) / (2 * h), (ydp - ydm) / (2 * h)};
}

TEST(SplineProfile, NodeTableColumnsAgreeWithDifferences) {
  for (double q : {0.0, 1.0, 2.0}) {
    ProfileSetup s;
    const int N = 32, M = 2;
    setup(s, N, M, q, kMarks, kX, kY);
    ASSERT_EQ(s.status, 0) << q;
    ASSERT_EQ(s.ct.count, 2);
    const int Ntot = N * M;
    for (int j = 1; j <= Ntot; ++j) {
      if (j == s.ct.node(1) || j == s.ct.node(2)) continue;
      const double t = node_parameter(j, Ntot);
      const Diff d = differences(s, t, q);
      EXPECT_NEAR(col(s, j, 1), d.x, 1e-12) << q << " row " << j;
      EXPECT_NEAR(col(s, j, 2), d.y, 1e-12) << q << " row " << j;
      EXPECT_NEAR(col(s, j, 3), d.xd, 1e-6) << q << " row " << j;
      EXPECT_NEAR(col(s, j, 4), d.yd, 1e-6) << q << " row " << j;
      const double w = d.xd * d.xd + d.yd * d.yd;
      if (w > 1e-6 && std::fabs(t - kTwoPi * (s.ct.node(2) - 1) / Ntot) > 0.05) {
        const double c5 = (d.xd * d.ydd - d.yd * d.xdd) / w, c7 = (d.xd * d.xdd + d.yd * d.ydd) / w;
        const double tol = 1e-3 * (1 + std::fabs(c5) + std::fabs(c7));
        EXPECT_NEAR(col(s, j, 5), c5, tol) << q << " row " << j;
        EXPECT_NEAR(col(s, j, 6), std::log(w), 1e-6) << q << " row " << j;
        EXPECT_NEAR(col(s, j, 7), c7, tol) << q << " row " << j;
      }
    }
  }
}

TEST(SplineProfile, CornerRowsAndRecords) {
  const int N = 32, M = 2, Ntot = N * M;
  for (double q : {0.0, 2.0}) {
    ProfileSetup s;
    setup(s, N, M, q, kMarks, kX, kY, 0.1);
    ASSERT_EQ(s.status, 0);
    ASSERT_EQ(s.ct.count, 2);
    // Corner parameters on the N-point grid, rows on the Ntot grid, t(3) closing the period.
    const int m2 = (s.ct.node(2) - 1) / M + 1;
    EXPECT_EQ(s.ct.node(1), 1);
    EXPECT_EQ((s.ct.node(2) - 1) % M, 0);
    EXPECT_DOUBLE_EQ(s.ct.t(2), kTwoPi * (m2 - 1) / N);
    EXPECT_DOUBLE_EQ(s.ct.t(3), kTwoPi);
    EXPECT_EQ(s.ct.refinement(2), q);
    // The apex row is the apex node, and so are the corner coordinates.
    const int r = s.ct.node(2);
    EXPECT_NEAR(col(s, r, 1), kTwoPi * (0.45 + 0.1), 1e-9);
    EXPECT_NEAR(col(s, r, 2), kTwoPi * 0.3, 1e-9);
    EXPECT_EQ(s.ct.x(2), col(s, r, 1));
    EXPECT_EQ(s.ct.y(2), col(s, r, 2));
    EXPECT_NEAR(col(s, 1, 1), kTwoPi * 0.1, 1e-9);  // the seam row: x of node 1 with the shift
    // Columns 3, 4 at the apex: the mean of the one-sided derivatives.
    const double t = s.ct.t(2), h = 1e-7;
    double tl = t - h, tr = t + h, x0, y0, xl, yl, xr, yr, u1, u2;
    double tc = t;
    splinepoint(s.cv, s.ct, s.g, tc, q, x0, y0, u1, u2);
    splinepoint(s.cv, s.ct, s.g, tl, q, xl, yl, u1, u2);
    splinepoint(s.cv, s.ct, s.g, tr, q, xr, yr, u1, u2);
    const double left = (x0 - xl) / h, right = (xr - x0) / h;
    EXPECT_NEAR(col(s, r, 3), 0.5 * (left + right), 1e-5) << q;
    if (q >= 1) {
      EXPECT_FALSE(s.g.reset);
      EXPECT_EQ(s.g.last_error(), 0);
      EXPECT_NEAR(col(s, r, 3), 0.0, 1e-12);  // graded with q = 2: the speed vanishes at a corner
    }
    EXPECT_EQ(s.xext[0], *std::max_element(s.table.begin(), s.table.begin() + Ntot));
    EXPECT_EQ(s.ymax, col(s, r, 2));
    EXPECT_EQ(s.xtop, col(s, r, 1));
  }
}

TEST(SplineProfile, BothPassesAgree) {
  // The check pass's final list, written and read back as the structure
  // reader does, gives the solver pass the same corners and the same table.
  const int Ntot = 64;
  Checked c = check(kKindSpline, kX, kY, {0, 1, 0, 1, 0, 0, 1, 0}, Ntot, 0.0, 0.05);
  ASSERT_EQ(c.status, 0);
  const int n = static_cast<int>(kX.size());
  std::vector<std::string> lines;
  for (int j = 0; j < n; ++j)
    lines.push_back(fmt::Record().A(c.marks[j] ? "   C" : "    ").F(c.final_nodes[j], 20, 15)
                        .F(c.final_nodes[n + j], 20, 15).str());
  feed(lines);
  ProfileSetup s;
  s.table.assign(7 * Ntot, 0.0);
  std::vector<int> marks(n);
  ASSERT_EQ(READSPLNODES(s.ct, kUnit, n, s.table.data(), marks.data()), 0);
  units().close(kUnit);
  const double p[4] = {static_cast<double>(n), 0.0, 0.0, 0.05};
  ProfileExtent extent{s.xtop, s.ymax, s.ymin};
  ASSERT_EQ(SPLINEPROFILE(s.cv, s.ct, s.g, Ntot, Ntot, p, n, s.table.data(), s.xext, marks.data(), extent),
            0);
  s.xtop = extent.xtop;
  s.ymax = extent.ymax;
  s.ymin = extent.ymin;
  ASSERT_EQ(s.ct.count, c.ct.count);
  for (int i = 1; i <= s.ct.count; ++i) EXPECT_EQ(s.ct.node(i), c.ct.node(i));
  for (std::size_t k = 0; k < s.table.size(); ++k) EXPECT_NEAR(s.table[k], c.table[k], 1e-9) << k;
}

TEST(SplinePoint, WrapsWithWriteBackAndRefusesWhatCannotWrap) {
  ProfileSetup s;
  setup(s, 32, 1, 2.0, kMarks, kX, kY);
  ASSERT_EQ(s.status, 0);
  double x, y, xd, yd, x0, y0, xd0, yd0;
  double t = kTwoPi;
  ASSERT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, x, y, xd, yd), 0);
  EXPECT_EQ(t, 0.0);
  double z = 0.0;
  splinepoint(s.cv, s.ct, s.g, z, 2.0, x0, y0, xd0, yd0);
  EXPECT_EQ(x, x0);
  t = -0.1;
  ASSERT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, x, y, xd, yd), 0);
  EXPECT_EQ(t, kTwoPi - 0.1);
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), 1e300, -std::numeric_limits<double>::infinity()}) {
    t = bad;
    EXPECT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, x, y, xd, yd), kSplineBadParameter) << bad;
  }
}

TEST(SplinePoint, NoCornersNoWrap) {
  // A smooth periodic profile: t is not wrapped, positions are clamped at the
  // start and continued past the end.
  ProfileSetup s;
  const std::vector<double> x = {0, 0.25, 0.5, 0.75, 1.0}, y = {0, 0.1, 0, -0.1, 0};
  setup(s, 16, 1, 2.0, {0, 0, 0, 0, 0}, x, y);
  ASSERT_EQ(s.status, 0);
  ASSERT_EQ(s.ct.count, 0);
  double px, py, xd, yd;
  double t = -0.3;
  ASSERT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, px, py, xd, yd), 0);
  EXPECT_EQ(t, -0.3);
  EXPECT_NEAR(px, 0.0, 1e-12);
  EXPECT_NEAR(py, 0.0, 1e-12);
  t = kTwoPi + 0.01;
  ASSERT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, px, py, xd, yd), 0);
  EXPECT_EQ(t, kTwoPi + 0.01);
  EXPECT_GT(px, kTwoPi);  // beyond the end of the period
}

TEST(SplinePoint, GradingFailureIsAStatus) {
  ProfileSetup s;
  setup(s, 32, 1, 2.0, kMarks, kX, kY);
  ASSERT_EQ(s.status, 0);
  // A fresh cache with the initial scale is too coarse for these intervals.
  s.g.scale = 1e6;
  s.g.reset = true;
  double t = 1.0, x, y, xd, yd;
  testing::internal::CaptureStdout();
  EXPECT_EQ(splinepoint(s.cv, s.ct, s.g, t, 2.0, x, y, xd, yd), kSplineGradingFailed);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " lnew 255\n");
}

}  // namespace
}  // namespace grating

namespace grating {
namespace {

TEST(SplinePoint, ParallelEvaluationMatchesSerial) {
  // The fills call the evaluator from many threads at once on a set-up profile.
  ProfileSetup s;
  setup(s, 32, 2, 2.0, kMarks, kX, kY);
  ASSERT_EQ(s.status, 0);
  const int n = 4000;
  std::vector<double> serial(2 * n), parallel(2 * n);
  auto eval = [&](int i, std::vector<double>& out) {
    double t = -1.0 + 9.0 * i / n, x, y, xd, yd;
    splinepoint(s.cv, s.ct, s.g, t, 2.0, x, y, xd, yd);
    out[2 * i] = x;
    out[2 * i + 1] = yd;
  };
  for (int i = 0; i < n; ++i) eval(i, serial);
#pragma omp parallel for schedule(static) num_threads(8)
  for (int i = 0; i < n; ++i) eval(i, parallel);
  EXPECT_EQ(serial, parallel);
  EXPECT_EQ(s.g.last_error(), 0);
}

}  // namespace
}  // namespace grating
