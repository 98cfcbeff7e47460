// The curve dispatcher PROFCURVE and the check that a profile's grading
// state is complete before a parallel fill reads it.
#include "geometry/profile_curve.hpp"

#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/polygon_curves.hpp"
#include "geometry/spline_profile.hpp"

namespace grating {

namespace {

// A cornered profile's point from the first-derivative polygon evaluators
// (open chain or closed body).
int cornered_point(ProfileRecords& rec, bool open, double t, double q, double& x, double& y, double& xd, double& yd) {
  GradedPoint p;
  const std::uint8_t err =
      open ? POLYCURVE1(rec.corners, rec.grading, t, q, p) : CLOSEDCURVE1(rec.corners, rec.grading, t, q, p);
  // The point is copied out even when the evaluator failed, so the caller's four outputs are
  // overwritten in every case and only the returned code tells whether they hold a point.
  x = p.x, y = p.y, xd = p.xd, yd = p.yd;
  // Widening the unsigned byte gives 0 to 255, so an evaluator's failure can never be mistaken for
  // kCurveNoEvaluator, which is -1.
  return err;
}

}  // namespace

int PROFCURVE(ProfileRecords& rec, const SplineCurve& spline, double& t, double q, double& x,
              double& y, double& xd, double& yd) {
  switch (rec.corners.kind) {
    case kKindSinusoidal:
      SINPROFVAL(rec.shape, t, x, y, xd, yd);
      return 0;
    case kKindLamellar:
    case kKindTriangular:
    case kKindPolygonal:
      return cornered_point(rec, true, t, q, x, y, xd, yd);
    case kKindFourier:
      FOURIEREVAL(rec, t, x, y, xd, yd);
      return 0;
    case kKindSpline:
    case kKindIncludedSpline:
      return splinepoint(spline, rec.corners, rec.grading, t, q, x, y, xd, yd);
    case kKindEllipse:
    case kKindCircle:
      ELLIPSECURVE(rec.shape, t, x, y, xd, yd);
      return 0;
    case kKindRectangle:
    case kKindIncludedPolygon:
      return cornered_point(rec, false, t, q, x, y, xd, yd);
    default:
      return kCurveNoEvaluator;
  }
}

int PROFCURVE(double& t, double q, double& x, double& y, double& xd, double& yd) {
  // t is passed on by reference, so a value moved by the spline evaluator still reaches the
  // caller.
  return PROFCURVE(profile_records(), spline_curve(), t, q, x, y, xd, yd);
}

// The records are const here, so a missing blend factor cannot be computed on the way;
// polygon_offset then declines with false.
bool PROFOFFSET(const ProfileRecords& rec, double t, double tau, double q, double& dx, double& dy) {
  switch (rec.corners.kind) {
    case kKindLamellar:
    case kKindTriangular:
    case kKindPolygonal:
      return polygon_offset(rec.corners, rec.grading, true, q, t, tau, dx, dy);
    case kKindRectangle:
    case kKindIncludedPolygon:
      return polygon_offset(rec.corners, rec.grading, false, q, t, tau, dx, dy);
    default:
      return false;
  }
}

bool near_offset(const ProfileRecords& rec, double t, double tau, double q, double& dx, double& dy) {
  // The body test comes first and short-circuits: for kinds 13 and 14 PROFOFFSET is not called and
  // dx, dy stay as they were, which leaves kinds 2, 3 and 4 as the ones that can give true.
  return !is_included_body(rec.corners.kind) && PROFOFFSET(rec, t, tau, q, dx, dy);
}

bool curve_caches_ready(const ProfileRecords& rec) {
  const CornerTable& c = rec.corners;
  const bool polygon = c.kind == kKindLamellar || c.kind == kKindTriangular ||
                       c.kind == kKindPolygonal || c.kind == kKindRectangle ||
                       c.kind == kKindIncludedPolygon;
  const bool spline = c.kind == kKindSpline || c.kind == kKindIncludedSpline;
  // A spline without corners, or with an exponent below 1, is not graded.
  if (!(polygon || (spline && c.count >= 1 && c.refinement(1) >= 1.0))) return true;
  // A pending reset outweighs positive cache entries, because the next segment evaluation would
  // clear them and write shared state during a fill.
  if (rec.grading.reset) return false;
  // A chain of m corners has m segments, so entry m covers the closing one. The negated comparison
  // also rejects a NaN factor.
  for (int i = 1; i <= c.count; ++i)
    if (!(rec.grading.cache(i) > 0.0)) return false;
  return true;
}

}  // namespace grating
