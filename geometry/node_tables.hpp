// Corner regrading: when the grading towards the corners is too strong for
// the discretisation, the solver lowers the exponent of every corner and
// rebuilds the node table (PROFNODETAB). The corner-window check
// (CORNERWINDOWS) tells it when: it looks at the panels around each corner
// and asks whether the smallest quadrature step next to a panel start still
// moves the curve point measurably.
//
// All of this runs serially, between the parallel fills.
#pragma once
#include <algorithm>
#include <cmath>

#include "common/array_view.hpp"
#include "common/gauss_tables.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

// PROFNODETAB: the profile has nothing to regrade (no corners, or a kind
// without grading); nothing was changed.
constexpr int kNodeTableNoCorners = -61;
// PROFNODETAB: the lowered table could not be built (a segment that cannot
// be evaluated, or scale halvings without end): the exponent and grading
// state are lowered, the table is incomplete. Also returned, with nothing
// changed, for n < 1 or a spline profile whose module is not built.
constexpr int kNodeTableFailed = -62;

// Corner-window check: the profile must be regraded.
constexpr int kCornersRegrade = -1;
// Corner-window check: M or r below 1 (nothing can be checked).
constexpr int kCornerWindowsBadArgs = -2;
// Corner-window check: a panel's curve point kept jumping while the step
// shrank to nothing (the curve is not continuous there; regrading cannot
// help).
constexpr int kPanelCheckNoSettle = -3;

// The next exponent of the regrading sequence: q - 1 above 4, else q - 0.5,
// never below 1 (6, 5, 4, 3.5, 3, 2.5, 2, 1.5, 1, 1, ...).
double lowered_exponent(double q);

// Lowers the exponent of every corner of the profile in `rec` to
// lowered_exponent(refinement(1)), restarts the grading state for it and
// rebuilds the n-row node table `table` (n x 7, leading dimension n):
// polygon kinds through the second-derivative polygon evaluators (open
// kinds 2, 3, 4; closed kinds 13, 14), spline kinds 6 and 16 through the
// graded spline table of the module `spline`. With the new exponent 1 the
// corner rows of columns 6 and 7 hold the means of the one-sided values.
// Corner positions, parameters, node rows and terms are kept. Afterwards
// curve_caches_ready(rec) holds.
// k is the profile number (not read). Returns 0; kNodeTableNoCorners
// (count = 0, a kind without corners, or a spline with an exponent below 1,
// which is not graded and so has nothing to lower); kNodeTableFailed.
int PROFNODETAB(ProfileRecords& rec, const SplineCurve& spline, int n, int k,
                Mat1<double> table);
// The same on ostrelin's process-wide records and spline module.
int PROFNODETAB(int n, int k, Mat1<double> table);

// The quadrature level b (number of points of the Gauss rule whose smallest
// node gives the first step) of the panel check for exponent q and M panels.
int panel_check_level(double q, int M);

// The smallest move of a graded curve point (L1 distance, scaled units)
// that the step tests here and in the near-singular rules accept as
// measurable. The coordinates of points next to a corner carry rounding of
// about DBL_EPSILON |x| (a point is the corner plus a tiny multiple of the
// side), so a step counts once it moves the point by kResolvedRoundings such
// roundings: the distance to the nearest quadrature point is then known to
// about 3%, and the kernels' log and 1/r terms with it. Points come that
// close only next to a graded corner, where the curve barely moves with the
// parameter and the density per unit parameter vanishes like
// |t - t_c|^(q-1), so that error weighs next to nothing. A fixed tolerance
// far above rounding (3e-10) stopped strong grading on fine meshes although
// their steps were still resolved, and the regrading it forced capped the
// convergence of cornered profiles near 1e-6.
constexpr double kResolvedRoundings = 64.0;
double graded_step_tolerance(double x, double y);

// Where the distance of two curve points comes from their parameters
// (PROFOFFSET: straight graded segments) rather than from their rounded
// coordinates, it keeps its relative accuracy however small it is, and so
// do the kernels that take it. A parameter step then counts as measurable
// while the parameter itself resolves it (kResolvedRoundings roundings of
// the period, where the wrapped parameters live) and the distance stays far
// above the range where the kernels' 1/r^2 would overflow
// (kResolvedDistance). On the glass ridge graded with q = 4 or 5 this keeps
// the grading on any mesh a run can afford (the first step of the coarsest
// rule at a corner moves the point by about (h/5)^q).
constexpr double kResolvedDistance = 1e-100;
bool intrinsic_step_resolved(double step, double distance);

// The step test of the panel check and of the near-corner rules: whether
// the curve points at tp and tm, a parameter step away from the point
// (x0, y0) at tau, both lie measurably far from it. offset(t, dx, dy) gives
// the offset of the point at t from the one at tau from the parameters, or
// false where the curve has none; with both offsets the step counts while
// it is resolved (intrinsic_step_resolved). Otherwise point(t, x, y) gives
// the points (x, y keep their values when it writes nothing), and the step
// counts when both lie farther than tol from (x0, y0) in the sum of the
// coordinate distances.
template <class Offset, class Point>
bool step_moves(double step, double tp, double tm, double x0, double y0, double tol, Offset&& offset,
                Point&& point) {
  double px = 0.0, py = 0.0, mx = 0.0, my = 0.0;
  if (offset(tp, px, py) && offset(tm, mx, my))
    return intrinsic_step_resolved(step, std::min(std::fabs(px) + std::fabs(py), std::fabs(mx) + std::fabs(my)));
  px = mx = x0;
  py = my = y0;
  point(tp, px, py);
  point(tm, mx, my);
  return std::min(std::fabs(px - x0) + std::fabs(py - y0), std::fabs(mx - x0) + std::fabs(my - y0)) > tol;
}

// The panel check for panel P of M (1-based, panel P starting at
// (P-1)*2*pi/M), with exponent refinement(1). Returns 0 (passes),
// kCornersRegrade, or kPanelCheckNoSettle. Reads gauss_tables() (filled on
// demand).
int panel_check(ProfileRecords& rec, const SplineCurve& spline, int M, int P);

// A range of panels, first..last.
struct PanelRange {
  int first, last;
};

// The window of half width w around panel v + 1 of M panels, taken
// cyclically over the period, as one or two ranges in the order they are
// checked (panels from 1 first). Requires 2w + 1 < M. Returns the number of
// ranges.
int corner_window(int v, int w, int M, PanelRange ranges[2]);

// CORNERWINDOWS: checks the panels in a window of half width w around the
// panel of each corner (w = 5 when `first`, else h; h = 0 with first false
// skips the check), r table nodes to a panel. Returns 0 when every panel
// passes, kCornersRegrade at the first failing panel, kPanelCheckNoSettle,
// or kCornerWindowsBadArgs.
int CORNERWINDOWS(ProfileRecords& rec, const SplineCurve& spline, bool first, int M, int r,
                  int h);
int CORNERWINDOWS(bool first, int M, int r, int h);

// The panel check for panels P1..P2 in order; stops at the first panel that
// does not pass and returns its status. 0 when all pass (or P1 > P2).
int CORNERREFINE(ProfileRecords& rec, const SplineCurve& spline, int P1, int P2, int M);
int CORNERREFINE(int P1, int P2, int M);

// The panel check for panel P alone.
int CORNERREFINE1(ProfileRecords& rec, const SplineCurve& spline, int M, int P);
int CORNERREFINE1(int M, int P);

}  // namespace grating
