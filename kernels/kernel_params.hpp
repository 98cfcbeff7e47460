// Kernel parameters of the media of one interface: Bloch split, Rayleigh
// exponents of the diffraction orders (tabulated), and the two series
// constants C1, C2 of the diagonal terms.
//
// Everything is passed in: the caller owns the KernelCommon record, the
// tables, the work array and the kernel accuracy, so that each library keeps
// its own copies.
//
// Tables (RayleighTable): 4 blocks of nsum elements, for n = 1..nsum:
// beta(alpha-n), beta(alpha+n), 1/beta(alpha-n), 1/beta(alpha+n). A real-path
// medium stores doubles (a negative exponent b stands for i|b|, its stored
// reciprocal r for i*r); a complex-path medium stores complex values
// (interleaved re, im). The caller provides 8*nsum doubles per table so that
// either path fits, and a work array of 8*nsum doubles.
//
// Status codes (common/status_codes.hpp): 0 success; kZeroWaveNumber (150)
// |m| of the upper medium (of the one medium in KERNPARAMC) below 1e-6;
// kLowerZeroWaveNumber (140) |m| of the lower medium below 1e-6 (first call
// of KERNPARAM); kKernelTableShort (160) table too short (M >= nsum);
// kKernelSetupSeriesCap (170) the remainder series did not meet the
// accuracy within kKernelSeriesCap terms (only reachable with non-finite
// input).
#pragma once
#include <cstdint>

#include "kernels/kernel_records.hpp"

namespace grating {

constexpr int32_t kKernelSeriesCap = 100000000;

// What every medium's set-up of one call shares: the work array (8*nsum
// doubles), the kernel switch word of a real-path medium, the table length
// nsum and the series accuracy.
struct KernelSettings {
  double* work;
  int32_t switchWord;
  int32_t nsum;
  double eps;
};

// The materials m of the upper and the lower medium (kappa^2 = q*m).
struct KernelMaterials {
  cplx upper;
  cplx lower;
};

// The caller's Rayleigh tables of the two media (8*nsum doubles each).
struct KernelTables {
  double* upper;
  double* lower;
};

// Sets up the upper medium with mUpper; with first also the Bloch split of v
// and the lower medium with mLower (skipped when the lower switch is 1).
// With first false the upper records are first copied onto the lower ones.
// nterms: the largest cut index of the series over the media set up.
void KERNPARAM(KernelCommon& kc, bool first, double v, double q, KernelMaterials m, KernelTables tables,
               const KernelSettings& set, int32_t& code, int32_t& nterms);

// Sets up the lower medium alone with m (layer or inclusion material),
// keeping alpha and u of the upper record.
void KERNPARAMC(KernelCommon& kc, double q, cplx m, double* table, const KernelSettings& set, int32_t& code,
                int32_t& nterms);

// Complex-path core for one medium, kappa^2 = q*(mRe + i mIm). Returns 0,
// 160 (M >= nsum: table untouched, constants hold the new beta0 only) or 170.
// work: at least 4*nsum complex values.
int32_t KERNSUMC(double alpha, double q, double mRe, double mIm, int32_t nsum, int32_t& M, int32_t& nterms,
                 cplx* table, KernelConstants& constants, cplx* work, double eps);

// Real-path core for one medium with kappa^2 >= 0 given directly; same
// results as the real path of KERNPARAM. work: at least 4*nsum doubles.
int32_t KERNSUMR(double alpha, double kappa2, int32_t nsum, int32_t& M, int32_t& nterms, double* table,
                 KernelConstants& constants, double* work, double eps);

// w = conj(z)/|z|^2 (no scaling, no test for z = 0).
inline void CRECIP(cplx& w, cplx z) {
  const double m2 = z.real() * z.real() + z.imag() * z.imag();
  w = cplx(z.real() / m2, -z.imag() / m2);
}

// The integer nearest to the Bloch number v (ties away from zero, but 0 for
// v = 0.5), so that alpha = v - u lies in [-1/2, 1/2].
int32_t bloch_integer(double v);

}  // namespace grating
