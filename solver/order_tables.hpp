// The order tables of one computation: one console row and one results row
// per propagating order of a side, with the efficiency sum over the side's
// order window and the L1 difference to the previous discretisation level.
// Classical mounting: OUTTTE, OUTBTE (TE, cover / substrate), OUTTTM, OUTBTM
// (TM); conical mounting: OUTTCO (cover), OUTBCO (substrate).
#pragma once
#include <complex>

namespace grating {

// One side's orders as a table reads them.
//
// Contract: nscat >= 0; `coef` holds the side's combined vector of 2M
// complex values as interleaved (re, im) doubles, M = n2 - n1 + 1 + 2 nscat,
// order n's E_z coefficient at complex index n - (n1 - nscat) and its B_z
// coefficient M further. `store` is this table's section of the efficiency
// store with `store_len` entries (order n at n - lo); it is read and written
// only when `compare` is set, and never outside [0, store_len): orders of
// the window beyond the section are summed but not compared.
struct OrderTableSide {
  bool compare = false;
  int n1 = 0, n2 = -1;  // propagating orders
  int lo = 0, hi = -1;  // order window
  int nscat = 0;
  const double* coef = nullptr;
  double* store = nullptr;
  int store_len = 0;
};

// What a table returns: the efficiency sum (percent) and the L1 difference
// to the stored efficiencies, both over the window's orders.
struct TableSums {
  double sum = 0;
  double diff = 0;
};

// Normalised wave quantities of the classical tables. Cover tables use y_T
// and Re n_c; substrate tables y_B, n_s and the roots of eps and mu.
struct ClassicalWave {
  double alpha = 0, beta0 = 1, kappa2 = 0;
  double y = 0;                  // y_T (cover) or y_B (substrate)
  std::complex<double> e0{1, 0};  // exp(-i beta0 y_T)
  double re_nc = 1;
  std::complex<double> n_s{1, 0}, eps_c{1, 0}, eps_s{1, 0}, mu_c{1, 0}, mu_s{1, 0};
};

TableSums OUTTTE(const OrderTableSide& side, const ClassicalWave& wave);
TableSums OUTBTE(const OrderTableSide& side, const ClassicalWave& wave);
TableSums OUTTTM(const OrderTableSide& side, const ClassicalWave& wave);
TableSums OUTBTM(const OrderTableSide& side, const ClassicalWave& wave);

// Normalised wave quantities of the conical tables (only real parts of the
// complex values are used).
struct ConicalWave {
  double alpha = 0, beta0 = 1, kappa2 = 0;
  double sin_phi = 0, phi_deg = 0;
  double y = 0;  // y_T (cover) or y_B (substrate)
  std::complex<double> k2_c{1, 0}, k2_s{1, 0}, n_s{1, 0};
  std::complex<double> eps_c{1, 0}, mu_c{1, 0}, eps_s{1, 0}, mu_s{1, 0};
};

TableSums OUTTCO(const OrderTableSide& side, const ConicalWave& wave);
TableSums OUTBCO(const OrderTableSide& side, const ConicalWave& wave);

}  // namespace grating
