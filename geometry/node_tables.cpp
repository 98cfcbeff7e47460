// Corner regrading (PROFNODETAB) and the corner-window check (CORNERWINDOWS
// and the panel checks it shares with CORNERREFINE and CORNERREFINE1).
#include "geometry/node_tables.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "common/math_constants.hpp"
#include "geometry/analytic_common.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/profile_curve.hpp"
#include "geometry/spline_profile.hpp"

namespace grating {

namespace {

using math::kTwoPi;

// Panel check: a step that moves the point by no more than this counts as
// not moving it. Exponent 1 leaves the speed at a corner finite, so a
// coarse tolerance suffices; stronger grading flattens the curve towards
// the corner and takes graded_step_tolerance, set by rounding.
constexpr double kPanelTolUngraded = 1e-7;
// The step shrinks by this factor while it still moves the point too far.
constexpr double kStepShrink = 0.2;
// The smallest quadrature level the check falls back to.
constexpr int kBaseLevel = 2;
// Shrinking a step 64 times by 0.2 takes it below 1e-44 of a panel: a
// continuous curve moves less than any tolerance there, so a point that
// still jumps is a discontinuity the check cannot settle.
constexpr int kShrinkCap = 64;
// Building the table and then completing the segment factors may each halve
// the grading scale; every halving shrinks the graded end pieces, so a few
// rounds settle. The cap only guards against a state that never settles.
constexpr int kFactorRounds = 64;

bool polygon_kind(int kind) {
  return kind == kKindLamellar || kind == kKindTriangular || kind == kKindPolygonal ||
         kind == kKindRectangle || kind == kKindIncludedPolygon;
}
bool spline_kind(int kind) { return kind == kKindSpline || kind == kKindIncludedSpline; }

// Evaluates, serially, every corner interval whose grading factor a fill
// would otherwise compute (and write) on first use. Returns kSegmentOk, or
// the first failure (kSegmentRegrade: the scale was halved, the table is
// stale and must be rebuilt).
int complete_segment_factors(ProfileRecords& rec, const SplineCurve& spline, double q) {
  CornerTable& c = rec.corners;
  const int m = c.count;
  for (int i = 1; i <= m; ++i) {
    if (!rec.grading.reset && rec.grading.cache(i) > 0.0) continue;
    const double end = (i < m) ? c.t(i + 1) : c.t(1) + kTwoPi;
    double t = 0.5 * (c.t(i) + end);
    double x, y, xd, yd;
    const int st = PROFCURVE(rec, spline, t, q, x, y, xd, yd);
    if (st != 0) return st;
  }
  return curve_caches_ready(rec) ? kSegmentOk : kSegmentDegenerate;
}

// The lowered table of a spline profile into `table` (n x 7, any leading
// dimension).
int spline_table(ProfileRecords& rec, const SplineCurve& spline, double q, int n,
                 Mat1<double> table) {
  SplineExtents ext;
  if (table.ld() == n)
    return spline_table_graded(spline, rec.corners, rec.grading, q, n, table.data(), ext);
  std::vector<double> scratch(static_cast<std::size_t>(n) * kNodeColumns);
  const int st = spline_table_graded(spline, rec.corners, rec.grading, q, n, scratch.data(), ext);
  if (st != kSplineOk) return st;
  for (int col = 1; col <= kNodeColumns; ++col)
    for (int j = 1; j <= n; ++j) table(j, col) = scratch[static_cast<std::size_t>((col - 1) * n + (j - 1))];
  return kSplineOk;
}

int check_panels(ProfileRecords& rec, const SplineCurve& spline, int M, PanelRange r) {
  for (int P = r.first; P <= r.last; ++P) {
    const int st = panel_check(rec, spline, M, P);
    if (st != 0) return st;
  }
  return 0;
}

}  // namespace

double lowered_exponent(double q) { return q > 4.0 ? std::max(1.0, q - 1.0) : std::max(1.0, q - 0.5); }

int PROFNODETAB(ProfileRecords& rec, const SplineCurve& spline, int n, int /*k*/,
                Mat1<double> table) {
  CornerTable& c = rec.corners;
  const bool polygon = polygon_kind(c.kind) && c.count >= 2;
  // A spline with an exponent below 1 was set up without grading: there is
  // no grading to lower, and switching it on would not weaken it.
  const bool spline_graded = spline_kind(c.kind) && c.count >= 1 && c.refinement(1) >= 1.0;
  if (!polygon && !spline_graded) return kNodeTableNoCorners;
  if (n < 1 || (spline_graded && !spline.built())) return kNodeTableFailed;

  const double q = lowered_exponent(c.refinement(1));
  for (int i = 1; i <= c.count; ++i) c.refinement(i) = q;
  start_grading(rec.grading, q);

  for (int round = 0; round < kFactorRounds; ++round) {
    int st;
    if (polygon) {
      // Open kinds 2, 3, 4 close to the next period, bodies 13, 14 to themselves.
      st = analytic::build_cornered_table(c, rec.grading, n, q, is_included_body(c.kind), false,
                                          table, GRADEMESH);
    } else {
      // Spline pieces are graded between the corners and keep their cubics.
      st = spline_table(rec, spline, q, n, table);
    }
    if (st != 0) return kNodeTableFailed;
    const int f = complete_segment_factors(rec, spline, q);
    if (f == kSegmentOk) return 0;
    if (f != kSegmentRegrade && f != kSplineGradingFailed) return kNodeTableFailed;
  }
  return kNodeTableFailed;
}

int PROFNODETAB(int n, int k, Mat1<double> table) {
  return PROFNODETAB(profile_records(), spline_curve(), n, k, table);
}

double graded_step_tolerance(double x, double y) {
  return kResolvedRoundings * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(x) + std::fabs(y));
}

