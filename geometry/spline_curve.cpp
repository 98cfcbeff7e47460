// The numerical core of the spline module: Steffen's monotone cubic fit, the
// adaptive Simpson rule that measures segment lengths, the arc-length
// reparametrisation of one piece, the junction angles and the release.
#include "geometry/spline_curve.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <type_traits>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

// Tolerances of the length rule: the local error bound of one accepted step,
// and the bound below which the next step may grow by half.
constexpr double kLengthTol = 1e-10;
constexpr double kLengthGrowTol = 5e-11;
// Each trial costs four integrand values; a smooth cubic segment needs tens
// of trials. A million trials means the integrand is not smooth at all
// (or the tolerance is below the rounding level of its values).
constexpr long kSimpsonTrialCap = 1000000;
// The arc-length passes converge geometrically, a handful of passes in
// practice; 200 without settling means they never will.
constexpr int kArcPassCap = 200;
constexpr double kArcSettleTol = 1e-15;  // sum of squared length changes of one pass

double sg(double v) { return v < 0.0 ? -1.0 : 1.0; }

// The adaptive two-panel Simpson rule. f0 is carried over from the previous
// accepted step, so each trial costs four new values. Every value is
// checked: a NaN would make the error test false forever at the end.
template <class F>
int simpson_rule(F&& f, double alpha, double beta, double tol, double grow_tol,
                 double& integral) {
  double H = (beta - alpha) / 10.0;
  double a0 = alpha;
  double f0 = f(a0);
  double sum = 0.0;
  integral = 0.0;
  if (!std::isfinite(f0)) return kSplineBadNodes;
  for (long trial = 0; trial < kSimpsonTrialCap; ++trial) {
    double b0 = a0 + H;
    if (b0 >= beta) {
      H = beta - a0;
      b0 = beta;
    }
    const double f1 = f(b0);
    const double fm = f(a0 + 0.5 * H);
    const double fq1 = f(a0 + 0.25 * H);
    const double fq3 = f(a0 + 0.75 * H);
    if (!std::isfinite(f1) || !std::isfinite(fm) || !std::isfinite(fq1) || !std::isfinite(fq3))
      return kSplineBadNodes;
    const double S2 = (4.0 * (fq1 + fq3) + f0 + f1 + 2.0 * fm) * H / 12.0;
    const double S1 = (f0 + f1 + 4.0 * fm) * H / 6.0;
    const double E = std::fabs(S2 - S1);
    if (E > tol) {
      H = H / 2.0;
      continue;
    }
    if (E < grow_tol) H = 1.5 * H;
    sum += S2;
    f0 = f1;
    if (E < tol && b0 >= beta) {
      integral = sum;
      return kSplineOk;
    }
    a0 = b0;
  }
  integral = sum;
  return kSplineQuadratureCap;
}

SplineSegment segment_record(const double* coef_x, const double* coef_y, int ns, int i,
                             double start) {
  // Row i (1-based) of two ns x 4 column-major coefficient blocks.
  SplineSegment s;
  s.start = start;
  s.bx = coef_x[(i - 1) + ns];
  s.cx = coef_x[(i - 1) + 2 * ns];
  s.dx = coef_x[(i - 1) + 3 * ns];
  s.by = coef_y[(i - 1) + ns];
  s.cy = coef_y[(i - 1) + 2 * ns];
  s.dy = coef_y[(i - 1) + 3 * ns];
  return s;
}

void console_line(const std::string& text) { units().write_record(unit_table().console, text); }

}  // namespace

double arc_speed(const SplineSegment& seg, double s) {
  const double u = s - seg.start;
  const double xd = seg.bx + 2.0 * seg.cx * u + 3.0 * seg.dx * u * u;
  const double yd = seg.by + 2.0 * seg.cy * u + 3.0 * seg.dy * u * u;
  return std::sqrt(xd * xd + yd * yd);
}

