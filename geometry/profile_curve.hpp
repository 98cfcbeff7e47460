// The curve dispatcher: the one entry through which the operator fills and
// the corner-window check ask for a point of the profile being handled. It
// picks the evaluator by the kind code of the corner table.
//
// Safe inside parallel fills as long as the serial set-up has left the
// grading state complete (curve_caches_ready): the dispatcher then only
// reads the profile records and the spline module, and stores the outcome of
// a cornered evaluation into the shared error byte (atomic, 0 from every
// successful call). Each call's own outcome is its return value.
#pragma once
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

// The kind has no evaluator (plane, node data, two circles, unused codes);
// nothing was written.
constexpr int kCurveNoEvaluator = -1;

// Point (x, y) and first derivatives (xd, yd) of the profile in `rec` at the
// curve parameter t:
//   kind 1  SINPROFVAL        kinds 2, 3, 4    POLYCURVE1 (exponent q)
//   kind 5  FOURIEREVAL       kinds 6, 16      splinepoint (exponent q)
//   kinds 11, 12  ELLIPSECURVE   kinds 13, 14  CLOSEDCURVE1 (exponent q)
// q is handed only to the cornered evaluators; callers pass refinement(1).
// The spline evaluator may move t by whole periods into the period and
// writes the moved value back.
// Returns 0; kCurveNoEvaluator for any other kind (outputs unchanged); or the
// evaluator's nonzero failure code, after which the outputs are incomplete:
// kSegmentRegrade / kSegmentDegenerate of the polygon evaluators,
// kSplineBadParameter / kSplineGradingFailed of the spline evaluator.
int PROFCURVE(ProfileRecords& rec, const SplineCurve& spline, double& t, double q, double& x,
              double& y, double& xd, double& yd);

// The same on ostrelin's process-wide records and spline module.
int PROFCURVE(double& t, double q, double& x, double& y, double& xd, double& yd);

// The offset of the points at t and tau (both in [0, 2*pi)) along the
// shorter way round, computed from the parameters without the cancellation
// of two rounded points (polygon_offset), for the kinds made of straight
// graded segments (2, 3, 4 open; 13, 14 closed). False for every other kind,
// and while the grading state is incomplete: the caller then takes the
// difference of the points, or integrates the tangent.
bool PROFOFFSET(const ProfileRecords& rec, double t, double tau, double q, double& dx, double& dy);

// PROFOFFSET where the kernels can take what it resolves: a body's
// free-space kernels (ZHANKEL01) refuse arguments below the rounding of 1,
// so a body's rules grade only as far as its coordinates resolve the steps
// and take the difference of its points (false for a body).
bool near_offset(const ProfileRecords& rec, double t, double tau, double q, double& dx, double& dy);

// True when evaluating the profile in `rec` with exponent refinement(1)
// cannot write the shared grading state: no cache reset is pending and
// every segment (corner interval) has its grading factor. Always true for
// kinds without grading. The node-table builders leave it true; a fill may
// start only when it holds.
bool curve_caches_ready(const ProfileRecords& rec);

}  // namespace grating
