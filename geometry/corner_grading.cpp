// Grading functions in binary128 and the graded segment map.
#include "geometry/corner_grading.hpp"

#include <quadmath.h>

#include <algorithm>
#include <cmath>

namespace grating {

namespace {

using quad = __float128;

// Coefficients p_4 .. p_15 of P(s) = (1 - J'(s)) Q(s) = 1 + sum p_k s^k.
constexpr double kP[12] = {-291.0,    1108.0,    -1606.0,   1044.0,  8704.0,  -57344.0,
                           157696.0, -241664.0, 222976.0, -123904.0, 38400.0, -5120.0};

// J(1) = 128/315, the double nearest.
constexpr double kJ1 = 128.0 / 315.0;

// Within this distance (in s) of either end the graded point snaps to the
// corner: the two G terms cancel to rounding there anyway.
constexpr double kEndSnap = 1e-13;

// The blend test: the graded end pieces may cover at most 60 % of a segment.
constexpr double kBlendFloor = 0.4;

// Series coefficients a_k = p_k/(q + k) of the last exponent used. Kept per
// thread: the cache is a pure memo, and a per-thread copy keeps concurrent
// evaluations with different exponents (two libraries, two slots) race-free.
struct GradeCoefficients {
  double qkey = -1.0;
  quad a[12];
};
thread_local GradeCoefficients tl_coef;

// S^q in binary128. The gradings' exponents are mostly whole numbers (the
// profile's own, before any regrading): for those repeated squaring, at most
// 2 log2(q) products each within half a binary128 unit, far below the
// double the result is rounded to; powq's logarithm and exponential cost
// several times more (the corner rows evaluate the grading at every point
// of their rules).
quad power(quad S, double q) {
  if (q >= 1.0 && q <= 64.0 && q == std::floor(q)) {
    quad r = 1, b = S;
    for (int n = static_cast<int>(q); n > 0; n >>= 1) {
      if (n & 1) r *= b;
      b *= b;
    }
    return r;
  }
  return powq(S, static_cast<quad>(q));
}

// The two-argument forms take r = 1 - s as given: next to s = 1 the caller
// forms it from the parameter distance to the segment's end, which keeps
// its relative accuracy where 1 - s keeps only that of s.
double J1(double s, double r) {  // J'(s) = 256 s^4 (1-s)^4
  const double u = s * r;
  return 256.0 * (u * u) * (u * u);
}
double J1(double s) { return J1(s, 1.0 - s); }
double J2(double s) {  // J''(s) = 1024 (s(1-s))^3 (1 - 2s)
  const double u = s * (1.0 - s);
  return 1024.0 * u * u * u * (1.0 - 2.0 * s);
}
double Qpoly(double s, double r) {  // Q(s) = (1-s)^4 (1 + 4s + 10s^2 + 20s^3)
  return (r * r) * (r * r) * (1.0 + s * (4.0 + s * (10.0 + 20.0 * s)));
}
double Qpoly(double s) { return Qpoly(s, 1.0 - s); }
double Ppoly(double s, double r) { return (1.0 - J1(s, r)) * Qpoly(s, r); }
double Ppoly(double s) { return Ppoly(s, 1.0 - s); }
double Pprime(double s) {  // P' = -J'' Q - 140 s^3 (1-s)^3 (1 - J')
  const double u = s * (1.0 - s);
  return -J2(s) * Qpoly(s) - 140.0 * u * u * u * (1.0 - J1(s));
}

// A power of a base that may be zero: 1 when q <= 1 and the base is not
// positive (the factor belongs to a kink-free end), else base^e with the
// base clamped at 0 so that a parameter just outside the segment gives no NaN.
double end_power(double base, double e, double q) {
  if (!(base > 0.0) && q <= 1.0) return 1.0;
  return std::pow(std::max(base, 0.0), e);
}

// The common head of both segment evaluations: cache reset, lengths, factor
// v, and the graded fraction f. Returns false with err set when the outputs
// must stay unwritten.
struct SegmentState {
  double T, dx, dy, L, v, s, f, Tq;
  double r;  // (tb - t)/T, accurate next to corner B where 1 - s is not
};

bool segment_head(CornerGrading& g, int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err,
                  GradeFunction G, SegmentState& st) {
  const double ta = seg.ta, tb = seg.tb;
  if (g.reset) {
    g.reset = false;
    g.cache.fill(0.0);
  }
  st.T = tb - ta;
  st.dx = seg.xb - seg.xa;
  st.dy = seg.yb - seg.ya;
  st.L = std::sqrt(st.dx * st.dx + st.dy * st.dy);
  // Two corners on one parameter value, or one point twice, leave nothing to
  // grade; the blend factor would be infinite and the scale would be halved
  // without end.
  if (!(st.T > 0.0) || !(st.L > 0.0) || i < 1 || i > kMaxCorners) {
    err = kSegmentDegenerate;
    return false;
  }
  st.Tq = std::pow(st.T, q);
  double v = g.cache(i);
  if (v <= 0.0) {
    const double w = 1.0 - st.Tq * g.c1 * (g.scale + g.scale) / st.L;
    if (w <= kBlendFloor) {
      g.scale *= 0.5;
      g.reset = true;
      err = kSegmentRegrade;
      return false;
    }
    v = w / (g.c2 * st.T);
    g.cache(i) = v;
  }
  st.v = v;
  st.s = (t - ta) / st.T;
  st.r = (tb - t) / st.T;
  const double s = st.s;
  if (std::min(s, 1.0 - s) < kEndSnap) {
    st.f = s > 0.5 ? 1.0 : 0.0;
  } else {
    const double k = st.Tq * g.scale / st.L;
    if (s <= 0.5) {
      st.f = st.T * v * GRADEMESH4(s) + k * (g.c1 + G(s, q) - G(1.0 - s, q));
    } else {  // mirrored, so that the value near B is formed as accurately as near A
      st.f = 1.0 - st.T * v * GRADEMESH4(1.0 - s) - k * (g.c1 + G(1.0 - s, q) - G(s, q));
    }
  }
  return true;
}

// f' at s, with r = (tb - t)/T the fraction left to the segment's far end.
// Next to a corner the derivative goes like a power of the distance to it:
// formed as 1 - s, the distance to corner B would keep only the digits that
// s carries beyond 1 (rounding of about 1e-16), and at tb - t = 1e-10 the
// tangent of the incoming leg would be off by some 1e-6 relative, while the
// offsets of close pairs are exact. The tangential kernel of a corner row,
// which subtracts 2q/(t_c - tau), then kept a remainder growing like
// 1/(t_c - tau)^2 on that leg. Callers that know t pass (tb - t)/T, exact
// to rounding there (tb - t is exact by Sterbenz).
double first_derivative(double s, double r, double scale, double v, double T, double L, double q) {
  const double a = end_power(s * T, q - 1.0, q);
  const double b = end_power(r * T, q - 1.0, q);
  return v * J1(s, r) + (scale / L) * (Ppoly(s, r) * a + Ppoly(r, s) * b);
}

double second_derivative(double s, double scale, double v, double T, double L, double q) {
  double bracket;
  if (q <= 1.0) {
    bracket = Pprime(s) - Pprime(1.0 - s);
    return (v * J2(s) + (scale / L) * bracket) / T;
  }
  const double r = 1.0 - s;
  const double qm1 = q - 1.0;
  bracket = qm1 * std::pow(s, q - 2.0) * Ppoly(s) + std::pow(s, qm1) * Pprime(s) -
            qm1 * std::pow(r, q - 2.0) * Ppoly(r) - std::pow(r, qm1) * Pprime(r);
  return (v * J2(s) + (scale * std::pow(T, qm1) / L) * bracket) / T;
}

// 12-point Gauss-Legendre rule on [-1, 1]: the positive nodes and their
// weights.
constexpr int kGaussHalf = 6;
constexpr double kGaussNode[kGaussHalf] = {0.1252334085114689154724414, 0.3678314989981801937526915,
                                           0.5873179542866174472967024, 0.7699026741943046870368938,
                                           0.9041172563704748566784659, 0.9815606342467192506905491};
constexpr double kGaussWeight[kGaussHalf] = {0.2491470458134027850005624, 0.2334925365383548087608499,
                                             0.2031674267230659217490645, 0.1600783285433462263346525,
                                             0.1069393259953184309602547, 0.0471753363865118271946160};

// The 4-point rule, for stretches shorter than kShortStretch of their far
// end's distance from the corner.
constexpr int kShortHalf = 2;
constexpr double kShortNode[kShortHalf] = {0.3399810435848562648026658, 0.8611363115940525752239465};
constexpr double kShortWeight[kShortHalf] = {0.6521451548625461426269361, 0.3478548451374538573730639};
constexpr double kShortStretch = 0.01;

// G(x1, q) - G(x0, q) for 0 <= x0 <= x1 <= 1/2, dx = x1 - x0, from
// G(s) = s^q A(s), A(s) = 1/q + sum p_k s^k / (q + k), as
// (x1^q - x0^q) A(x1) + x0^q (A(x1) - A(x0)); both differences are formed
// from dx (x1^k - x0^k by the recurrence e_(k+1) = x1 e_k + x0^k dx, whose
// terms are all positive), so nothing cancels.
// The sums run in extended precision: towards s = 1/2 the terms of A, of
// alternating sign, grow to a thousand times A itself.
double grade_difference(double q, double x0, double x1, double dx) {
  using ext = long double;
  ext A1 = 1.0L / q, dA = 0.0L;
  ext p0 = 1.0L, p1 = 1.0L, e = 0.0L;  // x0^k, x1^k, x1^k - x0^k
  for (int k = 1; k <= 15; ++k) {
    e = x1 * e + p0 * dx;
    p0 *= x0;
    p1 *= x1;
    if (k >= 4) {
      const ext a = kP[k - 4] / (static_cast<ext>(q) + k);
      A1 += a * p1;
      dA += a * e;
    }
  }
  const double x0q = x0 > 0.0 ? std::pow(x0, q) : 0.0;
  const double powdiff = x0 > 0.0 ? x0q * std::expm1(q * std::log1p(dx / x0)) : std::pow(x1, q);
  return static_cast<double>(powdiff * A1 + x0q * dA);
}

// f(x1) - f(x0) for 0 <= x0 <= x1 <= 1/2 (dx = x1 - x0), with
// f(s) = T v J(s) + k (G(s) + c1 - G(1 - s)), k = T^q scale / L. The part
// T v J' + k (1-u)^(q-1) P(1-u) of f' vanishes like u^4 at the corner and is
// analytic on [0, 1/2] (its only singularity lies at u = 1): the Gauss rule
// integrates it to rounding (exactly for integer q up to 8, a polynomial of
// degree q + 14), and its terms are all positive.
double advance_near_start(double q, double T, double k, double v, double x0, double x1, double dx) {
  const double half = 0.5 * dx;
  // A stretch short against its distance from the corner (the close pairs
  // the windows ask for): the 4-point rule leaves (dx / x1)^8 of it, below
  // rounding.
  const bool short_stretch = dx < kShortStretch * x1;
  const int pairs = short_stretch ? kShortHalf : kGaussHalf;
  const double* node = short_stretch ? kShortNode : kGaussNode;
  const double* weight = short_stretch ? kShortWeight : kGaussWeight;
  double sum = 0.0;
  for (int n = 0; n < pairs; ++n) {
    for (int sg = -1; sg <= 1; sg += 2) {
      const double u = x0 + half * (1.0 + sg * node[n]);
      const double r = 1.0 - u;
      sum += weight[n] * (T * v * J1(u, r) + k * std::pow(r, q - 1.0) * Ppoly(r, u));  // P(1 - u)
    }
  }
  return k * grade_difference(q, x0, x1, dx) + half * sum;
}

}  // namespace

double GRADEMESH(double s, double q) {
  if (s <= 0.0) return 0.0;
  if (s >= 1.0) {
    // Closed form G(1, q) = 840 N(q)/D(q); numerator and denominator are
    // rounded to double before the division.
    const quad Q = q;
    const quad q2 = Q * Q, q4 = q2 * q2, q8 = q4 * q4;
    const quad q3 = q2 * Q, q5 = q4 * Q, q6 = q4 * q2, q7 = q6 * Q;
    const quad N = q8 + 92 * q7 + 3682 * q6 + 83720 * q5 + 752689 * q4 + 1856876 * q3 -
                   1115220 * q2 + 47015280 * Q + 259459200;
    quad D = Q;
    for (int k = 4; k <= 15; ++k) D *= (Q + k);
    const double ratio = static_cast<double>(N) / static_cast<double>(D);
    return static_cast<double>(static_cast<quad>(ratio) * 840);
  }
  GradeCoefficients& c = tl_coef;
  if (q != c.qkey || std::isnan(q) || std::isnan(c.qkey)) {
    c.qkey = q;
    const quad q3 = static_cast<quad>(q + 3.0);
    for (int k = 4; k <= 15; ++k) c.a[k - 4] = static_cast<quad>(kP[k - 4]) / (q3 + (k - 3));
  }
  const quad S = s;
  quad h = 0;
  for (int k = 15; k >= 4; --k) h = S * (c.a[k - 4] + h);
  const quad sum = S * S * S * h;
  const quad Q = q;
  return static_cast<double>((1 / Q + sum) * power(S, q));
}

double GRADEMESH4(double s) {
  if (s == 0.0) return 0.0;
  if (s == 1.0) return kJ1;
  const double s2 = s * s;
  const quad s5 = static_cast<quad>(s2 * s2 * s);
  const quad S = s;
  const quad s6 = s5 * S, s7 = s6 * S, s8 = s7 * S, s9 = S * s8;
  const quad J = 256 * (s5 / 5 - 2 * s6 / 3 + 6 * s7 / 7 - s8 / 2 + s9 / 9);
  return static_cast<double>(J);
}

double grade_poly4(double s) {
  if (s <= 0.0) return 0.0;
  if (s >= 1.0) return kJ1;
  const double s5 = s * s * s * s * s;
  return kJ1 * s5 * (126.0 + s * (-420.0 + s * (540.0 + s * (-315.0 + 70.0 * s))));
}

double grade_poly(double s, double q) {
  if (s <= 0.0) return 0.0;
  if (s == 1.0) {
    const double N = (((((((q + 92) * q + 3682) * q + 83720) * q + 752689) * q + 1856876) * q -
                        1115220) * q + 47015280) * q + 259459200;
    double D = q;
    for (int k = 4; k <= 15; ++k) D *= (q + k);
    return 840.0 * N / D;
  }
  // The two groups of terms over their common denominators, so that each
  // group is one division.
  double lo_num = 0.0, lo_den = 1.0;
  for (int k = 4; k <= 7; ++k) {
    lo_num = lo_num * (q + k) + kP[k - 4] * std::pow(s, k) * lo_den;
    lo_den *= (q + k);
  }
  double hi_num = 0.0, hi_den = 1.0;
  for (int k = 8; k <= 15; ++k) {
    hi_num = hi_num * (q + k) + kP[k - 4] * std::pow(s, k) * hi_den;
    hi_den *= (q + k);
  }
  return std::pow(s, q) * (1.0 / q + lo_num / lo_den + hi_num / hi_den);
}

void SEGCURVE1(CornerGrading& g, int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err, GradedPoint& out,
               GradeFunction G) {
  SegmentState st;
  if (!segment_head(g, i, q, seg, t, err, G, st)) return;
  out.x = seg.xa + st.f * st.dx;
  out.y = seg.ya + st.f * st.dy;
  const double fp = first_derivative(st.s, st.r, g.scale, st.v, st.T, st.L, q);
  out.xd = fp * st.dx;
  out.yd = fp * st.dy;
  err = kSegmentOk;
}

namespace {

// SEGDERIV2 with r = 1 - s given (see first_derivative).
void segment_derivs2(const SegmentMap& m, double r, const SegmentEnds& seg, GradedPoint& out) {
  const double s = m.s, scale = m.scale, dx = m.dx, dy = m.dy;
  const double q = m.qm1 + 1.0;
  if (s > 0.0 && s < 1.0) {
    out.x = seg.xa + m.f * dx;
    out.y = seg.ya + m.f * dy;
    const double fp = first_derivative(s, r, scale, m.v, m.T, m.L, q);
    const double fpp = second_derivative(s, scale, m.v, m.T, m.L, q);
    out.xd = fp * dx;
    out.yd = fp * dy;
    out.xdd = fpp * dx;
    out.ydd = fpp * dy;
  } else if (s == 0.0 || s == 1.0) {
    out.x = s == 0.0 ? seg.xa : seg.xb;
    out.y = s == 0.0 ? seg.ya : seg.yb;
    const double fp = q == 1.0 ? scale / m.L : 0.0;
    out.xd = dx * fp;
    out.yd = dy * fp;
    out.xdd = 0.0;
    out.ydd = 0.0;
  }
}

}  // namespace

void SEGCURVE2(CornerGrading& g, int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err, GradedPoint& out,
               GradeFunction G) {
  SegmentState st;
  if (!segment_head(g, i, q, seg, t, err, G, st)) return;
  segment_derivs2(SegmentMap{st.s, st.f, g.scale, st.v, st.T, st.L, q - 1.0, st.dx, st.dy}, st.r, seg, out);
  err = (st.s < 0.0 || st.s > 1.0) ? kSegmentDegenerate : kSegmentOk;
}

void SEGDERIV1(const SegmentMap& m, GradedPoint& out) {
  const double fp = first_derivative(m.s, 1.0 - m.s, m.scale, m.v, m.T, m.L, m.qm1 + 1.0);
  out.xd = fp * m.dx;
  out.yd = fp * m.dy;
}

void SEGDERIV2(const SegmentMap& m, const SegmentEnds& seg, GradedPoint& out) {
  segment_derivs2(m, 1.0 - m.s, seg, out);
}

double graded_advance(double q, double T, double L, double scale, double v, double a0, double a1, double b0,
                      double b1, double d) {
  const double k = std::pow(T, q) * scale / L;
  const double x0 = a0 / T, x1 = a1 / T, dx = d / T;
  const double mid = 0.5 * T;
  // f(s) + f(1 - s) = 1: the half next to the end B is measured from B.
  if (a1 <= mid) return advance_near_start(q, T, k, v, x0, x1, dx);
  const double r0 = b0 / T, r1 = b1 / T;
  if (a0 >= mid) return advance_near_start(q, T, k, v, r1, r0, dx);
  return advance_near_start(q, T, k, v, x0, 0.5, 0.5 - x0) + advance_near_start(q, T, k, v, r1, 0.5, 0.5 - r1);
}

std::uint8_t GRADESEGMENT(const CornerTable& c, CornerGrading& g, double t, double q, int i,
                          double& tau, double& dtau, GradeFunction G) {
  std::uint8_t err = kSegmentOk;
  GradedPoint p;
  SEGCURVE1(g, i, q, SegmentEnds{c.t(i), c.t(i + 1), c.t(i), 0.0, c.t(i + 1), 0.0}, t, err, p, G);
  if (err == kSegmentOk) {
    tau = p.x;
    dtau = p.xd;
  }
  g.set_error(err);
  return err;
}

void start_grading(CornerGrading& g, double q, GradeFunction G) {
  g.reset = true;
  g.scale = 10.0;
  g.c1 = G(1.0, q);
  g.c2 = GRADEMESH4(1.0);
  g.set_error(kSegmentOk);
}

}  // namespace grating
