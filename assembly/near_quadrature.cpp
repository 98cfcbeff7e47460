// The near-singular rule of one collocation node (NEARQUAD), its order
// windows and curve-distance test, and the panel appends shared with the
// near-corner rule.
#include "assembly/near_quadrature.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"
#include "geometry/node_tables.hpp"
#include "geometry/profile_curve.hpp"

namespace grating {
namespace {

using math::kTwoPi;

// Distance tolerance of the curve-distance test on an ungraded mesh (L1
// distance in scaled units). A graded mesh crowds its nodes at the corners
// and resolves steps down to rounding (graded_step_tolerance).
constexpr double kDistTolUngraded = 1e-7;
// Caps on the graded level count: beyond these the remainder panel is so
// short (h 0.2^5, h 0.2^12) that it no longer matters to the integral.
constexpr int kLevelCapUngraded = 5;
constexpr int kLevelCapGraded = 12;
// Each graded sub-panel takes this fraction of what is left of the touching
// interval, so sub-panel k has width 0.8 h 0.2^k and the rest h 0.2^(k+1).
constexpr double kSubPanelFraction = 0.8;
constexpr double kShrink = 0.2;

// Every graded sub-panel of level k < i spans the distances [0.2, 1] x
// h 0.2^k from the node, so the logarithm of the single layer looks the same
// on each of them relative to its width. kLogSubPanelError[n - 1] is the
// error of the n-point Gauss rule on the integral of log x over [0.2, 1],
// divided by the width 0.8 (scripts/gen_log_rules.py, in double; from
// n = 17 on the floor of its rounding). A fixed order per level would leave the same
// relative error on every level, and their sum an error falling only like h.
constexpr double kLogSubPanelError[20] = {
    8.7e-02, 6.6e-03, 6.6e-04, 7.3e-05, 8.6e-06, 1.1e-06, 1.3e-07, 1.7e-08, 2.2e-09, 2.9e-10,
    3.8e-11, 5.1e-12, 6.9e-13, 9.4e-14, 1.3e-14, 1.7e-15, 3.5e-16, 1.4e-16, 1.4e-16, 2.1e-16};
// Each sub-panel takes enough points that its share of the row stays below
// h^6, two orders beyond the rule's h^4 on the smooth part, so that the
// logarithm no longer limits the single layer.
constexpr double kLogTargetPower = 6.0;

// The remainder panel ends at the node itself; Gauss rules converge there
// only algebraically. On an ungraded mesh the level cap (5) ends the
// grading long before the curve stops moving, and the remainder's error,
// a fixed fraction of h 0.2^5, would again fall only like h. This 5-point
// rule on [0, 1] (generalized Gaussian, exact for x^m and x^m log x,
// m = 0..4; nodes and weights solved by Newton's method in 60-digit
// arithmetic by scripts/gen_log_rules.py) integrates the kernel's log |t - t_j| times the smooth rest
// there to far below rounding. A graded mesh grades on until the curve
// points lie within rounding of the node (remainder h 0.2^12 away from its
// corners, an error below 1e-9 h); next to a corner its remainder's points
// would fall onto the node itself, so it keeps its Gauss remainder.
constexpr int kLogEndPoints = 5;
constexpr double kLogEndNode[kLogEndPoints] = {5.65222820508009746e-03, 7.34303717426522673e-02,
                                               2.84957404462558128e-01, 6.19482264084778356e-01,
                                               9.15758083004698298e-01};
constexpr double kLogEndWeight[kLogEndPoints] = {2.10469457918546279e-02, 1.30705540744446708e-01,
                                                 2.89702301671314166e-01, 3.50220370120398694e-01,
                                                 2.08324841671985811e-01};

// The point of the curve at t (t is copied: an evaluator may move its
// argument). x, y keep their values when the evaluator writes nothing.
void curve_point(const NearCurve& curve, double t, double q, double& x, double& y) {
  double xd = 0.0, yd = 0.0;
  curve.point(t, q, x, y, xd, yd);
}

}  // namespace

void ProfileNearCurve::point(double& t, double q, double& x, double& y, double& xd, double& yd) const {
  PROFCURVE(rec_, spline_, t, q, x, y, xd, yd);
}

bool ProfileNearCurve::offset(double t, double tau, double q, double& dx, double& dy) const {
  return near_offset(rec_, t, tau, q, dx, dy);
}

int near_order_parameter(int N, bool graded, double q1) {
  int w;
  if (!graded) {
    w = N <= 32 ? 2 : N <= 64 ? 3 : N <= 128 ? 4 : N <= 512 ? 6 : N <= 2048 ? 7 : N <= 8192 ? 8 : 10;
  } else {
    w = N <= 32 ? 2 : N <= 64 ? 3 : N <= 128 ? 4 : N <= 256 ? 6 : N <= 512 ? 8 : N <= 1024 ? 10
      : N <= 2048 ? 12 : N <= 4096 ? 14 : N <= 8192 ? 16 : 18;
    if (q1 > 2.0) w += 2;
  }
  // The order window reaches m = w - 2 intervals to each side of t_j; it
  // must not wrap onto itself.
  if (N <= 2 * w - 4) w = N / 2 + 2;
  return w;
}

bool near_level_count(const NearCurve& curve, int N, int j, double q1, bool graded, int& w, int& i) {
  INITGAUSS();
  const GaussTables& gauss = gauss_tables();
  const int cap = graded ? kLevelCapGraded : kLevelCapUngraded;
  const double h = kTwoPi / N;
  const double tj = (j - 1) * h;
  double x0 = 0.0, y0 = 0.0;
  curve_point(curve, tj, q1, x0, y0);
  const double eps = graded ? graded_step_tolerance(x0, y0) : kDistTolUngraded;

  double B = h * gauss.first_node(w);
  i = -1;
  // Every pass either raises i (up to the cap) or lowers w (down to 2), so
  // the loop ends after at most cap + 20 passes.
  for (;;) {
    double tp = tj + B, tm = tj - B;
    if (tp > kTwoPi) tp -= kTwoPi;
    if (tm < 0.0) tm += kTwoPi;
    const bool moved = step_moves(
        B, tp, tm, x0, y0, eps,
        [&](double t, double& dx, double& dy) { return graded && curve.offset(t, tj, q1, dx, dy); },
        [&](double t, double& x, double& y) { curve_point(curve, t, q1, x, y); });
    if (moved) {
      ++i;
      // Further shrinkings could only raise i beyond the cap.
      if (i >= cap) break;
      B *= kShrink;
      continue;
    }
    if (i >= 0) break;
    // The first step of this rule already stays within the tolerance: try
    // the larger first step of the next coarser rule.
    if (w <= 2) return false;
    --w;
    B = h * gauss.first_node(w);
  }
  i = std::min(i, cap);
  return true;
}

PanelWindows near_windows(int N, int j, int w) {
  const int m = w - 2;
  const PanelWindow E{N, N - 1, 0, 0};
  PanelWindows W;
  if (m == 0) {
    W.win = {E, E, E};
  } else if (j == 1) {
    W.win = {PanelWindow{0, m - 1, w, 3}, PanelWindow{N - m, N - 1, 3, w}, E};
  } else if (j == N && m == 1) {
    W.win = {PanelWindow{N - 2, N - 2, w, w}, PanelWindow{N - 1, N - 1, w, w}, E};
  } else if (j == N) {
    W.win = {PanelWindow{0, m - 2, w - 1, 3}, PanelWindow{N - m - 1, N - 2, 3, w},
             PanelWindow{N - 1, N - 1, w, w}};
  } else if (j <= m) {
    // The window's left end wraps to the end of the period.
    W.win = {PanelWindow{0, j - 2, m - j + 4, w}, PanelWindow{j - 1, j + m - 2, w, 3},
             PanelWindow{N + j - m - 1, N - 1, 3, m - j + 3}};
  } else if (j + m - 1 > N) {
    // The window's right end wraps to the start of the period.
    W.win = {PanelWindow{0, j + m - 2 - N, j + w - N - 1, 3}, PanelWindow{j - m - 1, j - 2, 3, w},
             PanelWindow{j - 1, N - 1, w, j + w - N}};
  } else {
    W.win = {PanelWindow{j - m - 1, j - 2, 3, w}, PanelWindow{j - 1, j + m - 2, w, 3}, E};
  }
  W.phase = 1;
  return W;
}

int near_panel_order(PanelWindows& windows, int L, int s, int e) {
  // At most two phase advances.
  for (;;) {
    const PanelWindow& c = windows.current();
    if (L < c.first) return s;
    if (L <= c.last) {
      int n;
      if (c.p > c.q)
        n = c.first + c.p - L - (L <= c.first + 1 ? 1 : 0);
      else
        n = c.p + (L - c.first) - (L >= c.last - 1 ? 1 : 0);
      // Deeper graded sub-panels take fewer points: at least s + 1 down to
      // level 6 and at least 1 below. NEARQUAD raises these orders where
      // the logarithm of the single layer needs more.
      if (e >= 7)
        n = std::max(1, n - e + 5);
      else if (e >= 1)
        n = std::max(n - e, s + 1);
      return n;
    }
    // Past the last window every panel has the base order.
    if (windows.phase >= 3) return s;
    ++windows.phase;
  }
}

void append_gauss_panel(const GaussTables& gauss, int mode, int L, double a, int n, double d,
                        double f, int& pos, const NearRule& rule) {
  const int k0 = GaussTables::start(n);
  const double fV = mode == kModePlain ? 0.0 : f;
  const double fD = mode == kModeGraded ? 0.0 : f;
  for (int k = 0; k < n; ++k, ++pos) {
    if (pos > rule.capacity) continue;
    const double x = gauss.node(k0 + k);
    const double wk = gauss.weight(k0 + k);
    rule.tau(pos) = a + d * x;
    rule.wV(pos) = fV * wk;
    rule.panel(pos) = L;
    rule.wD(pos) = fD * wk;
  }
}

void ADDGAUSSPANEL(int mode, int L, double& a, int s, const GaussTables& gauss,
                   PanelWindows& windows, double d, double f, int e, int& pos,
                   const NearRule& rule) {
  const int n = near_panel_order(windows, L, s, e);
  append_gauss_panel(gauss, mode, L, a, n, d, f, pos, rule);
  a += d;
}

void ADDGAUSSPANELP(int mode, int L, double& a, int n, const GaussTables& gauss, double d,
                    double f, int& pos, const NearRule& rule) {
  // The wrap margin keeps a start that rounding put a hair off 0 or 2 pi
  // where it belongs.
  double start = a;
  if (a < -2e-15)
    start = a + kTwoPi;
  else if (a >= kTwoPi - 2e-15)
    start = a - kTwoPi;
  append_gauss_panel(gauss, mode, L, start, n, d, f, pos, rule);
  a += d;
}

namespace {

// The state of one NEARQUAD build.
struct NearBuild {
  const GaussTables& gauss;
  PanelWindows windows;
  const NearRule& rule;
  int N;
  double h;
  int levels;  // graded level count i
  bool graded;  // the mesh is graded toward corners
  int pos = 1;

