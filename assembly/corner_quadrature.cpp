// The near-corner rule NEARQUADECK: the near-singular panel scheme on the
// intervals a block of trial functions reaches, with unwrapped panel numbers.
#include "assembly/corner_quadrature.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"
#include "geometry/profile_curve.hpp"

namespace grating {
namespace {

using math::kTwoPi;
// Sub-panel k of a touching interval has width 0.8 h 0.2^k (as NEARQUAD).
constexpr double kSubPanelFraction = 0.8;
constexpr double kShrink = 0.2;

// Points of a graded sub-panel (or remainder) of level e on a touching
// interval of order I0: at least 3 down to level 6, at least 1 below.
int sub_panel_points(int I0, int e) {
  return e < 7 ? std::max(3, I0 - e) : std::max(1, I0 - e + 5);
}

struct CornerBuild {
  const GaussTables& gauss;
  const NearRule& rule;
  int N;
  double h;
  int pos = 1;

  int stored_panel(int L) const { return L < 0 ? L + N : L >= N ? L - N : L; }
  // Appends [a, a + d] of unwrapped panel L with n points, start wrapped
  // into the period; returns a + d unwrapped.
  double add(int mode, int L, double a, int n, double d, double f) {
    ADDGAUSSPANELP(mode, stored_panel(L), a, n, gauss, d, f, pos, rule);
    return a;
  }
  void whole(int mode, int L, int n) { add(mode, L, L * h, n, h, 1.0 / N); }
  double sub(int L, double a, int n, double d) { return add(kModeGraded, L, a, n, d, d / kTwoPi); }
  double sub_width(int k) const { return kSubPanelFraction * h * std::pow(kShrink, k); }
};

}  // namespace

CornerPanelRange corner_panel_range(int N, int j, int a, int b) {
  CornerPanelRange r{a - 3, b};
  if (j < a) r.first -= N, r.last -= N;
  if (j > b) r.first += N, r.last += N;
  return r;
}

int corner_order_parameter(int N, bool graded, double q1) {
  const int w = near_order_parameter(N, graded, q1);
  if (!graded || N < kStrongOrderMinN) return w;
  const bool strong = q1 > kStrongGrading;
  const bool steep = q1 == kStrongGrading && N <= kSteepOrderMaxN;
  if (!strong && !steep) return w;
  return std::min(w + (strong ? kStrongOrderRaise : kSteepOrderRaise), GaussTables::kMaxPoints);
}

int NEARQUADECK(const NearCurve& curve, int N, int j, int a, int b, const NearRule& rule, int& count) {
  INITGAUSS();
  const CornerPanelRange range = corner_panel_range(N, j, a, b);
  const double q1 = curve.q1();
  const bool graded = q1 != 1.0;
  int w = corner_order_parameter(N, graded, q1);
  int levels = 0;
  if (!near_level_count(curve, N, j, q1, graded, w, levels)) return kNearCornerRegrade;
  const int m = w - 2;

  const double h = kTwoPi / N;
  const double tj = (j - 1) * h;
  // The remainder next to t_j, the same on both sides, also when only one
  // touching interval lies in the range.
  double left_end = (j - 2) * h;
  for (int k = 0; k < levels; ++k) left_end += kSubPanelFraction * h * std::pow(kShrink, k);
  const double r = tj - left_end;

  // The panels are laid out twice: once into no storage to count them, then
  // into the rule only when all of them fit, so that a rule too long for its
  // arrays stores nothing at all.
  const auto build = [&](const NearRule& into) {
    CornerBuild bld{gauss_tables(), into, N, h};
    for (int L = range.first; L <= range.last; ++L) {
      if (L < j - m - 1 || L > j + m - 2) {
        bld.whole(kModeShared, L, kNearBaseOrder);
        continue;
      }
      const int I0 = L < j - 1 ? L - (j - m - 1) + 3 - (L >= j - 3 ? 1 : 0)
                               : (j + m - 2 - L) + 3 - (L <= j ? 1 : 0);
      if (L == j - 2) {
        bld.whole(kModePlain, L, I0);
        double s = (j - 2) * h;
        for (int k = 0; k < levels; ++k) s = bld.sub(L, s, sub_panel_points(I0, k), bld.sub_width(k));
        bld.sub(L, s, sub_panel_points(I0, levels), r);
      } else if (L == j - 1) {
        bld.whole(kModePlain, L, I0);
        double s = bld.sub(L, tj, sub_panel_points(I0, levels), r);
        for (int k = levels - 1; k >= 0; --k) s = bld.sub(L, s, sub_panel_points(I0, k), bld.sub_width(k));
      } else {
        bld.whole(kModeShared, L, I0);
      }
    }
    return bld.pos - 1;
  };
  count = build(NearRule());
  if (count > rule.capacity) return kNearCornerCapacity;
  build(rule);
  return 0;
}

int NEARQUADECK(ProfileRecords& rec, const SplineCurve& spline, int N, int j, int a, int b,
                const NearRule& rule, int& count) {
  return NEARQUADECK(ProfileNearCurve(rec, spline), N, j, a, b, rule, count);
}

int NEARQUADECK(int N, int j, int a, int b, const NearRule& rule, int& count) {
  return NEARQUADECK(profile_records(), spline_curve(), N, j, a, b, rule, count);
}

}  // namespace grating
