// Spline profiles (kind 6, open and periodic; kind 16, an included body):
// their set-up on top of the spline module and their evaluation.
//
// The set-ups run serially before any fill; splinepoint runs inside the
// parallel fills and only reads the curve and the corner table (the grading
// state's error byte is atomic).
#pragma once
#include <cstdint>

#include "geometry/corner_grading.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

// Status of a node-table build that could not finish (positive, as the other
// spline module statuses).
constexpr int kSplineGradingCap = 11;  // the graded table kept failing after many scale halvings
constexpr int kSplineCheckCap = 12;    // the corner search of the check did not come to rest

// Point and first derivatives of the spline profile at parameter t; with
// corners and q >= 1 the parameter is graded towards the corners, and x', y'
// are derivatives of the graded curve. With corners, t outside
// [t(1), t(count+1)) is moved by +-2 pi until inside and written back.
// Returns kSplineOk, kSplineBadParameter (t not finite or not wrappable;
// outputs unwritten) or kSplineGradingFailed (the grading needed a scale
// change; outputs unwritten). The console line is "lnew" with the error
// byte when lnew_text is null, else lnew_text, the error byte and the piece.
// G is the library's grading function.
int splinepoint(const SplineCurve& cv, const CornerTable& corners, CornerGrading& grading,
                double& t, double q, double& x, double& y, double& xd, double& yd,
                GradeFunction G = GRADEMESH, const char* lnew_text = nullptr);

// Rotates the node list x(1..n), y(1..n) with its marks so that it begins
// at the first marked node after node s; the nodes moved to the end are
// shifted by a in x for kind 6. Nothing changes when no node after s is
// marked.
void SPLINETABLE(int kind, int n, int s, double a, double* x, double* y, int* marks);

// Marks as corners the segment ends where the spline's tangent vanishes
// (squared speed below 1e-15) and counts them in `added`. Writes the dash
// line when added is 0 on entry and, with `report`, the corner lines.
void STEFFENCORNERS(const SplineCurve& cv, bool report, int profile, int n, int& added,
                    int* marks);

// Removes the flat interior corners (|term| < 1e-8) of the module and of
// the corner table, walking the marked nodes from n-1 down; then drops a
// single flat corner at node 1. With `report` the deletions are written to
// the console.
int remove_flat_corners(SplineCurve& cv, CornerTable& corners, int n, const int* marks,
                        const double* x, const double* y, bool report);

// Extents of a node table: largest and smallest x, largest y with the x of
// the first row reaching it, smallest y.
struct SplineExtents {
  double xmax = -1e10, xmin = 1e10;
  double ymax = -1e10, x_at_ymax = 0.0, ymin = 1e10;
  void add(double x, double y);
};

// Fills the Ntot x 7 table (column-major, leading dimension Ntot) from the
// spline without grading, corner rows as the mean of both sides; adds
// `shift` to column 1 and returns the extents of the shifted table.
SplineExtents spline_table_ungraded(const SplineCurve& cv, CornerTable& corners, int Ntot,
                                    double* table, double shift);

// The same with the parameter graded towards the corners (count >= 1,
// q >= 1, grading state prepared). Restarts while a segment asks for a
// smaller scale; kSplineGradingCap when that does not end.
int spline_table_graded(const SplineCurve& cv, CornerTable& corners, CornerGrading& grading,
                        double q, int Ntot, double* table, SplineExtents& ext,
                        GradeFunction G = GRADEMESH);

// Solver-pass set-up of a spline profile: builds the module from the node
// list (x at nodes[0..n-1], y at nodes[n..2n-1], period units), removes
// flat corners, fills the corner table, the grading state (q >= 1) and the
// Ntot x 7 node table into `nodes` (which must hold 7 Ntot doubles). p is
// the parameter array p(1..4): n, q, q, shift. marks are the node marks.
// xext = (largest x, smallest x); xext and `extent` are written only on
// success. Returns a spline module status; on failure the module is left empty. y0 (scaled) is added to every node
// ordinate before the spline is built; G is the library's grading function.
int SPLINEPROFILE(SplineCurve& cv, CornerTable& corners, CornerGrading& grading, int N, int Ntot,
                  const double* p, int n, double* nodes, double* xext, const int* marks,
                  ProfileExtent& extent, GradeFunction G = GRADEMESH, double y0 = 0.0);

}  // namespace grating
