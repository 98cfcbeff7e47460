// Ewald set-up of one medium: splitting parameter, Taylor coefficients of
// the spatial series and the image cut-off.
#include "kernels/ewald.hpp"

#include <cmath>
#include <numbers>

namespace grating {

namespace {

// kappa^2 d is kept at modulus <= 6 so that the Taylor coefficients stay
// short; below |kappa^2| = 2 the plain d = 1 already does that.
constexpr double kSmallKappa2 = 2.0;
constexpr double kTaylorArgument = 6.0;

// Coefficients c_i = ad^i / i! until i*|c_i| < 0.2 eps with i >= nmin
// (capped at the record's 70); returns N.
template <class C>
int32_t taylor_coefficients(C ad, int32_t nmin, double eps, C* c) {
  c[0] = ad;
  int32_t i = 2;
  for (; i <= kEwaldMaxCoefficients; ++i) {
    c[i - 1] = ad * c[i - 2] / static_cast<double>(i);
    if (i * std::abs(c[i - 1]) < 0.2 * eps && i >= nmin) break;
  }
  return std::min<int32_t>(i, kEwaldMaxCoefficients);
}

// Argument beyond which the leading omitted term of an image is below eps/2.
// Every image carries c_0 = 1 as well: for |kappa^2 d| < 1 the coefficient
// c_{nmin-1} = kappa^2 d understates the image (kappa^2 = 1e-4, eps = 1e-8
// would drop images of size 1e-6), so the larger of the two leads.
double image_cutoff(double cLead, int32_t nmin, double eps) {
  return -std::log(0.5 * eps / std::max(cLead, 1.0)) - std::log(static_cast<double>(nmin - 1));
}

}  // namespace

void EWALDINITR(double a, double s, EwaldParams& params, EwaldCounts& counts, EwaldCoefficients& coeffs,
                double eps) {
  double d = 1.0, ad = a;
  int32_t nmin = 2;
  if (a > kSmallKappa2) {
    d = kTaylorArgument / a;
    ad = kTaylorArgument;
    nmin = 6;
  }
  const double twoPiS = 2.0 * std::numbers::pi * s;
  params.d = d;
  params.sqrtd = std::sqrt(d);
  params.ad = ad;
  params.e2 = 0.25 / d;
  params.eps = D1MACH(4);
  params.cos2pis = std::cos(twoPiS);
  params.sin2pis = std::sin(twoPiS);
  counts.nmin = nmin;
  counts.N = taylor_coefficients(ad, nmin, eps, coeffs.c);
  params.xmax = image_cutoff(coeffs.c[nmin - 2], nmin, eps);
}

void EWALDINITC(cplx a, double s, EwaldParamsComplex& params, EwaldCounts& counts,
                EwaldCoefficientsComplex& coeffs, double eps) {
  const long double are = a.real(), aim = a.imag();
  const double mod = static_cast<double>(std::sqrt(are * are + aim * aim));
  double d = 1.0;
  cplx ad = a;
  int32_t nmin = 2;
  if (mod > kSmallKappa2) {
    d = kTaylorArgument / mod;
    ad = a * d;
    nmin = 6;
  }
  const double twoPiS = 2.0 * std::numbers::pi * s;
  const cplx halfExp = 0.5 * std::exp(ad);
  params.d = d;
  params.sqrtd = std::sqrt(d);
  params.e2 = 0.25 / d;
  params.eps = D1MACH(4);
  params.adRe = ad.real();
  params.adIm = ad.imag();
  params.halfExpAdRe = halfExp.real();
  params.halfExpAdIm = halfExp.imag();
  params.cos2pis = std::cos(twoPiS);
  params.sin2pis = std::sin(twoPiS);
  counts.nmin = nmin;
  counts.N = taylor_coefficients(ad, nmin, eps, coeffs.c);
  params.xmax = image_cutoff(std::abs(coeffs.c[nmin - 2]), nmin, eps);
}

}  // namespace grating
