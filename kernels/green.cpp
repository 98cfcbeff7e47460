// Quasi-periodic kernels: one generic evaluation (mode series for far pairs,
// Ewald's splitting for near ones) that yields the sums of the six-value
// record; the four-value kernels are its first four values with
// (a6, a7, a10, a11) = (cy1, cy2, cx1, cx2). Templates choose real or
// complex tables and skip the sums a kernel does not return.
#include "kernels/green.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "kernels/ewald.hpp"
#include "kernels/hankel.hpp"
#include "kernels/kernel_params.hpp"
#include "kernels/special_functions.hpp"

namespace grating {

namespace {

constexpr cplx I(0.0, 1.0);
using math::kTwoPi;
// An image with z = E^2 r^2 at or below this coincides with the point.
constexpr double kCoincident = 1e-10;
// Caps of the image and mode loops; reaching one is a status, never a value.
// Each sum first works out how many terms it will need and returns the
// status at once when that exceeds its cap (or is no number), so that a
// hopeless input costs nothing; the loops keep the cap as well.
// Images: records that EWALDINITR/C set up without status have e2 >= 1/12
// (d <= 3) and a cut-off xmax below 760, so a finite offset needs at most
// about 17 images each way; only hand-made records come near this cap.
constexpr int kMaxImages = 1000000;
// Orders of the mode series and of the Ewald mode sum in each direction.
// The series of a far pair needs about |kappa| + |ln(y) - ln(eps)|/y orders
// and the Ewald mode sum about sqrt(|kappa^2| ln(1/eps)/6): 1e7 covers
// |kappa^2| up to about 1e11, far beyond any grating a run describes;
// larger wave numbers end with a status.
constexpr int kMaxModes = 10000000;
// FADDEEVA's argument bound: beyond it w is an overflow, on the imaginary
// axis as elsewhere.
constexpr double kErfcxReach = 5e153;

// ---- orders: exponent beta and 1/beta of order alpha + m ------------------

// Real tables: a stored exponent b >= 0 propagates; b < 0 stands for i|b|
// with reciprocal i*r. Orders beyond the table are evanescent.
struct RealOrders {
  const double* t;
  int32_t nsum, nsum2, nsum3;
  double k2;
  cplx b0, r0;
  RealOrders(const double* table, const KernelMedium& md, const KernelConstants& kc, cplx kappa2)
      : t(table), nsum(md.nsum), nsum2(md.nsum2), nsum3(md.nsum3), k2(kappa2.real()) {
    stored(kc.c[0], kc.c[1], b0, r0);
  }
  static void stored(double b, double r, cplx& beta, cplx& rec) {
    if (b >= 0.0) {
      beta = b;
      rec = r;
    } else {
      beta = cplx(0.0, -b);
      rec = cplx(0.0, r);
    }
  }
  // dir -1: order alpha - n, +1: alpha + n.
  void at(int n, int dir, double xi, cplx& beta, cplx& rec) const {
    if (n <= nsum) {
      stored(t[(dir < 0 ? 0 : nsum) + n - 1], t[(dir < 0 ? nsum2 : nsum3) + n - 1], beta, rec);
    } else {
      const double g = std::sqrt(xi * xi - k2);
      beta = cplx(0.0, g);
      rec = cplx(0.0, -1.0 / g);
    }
  }
  // Whether a tabulated order propagates (for the incoming-wave correction).
  static bool propagating(const cplx& beta) { return beta.imag() == 0.0; }
};

struct ComplexOrders {
  const cplx* t;
  int32_t nsum, nsum2, nsum3;
  cplx k2;
  cplx b0, r0;
  ComplexOrders(const cplx* table, const KernelMedium& md, const KernelConstants& kc, cplx kappa2)
      : t(table), nsum(md.nsum), nsum2(md.nsum2), nsum3(md.nsum3), k2(kappa2),
        b0(kc.c[0], kc.c[1]), r0(kc.c[2], kc.c[3]) {}
  void at(int n, int dir, double xi, cplx& beta, cplx& rec) const {
    if (n <= nsum) {
      beta = t[(dir < 0 ? 0 : nsum) + n - 1];
      rec = t[(dir < 0 ? nsum2 : nsum3) + n - 1];
    } else {
      beta = std::sqrt(k2 - xi * xi);
      if (beta.imag() < 0.0) beta = -beta;
      CRECIP(rec, beta);
    }
  }
};

// e^{i beta y}, without trigonometry for evanescent real-path orders.
inline cplx exp_i(const cplx& beta, double y) {
  if (beta.real() == 0.0) return std::exp(-beta.imag() * y);
  const double a = beta.real() * y;
  const cplx ph(std::cos(a), std::sin(a));
  return beta.imag() == 0.0 ? ph : ph * std::exp(-beta.imag() * y);
}

// w(z) into w; false (w untouched) when FADDEEVA reports an overflow, whose
// outputs are then no value of w. On the positive imaginary axis (within
// FADDEEVA's bound) w is the real erfcx, near the origin the Taylor grid:
// both faster than the general algorithm and as accurate.
inline bool faddeeva(cplx z, cplx& w) {
  if (z.real() == 0.0 && z.imag() >= 0.0 && z.imag() <= kErfcxReach) {
    w = ERFCX(z.imag());
    return true;
  }
  double re = 0.0, im = 0.0;
  int32_t flag = 0;
  FADDEEVAGRID(z.real(), z.imag(), re, im, flag);
  if (flag != 0) return false;
  w = cplx(re, im);
  return true;
}

// ---- the sums of one evaluation ---------------------------------------------

// Mode-type sums with the phase p (plus) and its conjugate (minus): G (value
// sums), A (y-derivative sums), X (x-derivative sums); image sums P, P', Q,
// R, B, N of the Ewald splitting.
struct Sums {
  cplx G, A, X, Gm, Am, Xm;
  cplx P, Pp, Q, R, B, N;
};

// The geometric coefficients in six-value form.
struct Coefs {
  double a6, a7, a8, a9, a10, a11;
  double Y, absY, sigma;
};

template <bool Swap>
inline void add_mode(Sums& s, const cplx& p, double xi, const cplx& g, const cplx& a) {
  const cplx pg = p * g;
  s.G += pg;
  s.A += p * a;
  s.X += xi * pg;
  if constexpr (Swap) {
    const cplx pc = std::conj(p);
    const cplx pcg = pc * g;
    s.Gm += pcg;
    s.Am += pc * a;
    s.Xm += xi * pcg;
  }
}

// Mode series over |m| <= mPair: term e r (value), e (y-derivative).
template <class Orders, bool Swap>
void mode_series(const Orders& ord, double alpha, int32_t minusU, double dx, double y, int32_t mPair, Sums& s) {
  const cplx start = std::polar(1.0, minusU * dx);
  const cplx stepPlus = std::polar(1.0, dx), stepMinus = std::conj(stepPlus);
  {
    const cplx e = exp_i(ord.b0, y);
    add_mode<Swap>(s, start, alpha, e * ord.r0, e);
  }
  cplx pm = start, pp = start, beta, rec;
  for (int n = 1; n <= mPair; ++n) {
    pm *= stepMinus;
    const double xm = alpha - n;
    ord.at(n, -1, xm, beta, rec);
    cplx e = exp_i(beta, y);
    add_mode<Swap>(s, pm, xm, e * rec, e);
    pp *= stepPlus;
    const double xp = alpha + n;
    ord.at(n, +1, xp, beta, rec);
    e = exp_i(beta, y);
    add_mode<Swap>(s, pp, xp, e * rec, e);
  }
}

// Number of orders the series needs for accuracy eps at height y > 0, into
// mPair; status::kKernelSeriesCap when that exceeds kMaxModes (or is no
// number), with mPair untouched.
int32_t series_length(double reK2, double alpha, double y, double L, bool complexForm, int32_t& mPair) {
  double m;
  if (!complexForm || reK2 > 0.0) {
    const double g = (std::log(1.0 - std::exp(-0.5 * y)) - L) / y;
    m = std::fabs(alpha) + std::sqrt(reK2 + g * g);
  } else {
    const double g = (std::log(1.0 - std::exp(-y)) - L) / y;
    m = std::fabs(alpha) + std::sqrt(reK2 + std::max(g * g, 1.0 - reK2));
  }
  if (!(m <= kMaxModes)) return status::kKernelSeriesCap;
  mPair = static_cast<int32_t>(m);
  return 0;
}

// ---- Ewald splitting ------------------------------------------------------------

// The Ewald record in one form for both paths.
struct Ewald {
  double d, sqrtd, e2, eps, xmax, c2pi, s2pi;
  cplx ad, halfExpAd;
};
inline Ewald ewald_view(const EwaldParams& p) {
  return {p.d, p.sqrtd, p.e2, p.eps, p.xmax, p.cos2pis, p.sin2pis, cplx(p.ad), cplx(0.5 * std::exp(p.ad))};
}
inline Ewald ewald_view(const EwaldParamsComplex& p) {
  return {p.d,    p.sqrtd,   p.e2, p.eps, p.xmax, p.cos2pis, p.sin2pis, cplx(p.adRe, p.adIm),
          cplx(p.halfExpAdRe, p.halfExpAdIm)};
}

// What one order of the Ewald mode sum did.
enum class Order { Added, Last, Overflow };

// Orders each way after which the Ewald mode sum has ended: the Gaussian
// e^{-xi^2 d} is below `limit` once |xi| > sqrt(ln(1/limit)/d), and z- lies
// in the upper half plane once Im beta sqrt(d) >= y E, which holds for
// Im beta >= sqrt(xi^2 - Re kappa^2) >= y/(2d) (beta computed by the kernel;
// a table is trusted to agree). NaN when an input is no number.
double spectral_reach(cplx k2, double alpha, double y, const Ewald& ew, double limit) {
  const double gauss = std::sqrt(std::max(0.0, std::log(1.0 / limit)) / ew.d);
  const double h = y / (2.0 * ew.d);
  const double upper = std::sqrt(std::max(0.0, k2.real()) + h * h);
  return std::fabs(alpha) + 1.0 + std::max(gauss, upper);
}

// Spectral part: mode terms with the Faddeeva function, from m = 0 outwards
// in each direction until e^{-xi^2 d} < eps/2/|H| (tested only where z- lies
// in the closed upper half plane). Returns 0, status::kKernelSpectralCap when
// a direction needs more than kMaxModes orders, or
// status::kKernelFaddeevaOverflow; the sums are then incomplete.
template <class Orders, bool Swap>
int32_t ewald_modes(const Orders& ord, double alpha, int32_t minusU, double dx, double y, const Ewald& ew,
                    double eps, Sums& s) {
  const double E = std::sqrt(ew.e2);
  const double yE = y * E;
  const cplx H = ew.halfExpAd * std::exp(-y * y * ew.e2);
  const double limit = 0.5 * eps / std::abs(H);
  if (!(spectral_reach(ord.k2, alpha, y, ew, limit) <= kMaxModes)) return status::kKernelSpectralCap;
  // One order; Last when the direction ends here (nothing added).
  auto order = [&](const cplx& p, double xi, double decay, const cplx& beta, const cplx& rec, bool test) {
    const cplx zc = beta * ew.sqrtd;
    const bool upper = zc.imag() - yE >= 0.0;  // z- in the closed upper half plane
    if (test && upper && decay < limit) return Order::Last;
    const cplx K0 = H * decay;
    cplx g, a;
    if (y == 0.0) {
      cplx w;
      if (!faddeeva(zc, w)) return Order::Overflow;
      g = 2.0 * rec * (K0 * w);
      a = 0.0;
    } else {
      // Below the real axis w(z) = 2 e^{-z^2} - w(-z); K0 2 e^{-z^2} is the
      // plain mode term e^{i beta y}. Both arguments have Im >= 0.
      const cplx zm(zc.real(), zc.imag() - yE);
      cplx wp, wm;
      if (!faddeeva(cplx(zc.real(), zc.imag() + yE), wp)) return Order::Overflow;
      if (zc.imag() == 0.0 && !upper) {
        // A propagating real-path order: -zm = -conj(zp), and
        // w(-conj z) = conj w(z) (both evaluations form it so, bit for bit).
        wm = std::conj(wp);
      } else if (!faddeeva(upper ? zm : -zm, wm)) {
        return Order::Overflow;
      }
      const cplx kwp = K0 * wp;
      const cplx kwm = upper ? K0 * wm : exp_i(beta, y) - K0 * wm;
      g = rec * (kwp + kwm);
      a = kwm - kwp;
    }
    add_mode<Swap>(s, p, xi, g, a);
    return Order::Added;
  };
  const cplx start = std::polar(1.0, minusU * dx);
  const double decay0 = std::exp(-alpha * alpha * ew.d);
  if (order(start, alpha, decay0, ord.b0, ord.r0, false) == Order::Overflow) {
    return status::kKernelFaddeevaOverflow;
  }
  const cplx stepPlus = std::polar(1.0, dx);
  // The Gaussian e^{-xi^2 d} of order n from that of order n - 1 by two
  // products (xi_n^2 - xi_{n-1}^2 = 2 dir alpha + 2n - 1): an exponential
  // per order was a tenth of a call; the relative rounding grows by one
  // unit per order, a few dozen orders at most.
  const double stepRatio = std::exp(-2.0 * ew.d);
  cplx beta, rec;
  for (const int dir : {-1, +1}) {
    const cplx step = dir < 0 ? std::conj(stepPlus) : stepPlus;
    cplx p = start;
    double decay = decay0, ratio = std::exp(-(2.0 * dir * alpha + 1.0) * ew.d);
    Order last = Order::Added;
    // Unreachable after spectral_reach for computed orders; a table whose
    // exponents disagree with kappa^2 could still come here.
    for (int n = 1; last == Order::Added; ++n) {
      if (n > kMaxModes) return status::kKernelSpectralCap;
      p *= step;
      const double xi = alpha + dir * n;
      decay *= ratio;
      ratio *= stepRatio;
      ord.at(n, dir, xi, beta, rec);
      last = order(p, xi, decay, beta, rec, true);
    }
    if (last == Order::Overflow) return status::kKernelFaddeevaOverflow;
  }
  return 0;
}

// Spatial part: lattice images x~ -+ 2 pi j until the image cut-off.
// Returns 0, or status::kKernelImageCap when a direction does not reach the
// cut-off within kMaxImages images (the sums are then incomplete).
template <bool Six, bool Swap, class C>
int32_t ewald_images(bool piece, double dx, const Coefs& c, const Ewald& ew, const EwaldCounts& ec, const C* coeffs,
                     Sums& s) {
  const double y = c.absY;
  const cplx bloch(ew.c2pi, ew.s2pi);
  double xt = dx;
  cplx o0 = 1.0;
  if (dx > std::numbers::pi) {
    xt = dx - kTwoPi;
    o0 = bloch;
  } else if (dx < -std::numbers::pi) {
    xt = dx + kTwoPi;
    o0 = std::conj(bloch);
  }
  // Images needed each way: z exceeds the cut-off once |X_j| >= 2 pi j - |xt|
  // passes sqrt(xmax/e2). Past this test the loops below end before their cap.
  const double reach = (std::sqrt(std::max(ew.xmax, 0.0) / ew.e2) + std::fabs(xt)) / kTwoPi + 1.0;
  if (!(reach < kMaxImages)) return status::kKernelImageCap;
  const double kt = c.a11 * c.a6 - c.a10 * c.a7;  // cross product of the two tangents
  // Returns false at the first image beyond the cut-off.
  auto image = [&](double Xj, const cplx& o) {
    const double z = (Xj * Xj + y * y) * ew.e2;
    C F0, F1;
    int32_t stop;
    ewald_term(stop, ec.nmin, z, F0, F1, ec.N, ew.xmax, coeffs);
    if (stop == -1) return false;
    const cplx oc = std::conj(o);
    const double gQ = c.a6 * y - c.a10 * Xj;
    s.P += F0 * o;
    s.Q += (gQ * F1) * o;
    double gR = 0.0, gB = 0.0, gN = 0.0;
    if constexpr (Swap) {
      gR = c.a11 * Xj - c.a7 * y;
      s.Pp += F0 * oc;
      s.R += (gR * F1) * oc;
    }
    if constexpr (Six) {
      gB = -(c.a8 * Xj + c.a10 * c.Y);
      s.B += (gB * F1) * o;
      if constexpr (Swap) {
        gN = c.a9 * Xj + c.a11 * c.Y;
        s.N += (gN * F1) * oc;
      }
    }
    if (z <= kCoincident) {
      const double T = std::exp(-z) / z;
      if constexpr (Six) {
        s.B += (gB * T) * o;
        if constexpr (Swap) s.N += (gN * T) * oc;
      }
      if (piece) {
        s.Q += (T * gQ) * o;
        if constexpr (Swap) s.R += (T * gR) * oc;
      } else if (std::fabs(kt) > ew.eps) {
        // Curvature limit along the curve. Its denominator t . offset
        // vanishes for an offset normal to the tangent, where no such limit
        // exists: the term is then left out, as for parallel tangents.
        const double scale = ew.eps * (std::fabs(Xj) + y);
        const double lim = kt * 2.0 * ew.d * std::exp(-z);
        const double dQ = c.a6 * Xj + c.a10 * y;
        if (std::fabs(dQ) > scale * (std::fabs(c.a6) + std::fabs(c.a10))) s.Q += (lim / dQ) * o;
        if constexpr (Swap) {
          const double dR = c.a7 * Xj + c.a11 * y;
          if (std::fabs(dR) > scale * (std::fabs(c.a7) + std::fabs(c.a11))) s.R += (lim / dR) * oc;
        }
      }
    }
    return true;
  };
  const cplx stepUp = bloch, stepDown = std::conj(bloch);
  cplx o = o0;
  for (int j = 0;; ++j) {
    if (j >= kMaxImages) return status::kKernelImageCap;
    if (!image(xt - kTwoPi * j, o)) break;
    o *= stepUp;
  }
  o = o0;
  for (int j = 1;; ++j) {
    if (j > kMaxImages) return status::kKernelImageCap;
    o *= stepDown;
    if (!image(xt + kTwoPi * j, o)) break;
  }
  return 0;
}

// ---- the incoming-wave correction (medium switch -1) --------------------------

// Switches the propagating orders |m| <= M-1 from e^{i beta y} to
// -e^{-i beta y}: added to the mode-type sums before assembly.
template <bool Swap>
void incoming_correction(const RealOrders& ord, double alpha, int32_t minusU, int32_t M, double dx, double y,
                         Sums& s) {
  auto corr = [&](const cplx& p, double xi, const cplx& beta, const cplx& rec) {
    if (!RealOrders::propagating(beta)) return;
    const double cs = std::cos(beta.real() * y), sn = std::sin(beta.real() * y);
    add_mode<Swap>(s, p, xi, -2.0 * cs * rec, cplx(0.0, -2.0 * sn));
  };
  const cplx start = std::polar(1.0, minusU * dx);
  const cplx stepPlus = std::polar(1.0, dx), stepMinus = std::conj(stepPlus);
  corr(start, alpha, ord.b0, ord.r0);
  // Orders beyond the table are evanescent; kernel set-up guarantees M < nsum.
  const int32_t last = std::min(M - 1, ord.nsum);
  cplx pm = start, pp = start, beta, rec;
  for (int n = 1; n <= last; ++n) {
    pm *= stepMinus;
    ord.at(n, -1, alpha - n, beta, rec);
    corr(pm, alpha - n, beta, rec);
    pp *= stepPlus;
    ord.at(n, +1, alpha + n, beta, rec);
    corr(pp, alpha + n, beta, rec);
  }
}

// ---- strongly absorbing media: the lattice sum of Hankel functions -------------

// With Im kappa > 0 the free-space kernel -i pi H0(kappa r) of one image
// falls like e^{-Im kappa r}. In a metal (kappa = 0.22 + 6.71i in units of
// the period 2 pi) every image beyond the nearest is below any accuracy the
// run asks, so the direct lattice sum takes one to three Hankel calls
// (about 0.3 us each) where the Ewald splitting takes about 3 us and the
// mode series of a pair just beyond its switch point up to 9 us.
//   value1 = -i pi sum_j e^{-i nu X_j} H0(kappa r_j),
//   value2 = i pi kappa sum_j e^{-i nu X_j} H1(kappa r_j) (cy1 y - cx1 X_j)/r_j,
// X_j = X - 2 pi j, r_j = |(X_j, y)|, and the swapped and six-value forms
// alike (the image terms of the Ewald splitting with F replaced by H).

// A reach (image_reach) beyond 2 pi (more than three images) is left to the
// Ewald splitting, whose cost does not grow with the reach.
constexpr double kImageSumReach = kTwoPi;
// Offsets beyond a thousand periods (no fill makes them) go to the Ewald
// splitting, whose image cap answers them with its status; here they would
// overflow the image indices.
constexpr double kImageSumOffset = 1000.0 * kTwoPi;

// Values 1..6 (as assemble() writes them) by the direct lattice sum; false,
// with v untouched, when the sum does not apply: no absorption, a reach
// beyond kImageSumReach, an offset beyond kImageSumOffset, an image that coincides with the point (E^2 r^2 <=
// kCoincident, where the Ewald splitting's own limits hold), or a Hankel
// evaluation that failed. The wave number and reach come from the records
// when they were set up for this kappa^2 and accuracy.
// Kept out of line: inlined into the kernels, GCC lays out its closing
// products as a cold block that calls the complex-multiply library routine
// every time (some 100 instructions a call on the metal path).
template <bool Six, bool Swap>
[[gnu::noinline]] bool image_sum(cplx kappa2, double X, const Coefs& c, double nu, const EwaldParamsComplex& ep, double eps, cplx* v) {
  const double e2 = ep.e2;
  // Equal with the same sign: a zero of the other sign may take the other
  // branch of the root; a NaN matches nothing.
  const auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
  const bool cached = same(kappa2.real(), ep.imageK2Re) && same(kappa2.imag(), ep.imageK2Im) && same(eps, ep.imageEps);
  const cplx kappa = cached ? cplx(ep.kappaRe, ep.kappaIm) : image_wave_number(kappa2);
  const double reach = cached ? ep.imageReach : image_reach(kappa, eps);
  if (!(reach <= kImageSumReach) || !(std::fabs(X) <= kImageSumOffset)) return false;
  const double y = c.absY;
  if (y >= reach) {
    for (int k = 0; k < 6; ++k) v[k] = 0.0;
    return true;
  }
  const double xr = std::sqrt(reach * reach - y * y);  // |X_j| beyond it: r_j > reach
  const int jlo = static_cast<int>(std::ceil((X - xr) / kTwoPi));
  const int jhi = static_cast<int>(std::floor((X + xr) / kTwoPi));
  cplx s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0;
  for (int j = jlo; j <= jhi; ++j) {
    const double Xj = X - kTwoPi * j;
    const double r2 = Xj * Xj + y * y;
    if (r2 * e2 <= kCoincident) return false;
    const double r = std::sqrt(r2);
    const cplx z = kappa * r;
    double hr[2], hi[2];
    int32_t nz = 0, ierr = 0;
    ZHANKEL01(z.real(), z.imag(), 0.0, 1, 1, 2, hr, hi, nz, ierr);
    if (nz < 0 || (ierr != 0 && ierr != 3)) return false;
    const cplx ph = std::polar(1.0, -nu * Xj);  // e^{-i nu X_j}
    const cplx h0 = cplx(hr[0], hi[0]), h1r = cplx(hr[1], hi[1]) / r;
    const cplx a = ph * h0, b = ph * h1r;
    s0 += a;
    s1 += b * (c.a6 * y - c.a10 * Xj);
    if constexpr (Six) s4 += b * (c.a8 * Xj + c.a10 * c.Y);
    if constexpr (Swap) {
      const cplx pc = std::conj(ph);
      s2 += pc * h0;
      s3 += (pc * h1r) * (c.a11 * Xj - c.a7 * y);
      if constexpr (Six) s5 -= (pc * h1r) * (c.a9 * Xj + c.a11 * c.Y);
    }
  }
  const cplx m0(0.0, -std::numbers::pi), m1 = cplx(0.0, std::numbers::pi) * kappa;
  v[0] = m0 * s0;
  v[1] = m1 * s1;
  if constexpr (Swap) {
    v[2] = m0 * s2;
    v[3] = m1 * s3;
    if constexpr (Six) v[5] = m1 * s5;
  }
  if constexpr (Six) v[4] = m1 * s4;
  return true;
}

// ---- one evaluation -------------------------------------------------------------

// Values 1..6 from the sums; imageScale = 2E^2, bloch = e^{-i nu X}.
template <bool Six, bool Swap>
void assemble(const Sums& s, const Coefs& c, double imageScale, const cplx& bloch, cplx* v) {
  const cplx bs = imageScale * bloch;
  v[0] = -bloch * s.P - I * s.G;
  v[1] = bs * s.Q + c.a6 * s.A - c.a10 * s.X;
  if constexpr (Swap) {
    const cplx bc = std::conj(bloch), bcs = imageScale * bc;
    v[2] = -bc * s.Pp - I * s.Gm;
    v[3] = bcs * s.R - c.a7 * s.Am - c.a11 * s.Xm;
    if constexpr (Six) v[5] = -bcs * s.N + c.a9 * s.Xm - c.sigma * c.a11 * s.Am;
  }
  if constexpr (Six) v[4] = -bs * s.B + c.a8 * s.X + c.sigma * c.a10 * s.A;
}

enum class Path { Dispatch, SeriesOnly, EwaldOnly };

// The sums of one evaluation: mode series or Ewald splitting. Returns 0 or
// the status of the first cap reached (or the Faddeeva overflow).
template <class Orders, class Setup, bool Six, bool Swap, bool ComplexForm>
int32_t sums(const Orders& ord, const Setup& k, bool piece, double X, const Coefs& c, Path path, int32_t mPair, Sums& s,
             double& imageScale) {
  const cplx kappa2 = k.kappa2;
  const double alpha = k.alpha, eps = k.eps;
  const KernelMedium& md = k.medium;
  const EwaldCounts& ec = k.ec;
  const double y = c.absY;
  if (!std::isfinite(X) || !std::isfinite(y) || !std::isfinite(kappa2.real()) || !std::isfinite(kappa2.imag())) {
    return status::kKernelNonFinite;
  }
  const double L = -std::log(0.5 * eps);
  const double q = ComplexForm ? std::abs(kappa2) : kappa2.real();
  const bool far = path == Path::SeriesOnly || (path == Path::Dispatch && 20.0 * q * y * y > L);
  imageScale = 0.0;
  if (far) {
    if (path != Path::SeriesOnly) {
      if (const int32_t st = series_length(kappa2.real(), alpha, y, L, ComplexForm, mPair); st != 0) return st;
    }
    mode_series<Orders, Swap>(ord, alpha, md.minusU, X, y, mPair, s);
    return 0;
  }
  if (ec.status != 0) return ec.status;  // the Ewald set-up could not reach the accuracy
  const Ewald ew = ewald_view(k.ep);
  if (const int32_t st = ewald_images<Six, Swap>(piece, X, c, ew, ec, k.eco.c, s); st != 0) return st;
  if (const int32_t st = ewald_modes<Orders, Swap>(ord, alpha, md.minusU, X, y, ew, eps, s); st != 0) return st;
  imageScale = 2.0 * ew.e2;
  return 0;
}

// The whole kernel: dispatch, sums, optional correction, assembly into v.
// mPairForced is the series length for Path::SeriesOnly. Returns 0, or the
// status of sums(); v then holds quiet NaNs, never a partial sum.
// Inlined into each kernel (with four_values below), so that every kernel is
// one function over its set-up record, as the optimiser would otherwise
// only do for some of them.
template <class Orders, class Setup, bool Six, bool Swap, bool ComplexForm>
[[gnu::always_inline]] inline int32_t evaluate(const Orders& ord, const Setup& k, bool piece, double X, const Coefs& c, cplx* v,
                 Path path = Path::Dispatch, int32_t mPairForced = 0, bool correct = true) {
  const cplx kappa2 = k.kappa2;
  const double alpha = k.alpha;
  const KernelMedium& md = k.medium;
  if constexpr (ComplexForm) {
    // Strongly absorbing media: the direct lattice sum where it applies.
    if (path == Path::Dispatch && std::isfinite(X) && std::isfinite(c.absY) && std::isfinite(kappa2.real()) &&
        std::isfinite(kappa2.imag()) && k.ec.status == 0 &&
        image_sum<Six, Swap>(kappa2, X, c, md.u + alpha, k.ep, k.eps, v)) {
      return 0;
    }
  }
  Sums s{};
  double imageScale = 0.0;
  const int32_t st = sums<Orders, Setup, Six, Swap, ComplexForm>(ord, k, piece, X, c, path, mPairForced, s, imageScale);
  if (st != 0) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int k = 0; k < 6; ++k) v[k] = cplx(nan, nan);
    return st;
  }
  if constexpr (!ComplexForm) {
    if (correct && md.switchWord == -1) incoming_correction<Swap>(ord, alpha, md.minusU, md.M, X, c.absY, s);
  }
  const double nu = md.u + alpha;
  assemble<Six, Swap>(s, c, imageScale, std::polar(1.0, -nu * X), v);
  return 0;
}

