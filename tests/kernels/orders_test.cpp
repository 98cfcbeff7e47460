// Order counting against hand-worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels/orders.hpp"

using namespace grating;

// The counting routines are checked on integers small enough to work out by hand. COUNTORD returns
// the two counts of propagating orders, ORDRANGE the first and last order, ORDWINDOW trims such a
// range, and RAYLEIGHTEST reports a status when an order sits at grazing.
TEST(Orders, CountOrd) {
  struct C { double period, lambda, theta, eps_top, eps_bot_re, eps_bot_im; int top, bottom; };
  const C cases[] = {
      {1000, 500, 0, 1, 2.25, 0, 5, 7},    // orders -2..2 (grazing ones counted), -3..3
      {1000, 500, 0, 1, 2.25, 0.1, 5, 0},  // lossy substrate: nothing propagates below
      {1000, 600, 0, 1, 1, 0, 3, 3},       // A = 5/3: orders -1..1
      {1000, 600, 30, 1, 1, 0, 3, 3},      // B = 5/6: orders -2..0
      {0, 500, 0, 1, 1, 0, -1, 77},
      {1000, 0, 0, 1, 1, 0, -2, 77},
      {1000, 500, 0, 0, 1, 0, -3, 77},
  };
  for (const auto& c : cases) {
    // Reset for each case: 77 is a marker no valid case yields, so the rows with a negative top
    // also prove that bottom is left untouched.
    int top = 0, bottom = 77;
    COUNTORD(c.period, c.lambda, c.theta, 0.0, c.eps_top, 1.0, c.eps_bot_re, c.eps_bot_im, 1.0, 0.0,
             top, bottom);
    EXPECT_EQ(top, c.top) << c.period << " " << c.lambda << " " << c.theta;
    EXPECT_EQ(bottom, c.bottom) << c.period << " " << c.lambda << " " << c.theta;
  }
  int top = 0, bottom = 77;
  COUNTORD(1000.0, 500.0, 0.0, 0.0, 1.0, -1.0, 1.0, 0.0, 1.0, 0.0, top, bottom);
  EXPECT_EQ(top, -4);
}

TEST(Orders, CountOrdNeverConvertsNaNOrHugeRatios) {
  int top = 0, bottom = 0;
  COUNTORD(1000.0, 500.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0,
           top, bottom);
  EXPECT_GE(top, 0);  // a defined, non-negative count rather than undefined behaviour
  // The ratio 1e300 / 1e-300 overflows a double to infinity, yet the count must still come out
  // positive.
  COUNTORD(1e300, 1e-300, 0.0, 0.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0, top, bottom);
  EXPECT_GT(top, 0);
}

TEST(Orders, OrdRangeAndWindow) {
  int hi, lo;
  // With a negative first part no order propagates, and both ends collapse to the integer nearest
  // -alpha: -0.3 gives 0, and 0.7 below gives 1.
  ORDRANGE(4.0, 0.3, {-1.0, 0.0}, hi, lo);
  EXPECT_EQ(hi, 0);
  EXPECT_EQ(lo, 0);
  ORDRANGE(4.0, -0.7, {-1.0, 0.0}, hi, lo);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(lo, 1);
  ORDRANGE(4.0, 0.0, {1.0, 0.0}, hi, lo);  // s = 2: orders -2..2
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(lo, -2);
  ORDRANGE(4.0, 0.5, {1.0, 0.0}, hi, lo);  // -2.5..1.5
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(lo, -2);

  // ORDWINDOW returns lo before hi, the reverse of ORDRANGE.
  ORDWINDOW(100, -40, 45, lo, hi);
  EXPECT_EQ(lo, -37);
  EXPECT_EQ(hi, 37);
  // These 61 orders stay whole although -50 lies beyond the -37 above, so the window is no
  // symmetric clamp.
  ORDWINDOW(100, -50, 10, lo, hi);
  EXPECT_EQ(hi, 10);
  EXPECT_EQ(lo, -50);
  ORDWINDOW(8, -5, 5, lo, hi);  // w = 3, nlow + nhigh = 0: ends at min(w, nhigh)
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(lo, -3);
}

TEST(Orders, RayleighTest) {
  int st;
  // Here s = 1 and alpha + s = 1, an integer; the next call misses 2 by only 2e-14 and still
  // counts.
  RAYLEIGHTEST({1.0, 0.0}, 0.0, st);
  EXPECT_EQ(st, 120);
  RAYLEIGHTEST({1.0, 0.0}, 1.0 - 2e-14, st);
  EXPECT_EQ(st, 120);
  RAYLEIGHTEST({1.0, 0.0}, 0.5, st);
  EXPECT_EQ(st, 0);
  RAYLEIGHTEST({0.25, 0.0}, -0.5 + 5e-14, st);  // alpha + s within 1e-13 of 0
  EXPECT_EQ(st, 130);
  RAYLEIGHTEST({0.25, 0.0}, -0.5 + 1e-12, st);
  EXPECT_EQ(st, 0);
  // A complex or negative value gives no real s, so no order can graze.
  RAYLEIGHTEST({1.0, 1e-3}, 0.0, st);
  EXPECT_EQ(st, 0);
  RAYLEIGHTEST({-1.0, 0.0}, 0.0, st);
  EXPECT_EQ(st, 0);
}
