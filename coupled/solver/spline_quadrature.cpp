// QUADKO on the shared near-singular rule, and QUADPQ's adaptive panels
// for a target off the profile.
#include "coupled/solver/spline_quadrature.hpp"

#include <algorithm>

#include "common/fortran_format.hpp"
#include "common/math_constants.hpp"
#include "common/units.hpp"
#include "coupled/solver/slot_curves.hpp"

namespace grating::coupled {
namespace {

using math::kTwoPi;
// A sub-panel end this close to its interval's end is the end (rounding of
// the doubled lengths).
constexpr double kPanelEndSlack = 5e-13;
// x-differences beyond this are taken one period over.
constexpr double kFoldReach = 3.5;
// A sub-panel whose nearer end lies this many chords away is smooth enough
// for the 2-point rule.
constexpr double kFarRatio = 20.0;

void console(const std::string& line) { units().write_record(unit_table().console, line); }

double fold(double dx) {
  if (dx < -kFoldReach) return dx + kTwoPi;
  if (dx > kFoldReach) return dx - kTwoPi;
  return dx;
}

// The Gauss order of a sub-panel from the squared distance Dmin of its
// nearer end and its squared chord c2: rows of (bound, order), the first
// bound below Dmin chooses.
int pq_order(double Dmin, double c2) {
  if (Dmin > kFarRatio * c2) return 2;
  static constexpr struct {
    double bound;
    int order;
  } kRows[] = {{0.04, 3},    {5e-4, 4},     {1.5e-6, 5},   {1e-7, 6},     {6e-9, 7},
               {4e-10, 8},   {2.5e-11, 9},  {1.5e-12, 10}, {1e-13, 11},   {6e-15, 12},
               {4e-16, 13},  {2.5e-17, 14}, {1.5e-18, 15}};
  for (const auto& r : kRows)
    if (Dmin > r.bound) return r.order;
  return 16;
}

struct CurvePoint {
  double x = 0.0, y = 0.0;
};

// The curve point at t (a copy: an evaluator may move its argument) with the
// curve's own exponent.
CurvePoint at(const NearCurve& curve, double t) {
  CurvePoint p;
  double xd = 0.0, yd = 0.0;
  curve.point(t, curve.q1(), p.x, p.y, xd, yd);
  return p;
}

double distance2(double x, double y, const CurvePoint& p) {
  const double dx = fold(x - p.x), dy = y - p.y;
  return dx * dx + dy * dy;
}

SlotNearCurve slot_curve(bool lower) {
  CoupledProfiles& r = coupled_profiles();
  return lower ? SlotNearCurve(r, r.lower, r.lower_spline) : SlotNearCurve(r, r.current, spline_curve());
}

}  // namespace

int QUADKO(const NearCurve& curve, int n, int j, const NearRule& rule, int& count) {
  const int st = NEARQUAD(curve, n, j, rule, count);
  if (st == kQuadkoCapacity) console((fmt::ListRecord() << "Problems with quadko - stop" << count << rule.capacity).str());
  return st;
}

int QUADKO(bool on_current, int n, int j, const NearRule& rule, int& count) {
  return QUADKO(slot_curve(!on_current), n, j, rule, count);
}

int PQNEAR(const NearCurve& curve, int n, int k, double x, double y, PQState& state, const NearRule& rule) {
  INITGAUSS();
  const GaussTables& gauss = gauss_tables();
  const double h = kTwoPi / n;
  const double tb = (k + 1) * h;
  double l = h, tc = tb;
  CurvePoint a = {state.xa, state.ya}, c = at(curve, tc);
  double Dc = distance2(x, y, c);
  for (;;) {
    // Halve until the chord is shorter than the nearer end's distance. A
    // target on the curve keeps both at zero: the shortest panel ends it.
    double c2 = 0.0, Dmin = 0.0;
    for (;;) {
      const double cx = fold(a.x - c.x), cy = a.y - c.y;
      c2 = cx * cx + cy * cy;
      Dmin = std::min(state.Da, Dc);
      if (!(c2 >= Dmin)) break;
      if (l * 0.5 < kQuadpqShortestPanel) return kQuadpqTouch;
      l *= 0.5;
      tc = state.ta + l;
      c = at(curve, tc);
      Dc = distance2(x, y, c);
    }
    const int order = pq_order(Dmin, c2);
    append_gauss_panel(gauss, kModeShared, k, state.ta, order, l, l / kTwoPi, state.pos, rule);
    state.ta = tc;
    a = c;
    state.xa = c.x;
    state.ya = c.y;
    state.Da = Dc;
    if (state.ta >= tb - kPanelEndSlack) return 0;
    l *= 2.0;
    if (state.ta + l > tb - kPanelEndSlack) {
      l = tb - state.ta;
      tc = tb;
    } else {
      tc = state.ta + l;
    }
    c = at(curve, tc);
    Dc = distance2(x, y, c);
  }
}

int QUADPQ(const NearCurve& curve, int n, double x, double y, const NearRule& rule, int& count) {
  count = 0;
  if (n < 1) return 0;
  PQState s;
  const CurvePoint p0 = at(curve, 0.0);
  s.xa = p0.x;
  s.ya = p0.y;
  s.Da = distance2(x, y, p0);
  for (int k = 0; k < n; ++k) {
    if (PQNEAR(curve, n, k, x, y, s, rule) != 0) {
      count = s.pos - 1;
      console((fmt::ListRecord() << "Problems with quadpq - target on the profile" << x << y).str());
      return kQuadpqTouch;
    }
  }
  count = s.pos - 1;
  if (count > rule.capacity) {
    console((fmt::ListRecord() << "Problems with quadpq - stop" << count << rule.capacity).str());
    return kQuadpqCapacity;
  }
  return 0;
}

int QUADPQ(bool lower, int n, double x, double y, const NearRule& rule, int& count) {
  return QUADPQ(slot_curve(lower), n, x, y, rule, count);
}

}  // namespace grating::coupled
