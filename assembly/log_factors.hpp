// The kernels' own factors of the logarithmic weights near the diagonal,
// shared by the quasi-periodic graded fills and the free-space fill of an
// included body's interior.
//
// The single-layer value of a medium with wave number kappa behaves, for
// nearby points at offset (dx, dy) = observation - source, like
//   J0(kappa r) e^{-i beta dx} log r^2 + (smooth),
// beta the full Bloch number (0 for the free-space kernel), and the
// double-layer value (tangent (tx, ty) of the point whose normal it takes)
// like
//   -kappa^2 (J1(kappa r)/(kappa r)) (tx dy - ty dx) e^{-i beta dx} log r^2,
// and the conical coupling value (tangent at the source) has, besides its
// cotangent part, the log part with (tx dx + ty dy) in place of
// (tx dy - ty dx). (The cotangent part times its smooth factor minus the
// plain cotangent is smooth, so the cotangent weights need no factor.)
// The log weights integrate log(4 sin^2((t - tau)/2)) times a smooth factor
// exactly; taking that factor as 1 (the plain correction) leaves r^2 log r
// and r log r terms and a third-order rule. With the factors above the rule
// converges faster than any power of 1/N on smooth profiles. Far from the
// diagonal the factor is switched off smoothly (it must stay periodic and
// smooth over the whole curve), and the Bessel series stay short.
#pragma once
#include <complex>
#include <cstdint>

#include "geometry/profile_records.hpp"

namespace grating {

struct LogFactors {
  std::complex<double> kappa2;  // kappa^2 of the medium
  std::complex<double> kappa;   // its principal root
  bool real = true;             // kappa^2 real and >= 0: the series in real arithmetic
  double bloch = 0;             // full Bloch number u + alpha (0: free space)
  bool periodic = true;         // the nearest x-image carries the singularity
  double r_in = 0;              // factor exact up to here,
  double r_out = 0;             // and zero from here on
};

// The factors of a medium with wave number squared kappa2: quasi-periodic
// with Bloch number `bloch` when `periodic`, else the free-space kernel
// (bloch must then be 0: the interior field carries no phase).
LogFactors log_factors(std::complex<double> kappa2, double bloch, bool periodic);

// The factors of the log weight for observation node j and source node i:
// V for the single layer, D for the double layer with tangent (tx, ty),
// T for the conical coupling (tangent of the source).
struct WeightFactors {
  std::complex<double> V, D, T;
};
void log_weight_factors(const LogFactors& f, const NodeView& g, int32_t j, int32_t i, double tx, double ty,
                        WeightFactors& w);

}  // namespace grating