inline Coefs four_value_coefs(const KernelPair4& p) { return {p.cy1, p.cy2, 0.0, 0.0, p.cx1, p.cx2, p.y, p.y, 1.0}; }
inline Coefs six_value_coefs(const KernelPair6& p) {
  return {p.a6, p.a7, p.a8, p.a9, p.a10, p.a11, p.Y, p.absY, p.Y >= 0.0 ? 1.0 : -1.0};  // -0 counts as Y >= 0
}

// Four-value record from the six-value evaluation; returns its status.
template <class Orders, class Setup, bool Swap, bool ComplexForm>
[[gnu::always_inline]] inline int32_t four_values(const Orders& ord, const Setup& k, const KernelPair4& p, KernelValues4& values,
                    Path path = Path::Dispatch, int32_t mPair = 0, bool correct = true) {
  cplx v[6];
  const int32_t st = evaluate<Orders, Setup, false, Swap, ComplexForm>(ord, k, p.piece & 1, p.dx, four_value_coefs(p),
                                                                       v, path, mPair, correct);
  values.value[0] = v[0];
  values.value[1] = v[1];
  if constexpr (Swap) {
    values.value[2] = v[2];
    values.value[3] = v[3];
  }
  return st;
}

// The set-up with s - u in place of its alpha (the Ewald building blocks).
template <class Setup>
Setup at_bloch(const Setup& k, double s) {
  return Setup{k.kappa2, s - k.medium.u, k.medium, k.table, k.constants, k.ep, k.ec, k.eco, k.eps};
}

}  // namespace

