// The offset between a collocation node and a quadrature point of the
// cardinal-function rows, accurate to its own size.
//
// Near a graded corner the curve points crowd towards the corner like
// |t - t_c|^q: at N = 1920 and q = 4 the first node lies about 1e-10 from
// the corner and the points of a near-corner rule much closer still. The
// difference of two absolute coordinates (each rounded to about 1e-15)
// then keeps only a few digits, and the tangential kernel of the conical
// coupling, which goes like 1/r, turns that rounding into errors far above
// the discretisation error: the energy balance of a conical lamellar
// grating stalled near 1e-6 and moved with a shift of the ridge by 1e-9.
// Where the two points are that close the offset comes from their
// parameters instead, which keeps full relative accuracy however small the
// offset is: on the straight graded segments of polygons in closed form
// from the grading series (PROFOFFSET, about the cost of one kernel call),
// on curved pieces next to a corner as the integral of the curve's tangent
// between the two parameters. Every run takes them, classical or conical,
// and so do the near-corner rules, which grade towards a node for as long
// as these offsets resolve the steps.
#pragma once
#include "assembly/cardinal_rows.hpp"

namespace grating::cardinal {

// Offsets below this size (period 2 pi) are integrated along the curve:
// above it the difference of the coordinates keeps 12 digits or more.
constexpr double kCloseOffset = 1e-3;

// x(t) - x(tau) and y(t) - y(tau) along the shorter way between the two
// parameters (|t - tau| below pi after wrapping), by Gauss rules on the
// pieces between the corners that lie between them, clustered towards both
// ends of each piece (the tangent vanishes there like a power of the
// distance). Returns false when a curve evaluation failed.
bool integrated_offset(const CornerWindowCall& c, double q, double t, double tau, double& dx, double& dy);

// Curved pieces take the integrated offset of a close pair when it lies
// within this many mesh steps of a corner: farther out the graded curve
// moves fast enough that the coordinates keep the offset's digits.
constexpr int kCurvedCornerSteps = 8;

// Observation node of `row` minus the curve point s at parameter tau. The
// kernels are periodic in the horizontal offset, so a close pair's offset
// is handed over as it lies along the curve, without the period that its
// coordinates may differ by across the seam (adding 2 pi would round a
// tiny offset away). Where the two points are closer than kCloseOffset the
// offset comes from the parameters: in closed form on straight graded
// segments, integrated along the curve on curved pieces within
// kCurvedCornerSteps mesh steps of a corner; elsewhere the coordinate
// difference stands. Returns false when a curve evaluation failed.
bool row_offset(const CornerWindowCall& c, double q, const Row& row, double tau, const Point& s, double& dx,
                double& dy);

}  // namespace grating::cardinal
