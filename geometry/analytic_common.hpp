// Small helpers shared by the analytic profile set-ups: the period constant,
// truncation of a real to an integer that never converts a NaN or an
// out-of-range value, and the writer of node-table columns 5 to 7.
#pragma once
#include <cmath>
#include <limits>

#include "common/array_view.hpp"
#include "common/math_constants.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/profile_records.hpp"

namespace grating::analytic {

using math::kPi;
using math::kTwoPi;

// trunc(v) into out when v is finite and trunc(v) fits in an int32; false
// (out untouched) otherwise.
inline bool trunc_to_int(double v, int& out) {
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  if (t < static_cast<double>(std::numeric_limits<int>::min()) ||
      t > static_cast<double>(std::numeric_limits<int>::max()))
    return false;
  out = static_cast<int>(t);
  return true;
}

// trunc(v), with `fallback` for a NaN or a value beyond the int32 range.
inline int trunc_or(double v, int fallback) {
  int k = fallback;
  return trunc_to_int(v, k) ? k : fallback;
}

// Columns 1 to 7 of row j from the point, its first and second derivatives.
// Columns 5 to 7 follow the node-table definition; all three are 0 where the
// squared speed is at or below the floor (a degenerate curve).
inline void write_node_row(Mat1<double> table, std::ptrdiff_t j, double x, double y, double xd,
                           double yd, double xdd, double ydd) {
  const double d = xd * xd + yd * yd;
  table(j, kColX) = x;
  table(j, kColY) = y;
  table(j, kColDX) = xd;
  table(j, kColDY) = yd;
  if (d <= kNodeSpeedFloor) {
    table(j, kColCurvature) = 0.0;  // a degenerate curve: no defined curvature
    table(j, kColLogSpeed) = 0.0;
    table(j, kColStretch) = 0.0;
  } else {
    table(j, kColCurvature) = (xd * ydd - xdd * yd) / d;
    table(j, kColLogSpeed) = std::log(d);
    table(j, kColStretch) = (xd * xdd + yd * ydd) / d;
  }
}

// Builds the n-row node table of the cornered profile in `corners` with the
// polygon evaluator of the open kinds (closed = false) or of closed bodies
// (closed = true), restarting from the first row whenever a segment asks for
// a smaller grading scale. Column 5 is 0. When q is exactly 1 the corner rows
// of column 6 (and of column 7 unless zero_corner_stretch, which writes 0
// there) get the mean of the one-sided values at t(i) -/+ 2e-13.
// Returns 0, or kProfileDegenerate when a segment cannot be evaluated or the
// restarts run out.
int build_cornered_table(const CornerTable& corners, CornerGrading& grading, int n, double q,
                         bool closed, bool zero_corner_stretch, Mat1<double> table,
                         GradeFunction G);

}  // namespace grating::analytic
