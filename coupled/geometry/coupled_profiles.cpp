// quelmara's profile slots: the grading function, the point dispatchers and
// the evaluators of both slots, and the copies of the current profile into
// the lower slot.
#include "coupled/geometry/coupled_profiles.hpp"

#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/units.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/polygon_curves.hpp"
#include "geometry/spline_profile.hpp"

namespace grating::coupled {

namespace {

using quad = __float128;

// Coefficients p_4 .. p_15 of (1 - J'(u)) P(u) = 1 + sum p_k u^k.
constexpr double kP[12] = {-291.0,    1108.0,    -1606.0,   1044.0,  8704.0,  -57344.0,
                           157696.0, -241664.0, 222976.0, -123904.0, 38400.0, -5120.0};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN in all four outputs carries a failed point visibly through later arithmetic if the caller
// ignores the status.
void set_nan(double& x, double& y, double& xd, double& yd) { x = y = xd = yd = kNaN; }

// Records the first fault of a fill; the message of an unknown kind goes to
// the console once per fault, not once per quadrature point.
void record_fault(CoupledProfiles& record, int status) {
  // The exchange succeeds only while no fault is stored, so the first one stays until
  // take_point_fault clears it. After a stored kPointFailed, a later unknown kind is neither
  // recorded nor printed.
  int expected = kPointOk;
  if (record.fault.compare_exchange_strong(expected, status) && status == kPointUnknownKind)
    units().write_record(unit_table().console, "  unknown profile !!");
}

// The graph is a horizontal line at height shape(3), with the parameter itself as x.
void plane_point(const ProfileSlot& s, double t, double& x, double& y, double& xd, double& yd) {
  x = t;
  y = s.rec.shape(3);
  xd = 1.0;
  yd = 0.0;
}

// shape(3) shifts the curve vertically after evaluation; being constant, it leaves the derivatives
// xd and yd as they are.
void sine_point(const ProfileSlot& s, double t, double& x, double& y, double& xd, double& yd) {
  SINPROFVAL(s.rec.shape, t, x, y, xd, yd);
  y += s.rec.shape(3);
}

void fourier_point(const ProfileSlot& s, double t, double& x, double& y, double& xd, double& yd) {
  FOURIEREVAL(s.rec, t, x, y, xd, yd);
  y += s.rec.shape(3);
}

// The point is handed out even when the returned code reports an error; slot_point then replaces
// it by NaN, but POLYPOINT and POLYQPOINT pass it on as it is.
std::uint8_t polygon_point(ProfileSlot& s, double t, double q, double& x, double& y, double& xd,
                           double& yd) {
  // Without the clamp below the first corner: a parameter just below t(1)
  // lies on the closing segment of the previous period.
  GradedPoint p;
  const std::uint8_t err = POLYCURVE1(s.rec.corners, s.rec.grading, t, q, p, GRADEMESH, false);
  x = p.x, y = p.y, xd = p.xd, yd = p.yd;
  return err;
}

// t is a reference handed through to the shared evaluator. The grating:: qualifier matters,
// because this namespace declares a splinepoint of its own.
int spline_point(ProfileSlot& s, const SplineCurve& cv, double& t, double q, double& x, double& y,
                 double& xd, double& yd, const char* lnew_text) {
  return grating::splinepoint(cv, s.rec.corners, s.rec.grading, t, q, x, y, xd, yd, GRADEMESH,
                              lnew_text);
}

}  // namespace

// Integrates u^(q-1) * (1 + sum p_k u^k) from 0 to s term by term, giving s^q * (1/q + sum p_k s^k
// / (q + k)). The twelve coefficients sum to -1, so the integrand vanishes at u = 1 and the
// grading flattens there. Changing a single coefficient breaks that cancellation.
double GRADEMESH(double s, double q) {
  if (s == 0.0) return 0.0;
  // The bracket cancels heavily towards s = 1 (terms of 1e5 summing to
  // O(1)); binary128 keeps it accurate to double.
  quad sum = static_cast<quad>(1.0 / q);
  quad qk = static_cast<quad>(q + 4.0);
  const double s2 = s * s;
  quad sk = static_cast<quad>(s2 * s2);
  const quad S = s;
  // On entry to each pass sk = s^k and qk = q + k; for q = 2 the divisors run from 6 to 17.
  for (int k = 4; k <= 15; ++k) {
    sum += static_cast<quad>(kP[k - 4]) * sk / qk;
    sk *= S;
    qk += 1;
  }
  return static_cast<double>(static_cast<quad>(std::pow(s, q)) * sum);
}

// Reading and clearing happen in one exchange, so a fault raised meanwhile is not lost between the
// two; afterwards the next fault can be recorded and reported again.
int take_point_fault(CoupledProfiles& record) { return record.fault.exchange(kPointOk); }

// Dispatches on the slot's kind. The exponent q reaches only the polygonal and spline kinds, and t
// is a copy, so a change made by the spline evaluator does not reach the caller.
int slot_point(CoupledProfiles& record, ProfileSlot& slot, const SplineCurve& spline, double t,
               double q, double& x, double& y, double& xd, double& yd, const char* lnew_text) {
  int status = kPointOk;
  switch (slot.rec.corners.kind) {
    case kKindPlane:
      plane_point(slot, t, x, y, xd, yd);
      return kPointOk;
    case kKindSinusoidal:
      sine_point(slot, t, x, y, xd, yd);
      return kPointOk;
    case kKindLamellar:
    case kKindTriangular:
    case kKindPolygonal:
      if (polygon_point(slot, t, q, x, y, xd, yd) != kSegmentOk) status = kPointFailed;
      break;
    case kKindFourier:
      fourier_point(slot, t, x, y, xd, yd);
      return kPointOk;
    case kKindSpline:
      if (spline_point(slot, spline, t, q, x, y, xd, yd, lnew_text) != kSplineOk)
        status = kPointFailed;
      break;
    default:
      status = kPointUnknownKind;
      break;
  }
  if (status != kPointOk) {
    // Overwrites whatever a failing evaluator left, so a status other than kPointOk goes with NaN
    // outputs for every kind.
    set_nan(x, y, xd, yd);
    record_fault(record, status);
  }
  return status;
}

int PROFPOINT(double t, double q, double& x, double& y, double& xd, double& yd) {
  CoupledProfiles& r = coupled_profiles();
  return slot_point(r, r.current, spline_curve(), t, q, x, y, xd, yd, "splinepoint lnew");
}

// Slot and spline must come from the same side: the lower corners are evaluated on the lower
// spline, never on the current curve.
int PROFQPOINT(double t, double q, double& x, double& y, double& xd, double& yd) {
  CoupledProfiles& r = coupled_profiles();
  return slot_point(r, r.lower, r.lower_spline, t, q, x, y, xd, yd, "splineqpoint lnew");
}

// This and the following direct evaluators skip the dispatcher: they neither check the slot's kind
// nor record a fault, so the caller must already know which kind the slot holds.
void PLAPOINT(double t, double& x, double& y, double& xd, double& yd) {
  plane_point(current_profile(), t, x, y, xd, yd);
}
void PLAQPOINT(double t, double& x, double& y, double& xd, double& yd) {
  plane_point(lower_profile(), t, x, y, xd, yd);
}
void SINPOINT(double t, double& x, double& y, double& xd, double& yd) {
  sine_point(current_profile(), t, x, y, xd, yd);
}
void SINQPOINT(double t, double& x, double& y, double& xd, double& yd) {
  sine_point(lower_profile(), t, x, y, xd, yd);
}
void FOUPOINT(double t, double& x, double& y, double& xd, double& yd) {
  fourier_point(current_profile(), t, x, y, xd, yd);
}
void FOUQPOINT(double t, double& x, double& y, double& xd, double& yd) {
  fourier_point(lower_profile(), t, x, y, xd, yd);
}

std::uint8_t POLYPOINT(double t, double q, double& x, double& y, double& xd, double& yd) {
  return polygon_point(current_profile(), t, q, x, y, xd, yd);
}
std::uint8_t POLYQPOINT(double t, double q, double& x, double& y, double& xd, double& yd) {
  return polygon_point(lower_profile(), t, q, x, y, xd, yd);
}

// Unlike PROFPOINT, this takes the caller's t by reference, and a failure comes back only as the
// status.
int splinepoint(double& t, double q, double& x, double& y, double& xd, double& yd) {
  return spline_point(current_profile(), spline_curve(), t, q, x, y, xd, yd, "splinepoint lnew");
}
int splineqpoint(double& t, double q, double& x, double& y, double& xd, double& yd) {
  return spline_point(lower_profile(), lower_spline(), t, q, x, y, xd, yd, "splineqpoint lnew");
}

// Works on a segment given by the caller but with the lower slot's grading, and stores the outcome
// there as its last error.
void SEGQCURVE1(int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err, GradedPoint& out) {
  CornerGrading& g = lower_profile().rec.grading;
  SEGCURVE1(g, i, q, seg, t, err, out, GRADEMESH);
  g.set_error(err);
}

// Copies what the lower slot's evaluators read, except the spline curve: a spline profile also
// needs save_lower_spline, or the new corners would be evaluated on the previous spline.
void save_lower_profile(const ProfileSlot& cur, ProfileSlot& low, int n, const double* table,
                        double* lowertable) {
  const CornerTable& c = cur.rec.corners;
  CornerTable& l = low.rec.corners;
  l.kind = c.kind;
  // The table holds 7 doubles per node, so n = 200 copies 1400; lowertable must have that room.
  if (n > 0) std::copy(table, table + 7 * static_cast<std::ptrdiff_t>(n), lowertable);
  for (int i = 1; i <= 3; ++i) low.rec.shape(i) = cur.rec.shape(i);
  if (c.kind == kKindFourier) {
    // The evaluators read at most the loaded terms; shape(1) is the count.
    const double m = cur.rec.shape(1);
    // The count is stored as a double and is clamped before the cast, since casting NaN or a huge
    // value to int is undefined. 12.7 gives 12, a negative or non-finite value gives 0.
    const int terms = std::isfinite(m)
                          ? static_cast<int>(std::clamp(std::trunc(m), 0.0,
                                                        double{FourierTerms::kCapacity}))
                          : 0;
    for (int j = 1; j <= terms; ++j) low.rec.fourier(j) = cur.rec.fourier(j);
    low.rec.fourier.count = std::min(terms, cur.rec.fourier.count);
  }
  l.count = c.count;
  // Without corners the slot keeps its old corner arrays, exponent and grading; the count just
  // stored marks them as unused.
  if (c.count <= 0) return;
  const int m = std::min(c.count, kMaxCorners);
  low.q = cur.q;
  std::copy(c.term.data(), c.term.data() + m, l.term.data());
  std::copy(c.node.data(), c.node.data() + m, l.node.data());
  std::copy(c.x.data(), c.x.data() + m, l.x.data());
  std::copy(c.y.data(), c.y.data() + m, l.y.data());
  // The corner windows of the profile below read its exponent per corner.
  std::copy(c.refinement.data(), c.refinement.data() + m, l.refinement.data());
  // Splines close their last piece at t(count + 1); polygons write it too.
  const int mt = (c.kind == kKindSpline) ? m + 1 : m;
  // A spline with 4 corners copies 5 parameters, a polygon 4.
  std::copy(c.t.data(), c.t.data() + mt, l.t.data());
  const CornerGrading& g = cur.rec.grading;
  CornerGrading& h = low.rec.grading;
  // The grading state moves with the corners it belongs to, including the last error and the cache
  // entry of each copied corner.
  h.set_error(g.last_error());
  h.reset = g.reset;
  h.scale = g.scale;
  std::copy(g.cache.data(), g.cache.data() + m, h.cache.data());
  h.c2 = g.c2;
  h.c1 = g.c1;
}

void SAVELOWERPROFILE(int n, const double* table, double* lowertable) {
  save_lower_profile(current_profile(), lower_profile(), n, table, lowertable);
}

void save_lower_spline() {
  // The previous lower spline is released first, before the assignment replaces it.
  lower_spline_free2();
  lower_spline() = spline_curve();
}

// default_sweep_entries installs this as release_lower_spline, so it runs at the end of every
// level solve, even one left by an exception.
void lower_spline_free() { curve_free(lower_spline()); }
void lower_spline_free2() { curve_free2(lower_spline()); }

// The second derivatives are computed by the shared evaluator and dropped, as this interface
// returns only the point and its first derivatives.
void SPLPROFEVALQ(int a, double s, double& x, double& y, double& xd, double& yd) {
  double xdd, ydd;
  SPLPROFEVAL(lower_spline(), a, s, x, y, xd, yd, xdd, ydd);
}

void SPLPROFEVALQ2(int a, double e, double& x, double& y, double& xd, double& yd) {
  double xdd, ydd;
  SPLPROFEVAL2(lower_spline(), a, e, x, y, xd, yd, xdd, ydd);
}

}  // namespace grating::coupled
