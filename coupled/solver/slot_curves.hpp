// quelmara's profile slots as curves of the shared near-singular rules
// (NEARQUAD, NEARQUADECK): the rules read the slot through its own point
// evaluator, so the current and the lower profile of a layer can each be
// integrated near their nodes without going through ostrelin's records.
#pragma once
#include "assembly/near_quadrature.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "geometry/profile_curve.hpp"

namespace grating::coupled {

// The profile in `slot` (spline: `spline`, for a spline slot), graded with
// the slot's exponent. A point the slot cannot evaluate is recorded in
// `record.fault` as in every fill; the rule then sees a NaN point, which no
// distance test passes.
class SlotNearCurve final : public NearCurve {
 public:
  SlotNearCurve(CoupledProfiles& record, ProfileSlot& slot, const SplineCurve& spline)
      : NearCurve(slot.rec.corners.count, slot.q), record_(record), slot_(slot), spline_(spline) {}
  void point(double& t, double q, double& x, double& y, double& xd, double& yd) const override {
    slot_point(record_, slot_, spline_, t, q, x, y, xd, yd);
  }
  bool offset(double t, double tau, double q, double& dx, double& dy) const override {
    return PROFOFFSET(slot_.rec, t, tau, q, dx, dy);
  }

 private:
  CoupledProfiles& record_;
  ProfileSlot& slot_;
  const SplineCurve& spline_;
};

}  // namespace grating::coupled