  void whole(int mode, int L) {
    double a = L * h;
    ADDGAUSSPANEL(mode, L, a, kNearBaseOrder, gauss, windows, h, 1.0 / N, 0, pos, rule);
  }
  // Graded sub-panel of level e < levels: the window's order, raised to
  // what the logarithm needs on this level.
  void sub(int L, double& a, double d, int e) {
    const double target = std::pow(h, kLogTargetPower) / (kSubPanelFraction * std::pow(kShrink, e));
    int n = near_panel_order(windows, L, kNearBaseOrder, e);
    while (n < 20 && kLogSubPanelError[n - 1] > target) ++n;
    append_gauss_panel(gauss, kModeGraded, L, a, n, d, d / kTwoPi, pos, rule);
    a += d;
  }
  // The remainder [a, a + d], singular at its start (toward_end false) or
  // at its end: the log-endpoint rule, entries in ascending tau.
  void remainder(int L, double& a, double d, bool toward_end) {
    if (graded) {
      ADDGAUSSPANEL(kModeGraded, L, a, kNearBaseOrder, gauss, windows, d, d / kTwoPi, levels, pos, rule);
      return;
    }
    const double f = d / kTwoPi;
    for (int k = 0; k < kLogEndPoints; ++k, ++pos) {
      if (pos > rule.capacity) continue;
      const int m = toward_end ? kLogEndPoints - 1 - k : k;
      rule.tau(pos) = toward_end ? a + d - d * kLogEndNode[m] : a + d * kLogEndNode[m];
      rule.wV(pos) = f * kLogEndWeight[m];
      rule.panel(pos) = L;
      rule.wD(pos) = 0.0;
    }
    a += d;
  }
  double sub_width(int k) const { return kSubPanelFraction * h * std::pow(kShrink, k); }

