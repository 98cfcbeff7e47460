// The results side of one computation: the combination of the solver's two
// elementary responses per polarisation pair (COMBRAYL) and the report of
// the combined coefficients: order tables, sums, energy balance,
// level-to-level differences and, at the last level, the host's records.
// Both libraries' results writers are the one writer here (write_results),
// each in its library's ResultsForm; the run frames reach them through
// their entry tables.
#pragma once
#include <complex>

#include "common/library.hpp"

namespace grating {

// The combination of one polarisation pair: A and B are the incident
// amplitudes; status 0, or -16 on an overflow.
struct CombineCall {
  bool transmission = false;
  int nscat = 0;
  int lo_t = 0, hi_t = 0, lo_b = 0, hi_b = 0;
  double sin_phi = 0;
  double* zfeldv2 = nullptr;
  double* zfeldl2 = nullptr;
  double* zfeldk1 = nullptr;
  double* zfeldv1 = nullptr;
  std::complex<double> A, B;
  int status = 0;
};

using CombraylFn = void (*)(CombineCall& call);

// The host's result arrays (owned by the host, sized from count_orders),
// which the results writer fills at the last level.
struct ResultArrays {
  int* orders_top = nullptr;
  int* orders_bottom = nullptr;
  double* coef_top = nullptr;
  double* coef_bottom = nullptr;
  int* evan_top = nullptr;
  int* evan_bottom = nullptr;
  double* evan_coef_top = nullptr;
  double* evan_coef_bottom = nullptr;
};

// What the results writer of one (level, delta, psi) computation reads, in
// either library. Media by the roots of eps and mu: `eps_t`, `mu_t` the
// cover's (quelmara: the working pair its solver may have shifted off a
// Rayleigh anomaly), `eps_b`, `mu_b` the substrate's; `n_t`, `n_b` the
// products (the indices); `k2_t`, `k2_b` = n^2 - gamma^2. `zfeldk1` and
// `zfeldv1` hold the coefficients of the cover and the substrate side,
// `zfeldj` the previous level's efficiencies (4 W doubles). quelmara's
// frame passes y0 = shift = 0 and phase = 1: its coefficients refer to the
// heights 0.
struct ResultsCall {
  bool single_polarisation = false;
  bool transmission = false;
  bool lossless = false;  // no medium absorbs: the efficiencies must sum to 100 %
  int n_level = 0, n = 0, nmax = 0;
  int lo_t = 0, hi_t = 0, lo_b = 0, hi_b = 0;
  int wlo_t = 0, whi_t = 0, wlo_b = 0, whi_b = 0;
  int window = 0;  // W
  int nscat = 0;
  double period = 0, alpha = 0, beta0 = 0, sin_phi = 0, phi = 0;
  double y0 = 0, shift = 0;  // shift in scaled units
  std::complex<double> eps_t, eps_b, mu_t, mu_b, k2_t, k2_b;
  std::complex<double> phase;  // exp(-i beta0 y0)
  double kappa2 = 0;
  std::complex<double> n_t, n_b, A, B;
  // The absorbed energy in percent (conical or TE, TM) where the library
  // works it out (ResultsForm::absorbed_energy); the writer sets both to 0
  // for a lossless computation.
  double absorbed[2] = {0, 0};
  double* zfeldk1 = nullptr;
  double* zfeldv1 = nullptr;
  double* zfeldj = nullptr;   // single polarisation: previous level's values in 4W doubles
  double* venergy = nullptr;
  ResultArrays host;
};

using OutresultsFn = void (*)(ResultsCall& call);

// Combines the ReflectionColumns (zfeldv2) into the top vector (zfeldk1)
// and, with the transmission flag, the TransmissionColumns (zfeldl2) into
// the bottom vector (zfeldv1). Classical mounting (sin_phi == 0, also -0.0)
// copies the TE response of E_z and the TM response of B_z; conical mounting
// weights the two responses with the amplitudes A and B. status 0, or -16 as
// soon as a value it would read or write is not a number; entries written
// before stay, the rest keep their content. Allocates nothing.
void COMBRAYL(CombineCall& call);

// Writes the order tables and sums of one computation to the results and
// console units in the library's form, compares with the previous level
// through the efficiency store zfeldj (4 W doubles, touched only with
// single_polarisation and never beyond 4 W), and at the last level fills the
// host arrays. For a lossless computation it sets `absorbed` to 0 first. In
// classical mounting with the TM coefficients in a block pair of their own
// (quelmara), block 2 of each coefficient array is overwritten at the last
// level: the TM block moves next to the TE one for the records. Returns
// nothing and checks nothing beyond the bounds it relies on.
void write_results(const ResultsForm& form, ResultsCall& call);

// ostrelin's results writer: write_results in ostrelin's form.
void OUTRESULTS(ResultsCall& call);

// The energy balance check of a lossless computation (no medium absorbs):
// reflected plus transmitted efficiency, in percent of the incident power,
// must come to 100. When it is off by more than kEnergyBalanceTolerance
// percent, the line "Warning: energy balance off by" amount "% on level" N
// goes to the log, the console and the results file; the status is kept,
// since hosts act on the status table and the results may still be of use.
// 1 % lies far above the defect of a resolved structure at the coarsest
// levels in use (some 0.01 to 0.1 %), and far below what an unresolved one
// gives (tens to thousands of percent). A total that is not a number is off
// as well.
constexpr double kEnergyBalanceTolerance = 1.0;
void energy_balance_check(double total_percent, int level);

// The first value of the energy list, which scales the host's field
// components; entry 0 holds 1e8 + count. An empty list has no value to
// read: the fields are then left unscaled.
std::complex<double> energy_scale(const double* venergy);

}  // namespace grating
