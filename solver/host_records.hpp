// The records handed to the host: per diffraction order of a side its wave
// vector and the Cartesian components of its electric field, with the
// efficiency for a propagating order. MODERECTOP fills the cover side
// (reflected orders), MODERECBOTTOM the substrate side (transmitted ones).
#pragma once
#include <complex>

namespace grating {

// Doubles per record of either kind.
constexpr int kRecordDoubles = 10;

// One side's orders and the host's arrays for them.
//
// Contract: `coef` holds the combined vector (2M complex values as
// interleaved doubles, M = n2 - n1 + 1 + 2 nscat, order n's E_z coefficient
// at complex index n - (n1 - nscat), its B_z coefficient M further). The
// host sized `orders`/`records` for n2 - n1 + 1 orders and
// `evan_orders`/`evan_records` for 2 nscat slots; nothing is written outside
// them, whatever the orders' wave numbers say: an order of n1..n2 always
// takes a RayleighRecord at n - n1 (a last-bit negative beta^2 counts as
// grazing), an order outside it always takes an evanescent slot (a last-bit
// positive beta^2 counts as beta = 0). A null array is not written; a
// negative nscat writes nothing at all.
struct HostSide {
  int n1 = 0, n2 = -1, nscat = 0;
  const double* coef = nullptr;
  int* orders = nullptr;        // n2 - n1 + 1 entries
  double* records = nullptr;    // 10 (n2 - n1 + 1) doubles: RayleighRecord
  int* evan_orders = nullptr;   // 2 nscat entries
  double* evan_records = nullptr;  // 20 nscat doubles: EvanescentRecord
};

// Normalised wave quantities of the records. For the cover `k2` is k^2_c and
// `y` is y_T; for the substrate `k2` is k^2_s and `y` is y_B. a1, a2 are the
// incident amplitudes (already carrying exp(-i beta0 y_T)); sigma is the
// first value of the energy list and scales the field components.
struct RecordWave {
  double alpha = 0, beta0 = 1, sin_phi = 0, period = 1, phi_deg = 0, kappa2 = 0;
  double y = 0;
  std::complex<double> k2{1, 0};
  std::complex<double> a1{1, 0}, a2{0, 0};
  std::complex<double> eps_c{1, 0}, mu_c{1, 0};
  std::complex<double> n_s{1, 0}, eps_s{1, 0}, mu_s{1, 0};  // substrate only
  std::complex<double> sigma{1, 0};
};

void MODERECTOP(const HostSide& side, const RecordWave& wave);
void MODERECBOTTOM(const HostSide& side, const RecordWave& wave);

}  // namespace grating
