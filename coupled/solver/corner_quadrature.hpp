// The corner quadrature of quelmara's graded mesh: for one target node of a
// profile slot and a window of trial nodes, the point list over the mesh
// intervals that the window's cubic cardinal functions cover, with rising
// Gauss orders toward the target and the two intervals touching it graded
// geometrically (QUELQUADRATURE on the current slot, QUELQUADRATUREDOWN on
// the slot below); and CORNERQUAD, which runs the list of every row of
// every corner window to find out whether the profile's grading admits the
// corner corrections at all.
//
// The point list is the shared near-corner rule (NEARQUADECK) on the slot's
// curve: the two libraries' schemes coincide in orders, levels, panels and
// weights. What quelmara adds is its console line and codes for a list
// that does not fit, and the slot as the curve.
//
// Everything here runs on the caller's thread, outside parallel regions.
#pragma once
#include "assembly/corner_quadrature.hpp"
#include "assembly/corner_windows.hpp"
#include "coupled/solver/slot_curves.hpp"

namespace grating::coupled {

// The point list of the quadrature: NearRule's four arrays, of one
// capacity N_max, in quelmara's names t = tau, wref = wV (the refined rule:
// graded panels on the touching intervals; single-layer and tangential
// kernels), interval = panel, wplain = wD (the plain rule; double-layer
// kernel). Weights are normalised by 2 pi.
using QuadPointList = NearRule;

// Statuses: no shrink of the first step was needed even at order 2 (the
// profile is graded too strongly there); the list does not fit its
// capacity, on the current and on the lower slot.
constexpr int kQuadRegrade = kNearCornerRegrade;  // -1
constexpr int kQuadCapacity = -10;
constexpr int kQuadCapacityDown = -40;

// The point list of target node j (1..n, n >= 2) against the trial nodes
// lo..hi (lo <= hi) on `curve`, with the slot's exponent (curve.q1()). A
// window whose cardinal functions reach round more than one period
// (hi - lo + 4 > n, n >= 4) is taken as the period centred on the target,
// so that no interval is counted twice. On return `count` is the number of
// points the list needs (unchanged on kQuadRegrade). Returns 0;
// kQuadRegrade (nothing written); `capacity_status` when count >
// list.capacity: nothing is stored and the console gets " Problems with
// quelquadrature - stop" with the count and the capacity.
int corner_point_list(const NearCurve& curve, int n, int j, int lo, int hi, const QuadPointList& list, int& count,
                      int capacity_status);

// QUELQUADRATURE: corner_point_list on the current slot (capacity status
// kQuadCapacity). QUELQUADRATUREDOWN: on the lower slot (kQuadCapacityDown).
int QUELQUADRATURE(int n, int j, int lo, int hi, const QuadPointList& list, int& count);
int QUELQUADRATUREDOWN(int n, int j, int lo, int hi, const QuadPointList& list, int& count);

// A profile slot as the curve of the corner windows, with the point list
// above as its row rule. The slot, its record and its spline must outlive
// it and stay unchanged while windows read it.
class SlotWindowCurve final : public CornerRowRule {
 public:
  SlotWindowCurve(CoupledProfiles& record, ProfileSlot& slot, const SplineCurve& spline, int capacity_status)
      : near_(record, slot, spline), capacity_status_(capacity_status) {}
  const NearCurve& near() const { return near_; }
  int rule(int N, int j, int a, int b, const NearRule& list, int& count) const override {
    return corner_point_list(near_, N, j, a, b, list, count, capacity_status_);
  }

 private:
  SlotNearCurve near_;
  int capacity_status_;
};

// The current slot (capacity status kQuadCapacity) and the lower slot
// (kQuadCapacityDown) of the process-wide record, with their splines.
SlotWindowCurve current_window_curve();
SlotWindowCurve lower_window_curve();

// CORNERQUAD: the point list of every target of every piece of every corner
// window (half width m) of `slot`, on an n-node mesh whose node table has
// `ratio` rows per node; the lists are scratch. Returns 0 (also without
// corners or with m = 0), the first negative status of a list, or
// kCornerMeshTooCoarse when n < 6 (no window fits). The solver lowers the
// grading and rebuilds the node table while this is not 0, and gives up
// once the exponent is 1.
int CORNERQUAD(const SlotWindowCurve& slot, const CornerTable& corners, int n, int ratio, int m,
               const QuadPointList& list);
// The same on the current slot of the process-wide record.
int CORNERQUAD(int n, int ratio, int m, const QuadPointList& list);

}  // namespace grating::coupled
