// Slow reference integrals for the quadrature tests: adaptive Gauss-Kronrod
// (7/15 points) in long double, and integrands on the profile curve that a
// rule is meant to handle (a periodic logarithmic kernel, a near-singular
// 1/r, smooth ones).
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "geometry/profile_curve.hpp"

namespace grating::testing {

constexpr long double kTwoPiL = 6.283185307179586476925286766559L;

// Adaptive 15-point Kronrod on [a, b]: a panel is bisected while the
// difference of its Gauss and Kronrod sums exceeds tol times its length (the
// Kronrod sum is far more accurate than that difference; the default stays
// above the noise that cancellation in r puts into a log kernel next to its
// singularity, about 1e-12), down to a depth
// cap that ends the bisection toward an endpoint singularity, where panels
// shrink to 2^-40 of the interval (about 6e-12 for the period: still far
// coarser than the double spacing of the curve parameter, whose rounding
// would otherwise read as noise that no bisection removes).
class Kronrod {
 public:
  using F = std::function<long double(long double)>;
  static long double integrate(const F& f, long double a, long double b, long double tol = 1e-11L) {
    return panel(f, a, b, tol, 0);
  }
  // The integral over [a, b] split at the given interior points, so that
  // kinks and log singularities sit at panel ends.
  static long double integrate(const F& f, long double a, long double b, std::vector<long double> cuts,
                               long double tol = 1e-11L) {
    std::vector<long double> pts{a};
    std::sort(cuts.begin(), cuts.end());
    for (long double c : cuts)
      if (c > pts.back() + 1e-15L && c < b - 1e-15L) pts.push_back(c);
    pts.push_back(b);
    long double s = 0;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k) s += panel(f, pts[k], pts[k + 1], tol, 0);
    return s;
  }

 private:
  static constexpr int kDepthCap = 40;
  // Curve points come in double: near a log singularity at distance d the
  // kernel carries noise of about 1e-16 / d, so every short panel there
  // differs by some 1e-16 between its two sums however far it is split.
  static constexpr long double kNoiseFloor = 1e-15L;
  static long double panel(const F& f, long double a, long double b, long double tol, int depth) {
    // Nodes and weights of the 7-point Gauss and 15-point Kronrod rules on [-1, 1].
    static const long double xk[8] = {0.991455371120812639206854697526329L, 0.949107912342758524526189684047851L,
                                      0.864864423359769072789712788640926L, 0.741531185599394439863864773280788L,
                                      0.586087235467691130294144845693013L, 0.405845151377397166906606412076961L,
                                      0.207784955007898467600689403773245L, 0.0L};
    static const long double wk[8] = {0.022935322010529224963732008058970L, 0.063092092629978553290700663189204L,
                                      0.104790010322250183839876322541518L, 0.140653259715525918745189590510238L,
                                      0.169004726639267902826583426598550L, 0.190350578064785409913256402421014L,
                                      0.204432940075298892414161999234649L, 0.209482141084727828012999174891714L};
    static const long double wg[4] = {0.129484966168869693270611432679082L, 0.279705391489276667901467771423780L,
                                      0.381830050505118944950369775488975L, 0.417959183673469387755102040816327L};
    const long double c = (a + b) / 2, r = (b - a) / 2;
    const long double fc = f(c);
    long double k = wk[7] * fc, g = wg[3] * fc;
    for (int i = 0; i < 7; ++i) {
      const long double s = f(c - r * xk[i]) + f(c + r * xk[i]);
      k += wk[i] * s;
      if (i % 2 == 1) g += wg[i / 2] * s;
    }
    k *= r;
    g *= r;
    if (depth >= kDepthCap || std::fabs(k - g) <= tol * (b - a) + kNoiseFloor) return k;
    return panel(f, a, c, tol, depth + 1) + panel(f, c, b, tol, depth + 1);
  }
};

// The profile point at any parameter, the period 2 pi taken into account:
// an open periodic profile moves by 2 pi to the right per period, a closed
// body returns to itself.
struct CurvePoint {
  double x, y, xd, yd;
};
inline CurvePoint curve_at(ProfileRecords& rec, const SplineCurve& spline, long double t, double q) {
  const long double k = std::floor(t / kTwoPiL);
  double s = static_cast<double>(t - k * kTwoPiL);
  if (s >= 6.283185307179586) s = 0.0;
  CurvePoint p{0, 0, 0, 0};
  PROFCURVE(rec, spline, s, q, p.x, p.y, p.xd, p.yd);
  if (!is_included_body(rec.corners.kind)) p.x += static_cast<double>(k * kTwoPiL);
  return p;
}

// The logarithmic part of the periodic Laplace kernel, log(cosh dy - cos dx):
// periodic in the source parameter for open profiles and bodies alike, and
// singular like log r^2 only where the source meets the observation point;
// first for a given offset (dx, dy) of the two points.
inline long double periodic_log_of_offset(long double dx, long double dy) {
  // cosh dy - cos dx = 2 sinh^2(dy/2) + 2 sin^2(dx/2), without cancellation.
  const long double sh = std::sinh(dy / 2), sn = std::sin(dx / 2);
  return std::log(2 * sh * sh + 2 * sn * sn);
}
inline long double periodic_log_kernel(const CurvePoint& obs, const CurvePoint& src) {
  return periodic_log_of_offset(static_cast<long double>(src.x) - obs.x, static_cast<long double>(src.y) - obs.y);
}

}  // namespace grating::testing
