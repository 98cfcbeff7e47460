// The Ewald set-up of a layer medium in quelmara's solver: before the
// drivers fill any block for a medium, its Ewald records are prepared once,
// in the real form when K = k^2 - gamma^2 is real and in the complex form
// otherwise (the kernels' own set-ups, kernels/ewald.hpp).
#pragma once
#include <complex>

#include "assembly/graded_fills.hpp"

namespace grating::coupled {

// SERIESCOEFZC: the Ewald records of the medium with kappa^2 K (kappa^2
// real, K complex) and Bloch number alpha for the kernel accuracy eps:
// real form (records.real, records.coeffs) with a = kappa^2 Re K when Im K
// is exactly 0, else the complex form (records.complex,
// records.coeffsComplex) with A = kappa^2 K. Returns true for the complex
// form. records.counts.status carries a Taylor series that did not reach
// the accuracy to the kernels, which refuse such records.
bool SERIESCOEFZC(double kappa2, std::complex<double> K, double alpha, EwaldRecords& records, double eps);

}  // namespace grating::coupled
