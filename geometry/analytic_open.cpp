// Set-ups of the analytic open profiles (plane, sinusoidal, lamellar,
// triangular), the sinusoidal evaluator, and the node-table builder that the
// cornered analytic kinds share.
#include "geometry/analytic_open.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/analytic_common.hpp"
#include "geometry/polygon_curves.hpp"

namespace grating {

using analytic::kPi;
using analytic::kTwoPi;

namespace {

// Offset of the one-sided evaluations beside a corner: twice the corner
// tolerance of the polygon evaluators (1e-13), so that they fall on a segment.
constexpr double kCornerSide = 2e-13;

// A set-up restarts its table each time the grading scale is halved. The
// scale starts at 10 and every segment passes once sigma*c1*T^q/L < 0.3; even
// an extreme segment passes long before sigma underflows (about 1080
// halvings), so reaching this cap means the build cannot complete.
constexpr int kMaxTableRestarts = 1100;

// Moves an abscissa into [0, 2*pi) by at most one period each way, as the
// extents of the set-ups are reported.
double wrap_once(double x) {
  if (x > kTwoPi) x -= kTwoPi;
  if (x < 0.0) x += kTwoPi;
  return x;
}

struct SinePoint {
  double tau, taud, taudd;
};

// tau(t) and its first two derivatives for the reparametrisation constant r.
inline SinePoint sine_parameter(double r, double t) {
  const double s2 = std::sin(2.0 * t);
  const double c2 = std::cos(2.0 * t);
  return {t - r * s2 * (5.0 / 12.0 - c2 / 6.0),
          1.0 - r * (5.0 / 6.0 * c2 - std::cos(4.0 * t) / 3.0),
          (r / 3.0) * s2 * (5.0 - 8.0 * c2)};
}

// r = (sqrt(A^2+1) - 1)/(sqrt(A^2+1) + 1): 0 for a flat profile, towards 1
// for deep grooves.
inline double sine_crowding(double A) {
  const double w = std::sqrt(A * A + 1.0);
  return (w - 1.0) / (w + 1.0);
}

void fill_plane_table(int n, Mat1<double> table) {
  for (int j = 1; j <= n; ++j) {
    table(j, kColX) = node_parameter(j, n);
    table(j, kColY) = 0.0;
    table(j, kColDX) = 1.0;
    for (int c = kColDY; c <= kNodeColumns; ++c) table(j, c) = 0.0;
  }
}

// The first i in lo..hi that minimises |target - i/den|: a later i replaces
// the best only when it improves it by more than 1e-15, so the first of
// near-equal candidates wins. 0 when the range is empty.
int nearest_fraction(double target, int lo, int hi, int den) {
  double best = 1e15;
  int arg = 0;
  for (int i = lo; i <= hi; ++i) {
    const double d = std::abs(target - static_cast<double>(i) / den);
    if (d < best - 1e-15) {
      best = d;
      arg = i;
    }
  }
  return arg;
}

bool all_finite(const double* p, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

}  // namespace

namespace analytic {

int build_cornered_table(const CornerTable& corners, CornerGrading& grading, int n, double q,
                         bool closed, bool zero_corner_stretch, Mat1<double> table,
                         GradeFunction G) {
  auto eval = [&](double t, double& x, double& y, double& xd, double& yd, double& xdd, double& ydd) {
    GradedPoint p;
    const std::uint8_t err =
        closed ? CLOSEDCURVE2(corners, grading, t, q, p, G) : POLYCURVE2(corners, grading, t, q, p, G);
    x = p.x, y = p.y, xd = p.xd, yd = p.yd, xdd = p.xdd, ydd = p.ydd;
    return err;
  };
  for (int attempt = 0; attempt < kMaxTableRestarts; ++attempt) {
    std::uint8_t err = kSegmentOk;
    for (int j = 1; j <= n && err == kSegmentOk; ++j) {
      double x, y, xd, yd, xdd, ydd;
      err = eval(node_parameter(j, n), x, y, xd, yd, xdd, ydd);
      if (err != kSegmentOk) break;
      const double d = xd * xd + yd * yd;
      table(j, kColX) = x;
      table(j, kColY) = y;
      table(j, kColDX) = xd;
      table(j, kColDY) = yd;
      table(j, kColCurvature) = 0.0;
      table(j, kColLogSpeed) = d <= kNodeSpeedFloor ? 0.0 : std::log(d);
      table(j, kColStretch) = d <= kNodeSpeedFloor ? 0.0 : (xd * xdd + yd * ydd) / d;
    }
    // With q = 1 the speed jumps at a corner; its row carries the mean of
    // the one-sided values instead of the value of the averaged derivative.
    if (err == kSegmentOk && q == 1.0) {
      for (int i = 1; i <= corners.count && err == kSegmentOk; ++i) {
        double logd[2], stretch[2];
        for (int side = 0; side < 2 && err == kSegmentOk; ++side) {
          const double t = corners.t(i) + (side == 0 ? -kCornerSide : kCornerSide);
          double x, y, xd, yd, xdd, ydd;
          err = eval(t, x, y, xd, yd, xdd, ydd);
          const double d = xd * xd + yd * yd;
          logd[side] = d <= kNodeSpeedFloor ? 0.0 : std::log(d);
          stretch[side] = d <= kNodeSpeedFloor ? 0.0 : (xd * xdd + yd * ydd) / d;
        }
        if (err != kSegmentOk) break;
        const int row = corners.node(i);
        if (row < 1 || row > n) continue;  // no row of this table lies on the corner
        table(row, kColLogSpeed) = 0.5 * (logd[0] + logd[1]);
        table(row, kColStretch) = zero_corner_stretch ? 0.0 : 0.5 * (stretch[0] + stretch[1]);
      }
    }
    if (err == kSegmentOk) return 0;
    if (err != kSegmentRegrade) return kProfileDegenerate;
  }
  return kProfileDegenerate;
}

}  // namespace analytic

void PLANEPROFILE(ProfileRecords& rec, int n, int build, Mat1<double> table, double& xtop,
                  double& ymax, double& ymin) {
  rec.corners.kind = kKindPlane;
  rec.corners.count = 0;
  xtop = ymax = ymin = 0.0;
  if (build != 0 && n >= 1) fill_plane_table(n, table);
}

void SINPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                double& xtop, double& ymax, double& ymin) {
  const double d = param[0];
  const double s = param[1];
  const double A = kPi * d;
  const double x0 = kTwoPi * s;
  rec.corners.count = 0;
  rec.shape(1) = A;
  rec.shape(2) = x0;
  if (d == 0.0) {
    rec.corners.kind = kKindPlane;
    fill_plane_table(n, table);
    xtop = ymax = ymin = 0.0;
    return;
  }
  rec.corners.kind = kKindSinusoidal;
  const double r = sine_crowding(A);
  for (int j = 1; j <= n; ++j) {
    const SinePoint p = sine_parameter(r, node_parameter(j, n));
    const double st = std::sin(p.tau);
    const double ct = std::cos(p.tau);
    const double slope2 = 1.0 + A * A * ct * ct;
    const double curv = -A * st * p.taud / slope2;
    table(j, kColX) = x0 + p.tau;
    table(j, kColY) = A * st;
    table(j, kColDX) = p.taud;
    table(j, kColDY) = A * ct * p.taud;
    table(j, kColCurvature) = curv;
    table(j, kColLogSpeed) = std::log(slope2 * p.taud * p.taud);
    table(j, kColStretch) = p.taudd / p.taud + A * ct * curv;
  }
  ymax = std::abs(A);
  ymin = -std::abs(A);
  xtop = wrap_once(kTwoPi * ((d > 0.0 ? 0.25 : 0.75) + s));
}

void SINPROFVAL(const ProfileShape& shape, double t, double& x, double& y, double& xd,
                double& yd) {
  const double A = shape(1);
  const SinePoint p = sine_parameter(sine_crowding(A), t);
  x = shape(2) + p.tau;
  y = A * std::sin(p.tau);
  xd = p.taud;
  yd = A * std::cos(p.tau) * p.taud;
}

void SINPROFVAL(double t, double& x, double& y, double& xd, double& yd) {
  SINPROFVAL(profile_records().shape, t, x, y, xd, yd);
}

LamellarIntervals lamellar_intervals(double a, double b, int N) {
  LamellarIntervals li;
  const int o = N / 2;
  // The base (length 2*pi - b) against the whole path 2a + 2*pi, in units
  // of half the intervals; o < 3 leaves no candidate.
  li.T = o < 3 ? 0 : nearest_fraction((kTwoPi - b) / (2.0 * a + kTwoPi), 1, o - 2, o);
  li.K = N - 2 * li.T;
  li.B = nearest_fraction(a / (2.0 * a + b), 1, o - li.T - 1, li.K);
  return li;
}

bool lamellar_resolved(double h, double w, int nodes) {
  if (nodes <= 0) return false;
  const double spacing = (2.0 * h + 1.0) / nodes;
  return std::min(w, 1.0 - w) >= spacing;
}

int LAMELLARPROFILE(ProfileRecords& rec, int N, int n, const double* param, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin, GradeFunction G) {
  // Fewer than six base intervals leave a segment without one; two corners
  // would then share a parameter and the segment between them could not be
  // evaluated.
  if (N < 6) return kProfileTooCoarse;
  if (!all_finite(param, 4)) return kProfileDegenerate;
  const double a = kTwoPi * param[0];
  const double b = kTwoPi * param[1];
  const double q = param[2];
  const double xs = kTwoPi * param[3];
  const double e = xs + (kTwoPi - b) / 2.0;
  const double f = xs + (kTwoPi + b) / 2.0;
  ymax = a;
  ymin = 0.0;
  xtop = f > kTwoPi ? f - kTwoPi : e;

  CornerTable& c = rec.corners;
  c.x(1) = e, c.y(1) = 0.0;
  c.x(2) = e, c.y(2) = a;
  c.x(3) = f, c.y(3) = a;
  c.x(4) = f, c.y(4) = 0.0;
  c.term(1) = 0.5, c.term(2) = -0.5, c.term(3) = -0.5, c.term(4) = 0.5;
  for (int i = 1; i <= 4; ++i) c.refinement(i) = q;
  c.count = 4;
  c.kind = kKindLamellar;
  start_grading(rec.grading, q, G);

  const LamellarIntervals li = lamellar_intervals(a, b, N);
  const int r = n / N;
  const int B = li.B, K = li.K;
  c.t(1) = 0.0;
  c.t(2) = kTwoPi * B / N;
  c.t(3) = kTwoPi * (K - B) / N;
  c.t(4) = kTwoPi * K / N;
  c.node(1) = 1;
  c.node(2) = r * B + 1;
  c.node(3) = r * (K - B) + 1;
  c.node(4) = r * K + 1;
  return analytic::build_cornered_table(c, rec.grading, n, q, false, false, table, G);
}

int TRIPROFILE(CornerTable& corners, CornerGrading& grading, int N, int n, const double* param,
               Mat1<double> table, double& xtop, double& ymax, double& ymin, GradeFunction G) {
  if (!all_finite(param, 4)) return kProfileDegenerate;
  const double H = kTwoPi * param[0];
  const double p = param[1];
  const double q = param[2];
  const double xs = kTwoPi * param[3];
  const double d = (1.0 + p) * kPi;  // horizontal length of the rising side
  const double l = (1.0 - p) * kPi;  // and of the falling side

  // The shorter side gets 2G intervals, more of them the stronger the
  // grading. omega = 0 (a side of zero length: H = 0 with p = +-1) makes the
  // denominator D vanish for q > 1.
  const double L1 = std::sqrt(H * H + d * d);
  const double L2 = std::sqrt(H * H + l * l);
  const double omega = 0.5 * std::min(L1, L2) / (L1 + L2);
  const double D = std::pow(4.0 * omega, 0.8 * std::log(q));
  if (!(omega > 0.0) || !(D > 0.0)) return kProfileDegenerate;
  int Gi = 0;
  if (!analytic::trunc_to_int(omega * N / D, Gi)) return kProfileTooCoarse;
  if (Gi < 1 || 2 * static_cast<long long>(Gi) >= N) return kProfileTooCoarse;

  ymax = H;
  ymin = 0.0;
  xtop = wrap_once(xs + d);
  corners.kind = kKindTriangular;
  corners.count = 2;
  corners.x(1) = xs, corners.y(1) = 0.0;
  corners.x(2) = xs + d, corners.y(2) = H;
  corners.refinement(1) = q;
  corners.refinement(2) = q;
  start_grading(grading, q, G);

  const int r = n / N;
  const int rise = p > 0.0 ? N - 2 * Gi : 2 * Gi;  // intervals of the rising side
  corners.t(1) = 0.0;
  corners.node(1) = 1;
  corners.t(2) = kTwoPi * rise / N;
  corners.node(2) = r * rise + 1;
  corners.term(2) = (kPi - std::atan2(H, d) - std::atan2(H, l)) / kPi - 1.0;
  corners.term(1) = -corners.term(2);
  return analytic::build_cornered_table(corners, grading, n, q, false, true, table, G);
}

int TRIPROFILE(int N, int n, const double* param, Mat1<double> table, double& xtop,
               double& ymax, double& ymin) {
  ProfileRecords& rec = profile_records();
  return TRIPROFILE(rec.corners, rec.grading, N, n, param, table, xtop, ymax, ymin, GRADEMESH);
}

}  // namespace grating