bool intrinsic_step_resolved(double step, double distance) {
  return step > kResolvedRoundings * std::numeric_limits<double>::epsilon() * kTwoPi && distance > kResolvedDistance;
}

int panel_check_level(double q, int M) {
  int b;
  if (q == 1.0) {
    const int d = M <= 32 ? 0 : M <= 64 ? 1 : M <= 128 ? 2 : M <= 512 ? 4 : M <= 2048 ? 5
                : M <= 8192 ? 6 : 8;
    b = kBaseLevel + d;
  } else {
    const int d = M <= 32 ? 0 : M <= 64 ? 1 : M <= 128 ? 2 : M <= 256 ? 4 : M <= 512 ? 6
                : M <= 1024 ? 8 : M <= 2048 ? 10 : M <= 4096 ? 12 : M <= 8192 ? 14 : 16;
    b = kBaseLevel + (q > 2.0 ? 2 : 0) + d;
  }
  // Few panels: no finer rule than half the panel count above the base.
  if (M <= 2 * (b - kBaseLevel)) b = kBaseLevel + M / 2;
  return b;
}

int panel_check(ProfileRecords& rec, const SplineCurve& spline, int M, int P) {
  INITGAUSS();
  const GaussTables& gauss = gauss_tables();
  const double q = rec.corners.refinement(1);
  const double F = kTwoPi / M;
  int b = panel_check_level(q, M);

  const double tau = (P - 1) * F;
  double x0 = 0, y0 = 0, xd, yd;
  double t = tau;
  PROFCURVE(rec, spline, t, q, x0, y0, xd, yd);
  const double tol = (q == 1.0) ? kPanelTolUngraded : graded_step_tolerance(x0, y0);

  double g = gauss.first_node(b) * F;
  int l = -1;
  int shrinks = 0;
  for (;;) {
    double tp = tau + g, tm = tau - g;
    if (tp > kTwoPi) tp -= kTwoPi;
    if (tm < 0.0) tm += kTwoPi;
    const bool moved = step_moves(
        g, tp, tm, x0, y0, tol,
        [&](double ts, double& dx, double& dy) { return q != 1.0 && near_offset(rec, ts, tau, q, dx, dy); },
        [&](double ts, double& x, double& y) { PROFCURVE(rec, spline, ts, q, x, y, xd, yd); });
    if (moved) {
      if (++shrinks > kShrinkCap) return kPanelCheckNoSettle;
      ++l;
      g *= kStepShrink;
      continue;
    }
    if (l != -1) return 0;
    // Already the first step leaves the point where it was: try the larger
    // first step of a coarser rule, down to the base level.
    if (b <= kBaseLevel) return kCornersRegrade;
    --b;
    g = gauss.first_node(b) * F;
  }
}

int corner_window(int v, int w, int M, PanelRange ranges[2]) {
  const int a = v + 1 - w, b = v + 1 + w;
  if (a < 1) {
    ranges[0] = {1, b};
    ranges[1] = {a + M, M};
    return 2;
  }
  if (b > M) {
    ranges[0] = {1, b - M};
    ranges[1] = {a, M};
    return 2;
  }
  ranges[0] = {a, b};
  return 1;
}

int CORNERWINDOWS(ProfileRecords& rec, const SplineCurve& spline, bool first, int M, int r,
                  int h) {
  const CornerTable& c = rec.corners;
  if (c.count == 0 || (!first && h == 0)) return 0;
  if (M < 1 || r < 1) return kCornerWindowsBadArgs;
  const int w = first ? 5 : h;
  for (int i = 1; i <= c.count; ++i) {
    if (2 * w + 1 >= M) return check_panels(rec, spline, M, {1, M});  // one window: all panels
    PanelRange ranges[2];
    const int count = corner_window((c.node(i) - 1) / r, w, M, ranges);
    for (int k = 0; k < count; ++k) {
      const int st = check_panels(rec, spline, M, ranges[k]);
      if (st != 0) return st;
    }
  }
  return 0;
}

int CORNERWINDOWS(bool first, int M, int r, int h) {
  return CORNERWINDOWS(profile_records(), spline_curve(), first, M, r, h);
}

int CORNERREFINE(ProfileRecords& rec, const SplineCurve& spline, int P1, int P2, int M) {
  if (M < 1) return kCornerWindowsBadArgs;
  return check_panels(rec, spline, M, {P1, P2});
}

int CORNERREFINE(int P1, int P2, int M) {
  return CORNERREFINE(profile_records(), spline_curve(), P1, P2, M);
}

int CORNERREFINE1(ProfileRecords& rec, const SplineCurve& spline, int M, int P) {
  if (M < 1) return kCornerWindowsBadArgs;
  return panel_check(rec, spline, M, P);
}

int CORNERREFINE1(int M, int P) { return CORNERREFINE1(profile_records(), spline_curve(), M, P); }

}  // namespace grating
