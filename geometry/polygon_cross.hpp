// Crossing tests of polygons: whether the edges of a closed body or of one
// period of an open periodic profile cross, and the intersection test of two
// segments. Used by the polygon and spline set-ups and by the readers.
#pragma once

namespace grating {

// Status of a polygon whose edges cross.
constexpr int kPolygonCrossing = -10;

// Tests the polygon of n corners x(1..n), y(1..n) (x[0..n-1] here; scaled,
// period 2*pi) for crossing edges. kind < 10: an open periodic profile whose
// closing edge joins the last corner to the first corner of the next period;
// kind > 10: a closed body. The polygon is also tested against its copies one
// period to either side. Returns 0 or kPolygonCrossing.
int POLYCROSS(int kind, int n, const double* x, const double* y);

// Intersection of segment a from (ax0, ay0) to (ax1, ay1) with segment b:
// status -1 for a proper crossing, -2 when collinear and overlapping, -3 for
// the other collinear configurations the test accepts; unchanged otherwise.
void SEGCROSS(double ax0, double ax1, double ay0, double ay1, double bx0, double bx1, double by0,
              double by1, int& status);

}  // namespace grating
