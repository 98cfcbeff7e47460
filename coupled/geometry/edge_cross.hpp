// The segment test of quelmara's crossing checks: do two straight segments
// cross, touch or overlap? Used by the polygonal check set-up and the
// contact test of neighbouring profiles. Whole polygons are tested with
// POLYCROSS of geometry/polygon_cross.hpp.
#pragma once

namespace grating::coupled {

// Results of EDGECROSS.
constexpr int kEdgesApart = 0;
constexpr int kEdgesCross = -1;     // cross or touch (end points included, tolerance 1e-12)
constexpr int kEdgeOnEdge = -2;     // collinear, P lies on Q
constexpr int kEdgeInsideEdge = -3; // collinear, Q strictly inside P

// Segment P from (x0, y0) to (x1, y1) against Q from (u0, w0) to (u1, w1);
// note the order: both x values, then both y values. The collinear results
// write a console line with the positions beta, alpha of P1, P0 along Q.
int EDGECROSS(double x0, double x1, double y0, double y1, double u0, double u1, double w0,
              double w1);

}  // namespace grating::coupled
