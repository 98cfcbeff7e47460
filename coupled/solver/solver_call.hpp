// The records between quelmara's sweep frame and its solver: the run's work
// arrays (RahmenWork), obtained once a run, a level's arrays with the block
// pool (SolverWork), obtained by solveralloc for one solver call, and what
// the frame hands to the solver (SolverCall).
#pragma once
#include <complex>
#include <cstdint>

#include "common/complex_span.hpp"
#include "common/vector_pool.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The run's sixteen work arrays, numbered as the frames use them; sizes in
// elements (complex arrays as interleaved doubles).
struct RahmenWork {
  static constexpr int kArrays = 16;
  WorkArray<int32_t> iwork;        // 1: 2U integer work
  WorkArray<double> weights;       // 2: 4U log-kernel weights
  WorkArray<double> profile;       // 3: 7U node table of the current profile
  WorkArray<double> profile_below; // 4: 7U node table of the profile below
  WorkArray<double> lambda, theta, phi, delta, psi;  // 5-9: sweep arrays
  WorkArray<double> energy;        // 10: complex energy values
  WorkArray<double> kwork;         // 11: 2(2U)^2 kernel work; efficiencies from 64 Nmax + 1
  WorkArray<double> block42;       // 12: 2(2U)^2 lower coefficients
  WorkArray<double> rayleigh;      // 13: 16 nsum: upper table, then lower table
  WorkArray<double> block41;       // 14: 2U^2 upper coefficients
  WorkArray<double> operators;     // 15: 6M^2 operator work
  WorkArray<double> fft;           // 16: max(14U, 1500) FFT work / kept conical vectors
  std::int64_t size[kArrays] = {};  // element counts in table order; -1 beyond 64 bits
  // The complex arrays 12, 14 and 16 as typed views, made by the run memory
  // where it obtains them, so that the frame combines the kept conical
  // vectors without converting the pointers itself.
  ComplexSpan zblock42, zblock41, zfft;
};

// A level's eleven arrays and its block pool (P + 1 slots).
struct SolverWork {
  static constexpr int kArrays = 11;
  WorkArray<int32_t> nodes;        // 1: P node counts
  WorkArray<int32_t> counts;       // 2: P second counts
  WorkArray<int32_t> pivots;       // 4: 2N
  WorkArray<double> lowest_xy;     // 5: 2N
  WorkArray<double> columns;       // 6: 16N solution columns
  WorkArray<double> column_work;   // 7: 8N
  WorkArray<double> block39;       // 8: 8N^2
  WorkArray<double> block40;       // 9: 8N^2
  WorkArray<int32_t> corner_int;   // 10: 8N
  WorkArray<double> corner_tables; // 11: 24N
  VectorPool pool{0};              // 3: the block pool
  std::int64_t size[kArrays] = {};  // element counts in table order (entry 2: pool slots)
  // The complex arrays 6 to 9 as typed views, made by solveralloc where it
  // obtains them, so that the solver reads complex values without
  // converting the pointers itself.
  ComplexSpan zcolumns, zcolumn_work, zblock39, zblock40;
};

// What the sweep frame hands to solveralloc and, with the level's arrays,
// to the solver.
struct SolverCall {
  bool transmission = false;
  bool mat_lines = false;
  bool absorbing = false;        // out: the solver found an absorbing medium
  bool geometry_output = false;
  char* record = nullptr;        // 150-character record buffer
  int n = 0;                     // the level's node count
  int level = 1;
  int nsum = 0;
  int imod = 0;
  std::uint64_t run_mb = 0;      // the run's memory figure
  int status = 0;                // out: the solver's status
  int32_t* iwork = nullptr;
  int nprof = 0;
  int nscat = 0;
  double kappa2 = 0, period = 0, y0 = 0, alpha = 0, beta0 = 0, sin_phi = 0, lambda = 0,
         lambda_prev = 0;
  cplx k_s, n_s, m_s, K_b;
  cplx n_w, m_w;                 // in/out: the working cover pair
  RahmenWork* run = nullptr;     // arrays 3, 4, 16, 15, 2, 13, 11, 14, 12
  // What the solver reads of the run besides its level arrays: the
  // substrate's perfect-conductor word, the material-line writer of the
  // results side, the phase timers, and the run's arrays it works in: the
  // kernel work that is also the block buffer (11), the top and bottom
  // coefficient arrays (14, 12). These three come as complex views, made by
  // the frame where it fills the call, so that the solver reads complex
  // values without converting the pointers itself; their sizes are complex
  // elements (twice as many doubles).
  int substrate_switch = 0;
  void (*outmat)(bool top, int conductor, int layer, cplx n, cplx m) = nullptr;
  // Charges the time since the last reading to a phase timer (0 kernels,
  // 1 solving, 2 miscellaneous, 3 matrices, 4 inversions).
  void (*charge)(int timer) = nullptr;
  ComplexSpan block38;
  ComplexSpan upper;
  ComplexSpan lower;
};
using SolverFn = void (*)(SolverCall& call, SolverWork& work);

}  // namespace grating::coupled
