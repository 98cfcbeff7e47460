// The records of one solve at one discretisation level: what the sweep
// frame hands to the level memory (LevelCall) and the level's own arrays
// (LevelArrays). The solver's walk over the profiles reads both, so they
// stand apart from the solver interface that takes them (scatsolv.hpp).
// The complex arrays are typed views (ComplexSpan) of interleaved (re, im)
// doubles, made where the memory is handed out.
#pragma once
#include <complex>
#include <cstdint>

#include "common/complex_span.hpp"

namespace grating {

// One solve: what the sweep frame hands to the level memory, which passes
// it on unchanged together with the level's own arrays.
struct LevelCall {
  bool hankel = false;           // Hankel treatment of included bodies
  bool mat_lines = false;        // write the material lines during this solve
  bool geometry_output = false;
  char* work_line = nullptr;     // 150-character input-line buffer
  int n_level = 0;               // the level's N (N times the level index)
  int level = 1;                 // level index 1, 2, ...
  int nsum = 0;
  int imod = 0;
  int status = 0;                // out: 0 success, else a failure code
  int32_t* iwork = nullptr;      // (1) nscat; (3) out: margin increase, -9999 for none
  int lo = 0, hi = 0;            // order window lo - nsc .. hi + nsc
  int nprof = 0;
  double kappa2 = 0;             // (period/lambda)^2
  double period = 0;
  double alpha = 0;
  double beta0 = 0;
  double sin_phi = 0;
  double lambda = 0;
  double lambda_prev = 0;        // lambda of the previous computation
  std::complex<double> n_b, eps_b, mu_b, k2_b;  // substrate: index, sqrt(eps), sqrt(mu), k2
  std::complex<double> eps_t, mu_t;             // cover: sqrt(eps), sqrt(mu)
  double* profile = nullptr;
  double* work = nullptr;
  ComplexSpan zmod;              // corner work: three (2 imod + 1)^2 window blocks
  double* circ = nullptr;        // log weights: N doubles, then N complex cotangent weights
  double* betas_top = nullptr;   // 8*nsum doubles each
  double* betas_bottom = nullptr;
  ComplexSpan zsys;              // system matrix; also the kernel set-up's scratch
  ComplexSpan zfeldv1;           // Rayleigh-coefficient blocks left for COMBRAYL, Nmax^2 each
  ComplexSpan zfeldv2;
  ComplexSpan zfeldk1;
  ComplexSpan zfeldl2;
  ComplexSpan zfeldj;
  double eps = 1e-8;             // kernel accuracy, also the tolerance of material comparisons
};

// The thirteen arrays of one level, owned by the level memory for the
// duration of one solve. L = hi - lo + 1, P = n_level.
struct LevelArrays {
  int L = 0;
  int P = 0;
  int32_t* orders = nullptr;  // 2L
  ComplexSpan a2;             // 4 P L complex (8 P L doubles)
  ComplexSpan a3;             // 4 P L
  ComplexSpan a4;             // L
  ComplexSpan a5;             // L
  ComplexSpan m[8];           // arrays 6..13: complex (2L) x (2L); m[0], m[1] zeroed
};

}  // namespace grating
