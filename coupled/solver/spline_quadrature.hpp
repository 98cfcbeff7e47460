// Quadrature point lists of quelmara's spline collocation.
//
// QUADKO: the rule of a collocation node over the whole period of its own
// profile (rising Gauss orders towards the node, graded sub-panels in the
// two intervals that touch it). It is the shared near-singular rule of the
// spline collocation (NEARQUAD) on a profile slot, with quelmara's console
// line on a capacity shortfall.
//
// QUADPQ: the rule for a target point off the profile (the coupling of two
// profiles): a composite Gauss rule over the profile's n mesh intervals,
// each interval cut into sub-panels that are halved until their chord is
// shorter than the distance of their nearer end to the target, with an
// order that rises as that distance falls. PQNEAR is its loop over the
// sub-panels of one interval.
//
// Both run on the caller's thread, in the serial part of a fill: they read
// the Gauss tables and the curve and write only their outputs.
#pragma once
#include <cstdint>

#include "assembly/near_quadrature.hpp"

namespace grating::coupled {

// QUADKO statuses (the solver reports them as 220): the grading is too
// strong at the node (the step search needed no shrink even at order 2),
// or the rule needs more points than the arrays hold.
constexpr int kQuadkoRegrade = kNearQuadRegrade;    // -2
constexpr int kQuadkoCapacity = kNearQuadCapacity;  // -20
// QUADPQ statuses: more points than the arrays hold (reported as 230); the
// target lies on the profile, so that no sub-panel, however short, is
// shorter than its distance (a touch the structure check refuses; reported
// like the capacity shortfall).
constexpr int kQuadpqCapacity = -30;
constexpr int kQuadpqTouch = -31;

// The shortest sub-panel QUADPQ makes, in the scaled parameter (period 2 pi):
// its points still differ by thousands of roundings of a parameter near
// 2 pi, and a target nearer the curve than such a panel's chord counts as
// on it. Reached after some 30 to 45 halvings of a mesh interval.
constexpr double kQuadpqShortestPanel = 1e-11;

// QUADKO: the rule of node j (1..n) of `curve` into `rule` (its capacity is
// N_max); the wref weights go to rule.wV, the wplain weights to rule.wD.
// Returns 0 with count set; kQuadkoRegrade (count not written, nothing
// stored); kQuadkoCapacity (count set to the points needed, nothing stored
// beyond the capacity, and the console line " Problems with quadko - stop"
// with the count and the capacity).
int QUADKO(const NearCurve& curve, int n, int j, const NearRule& rule, int& count);
// The same on the process-wide current (on_current) or lower slot.
int QUADKO(bool on_current, int n, int j, const NearRule& rule, int& count);

// The running state of QUADPQ between sub-panels: the start t_a of the
// next sub-panel with its point's squared distance Da to the target (and
// the point), and the next stored position.
struct PQState {
  double ta = 0.0, xa = 0.0, ya = 0.0, Da = 0.0;
  int pos = 1;
};

// PQNEAR: the sub-panels of mesh interval k (0..n-1) of `curve` for the
// target (x, y), from state.ta (the interval's start) to its end, appended
// to `rule` (weight in rule.wV and rule.wD, interval k in rule.panel).
// Returns 0 or kQuadpqTouch (the state then stays at the sub-panel that
// could not be made short enough).
int PQNEAR(const NearCurve& curve, int n, int k, double x, double y, PQState& state, const NearRule& rule);

// QUADPQ: the rule over the whole period of `curve` (n mesh intervals,
// evaluated with the curve's own exponent) for the target (x, y) in scaled
// coordinates. Returns 0 with count set (0 for n < 1); kQuadpqCapacity with
// count set to the points needed, nothing stored beyond the capacity, and
// the console line " Problems with quadpq - stop" with the count and the
// capacity; kQuadpqTouch with count set to the points made so far and the
// console line " Problems with quadpq - target on the profile" with the
// target.
int QUADPQ(const NearCurve& curve, int n, double x, double y, const NearRule& rule, int& count);
// The same on the process-wide lower (lower) or current slot.
int QUADPQ(bool lower, int n, double x, double y, const NearRule& rule, int& count);

}  // namespace grating::coupled
