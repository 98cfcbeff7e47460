// Row geometry, kernel calls and the corner sub-point extrapolation shared
// by the cardinal-function fills.
#include "assembly/cardinal_rows.hpp"

#include <array>
#include <cmath>

#include "assembly/corner_quadrature.hpp"
#include "assembly/graded_gauss.hpp"
#include "assembly/lagrange3.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/green.hpp"

namespace grating {

// C_F = -(1/pi) PV int_{-2}^{2} L(b)/(F - b) db (tending to -1/(pi F)).
const double kCauchyCorrection[15] = {0.0,
                                      -0.5162542096536328,
                                      -0.14133916291198498,
                                      -0.10538922329822378,
                                      -0.07943762442669255,
                                      -0.0636195965477328,
                                      -0.053035286700227766,
                                      -0.04546544730992428,
                                      -0.03978500004399575,
                                      -0.035365713054823146,
                                      -0.03182978560695608,
                                      -0.02893651936333427,
                                      -0.02652534487879984,
                                      -0.024485055866316274,
                                      -0.022736200075364334};

}  // namespace grating

namespace grating::cardinal {

Medium medium_of(const CornerWindowCall& c, int medium) {
  const bool lower = medium == 2;
  return medium_kernels(*c.setup, medium, lower ? c.kappa2 : c.kappa1, lower ? c.table2 : c.table1, *c.ewald);
}

// Four-value kernel for observation minus source (dx, dy); P is the tangent whose normal value 2 takes, Q the other
// one.
int kernel4(const Medium& m, int piece, double dx, double dy, double Px, double Py, double Qx, double Qy,
            KernelValues4& v) {
  const double sg = dy >= 0.0 ? 1.0 : -1.0;
  const KernelPair4 p{piece, dx, std::fabs(dy), sg * Px, sg * Qx, Py, Qy};
  return m.complexPath ? GREEN1C(m.complex, p, v) : GREEN1R(m.real, p, v);
}

// Six-value kernel for observation o (tangent ox, oy) and source s.
int kernel6(const Medium& m, int piece, double dx, double dy, double sx, double sy, double ox, double oy,
            KernelValues6& v) {
  const double sg = dy >= 0.0 ? 1.0 : -1.0;
  const KernelPair6 p{piece, dx, dy, std::fabs(dy), sg * sx, sg * ox, sx, ox, sy, oy};
  return m.complexPath ? GREEN3C(m.complex, p, v) : GREEN3R(m.real, p, v);
}

bool curve_at(double t, double q, Point& pt) { return PROFCURVE(t, q, pt.x, pt.y, pt.xp, pt.yp) == 0; }

bool curve_at(const CornerWindowCall& c, double t, double q, Point& pt) {
  if (c.curve == nullptr) return curve_at(t, q, pt);
  pt.x = pt.y = pt.xp = pt.yp = std::nan("");
  c.curve->point(t, q, pt.x, pt.y, pt.xp, pt.yp);
  return std::isfinite(pt.x) && std::isfinite(pt.y) && std::isfinite(pt.xp) && std::isfinite(pt.yp);
}

double corner_row_parameter(const CornerWindowCall& c, int i) {
  const double t = (i - 1) * (kTwoPi / c.N);
  const CornerTable& ct = c.setup->corners;
  // The table's own parameter of the corner at node i where it differs from
  // the node's by rounding only (2 pi k / N and k (2 pi / N) round apart
  // for some N).
  constexpr double kRounding = 1e-13;
  for (int k = 1; k <= ct.count; ++k)
    if (corner_node(ct, k, c.nodes.ND) == i && std::fabs(ct.t(k) - t) <= kRounding) return ct.t(k);
  return t;
}

bool row_geometry(const CornerWindowCall& c, int i, bool corner, double q, Row& r) {
  const double h = kTwoPi / c.N;
  r.i = i;
  r.t = corner ? corner_row_parameter(c, i) : (i - 1) * h;
  r.node = Point{c.nodes.x(i), c.nodes.y(i), c.nodes.xp(i), c.nodes.yp(i)};
  r.corner = corner;
  if (!corner) return true;
  double tm = r.t - kOneSidedOffset;
  if (tm < 0.0) tm = kTwoPi - kOneSidedOffset;
  return curve_at(c, tm, q, r.before) && curve_at(c, r.t + kOneSidedOffset, q, r.after);
}

bool corner_scale_jump(const CornerWindowCall& c, int cn, double q, double& jump) {
  const double tc = corner_row_parameter(c, cn);
  // 2^-42 (2.3e-13): close enough to the corner that the leading power
  // decides the speed to ~1e-12, and a multiple of the spacing of doubles
  // below 2^10, so that t_c +- e carry no rounding.
  constexpr double e = 0x1p-42;
  double tm = tc - e;
  if (tm < 0.0) tm += kTwoPi;
  Point before, after;
  if (!curve_at(c, tm, q, before) || !curve_at(c, tc + e, q, after)) return false;
  const double sb = std::hypot(before.xp, before.yp), sa = std::hypot(after.xp, after.yp);
  if (!(sb > 0.0) || !(sa > 0.0)) return false;
  jump = std::log(sa / sb) / kPi;
  return true;
}

SubpointKernel medium_double_layer(const CornerWindowCall& c, const Medium& m) {
  return [&c, m](const Point& s, const Point& pt, double ts, double tau, cplx& value) {
    const CornerTable& ct = c.setup->corners;
    int32_t piece = 0;
    SAMEPIECE(piece, ts, tau, ct.count, ct.t.data());
    KernelValues4 v;
    const int st = kernel4(m, piece, s.x - pt.x, s.y - pt.y, s.xp, s.yp, pt.xp, pt.yp, v);
    value = v(2);
    return st;
  };
}

int subpoint_diagonal(const CornerWindowCall& c, const SubpointKernel& kernel, int cn, double q, cplx& result) {
  const int N = c.N;
  const double h = kTwoPi / N;
  const double tc = (cn - 1) * h;
  result = 0.0;
  for (int l = 0; l < 4; ++l) {
    const double ts = wrap_period(tc + kSubPoint[l] * h);
    Point s;
    if (!curve_at(c, ts, q, s)) return kNearCornerRegrade;
    std::array<double, kGradedGaussMaxPoints> xi{}, om{};
    std::array<cplx, kGradedGaussMaxPoints> val{};
    int n = 0;
    GRADEDGAUSS(l + 1, n, xi.data(), om.data());
    FirstStatus failed;
#pragma omp parallel for schedule(static)
    for (int u = 0; u < n; ++u) {
      if (failed.failed()) continue;
      const double tau = wrap_period(tc + xi[u] * h);
      Point pt;
      double tt = tau;
      if (!curve_at(c, tt, q, pt)) {
        failed.set(kNearCornerRegrade);
        continue;
      }
      cplx k2 = 0.0;
      const int st = kernel(s, pt, ts, tau, k2);
      if (st != 0) failed.set(st);
      val[u] = (om[u] / N) * LAGRANGE3(N, cn, tau) * k2;
    }
    if (failed.failed()) return failed.get();
    cplx sum = 0.0;
    for (int u = 0; u < n; ++u) sum += val[u];  // fixed order: independent of the team
    result += kExtrapolation[l] * sum;
  }
  return 0;
}

// Cyclic node distance F of row i from column j and eta = +1 when the row
// node follows the column node along the period (also for F = 0).
void node_distance(int N, int i, int j, int& F, int& eta) {
  const int d = ((i - j) % N + N) % N;
  if (d <= N - d) {
    F = d;
    eta = 1;
  } else {
    F = N - d;
    eta = -1;
  }
}

double cauchy_part(int N, int i, int j, double tau, double shift) {
  int F = 0, eta = 1;
  node_distance(N, i, j, F, eta);
  if (F > kCauchyReach) return 0.0;
  const double h = kTwoPi / N;
  double delta = (j - 1) * h - tau;  // node of column j minus tau, nearest image
  delta -= kTwoPi * std::nearbyint(delta / kTwoPi);
  return 2.0 / (eta * F * h + delta - shift);
}

double cauchy_correction(int N, int i, int j) {
  int F = 0, eta = 1;
  node_distance(N, i, j, F, eta);
  return F <= kCauchyReach ? eta * kCauchyCorrection[F] : 0.0;
}

int corner_diagonal(const CornerWindowCall& c, const SubpointKernel& kernel, bool lower, int k, int cn, double q,
                    cplx& Dcc) {
  const double term = c.setup->corners.term(k);
  if (!lower) {
    Dcc += term;
  } else if (q < kSubPointExponent) {
    cplx value;
    const int st = subpoint_diagonal(c, kernel, cn, q, value);
    if (st != 0) return st;
    Dcc = value;
  } else {
    const double a = kPi / q;
    Dcc -= std::sin(term * a) / std::sin(a);
  }
  return 0;
}

}  // namespace grating::cardinal
