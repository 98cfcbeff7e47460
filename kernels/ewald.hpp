// Ewald splitting of one medium: the set-up a fill runs once before its
// parallel loops, and the spatial term of one lattice image.
//
// With d the splitting parameter (E^2 = 1/(4d)) and c_q = (kappa^2 d)^q/q!,
// one image at distance r contributes F(X) = sum_q c_q E_{q+1}(X) at
// X = r^2/(4d); the kernels sum it over the lattice images.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

#include "kernels/kernel_records.hpp"
#include "kernels/special_functions.hpp"

namespace grating {

// Ewald records of a medium with real kappa^2 = a >= 0 and Bloch number s,
// for the kernel accuracy eps. Returns counts.status: 0, or
// status::kKernelTaylorCap when the Taylor coefficients do not fall below
// the accuracy within kEwaldMaxCoefficients terms (eps below about 8.6e-44,
// zero, negative or no number; a non-finite a). The records are written in
// either case; the kernels refuse records with a status.
int32_t EWALDINITR(double a, double s, EwaldParams& params, EwaldCounts& counts, EwaldCoefficients& coeffs,
                   double eps);

// The wave number with Im >= 0, the branch of the decaying H0(kappa r) and
// of the mode exponents beta_m.
inline cplx image_wave_number(const cplx& kappa2) {
  const cplx k = std::sqrt(kappa2);
  return k.imag() < 0.0 ? -k : k;
}

// How far the direct image sum of an absorbing medium reaches: an image is
// left out when its largest term, pi |kappa| |H1(kappa r)| <= pi |kappa|
// e^{-Im kappa r} (|kappa| r >= 2/pi), is below eps/2. Infinity when the sum
// does not apply (no absorption).
inline double image_reach(const cplx& kappa, double eps) {
  if (!(kappa.imag() > 0.0)) return std::numeric_limits<double>::infinity();
  const double a = std::max(1.0, std::abs(kappa));
  return (-std::log(0.5 * eps) + std::log(std::numbers::pi * a)) / kappa.imag();
}

// The same for a complex kappa^2 (complex-path media); also records the
// image sum's wave number and reach for kappa^2 = a and this accuracy.
int32_t EWALDINITC(cplx a, double s, EwaldParamsComplex& params, EwaldCounts& counts,
                   EwaldCoefficientsComplex& coeffs, double eps);

// Spatial term of one image with argument X = E^2 r^2 > 0.
// value = sum_{q=0..n} c_q E_{q+1}(X), deriv = -dvalue/dX = sum c_q E_q(X)
// without the singular E_0 = e^-X/X when X <= 1e-10 (the kernels add their
// own coincident terms). stop = -1 (value, deriv untouched) when X lies
// beyond the cut-off, else 0.
//
// Every image takes all N terms (q = 0..N). Cutting distant images to
// max(nmin, N - X) terms only holds the accuracy for kappa^2 d near 6: for
// small kappa^2 d the first omitted term c_{n+1} E_{n+2}(X) reaches 1e-8 at
// X of 5 while N is under 10. The extra terms cost a few multiply-adds.
// 1/i for the recurrence of E_i: the chain of one image is bound by the
// latency of each step, and a product is shorter than a quotient.
inline constexpr auto kEwaldReciprocals = [] {
  std::array<double, kEwaldMaxCoefficients + 1> r{};
  for (int i = 1; i <= kEwaldMaxCoefficients; ++i) r[i] = 1.0 / i;
  return r;
}();

template <class C>
inline void ewald_term(int32_t& stop, int32_t nmin, double X, C& value, C& deriv, int32_t N, double cutoff,
                       const C* coeffs) {
  if (X > cutoff) {
    stop = -1;
    return;
  }
  stop = 0;
  const double e = std::exp(-X);
  // Below 1e-10 the image coincides with the point: its E_0 is left out.
  deriv = X > 1e-10 ? C(e / X) : C(0.0);
  double E = EXPINTE1(X);
  value = C(E);
  const int32_t n = std::max(nmin, N);
  for (int32_t i = 1; i <= n; ++i) {
    deriv += coeffs[i - 1] * E;
    E = (e - X * E) * kEwaldReciprocals[i];  // E_{i+1} = (e^-X - X E_i)/i
    value += coeffs[i - 1] * E;
  }
}

// ad is not read; kept so that the calls read as the image-term routine is documented.
inline void EWALDTERMR(int32_t& stop, int32_t nmin, double /*ad*/, double X, double& value, double& deriv,
                       int32_t N, double cutoff, const double* coeffs) {
  ewald_term(stop, nmin, X, value, deriv, N, cutoff, coeffs);
}
inline void EWALDTERMC(int32_t& stop, int32_t nmin, cplx /*ad*/, double X, cplx& value, cplx& deriv, int32_t N,
                       double cutoff, const cplx* coeffs) {
  ewald_term(stop, nmin, X, value, deriv, N, cutoff, coeffs);
}

}  // namespace grating