// ---- four-value kernels -----------------------------------------------------------

int32_t GREEN1R(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<RealOrders, KernelSetupR, false, false>(ord, setup, pair, values);
}

int32_t GREENMAT1R(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<RealOrders, KernelSetupR, true, false>(ord, setup, pair, values);
}

int32_t GREEN1C(const KernelSetupC& setup, const KernelPair4& pair, KernelValues4& values) {
  const ComplexOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<ComplexOrders, KernelSetupC, true, true>(ord, setup, pair, values);
}

int32_t EWALD1R(const KernelSetupR& setup, double s, const KernelPair4& pair, KernelValues4& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<RealOrders, KernelSetupR, false, false>(ord, at_bloch(setup, s), pair, values, Path::EwaldOnly, 0,
                                                             false);
}

int32_t EWALD1C(const KernelSetupC& setup, double s, const KernelPair4& pair, KernelValues4& values) {
  const ComplexOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<ComplexOrders, KernelSetupC, true, true>(ord, at_bloch(setup, s), pair, values, Path::EwaldOnly);
}

int32_t RAYLEIGHSER1R(const KernelSetupR& setup, const KernelPair4& pair, int32_t mPair, KernelValues4& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<RealOrders, KernelSetupR, false, false>(ord, setup, pair, values, Path::SeriesOnly, mPair, false);
}

