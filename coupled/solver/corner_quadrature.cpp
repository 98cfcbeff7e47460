// quelmara's corner quadrature on the shared near-corner rule.
#include "coupled/solver/corner_quadrature.hpp"

#include "common/fortran_format.hpp"
#include "common/units.hpp"

namespace grating::coupled {

int corner_point_list(const NearCurve& curve, int n, int j, int lo, int hi, const QuadPointList& list, int& count,
                      int capacity_status) {
  // The intervals lo - 3 .. hi would hold some mesh intervals twice; one
  // period around the target holds each once and keeps both touching
  // intervals (it needs n >= 4 for that).
  constexpr int kCentredPeriodNodes = 4;
  if (hi - lo + 4 > n && n >= kCentredPeriodNodes) {
    lo = j + 2 - n / 2;
    hi = lo + n - 4;
  }
  const int st = NEARQUADECK(curve, n, j, lo, hi, list, count);
  if (st != kNearCornerCapacity) return st;
  units().write_record(unit_table().console,
                       (fmt::ListRecord() << " Problems with quelquadrature - stop" << count << list.capacity).str());
  return capacity_status;
}

SlotWindowCurve current_window_curve() {
  CoupledProfiles& r = coupled_profiles();
  return SlotWindowCurve(r, r.current, spline_curve(), kQuadCapacity);
}

SlotWindowCurve lower_window_curve() {
  CoupledProfiles& r = coupled_profiles();
  return SlotWindowCurve(r, r.lower, r.lower_spline, kQuadCapacityDown);
}

int QUELQUADRATURE(int n, int j, int lo, int hi, const QuadPointList& list, int& count) {
  return current_window_curve().rule(n, j, lo, hi, list, count);
}

int QUELQUADRATUREDOWN(int n, int j, int lo, int hi, const QuadPointList& list, int& count) {
  return lower_window_curve().rule(n, j, lo, hi, list, count);
}

int CORNERQUAD(const SlotWindowCurve& slot, const CornerTable& corners, int n, int ratio, int m,
               const QuadPointList& list) {
  return corner_window_loop(
      corners, n, ratio, m,
      [&](const WindowPiece& p, int side) {
        // The rows' runs beyond the window refine the same intervals next
        // to the row as the window's own pieces: the window decides.
        if (side != kWindowColumns) return 0;
        for (int j = p.r1; j <= p.r2; ++j) {
          int count = 0;
          const int st = slot.rule(n, j, p.c1, p.c2, list, count);
          if (st != 0) return st;
        }
        return 0;
      },
      [](const WindowPiece&) {});
}

int CORNERQUAD(int n, int ratio, int m, const QuadPointList& list) {
  return CORNERQUAD(current_window_curve(), current_profile().rec.corners, n, ratio, m, list);
}

}  // namespace grating::coupled
