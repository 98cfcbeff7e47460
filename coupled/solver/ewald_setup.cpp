// The Ewald set-up of a layer medium (see ewald_setup.hpp).
#include "coupled/solver/ewald_setup.hpp"

#include "kernels/ewald.hpp"

namespace grating::coupled {

bool SERIESCOEFZC(double kappa2, std::complex<double> K, double alpha, EwaldRecords& records, double eps) {
  if (K.imag() == 0.0) {
    EWALDINITR(kappa2 * K.real(), alpha, records.real, records.counts, records.coeffs, eps);
    return false;
  }
  EWALDINITC(kappa2 * K, alpha, records.complex, records.counts, records.coeffsComplex, eps);
  return true;
}

}  // namespace grating::coupled