int32_t RAYLEIGHSERR(const KernelSetupR& setup, const KernelPair4& pair, int32_t mPair, KernelValues4& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<RealOrders, KernelSetupR, true, false>(ord, setup, pair, values, Path::SeriesOnly, mPair, false);
}

int32_t RAYLEIGHSERC(const KernelSetupC& setup, const KernelPair4& pair, int32_t mPair, KernelValues4& values) {
  const ComplexOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return four_values<ComplexOrders, KernelSetupC, true, true>(ord, setup, pair, values, Path::SeriesOnly, mPair);
}

void RAYLEIGHCORR(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values) {
  const KernelMedium& medium = setup.medium;
  const RealOrders ord(setup.table, medium, setup.constants, setup.kappa2);
  Sums s{};
  incoming_correction<true>(ord, setup.alpha, medium.minusU, medium.M, pair.dx, pair.y, s);
  cplx v[6];
  assemble<false, true>(s, four_value_coefs(pair), 0.0, std::polar(1.0, -(medium.u + setup.alpha) * pair.dx), v);
  for (int k = 0; k < 4; ++k) values.value[k] += v[k];
}

// ---- six-value kernels --------------------------------------------------------------

int32_t GREEN3R(const KernelSetupR& setup, const KernelPair6& pair, KernelValues6& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return evaluate<RealOrders, KernelSetupR, true, false, false>(ord, setup, pair.piece & 1, pair.X,
                                                                six_value_coefs(pair), values.value);
}

