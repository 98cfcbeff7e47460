// Crossing tests of polygons and segments on small hand-drawn cases.
#include "geometry/polygon_cross.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/profile_records.hpp"

namespace grating {
namespace {

// Runs table-driven checks of the two crossing routines. Polygon rows are given in periods, scaled
// to 2*pi per period and passed to POLYCROSS with the chain kind, whose return value is compared.
// Segment rows go to SEGCROSS unscaled, and its result comes back through the status argument.
struct PolyCase {
  const char* name;
  int kind;
  std::vector<double> x, y;  // in periods
  int expect;
};

TEST(PolygonCross, Cases) {
  // The wide body spans 1.2 periods, so it meets its own copy shifted by 1. In the open row ending
  // at (1.2, 0.5), the last edge from (0.6, 0) meets the next period's first edge, (1, 0) to (1.3,
  // 1), near (1.13, 0.44).
  const PolyCase cases[] = {
      {"closed triangle", kKindIncludedPolygon, {0.0, 0.1, 0.2}, {0.0, 0.2, 0.0}, 0},
      {"closed bow tie", kKindIncludedPolygon, {0.0, 0.0, 0.2, 0.2}, {0.0, 0.2, 0.0, 0.2}, kPolygonCrossing},
      {"closed, last corner touches edge 1", kKindIncludedPolygon, {0.0, 0.3, 0.3, 0.2}, {0.0, 0.0, 0.1, 0.0},
       kPolygonCrossing},
      {"wide closed body overlaps its neighbour", kKindIncludedPolygon, {0.0, 0.0, 1.2, 1.2},
       {0.0, 0.1, 0.1, 0.0}, kPolygonCrossing},
      {"open saw tooth", kKindPolygonal, {0.0, 0.3, 0.6}, {0.0, 0.5, 0.0}, 0},
      {"open, last corner beyond next period's first", kKindPolygonal, {0.0, 0.3, 0.6, 1.2},
       {0.0, 1.0, 0.0, 0.5}, kPolygonCrossing},
      {"open, edges 1 and 3 cross", kKindPolygonal, {0.0, 0.5, 0.5, 0.2}, {0.0, 0.2, 0.4, -0.1},
       kPolygonCrossing},
      {"two corners", kKindPolygonal, {0.0, 0.5}, {0.0, 0.3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x, y;
    for (double v : c.x) x.push_back(2 * M_PI * v);
    for (double v : c.y) y.push_back(2 * M_PI * v);
    EXPECT_EQ(POLYCROSS(c.kind, static_cast<int>(x.size()), x.data(), y.data()), c.expect);
  }
}

TEST(SegmentCross, Cases) {
  struct Case {
    // Both x values of a segment come before its y values, so the X row runs a from (0,0) to
    // (1,1).
    double ax0, ax1, ay0, ay1, bx0, bx1, by0, by1;
    int expect;
  };
  const Case cases[] = {
      {0, 1, 0, 1, 0, 1, 1, 0, -1},         // an X
      {0, 1, 0, 0, 0.5, 0.5, 0, 1, -1},     // T: touching counts
      {0, 1, 0, 0, 2, 2, -1, 1, 7},         // would cross only if extended
      {0, 1, 0, 0, -0.5, 2, 0, 0, -2},      // collinear, a within b
      {0, 1, 0, 0, 2, 3, 0, 0, 7},          // collinear, apart
      {0, 1, 0, 0, -0.5, 0.5, 0, 0, -3},    // collinear, b reaching back over a's start
      {0, 1, 0, 0, 0, 1, 1, 1, 7},          // parallel, apart
  };
  for (const auto& c : cases) {
    // Preset to 7 so that rows expecting 7 require the call to leave status unchanged.
    int status = 7;
    SEGCROSS(c.ax0, c.ax1, c.ay0, c.ay1, c.bx0, c.bx1, c.by0, c.by1, status);
    EXPECT_EQ(status, c.expect) << c.ax0 << " " << c.bx0 << " " << c.bx1;
  }
}

}  // namespace
}  // namespace grating