void steffen_coeff(const double* t, const double* y, int n, bool periodic, double* coef) {
  const int ns = n - 1;
  auto A = [&](int i, int c) -> double& { return coef[(i - 1) + (c - 1) * ns]; };
  if (n == 2) {
    // The end rules below need a second interval: the piece is the line.
    const double s1 = (y[1] - y[0]) / (t[1] - t[0]);
    A(1, 1) = (t[1] * y[0] - t[0] * y[1]) / (t[1] - t[0]);
    A(1, 2) = s1;
    A(1, 3) = 0.0;
    A(1, 4) = 0.0;
    return;
  }
  // 1-based work: h(i), s(i) for i = 1..n-1, derivatives d(i) for i = 1..n.
  std::vector<double> h(n + 1), s(n + 1), d(n + 1);
  for (int i = 1; i <= n - 1; ++i) {
    h[i] = t[i] - t[i - 1];
    s[i] = (y[i] - y[i - 1]) / h[i];
  }
  for (int i = 2; i <= n - 1; ++i) {
    const double p = (s[i - 1] * h[i] + s[i] * h[i - 1]) / (h[i - 1] + h[i]);
    d[i] = (sg(s[i - 1]) + sg(s[i])) * std::min({std::fabs(s[i - 1]), std::fabs(s[i]), 0.5 * std::fabs(p)});
  }
  if (!periodic) {
    auto end_rule = [](double p, double sec) {
      // The magnitude test comes first: a steep p of either sign gives 2 sec.
      if (std::fabs(p) > 2.0 * std::fabs(sec)) return 2.0 * sec;
      if (sec * p <= 0.0) return 0.0;
      return p;
    };
    const double p1 = s[1] * (1.0 + h[1] / (h[1] + h[2])) - s[2] * h[1] / (h[1] + h[2]);
    const double pn = s[n - 1] * (1.0 + h[n - 1] / (h[n - 2] + h[n - 1])) -
                      s[n - 2] * h[n - 1] / (h[n - 2] + h[n - 1]);
    d[1] = end_rule(p1, s[1]);
    d[n] = end_rule(pn, s[n - 1]);
  } else {
    // Node n is node 1 one period on: both use the segments across the seam.
    const double pn = (s[n - 1] * h[1] + s[1] * h[n - 1]) / (h[n - 1] + h[1]);
    d[1] = (sg(s[n - 1]) + sg(s[1])) *
           std::min({std::fabs(s[n - 1]), std::fabs(s[1]), 0.5 * std::fabs(pn)});
    d[n] = d[1];
  }
  for (int i = 1; i <= n - 1; ++i) {
    A(i, 1) = y[i - 1];
    A(i, 2) = d[i];
    A(i, 3) = (3.0 * s[i] - 2.0 * d[i] - d[i + 1]) / h[i];
    A(i, 4) = (d[i] + d[i + 1] - 2.0 * s[i]) / (h[i] * h[i]);
  }
}

int adaptive_simpson(const std::function<double(double)>& f, double alpha, double beta,
                     double tol, double& integral) {
  integral = 0.0;
  if (!(tol > 0.0 && tol < 10000.0)) return kSplineBadNodes;
  return simpson_rule(f, alpha, beta, tol, tol / 2.0, integral);
}

int segment_lengths(const double* coef_x, const double* coef_y, const double* t, int n,
                    double* step) {
  const int ns = n - 1;
  for (int i = 1; i <= ns; ++i) {
    const SplineSegment seg = segment_record(coef_x, coef_y, ns, i, t[i - 1]);
    const int st = simpson_rule([&seg](double s) { return arc_speed(seg, s); }, t[i - 1], t[i],
                                kLengthTol, kLengthGrowTol, step[i - 1]);
    if (st != kSplineOk) return st;
  }
  return kSplineOk;
}

