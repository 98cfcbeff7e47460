// Kernel parameters: Rayleigh exponents and the series constants C1, C2 of
// one medium, real and complex paths, and the set-up of an interface.
#include "kernels/kernel_params.hpp"

#include <algorithm>
#include <cmath>

#include "common/status_codes.hpp"

namespace grating {

namespace {

constexpr cplx I(0.0, 1.0);

// Kummer's comparison series w_n = (n+6)/(n(n+1)(n+2)(n+3)) ~ 1/n^3 and its
// closed tail sum over n >= M.
inline double kummer_term(double n) { return (1.0 / n) * (1.0 / (n + 1)) * (1.0 / (n + 2)) * (1.0 + 3.0 / (n + 3)); }
inline double kummer_tail(double M) { return 1.0 / M - 1.0 / (M + 1) + (1.0 / (M + 2) - 1.0 / (M + 1)) / 2.0; }

// Exponent with Im >= 0 of kappa^2 - x^2, the square formed in extended precision.
inline cplx complex_beta(cplx kappa2, long double x) {
  const long double re = static_cast<long double>(kappa2.real()) - x * x;
  cplx b = std::sqrt(cplx(static_cast<double>(re), kappa2.imag()));
  if (b.imag() < 0.0) b = -b;
  return b;
}

// A real-path order: stored exponent and stored reciprocal, and its
// contributions -i/beta and -x/beta to C1 and C2.
struct RealOrder {
  double b, r;
  cplx minusIOverBeta;  // -i/beta
  cplx overBeta;        // 1/beta
};
inline RealOrder real_order(double F, double x) {
  const double h = F - x * x;
  RealOrder o;
  if (h >= 0.0) {
    o.b = std::sqrt(h);
    o.r = 1.0 / o.b;
    o.minusIOverBeta = cplx(0.0, -o.r);
    o.overBeta = cplx(o.r, 0.0);
  } else {
    o.b = -std::sqrt(-h);
    o.r = 1.0 / o.b;
    o.minusIOverBeta = cplx(o.r, 0.0);  // -i/(i g) = -1/g
    o.overBeta = cplx(0.0, o.r);        // 1/(i g) = -i/g
  }
  return o;
}

template <class T>
void copy_sweep(const T* work, T* table, int32_t nsum, int32_t M) {
  for (int32_t n = 1; n < M; ++n) {
    table[n - 1] = work[4 * (n - 1)];
    table[nsum + n - 1] = work[4 * (n - 1) + 1];
    table[2 * nsum + n - 1] = work[4 * (n - 1) + 2];
    table[3 * nsum + n - 1] = work[4 * (n - 1) + 3];
  }
}

}  // namespace

int32_t KERNSUMR(double alpha, double F, int32_t nsum, int32_t& M, int32_t& nterms, double* table,
                 KernelConstants& constants, double* work, double eps) {
  const double H = F - alpha * alpha;
  double b0, r0;
  cplx C1, C2;
  if (H >= 0.0) {
    b0 = std::sqrt(H);
    r0 = 1.0 / b0;
    C1 = cplx(0.0, -r0);
    C2 = cplx(-alpha * r0, -2.0 * alpha);
  } else {  // order 0 evanescent: beta0 = i sqrt(-H), stored negative
    b0 = -std::sqrt(-H);
    r0 = 1.0 / b0;
    C1 = cplx(r0, 0.0);
    C2 = cplx(0.0, -alpha * (r0 + 2.0));
  }
  constants.c[0] = b0;
  constants.c[1] = r0;

  // Orders with a propagating member: plain terms, kept in the work array.
  for (int32_t n = 1;; ++n) {
    const double xm = alpha - n, xp = alpha + n;
    if (F - xm * xm < 0.0 && F - xp * xp < 0.0) {
      M = n;
      break;
    }
    // Order n still propagates, so M > n: the table cannot hold the sweep.
    if (n >= nsum - 1) {
      M = nsum;
      return status::kKernelTableShort;
    }
    const RealOrder om = real_order(F, xm), op = real_order(F, xp);
    work[4 * (n - 1)] = om.b;
    work[4 * (n - 1) + 1] = op.b;
    work[4 * (n - 1) + 2] = om.r;
    work[4 * (n - 1) + 3] = op.r;
    C1 += 2.0 / n + om.minusIOverBeta + op.minusIOverBeta;
    C2 += -xp * op.overBeta - xm * om.overBeta;
  }
  if (M >= nsum) return status::kKernelTableShort;
  copy_sweep(work, table, nsum, M);

  // Evanescent remainder, accelerated against the Kummer series.
  const double a2 = 2.0 * alpha * alpha;
  const double sigma = kummer_tail(M);
  C1 -= (F + a2) * sigma;
  C2 -= I * (2.0 * F * alpha * sigma);
  double s1 = 0.0, s2 = 0.0;  // the remainder is real in C1, imaginary in C2
  for (int32_t n = M;; ++n) {
    if (n - M >= kKernelSeriesCap) return status::kKernelSetupSeriesCap;
    const double nm = n - alpha, np = n + alpha;
    const double gm = std::sqrt(nm * nm - F), gp = std::sqrt(np * np - F);
    const double w = kummer_term(n);
    const double T1 = 2.0 / n - 1.0 / gm - 1.0 / gp + (F + a2) * w;
    const double T2 = np / gp - nm / gm + 2.0 * F * alpha * w;
    s1 += T1;
    s2 += T2;
    if (n <= nsum) {
      table[n - 1] = -gm;
      table[nsum + n - 1] = -gp;
      table[2 * nsum + n - 1] = -1.0 / gm;
      table[3 * nsum + n - 1] = -1.0 / gp;
    } else if (std::max(std::fabs(T1), std::fabs(T2)) <= 4.0 * eps / n) {
      nterms = n;
      break;
    }
  }
  C1 += s1;
  C2 += I * s2;
  constants.c[2] = C1.real();
  constants.c[3] = C1.imag();
  constants.c[4] = C2.real();
  constants.c[5] = C2.imag();
  return 0;
}

int32_t KERNSUMC(double alpha, double q, double mRe, double mIm, int32_t nsum, int32_t& M, int32_t& nterms,
                 cplx* table, KernelConstants& constants, cplx* work, double eps) {
  const cplx k2(q * mRe, q * mIm);
  const long double la = alpha;
  const cplx b0 = complex_beta(k2, la);
  const cplx r0 = 1.0 / b0;
  cplx C1 = -I * r0;
  cplx C2 = -alpha * r0 - 2.0 * I * alpha;
  constants.c[0] = b0.real();
  constants.c[1] = b0.imag();
  constants.c[2] = r0.real();
  constants.c[3] = r0.imag();

  // Orders up to the last one with (alpha+n)^2 < Re kappa^2: plain terms.
  for (int32_t n = 1;; ++n) {
    if (n >= nsum) {  // M would be n + 1 > nsum
      M = n + 1;
      return status::kKernelTableShort;
    }
    const cplx bm = complex_beta(k2, static_cast<long double>(n) - la);
    const cplx bp = complex_beta(k2, static_cast<long double>(n) + la);
    const cplx rm = 1.0 / bm, rp = 1.0 / bp;
    work[4 * (n - 1)] = bm;
    work[4 * (n - 1) + 1] = bp;
    work[4 * (n - 1) + 2] = rm;
    work[4 * (n - 1) + 3] = rp;
    C1 += 2.0 / n - I * rm - I * rp;
    C2 += -(alpha + n) * rp - (alpha - n) * rm;
    if (!(k2.real() > (alpha + n) * (alpha + n))) {
      M = n + 1;
      break;
    }
  }
  if (M >= nsum) return status::kKernelTableShort;
  copy_sweep(work, table, nsum, M);

  const cplx F2 = k2 + 2.0 * alpha * alpha;
  const cplx F3 = 2.0 * I * k2 * alpha;
  const double sigma = kummer_tail(M);
  C1 -= F2 * sigma;
  C2 -= F3 * sigma;
  for (int32_t n = M;; ++n) {
    if (n - M >= kKernelSeriesCap) return status::kKernelSetupSeriesCap;
    const cplx bm = complex_beta(k2, static_cast<long double>(n) - la);
    const cplx bp = complex_beta(k2, static_cast<long double>(n) + la);
    const cplx rm = 1.0 / bm, rp = 1.0 / bp;
    const double w = kummer_term(n);
    const cplx T1 = 2.0 / n - I * rm - I * rp + F2 * w;
    const cplx T2 = -(alpha + n) * rp - (alpha - n) * rm + F3 * w;
    C1 += T1;
    C2 += T2;
    if (n <= nsum) {
      table[n - 1] = bm;
      table[nsum + n - 1] = bp;
      table[2 * nsum + n - 1] = rm;
      table[3 * nsum + n - 1] = rp;
    } else if (std::max(std::abs(T1), std::abs(T2)) <= 4.0 * eps / n) {
      nterms = n;
      break;
    }
  }
  constants.c[4] = C1.real();
  constants.c[5] = C1.imag();
  constants.c[6] = C2.real();
  constants.c[7] = C2.imag();
  return 0;
}

int32_t bloch_integer(double v) {
  if (v == 0.5) return 0;
  return static_cast<int32_t>(v < 0.0 ? std::trunc(v - 0.5) : std::trunc(v + 0.5));
}

namespace {

// |m| below this (the single-precision constant 1e-6) is no medium at all.
constexpr double kMinMaterialModulus = static_cast<double>(1e-6f);

// Set-up of one medium; returns 0 or its status, failCode
// (status::kZeroWaveNumber or status::kLowerZeroWaveNumber) for a vanishing
// material. Leaves the records as they were on every refusal
// (KernelConstants then hold the new beta0 for 160).
int32_t setup_medium(KernelMedium& medium, KernelConstants& constants, double alpha, double q, cplx m, double* table,
                     const KernelSettings& set, int32_t failCode, int32_t& nterms) {
  const long double mr = m.real(), mi = m.imag();
  if (std::sqrt(mr * mr + mi * mi) < kMinMaterialModulus) {
    if (failCode == status::kZeroWaveNumber) nterms = 0;
    return failCode;
  }
  const int32_t nsum = set.nsum;
  const bool complexPath = m.imag() != 0.0 || m.real() < 0.0;
  int32_t M = 0, cut = 0, status;
  if (complexPath) {
    status = KERNSUMC(alpha, q, m.real(), m.imag(), nsum, M, cut, reinterpret_cast<cplx*>(table), constants,
                      reinterpret_cast<cplx*>(set.work), set.eps);
  } else {
    status = KERNSUMR(alpha, q * m.real(), nsum, M, cut, table, constants, set.work, set.eps);
  }
  if (status != 0) return status;
  const int32_t u = medium.u;
  medium = KernelMedium{nsum, 2 * nsum, 3 * nsum, M, u, -u, complexPath ? 0 : set.switchWord, complexPath ? 1 : 0};
  nterms = std::max(nterms, cut);
  return 0;
}

}  // namespace

void KERNPARAM(KernelCommon& kc, bool first, double v, double q, KernelMaterials m, KernelTables tables,
               const KernelSettings& set, int32_t& code, int32_t& nterms) {
  code = 0;
  nterms = 0;
  const int32_t lowerSwitch = kc.lower.switchWord;
  if (first) {
    const int32_t u = bloch_integer(v);
    kc.alpha = v - u;
    kc.upper.u = kc.lower.u = u;
    kc.upper.minusU = kc.lower.minusU = -u;
  } else {
    kc.lower = kc.upper;
    kc.lowerConstants = kc.upperConstants;
  }
  code = setup_medium(kc.upper, kc.upperConstants, kc.alpha, q, m.upper, tables.upper, set, status::kZeroWaveNumber,
                      nterms);
  if (code != 0 || !first || lowerSwitch == 1) return;
  code = setup_medium(kc.lower, kc.lowerConstants, kc.alpha, q, m.lower, tables.lower, set,
                      status::kLowerZeroWaveNumber, nterms);
}

void KERNPARAMC(KernelCommon& kc, double q, cplx m, double* table, const KernelSettings& set, int32_t& code,
                int32_t& nterms) {
  code = 0;
  nterms = 0;
  kc.lower.u = kc.upper.u;
  kc.lower.minusU = kc.upper.minusU;
  code = setup_medium(kc.lower, kc.lowerConstants, kc.alpha, q, m, table, set, status::kZeroWaveNumber, nterms);
}

}  // namespace grating