int32_t GREENMAT3R(const KernelSetupR& setup, const KernelPair6& pair, KernelValues6& values) {
  const RealOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return evaluate<RealOrders, KernelSetupR, true, true, false>(ord, setup, pair.piece & 1, pair.X,
                                                               six_value_coefs(pair), values.value);
}

int32_t GREEN3C(const KernelSetupC& setup, const KernelPair6& pair, KernelValues6& values) {
  const ComplexOrders ord(setup.table, setup.medium, setup.constants, setup.kappa2);
  return evaluate<ComplexOrders, KernelSetupC, true, true, true>(ord, setup, pair.piece & 1, pair.X,
                                                                 six_value_coefs(pair), values.value);
}

// ---- piece tests ----------------------------------------------------------------------

void CORNERBETWEEN(int32_t& flag, int32_t i, int32_t j, int32_t stride, int32_t count, const int32_t* cornerRows) {
  flag = 0;
  if (count <= 0) return;
  const int32_t lo = stride * (std::min(i, j) - 1) + 1, hi = stride * (std::max(i, j) - 1) + 1;
  bool between = false;
  for (int32_t k = 0; k < count; ++k) between = between || (cornerRows[k] > lo && cornerRows[k] < hi);
  if (!between) return;
  // Every corner inside [lo, hi]: the nodes are joined across the seam by a smooth piece.
  const bool allInside = cornerRows[count - 1] <= hi && cornerRows[0] >= lo;
  flag = allInside ? 0 : 1;
}

void SAMEPIECE(int32_t& flag, double t, double s, int32_t count, const double* cornerParams) {
  flag = 0;
  const double tol = D1MACH(4);
  int32_t kt = count + 1, ks = count + 1;
  for (int32_t k = 1; k <= count; ++k) {
    if (std::fabs(t - cornerParams[k - 1]) <= tol) return;  // t sits on a corner
    if (cornerParams[k - 1] > t) {
      kt = k;
      break;
    }
  }
  for (int32_t k = 1; k <= count; ++k) {
    if (cornerParams[k - 1] > s) {
      ks = k;
      break;
    }
  }
  flag = (kt != ks && std::abs(kt - ks) != count) ? 1 : 0;
}

}  // namespace grating