  // Left touching interval L, graded toward its end `end`: the plain panel,
  // then the sub-panels from the interval's start, then the remainder up to
  // `end`. Returns the remainder's width (h 0.2^i up to rounding).
  double left_touching(int L, double end) {
    whole(kModePlain, L);
    double a = L * h;
    for (int k = 0; k < levels; ++k) sub(L, a, sub_width(k), k);
    const double r = end - a;
    remainder(L, a, r, true);
    return r;
  }
  // Right touching interval L starting at tj, graded toward tj: the plain
  // panel, the remainder of width r, then the sub-panels outward.
  void right_touching(int L, double tj, double r) {
    whole(kModePlain, L);
    double a = tj;
    remainder(L, a, r, false);
    for (int k = levels - 1; k >= 0; --k) sub(L, a, sub_width(k), k);
  }
};

}  // namespace

int NEARQUAD(const NearCurve& curve, int N, int j, const NearRule& rule, int& count) {
  INITGAUSS();
  const bool cornered = curve.corner_count() > 0;
  const double q1 = cornered ? curve.q1() : 1.0;
  const bool graded = cornered && q1 != 1.0;
  int w = near_order_parameter(N, graded, q1);
  int levels = 0;
  if (!near_level_count(curve, N, j, q1, graded, w, levels)) return kNearQuadRegrade;

  const double h = kTwoPi / N;
  NearBuild b{gauss_tables(), near_windows(N, j, w), rule, N, h, levels, graded};
  if (j == 1) {
    // t_1 = 0: the right touching interval comes first, the left one (ending
    // at 2 pi) last.
    double r = h;
    for (int k = 0; k < levels; ++k) r -= b.sub_width(k);
    b.right_touching(0, 0.0, r);
    for (int L = 1; L <= N - 2; ++L) b.whole(kModeShared, L);
    b.left_touching(N - 1, kTwoPi);
  } else {
    const double tj = (j - 1) * h;
    for (int L = 0; L <= j - 3; ++L) b.whole(kModeShared, L);
    const double r = b.left_touching(j - 2, tj);
    b.right_touching(j - 1, tj, r);
    for (int L = j; L <= N - 1; ++L) b.whole(kModeShared, L);
  }
  count = b.pos - 1;
  return count > rule.capacity ? kNearQuadCapacity : 0;
}

int NEARQUAD(ProfileRecords& rec, const SplineCurve& spline, int N, int j, const NearRule& rule,
             int& count) {
  return NEARQUAD(ProfileNearCurve(rec, spline), N, j, rule, count);
}

int NEARQUAD(int N, int j, const NearRule& rule, int& count) {
  return NEARQUAD(profile_records(), spline_curve(), N, j, rule, count);
}

}  // namespace grating