int arclength_param(const double* t, const double* x, const double* y, int n, bool periodic,
                    double* coef_x, double* coef_y, double* arc, double* step) {
  const int ns = n - 1;
  // Every length must be positive and finite: the next fit divides by it.
  auto measure = [&](const double* par) {
    const int st = segment_lengths(coef_x, coef_y, par, n, step);
    if (st != kSplineOk) return st;
    for (int i = 0; i < ns; ++i)
      if (!(step[i] > 0.0) || !std::isfinite(step[i])) return static_cast<int>(kSplineBadNodes);
    return static_cast<int>(kSplineOk);
  };
  auto rebuild_arc = [&] {
    arc[0] = 0.0;
    for (int i = 1; i <= ns; ++i) arc[i] = arc[i - 1] + step[i - 1];
  };

  steffen_coeff(t, x, n, periodic, coef_x);
  steffen_coeff(t, y, n, periodic, coef_y);
  int st = measure(t);
  if (st != kSplineOk) return st;
  rebuild_arc();

  std::vector<double> old(ns);
  for (int pass = 0; pass < kArcPassCap; ++pass) {
    std::copy(step, step + ns, old.begin());
    steffen_coeff(arc, x, n, periodic, coef_x);
    steffen_coeff(arc, y, n, periodic, coef_y);
    st = measure(arc);
    if (st != kSplineOk) return st;
    double D = 0.0;
    for (int i = 0; i < ns; ++i) D += (step[i] - old[i]) * (step[i] - old[i]);
    rebuild_arc();
    if (D <= kArcSettleTol) return kSplineOk;
  }
  return kSplineNoSettle;
}

void corner_angles(const SplineCurve& c, double* term) {
  const int P = c.piece_count;
  for (int k = 1; k <= P; ++k) {
    const int in = (k == 1) ? P : k - 1;  // the piece arriving at junction k
    const int ns = c.seg(in);
    const double h = c.arc_at(in, ns + 1) - c.arc_at(in, ns);
    const double ex = c.cx(in, ns, 2) + 2.0 * c.cx(in, ns, 3) * h + 3.0 * c.cx(in, ns, 4) * h * h;
    const double ey = c.cy(in, ns, 2) + 2.0 * c.cy(in, ns, 3) * h + 3.0 * c.cy(in, ns, 4) * h * h;
    const double sx = c.cx(k, 1, 2);
    const double sy = c.cy(k, 1, 2);
    const double ne = std::sqrt(ex * ex + ey * ey);
    const double nsd = std::sqrt(sx * sx + sy * sy);
    // A vanishing end tangent makes the angle meaningless; say so, go on.
    if (ne < 1e-16) console_line(fmt::ListRecord() << "error for uniform partition");
    if (ne == 0.0 || nsd == 0.0) {
      term[k - 1] = 0.0;
      continue;
    }
    // Rounding can push the cosine of a straight or reversed junction just
    // outside [-1, 1], where acos is NaN.
    const double cosv = std::clamp(-(ex * sx + ey * sy) / (ne * nsd), -1.0, 1.0);
    const double theta = std::acos(cosv) / std::numbers::pi - 1.0;
    term[k - 1] = (ex * sy - ey * sx > 0.0) ? -theta : theta;
  }
}

int locate_interval(const double* table, int n, double x) {
  if (x >= table[n - 1]) return n;
  for (int i = 1; i <= n; ++i)
    if (x < table[i - 1]) return i;
  return n;  // only for a NaN x
}

void curve_free(SplineCurve& c) {
  // Swapping with empty vectors returns the memory, as a release should.
  auto release = [](auto& v) { std::decay_t<decltype(v)>().swap(v); };
  release(c.corner_node);
  release(c.segments);
  release(c.node_t);
  release(c.node_x);
  release(c.node_y);
  release(c.arc);
  release(c.step);
  release(c.coef_x);
  release(c.coef_y);
  release(c.length);
  release(c.piece_end);
  release(c.interval);
}

void curve_free2(SplineCurve& c) { curve_free(c); }

}  // namespace grating
