// Ewald set-up of one medium: splitting parameter, Taylor coefficients of
// the spatial series and the image cut-off.
#include "kernels/ewald.hpp"

#include <cmath>
#include <numbers>

#include "common/status_codes.hpp"

namespace grating {

namespace {

// kappa^2 d is kept at modulus <= 6 so that the Taylor coefficients stay
// short; below |kappa^2| = 2 the plain d = 1 already does that.
constexpr double kSmallKappa2 = 2.0;
constexpr double kTaylorArgument = 6.0;

// Coefficients c_i = ad^i / i! until i*|c_i| < 0.2 eps with i >= nmin, at
// most the record's 70; N := the last i. Returns 0, or
// status::kKernelTaylorCap when the test never held (N is then 70 and the
// series falls short of the accuracy). With |ad| <= 6, as the set-ups make
// it, the test holds by i = 41 for eps >= 1e-15 (the run's least accuracy);
// it can fail only for eps below 70 * 6^70/70!/0.2 = 8.6e-44, or an eps or
// ad that is no finite number.
template <class C>
int32_t taylor_coefficients(C ad, int32_t nmin, double eps, C* c, int32_t& N) {
  c[0] = ad;
  for (int32_t i = 2; i <= kEwaldMaxCoefficients; ++i) {
    c[i - 1] = ad * c[i - 2] / static_cast<double>(i);
    if (i * std::abs(c[i - 1]) < 0.2 * eps && i >= nmin) {
      N = i;
      return 0;
    }
  }
  N = kEwaldMaxCoefficients;
  return status::kKernelTaylorCap;
}

// Argument beyond which the leading omitted term of an image is below eps/2.
// Every image carries c_0 = 1 as well: for |kappa^2 d| < 1 the coefficient
// c_{nmin-1} = kappa^2 d understates the image (kappa^2 = 1e-4, eps = 1e-8
// would drop images of size 1e-6), so the larger of the two leads.
double image_cutoff(double cLead, int32_t nmin, double eps) {
  return -std::log(0.5 * eps / std::max(cLead, 1.0)) - std::log(static_cast<double>(nmin - 1));
}

}  // namespace

int32_t EWALDINITR(double a, double s, EwaldParams& params, EwaldCounts& counts, EwaldCoefficients& coeffs,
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
  counts.status = taylor_coefficients(ad, nmin, eps, coeffs.c, counts.N);
  params.xmax = image_cutoff(coeffs.c[nmin - 2], nmin, eps);
  return counts.status;
}

int32_t EWALDINITC(cplx a, double s, EwaldParamsComplex& params, EwaldCounts& counts,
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
  counts.status = taylor_coefficients(ad, nmin, eps, coeffs.c, counts.N);
  params.xmax = image_cutoff(std::abs(coeffs.c[nmin - 2]), nmin, eps);
  const cplx kappa = image_wave_number(a);
  params.imageK2Re = a.real();
  params.imageK2Im = a.imag();
  params.imageEps = eps;
  params.kappaRe = kappa.real();
  params.kappaIm = kappa.imag();
  params.imageReach = image_reach(kappa, eps);
  return counts.status;
}

}  // namespace grating
