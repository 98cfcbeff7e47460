// quelmara's spline input, the spline slots with their lower-slot copy, and
// the segment crossing test.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/units.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/geometry/edge_cross.hpp"
#include "geometry/spline_profile.hpp"
#include "geometry/spline_read.hpp"
#include "tests/coupled/geometry/spline_slots.hpp"

namespace grating::coupled {
namespace {

// Builds spline profiles and checks how they are read, evaluated and copied, then classifies pairs
// of segments. Reader tests pass text through a scratch unit to READSPLINE. Slot tests take a
// slot, a curve and a table from tent() and compare the evaluators with the table or with each
// other. The lower-slot test works on the shared objects behind coupled_profiles(), spline_curve()
// and lower_spline(), so it saves the first profile before overwriting it and frees both curves at
// the end.
constexpr double kTwoPi = 2 * std::numbers::pi;

// ASSERT_EQ can only be used in a function returning void, so the lines are written here and not
// in read().
void feed(const std::vector<std::string>& lines) {
  const int unit = unit_table().input;
  ASSERT_EQ(units().open(unit, "", OpenStatus::Scratch), 0);
  for (const auto& l : lines) units().write_record(unit, l);
  // Without the rewind the reader would start behind the last record instead of at the first node
  // line.
  units().rewind(unit);
}

struct Read {
  int status, count;
  std::vector<double> nodes;
  std::vector<int> marks;
};

// The node buffer holds 4 n doubles, with the x values in the first n. The slot is local, so only
// its corner count is carried out. The unit is closed before returning, so each call opens it
// afresh.
Read read(int n, int N, const std::vector<std::string>& lines) {
  feed(lines);
  auto slot = std::make_unique<ProfileSlot>();
  Read r{0, 0, std::vector<double>(static_cast<std::size_t>(4 * n)), std::vector<int>(static_cast<std::size_t>(2 * std::max(n, 1)))};
  testing::internal::CaptureStdout();
  r.status = READSPLINE(*slot, n, r.nodes.data(), N, r.marks.data());
  testing::internal::GetCapturedStdout();
  units().close(unit_table().input);
  EXPECT_EQ(slot->rec.corners.kind, kKindSpline);
  r.count = slot->rec.corners.count;
  return r;
}

// The smallest accepted N is 3 n: with three nodes 8 is refused and 9 passes. An end x equal to
// the first x is taken as an inclusion, otherwise the end must lie one period on; a gap of 2e-10
// is refused and one of 5e-11 accepted.
TEST(CoupledSplineInput, Statuses) {
  const std::vector<std::string> three = {"0 0", "0.5 0.2", "1 0"};
  const struct {
    int n, N;
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {2, 100, {"0 0", "1 0"}, kSplineTooFewNodes},
      {3, 8, three, kSplineNminTooSmall},
      {3, 9, three, 0},
      {4, 12, {"0 0", "0.5 0.2", "0.3 0.3", "0 0"}, kSplineInclusionTooSmall},
      {3, 9, {"0 0", "0.5 0.2", "1.0000000002 0"}, kSplineNotClosing},
      {3, 9, {"0 0", "# a comment", "0.5 0.2", "1.00000000005 0"}, 0},
      {3, 9, {"0 0", "0.5 0.2"}, kSplineNodeUnreadable},
      {3, 9, {"0 0", "x y z", "1 0"}, kSplineNodeUnreadable},
  };
  for (const auto& c : cases) {
    const Read r = read(c.n, c.N, c.lines);
    EXPECT_EQ(r.status, c.status) << c.n << " " << c.lines.size();
    if (c.status == 0) {
      // An accepted closing node is snapped to exactly one period, so the input 1.00000000005
      // comes back as 1.0.
      EXPECT_EQ(r.nodes[2], r.nodes[0] + 1.0);
    }
  }
}

TEST(CoupledSplineInput, MarksAndTurning) {
  // A corner mark on node 3 of 6: the list is turned to begin there.
  const Read r = read(6, 18, {"0 0", "0.2 0.1", "c 0.4 0.3", "s 0.6 0.2", "0.8 0.1", "1 0"});
  // Nodes before the corner move behind the end with x raised by 1: 0.2 becomes 1.2, and the
  // corner itself closes the list at 1.4. The old first and last nodes are one point and appear
  // once, as 1.0.
  ASSERT_EQ(r.status, 0);
  // The closing copy of the corner carries a mark as well but is not counted, and neither is the
  // node with the s mark.
  EXPECT_EQ(r.count, 1);
  const std::vector<double> x = {0.4, 0.6, 0.8, 1.0, 1.2, 1.4};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(r.nodes[static_cast<std::size_t>(i)], x[static_cast<std::size_t>(i)], 1e-15) << i;
  EXPECT_EQ(r.marks[0], 1);
  EXPECT_EQ(r.marks[5], 1);
  // A mark on the last node only marks the first too; nothing to turn.
  const Read e = read(3, 9, {"0 0", "0.5 0.2", "C 1 0"});
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(e.marks[0], 1);
  EXPECT_EQ(e.nodes[0], 0.0);
}

TEST(CoupledSplineSlots, WrapsAndWritesBackTheParameter) {
  SplineSlot s = tent(0.2, 2.0, 24, 48);
  const CornerTable& c = s.slot->rec.corners;
  ASSERT_EQ(c.count, 2);
  // Corner entries count from 1. With two corners, entry 3 is the first one again, a full period
  // later.
  EXPECT_EQ(c.t(1), 0.0);
  EXPECT_NEAR(c.t(3), kTwoPi, 0.0);
  auto r = std::make_unique<CoupledProfiles>();
  r->current = *s.slot;
  const double t2 = c.t(2);
  // t = -0.5 is evaluated at 2 pi - 0.5 (on piece 2); 2 pi at 0; 7 at 7 - 2 pi.
  const struct {
    double t, wrapped;
  } cases[] = {{-0.5, kTwoPi - 0.5}, {kTwoPi, 0.0}, {7.0, 7.0 - kTwoPi}, {t2, t2}};
  for (const auto& k : cases) {
    double t = k.t, x, y, xd, yd, xw, yw, u, v;
    // splinepoint writes the wrapped parameter back into t, hence the fresh copy in each round.
    // slot_point then gets the wrapped value directly, so both must agree to the last bit.
    ASSERT_EQ(grating::splinepoint(*s.cv, r->current.rec.corners, r->current.rec.grading, t, 2.0, x,
                                   y, xd, yd, GRADEMESH, "splinepoint lnew"),
              0);
    EXPECT_NEAR(t, k.wrapped, 1e-15);
    ASSERT_EQ(slot_point(*r, r->current, *s.cv, k.wrapped, 2.0, xw, yw, u, v), kPointOk);
    EXPECT_EQ(x, xw);
    EXPECT_EQ(y, yw);
  }
  // The vertical position is in the curve; the corner sits on the table row.
  EXPECT_NEAR(s.table[static_cast<std::size_t>(48 + c.node(2) - 1)], c.y(2), 1e-14);
  // The middle corner lies at x = 0.5, where the sine term vanishes, so its height is 0.5 + 0.2 =
  // 0.7. The bound of 0.68 can only be met if the vertical position 0.5 is included.
  EXPECT_GT(c.y(2), 0.5 + 0.2 * 0.9);
}

TEST(CoupledSplineSlots, TableAgainstEvaluatorDifferences) {
  SplineSlot s = tent(0.2, 2.0, 24, 48);
  auto r = std::make_unique<CoupledProfiles>();
  r->current = *s.slot;
  // Central differences with this step have a rounding error near 1e-10, well below the 1e-6
  // allowed for the derivatives.
  const double h = 1e-6;
  // The table holds columns of 48 rows: x, y and their derivatives, at offsets 0, 48, 96 and 144.
  // Row 1 (t = 0) and row 25 (t = pi) are corners, where t - h and t + h fall on different pieces
  // and the difference quotient means nothing.
  for (int j = 2; j <= 48; ++j) {
    if (j == 25) continue;  // the corner row
    const double t = (j - 1) * kTwoPi / 48;
    double x, y, xd, yd, xa, ya, xb, yb, u, v;
    slot_point(*r, r->current, *s.cv, t, 2.0, x, y, xd, yd);
    slot_point(*r, r->current, *s.cv, t + h, 2.0, xa, ya, u, v);
    slot_point(*r, r->current, *s.cv, t - h, 2.0, xb, yb, u, v);
    EXPECT_NEAR(x, s.table[static_cast<std::size_t>(j - 1)], 1e-12) << j;
    EXPECT_NEAR(y, s.table[static_cast<std::size_t>(48 + j - 1)], 1e-12) << j;
    EXPECT_NEAR((xa - xb) / (2 * h), s.table[static_cast<std::size_t>(96 + j - 1)], 1e-6) << j;
    EXPECT_NEAR((ya - yb) / (2 * h), s.table[static_cast<std::size_t>(144 + j - 1)], 1e-6) << j;
  }
}

TEST(CoupledSplineSlots, LowerSplineEvaluatesAsTheCurrentOneDid) {
  CoupledProfiles& r = coupled_profiles();
  SplineSlot a = tent(0.2, 2.0, 24, 48);
  r.current = *a.slot;
  spline_curve() = *a.cv;
  std::vector<double> before;
  for (int k = 0; k < 200; ++k) {
    double x, y, xd, yd;
    ASSERT_EQ(PROFPOINT(k * kTwoPi / 200, r.current.q, x, y, xd, yd), kPointOk);
    before.insert(before.end(), {x, y, xd, yd});
  }
  // Curve and profile data are saved by two separate calls, both needed while the first spline is
  // still the current one.
  save_lower_spline();
  std::vector<double> low(a.table.size());
  SAVELOWERPROFILE(48, a.table.data(), low.data());
  // Another spline profile, of another length, into the current slot.
  SplineSlot b = tent(0.45, 1.5, 24, 48);
  r.current = *b.slot;
  // The old curve is released before the assignment replaces it. The lower copy must survive this,
  // since the loop below evaluates it.
  curve_free2(spline_curve());
  spline_curve() = *b.cv;
  // Different lengths make sure that a match below cannot come from the current curve.
  EXPECT_NE(spline_curve().total_length, lower_spline().total_length);
  for (int k = 0; k < 200; ++k) {
    double x, y, xd, yd;
    ASSERT_EQ(PROFQPOINT(k * kTwoPi / 200, r.lower.q, x, y, xd, yd), kPointOk);
    EXPECT_EQ(x, before[static_cast<std::size_t>(4 * k)]);
    EXPECT_EQ(y, before[static_cast<std::size_t>(4 * k + 1)]);
    EXPECT_EQ(xd, before[static_cast<std::size_t>(4 * k + 2)]);
    EXPECT_EQ(yd, before[static_cast<std::size_t>(4 * k + 3)]);
  }
  // The second call checks that freeing an already empty curve does no harm.
  lower_spline_free();
  lower_spline_free();
  EXPECT_FALSE(lower_spline().built());
  curve_free2(spline_curve());
}

// P runs from (x0,y0) to (x1,y1) and Q from (u0,w0) to (u1,w1); the arguments come as pairs of x
// and then pairs of y. Collinear segments count only when one contains the other: a partial
// overlap or a single shared end is reported as apart. For equal segments the answer is P on Q.
TEST(CoupledEdgeCross, Cases) {
  const struct {
    double x0, x1, y0, y1, u0, u1, w0, w1;
    int res;
  } cases[] = {
      {0, 2, 0, 2, 0, 2, 2, 0, kEdgesCross},                        // proper crossing
      {0, 1, 0, 0, 1, 1, 0, 1, kEdgesCross},                        // common end point
      {0, 1, 0, 0, 1 + 2e-12, 2, -1, 1, kEdgesApart},               // crossing just beyond P1
      {0, 1, 0, 0, 1 + 5e-13, 1 + 5e-13, -1, 1, kEdgesCross},       // within the tolerance
      {0, 1, 0, 0, 0, 1, 1, 1, kEdgesApart},                        // parallel, distance 1
      {0.2, 0.5, 0, 0, 0, 1, 0, 0, kEdgeOnEdge},                    // P inside Q
      {-1, 2, 0, 0, 0, 1, 0, 0, kEdgeInsideEdge},                   // Q strictly inside P
      {0.5, 2, 0, 0, 0, 1, 0, 0, kEdgesApart},                      // P0 in Q, P1 beyond
      {1, 2, 0, 0, -1, 1, 0, 0, kEdgesApart},                       // only P0 = Q1 shared
      {0, 1, 0, 0, 0, 1, 0, 0, kEdgeOnEdge},                        // the same segment
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(EDGECROSS(c.x0, c.x1, c.y0, c.y1, c.u0, c.u1, c.w0, c.w1), c.res)
        << c.x0 << " " << c.x1 << " " << c.u0 << " " << c.u1;
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 tests only the start of the output, so the text after the message is
    // left open.
    if (c.res == kEdgeOnEdge) {
      EXPECT_EQ(out.rfind(" (x0,y0) or (x1,y1) liegt auf ab", 0), 0u);
    }
    if (c.res == kEdgeInsideEdge) {
      EXPECT_EQ(out.rfind(" ab liegt in xy", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace grating::coupled
