// The solver interface the sweep frame calls: one solve of a configuration
// at one discretisation level (SCATSOLV, reached through the level memory),
// the combination of the stored Rayleigh coefficients with the incident
// amplitudes of one polarisation pair (COMBRAYL), and the results writer of
// one computation (OUTRESULTS). Arguments are grouped into records; complex
// arrays are interleaved (re, im) doubles.
#pragma once
#include <complex>
#include <cstdint>

#include "solver/level_call.hpp"

namespace grating {

using ScatsolvFn = void (*)(LevelCall& call, LevelArrays& arrays);

// The solver of one configuration at one level, in classical or conical
// mounting. call.status: 0, or the failure code.
void SCATSOLV(LevelCall& call, LevelArrays& arrays);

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

// What the results writer of one (level, delta, psi) computation reads.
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
  double* zfeldk1 = nullptr;
  double* zfeldv1 = nullptr;
  double* zfeldj = nullptr;   // single polarisation: previous level's values in 4W doubles
  double* venergy = nullptr;
  int* orders_top = nullptr;
  int* orders_bottom = nullptr;
  double* coef_top = nullptr;
  double* coef_bottom = nullptr;
  int* evan_top = nullptr;
  int* evan_bottom = nullptr;
  double* evan_coef_top = nullptr;
  double* evan_coef_bottom = nullptr;
};

using OutresultsFn = void (*)(ResultsCall& call);

// The solver side as the sweep frame reaches it: SCATSOLV, COMBRAYL and
// OUTRESULTS, unless a test puts doubles here.
struct SolverEntries {
  ScatsolvFn scatsolv = nullptr;
  CombraylFn combrayl = nullptr;
  OutresultsFn outresults = nullptr;
};


}  // namespace grating
