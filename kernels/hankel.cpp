// H0 and H1 of the first kind from the modified Bessel functions K0, K1 of
// zeta = -i z: power series for |zeta| <= 2, Miller's backward recurrence
// (with a forward recurrence choosing its start for large |zeta|) beyond,
// and rescaling with underflow tests when Re zeta is large.
#include "kernels/hankel.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>

#include "common/math_constants.hpp"
#include "kernels/special_functions.hpp"

namespace grating {

namespace {

using cplx = std::complex<double>;

// Machine constants of the algorithm, fixed once at load time (namespace-scope
// initialisation), never computed lazily inside a parallel region.
struct HankelConstants {
  double tol, rtol, ascle, elim, alim, rmax, rsig;
  double r2, bry;
  double css[3], csr[3];
};

HankelConstants make_constants() {
  HankelConstants c{};
  c.tol = std::max(D1MACH(4), 1e-18);
  c.rtol = 1.0 / c.tol;
  const double ufl = 1000.0 * D1MACH(1);
  c.ascle = ufl / c.tol;
  const int k = std::min(std::abs(I1MACH(15)), std::abs(I1MACH(16)));
  c.elim = 2.303 * (k * D1MACH(5) - 3.0);  // exp(-elim) is safely above underflow
  c.alim = c.elim + std::max(-2.303 * D1MACH(5) * (I1MACH(14) - 1), -41.45);
  c.rmax = std::min(0.5 / c.tol, 0.5 * I1MACH(9));  // beyond it sin/cos of z lose all digits
  c.rsig = std::sqrt(c.rmax);
  // |zeta| from which the recurrence start is found by a forward recurrence.
  const double digits = std::min(std::max((I1MACH(14) - 1) * 3.321928094 * D1MACH(5), 12.0), 60.0);
  c.r2 = 2.0 / 3.0 * digits - 6.0;
  c.bry = 1000.0 * D1MACH(1) / c.tol;
  c.css[0] = c.rtol; c.css[1] = 1.0; c.css[2] = c.tol;
  c.csr[0] = c.tol;  c.csr[1] = 1.0; c.csr[2] = c.rtol;
  return c;
}

const HankelConstants kC = make_constants();

using math::kEulerGamma;
constexpr double kTwoOverPi = 0.6366197723675814;
constexpr double kSqrtHalfPi = 1.2533141373155003;
constexpr int kForwardSteps = 30;  // cap of the forward recurrence; reaching it gives nz = -2
// Cap of the power series of K0, K1. It cannot be reached: after k terms the
// series' test quantity is a1 = t1^k / k! with t1 = |zeta|^2/4 <= 1, because
// ZKBESSEL01 takes the series only when rho = |zeta| <= 2 (a NaN fails that
// test and takes the recurrence); ZHANKEL01 refuses |z| < tol before. With
// tol = 2^-52 (fixed at load time) a1 <= 1/k! falls below tol at k = 18,
// which k_series_worst_terms() counts and the static_assert holds below cap.
constexpr int kSeriesCap = 100;
constexpr int k_series_worst_terms() {
  double a1 = 1.0, ak = 1.0;
  int k = 0;
  do {
    a1 /= ak;  // t1 = 1, the largest the branch admits
    ak += 1.0;
    ++k;
  } while (a1 > DBL_EPSILON);  // tol = max(D1MACH(4), 1e-18) = DBL_EPSILON
  return k;
}
static_assert(k_series_worst_terms() < kSeriesCap, "the K0/K1 power series cap must stay unreachable");

// 1 when y underflows in one part while the other part is relatively tiny.
int ZUNDERCHK(cplx y, double ascle, double tol) {
  const double a = std::fabs(y.real()), b = std::fabs(y.imag());
  const double lo = std::min(a, b), hi = std::max(a, b);
  return (lo <= ascle && hi < lo / tol) ? 1 : 0;
}

// Rescales the two members of the scaled path by exp(-zeta)/tol and zeroes
// those that underflow; nz counts them (member 1 is dropped with member 2).
void ZKSCALE(cplx zeta, cplx cy[2], int32_t& nz, double ascle, double tol, double elim) {
  const cplx e = std::exp(-zeta) / tol;
  bool lost[2];
  for (int k = 0; k < 2; ++k) {
    const cplx y = cy[k];
    const double a = std::abs(y);
    cy[k] = 0.0;
    lost[k] = true;
    if (std::log(a) - zeta.real() >= -elim) {
      const cplx c = y * e;
      if (ZUNDERCHK(c, ascle, tol) == 0) {
        cy[k] = c;
        lost[k] = false;
      }
    }
  }
  if (lost[1]) {
    cy[0] = 0.0;
    nz = 2;
  } else {
    nz = lost[0] ? 1 : 0;
  }
}

// K0, K1 for |zeta| <= 2 by their power series.
void k_series(cplx zeta, double rho, cplx cy[2], double tol, double alim) {
  const cplx rz = 2.0 * std::conj(zeta) / (rho * rho);
  const cplx smu = std::log(rz);
  cplx f = smu - kEulerGamma;
  double p = 0.5, q = 0.5;
  cplx s1 = f, s2 = p;
  cplx ck = 1.0;
  double a1 = 1.0, ak = 1.0, bk = 1.0;
  const cplx cz = zeta * zeta * 0.25;
  const double t1 = rho * rho * 0.25;
  for (int it = 0; it < kSeriesCap; ++it) {
    f = (f * ak + p + q) / bk;
    p /= ak;
    q /= ak;
    ck = ck * cz / ak;
    s1 += ck * f;
    s2 += ck * (p - f * ak);
    a1 = a1 * t1 / ak;
    bk += 2.0 * ak + 1.0;
    ak += 1.0;
    if (a1 <= tol) break;
  }
  const int kflag = std::fabs(smu.real()) > alim ? 2 : 1;  // 0-based index of css/csr
  s1 *= kC.css[kflag];
  s2 = s2 * rz * kC.css[kflag];
  cy[0] = s1 * kC.csr[kflag];
  cy[1] = s2 * kC.csr[kflag];
}

// K0, K1 of zeta (Re zeta >= 0). nz as in ZHANKEL01.
void ZKBESSEL01(cplx zeta, cplx cy[2], int32_t& nz, double tol, double elim, double alim) {
  const double rho = std::abs(zeta);
  nz = 0;
  if (rho <= 2.0) {
    k_series(zeta, rho, cy, tol, alim);
    return;
  }
  cplx coef = kSqrtHalfPi / std::sqrt(zeta);
  const bool scaled = zeta.real() > alim;  // exp(-zeta) would underflow: apply it later
  if (!scaled) coef *= std::exp(-zeta);
  // |nu^2 - 1/4| for nu = 0. The forward recurrence below advances its own
  // copy: the backward recurrence needs the original value.
  constexpr double fhs0 = 0.25;
  const double t1 = zeta.real() == 0.0 ? std::numbers::pi / 2 : std::fabs(std::atan(zeta.imag() / zeta.real()));
  double fk;
  if (rho < kC.r2) {
    const double A = (std::log(1.8976999933151775 / (tol * std::pow(rho, 0.25))) +
                      rho * std::cos(3.0 * t1 / (1.0 + rho)) / (1.0 + 0.008 * rho)) /
                     std::cos(14.7 * t1 / (28.0 + rho));
    fk = 0.12125 * A * A / rho + 1.5;
  } else {
    const double etest = 1.0 / (std::numbers::pi * rho * tol);
    fk = 1.0;
    if (etest >= 1.0) {
      double fks = 2.0, ck = 2.0 * rho + 2.0, p1 = 0.0, p2 = 1.0, fhs = fhs0;
      bool found = false;
      for (int i = 0; i < kForwardSteps; ++i) {
        const double ak = fhs / fks;
        const double cb = ck / (fk + 1.0);
        const double pt = p2;
        p2 = cb * p2 - p1 * ak;
        p1 = pt;
        ck += 2.0;
        fks += 2.0 * fk + 2.0;
        fhs += 2.0 * fk;
        fk += 1.0;
        if (std::fabs(p2) * fk > etest) {
          found = true;
          break;
        }
      }
      if (!found) {
        nz = -2;
        return;
      }
    }
    fk += 6.0 / std::numbers::pi * t1 * std::sqrt(kC.r2 / rho);
  }
  // Miller's backward recurrence, normalised by the sum of its members.
  const int k = static_cast<int>(fk);
  fk = k;
  double fks = fk * fk;
  cplx p1 = 0.0, p2 = tol, cs = tol;
  for (int i = 1; i <= k; ++i) {
    const double a1 = fks - fk;
    const double ak = (fks + fk) / (a1 + fhs0);
    const double rak = 2.0 / (fk + 1.0);
    const cplx cb((fk + zeta.real()) * rak, zeta.imag() * rak);
    const cplx pt = p2;
    p2 = (p2 * cb - p1) * ak;
    p1 = pt;
    cs += p2;
    fks = a1 - fk + 1.0;
    fk -= 1.0;
  }
  const double acs = std::abs(cs);
  const cplx s1 = coef * (p2 / acs) * (std::conj(cs) / acs);
  const cplx s2 = s1 * (1.0 + (0.5 - p1 / p2) / zeta);
  cy[0] = s1;
  cy[1] = s2;
  if (scaled) {
    ZKSCALE(zeta, cy, nz, kC.bry, tol, elim);
    for (int j = nz; j < 2; ++j) cy[j] *= tol;
  }
}

}  // namespace

void ZHANKEL01(double zr, double zi, double /*fnu*/, int32_t /*kode*/, int32_t /*m*/, int32_t /*n*/, double* cyr,
               double* cyi, int32_t& nz, int32_t& ierr) {
  const long double lzr = zr, lzi = zi;
  const double a = static_cast<double>(std::sqrt(lzr * lzr + lzi * lzi));
  if (a < kC.tol) {
    ierr = 1;
    return;
  }
  if (a > kC.rmax) {
    nz = 0;
    ierr = 4;
    return;
  }
  nz = 0;
  ierr = a > kC.rsig ? 3 : 0;
  const cplx zeta(zi, -zr);
  cplx K[2] = {0.0, 0.0};
  ZKBESSEL01(zeta, K, nz, kC.tol, kC.elim, kC.alim);
  // H0 = -(2i/pi) K0, H1 = -(2/pi) K1; tiny values are lifted before the
  // multiplication so that it cannot underflow.
  for (int j = 0; j < 2; ++j) {
    double p = K[j].real(), q = K[j].imag(), f = 1.0;
    if (std::max(std::fabs(p), std::fabs(q)) <= kC.ascle) {
      p *= kC.rtol;
      q *= kC.rtol;
      f = kC.tol;
    }
    if (j == 0) {
      cyr[0] = kTwoOverPi * q * f;
      cyi[0] = -kTwoOverPi * p * f;
    } else {
      cyr[1] = -kTwoOverPi * p * f;
      cyi[1] = -kTwoOverPi * q * f;
    }
  }
}

}  // namespace grating
