// The records of one run that the host driver, the run memory and the run
// frame share (settings, the host's result arrays, the parameter lines, the
// run's work arrays, obtained through common/work_arrays.hpp).
#pragma once
#include <cstdint>

#include "common/work_arrays.hpp"

#include "solver/results.hpp"

namespace grating {

// Lengths of the parameter lines the host driver builds.
constexpr int kParamLineLength = 100;
constexpr int kWorkLineLength = 150;

// The scalar settings of one run, as the host driver derived them.
struct RunSetup {
  bool check_only = false;       // structure check only, no computation
  bool hankel = false;           // included bodies may use the Hankel treatment
  bool geometry_output = false;  // the check pass writes the ".geo" file
  int n = 0;                     // basic discretisation N
  int nmax = 0;                  // N times the number of levels
  int nsum = 0;                  // kernel series length
  int imod = 0;                  // mode parameter
  int nscat = 0;                 // evanescent orders reported on each side
};

// The parameter lines: each points to kParamLineLength blank-padded,
// writable characters (work: kWorkLineLength). The run frame reads them and
// the check pass uses some of them as text buffers afterwards.
struct RunLines {
  char* period = nullptr;
  char* delta = nullptr;
  char* psi = nullptr;
  char* cover = nullptr;
  char* substrate = nullptr;
  char* lambda = nullptr;
  char* phi = nullptr;
  char* theta = nullptr;
  char* energy = nullptr;
  char* work = nullptr;
};

// The eighteen arrays of one run, in allocation order. Complex arrays are
// stored as interleaved (re, im) doubles; sizes are in elements.
struct RahmenWork {
  WorkArray<int32_t> iwork;   // 2*Nmax; (1) nscat to the solver, (3) its margin increase
  WorkArray<double> circ;     // 4*Nmax
  WorkArray<double> profile;  // 7*Nmax: node table, Nmax nodes x 7 columns
  WorkArray<double> vlamb;    // sweep arrays, count_sweep_values of their lines
  WorkArray<double> vthet;
  WorkArray<double> vphi;
  WorkArray<double> vdelta;
  WorkArray<double> vpsi;
  WorkArray<double> venergy;  // 2 * count of the energy line (complex)
  WorkArray<double> zsys;     // 2*(2*Nmax)*max(2*Nmax, 38): complex system matrix
  WorkArray<double> betas;    // 16*nsum: cover table, then substrate table (8*nsum each)
  WorkArray<double> zfeldv1;  // 2*Nmax^2 each: complex Nmax x Nmax blocks
  WorkArray<double> zfeldv2;
  WorkArray<double> zfeldk1;
  WorkArray<double> zfeldl2;
  WorkArray<double> zfeldj;   // its first 4*W values: the vector the pool keeps
  WorkArray<double> zmod;     // 6*(2*imod + 1)^2
  WorkArray<double> work;     // max(14*Nmax, 1500)

  // Element counts of the eighteen arrays, in allocation order (index 0 is
  // iwork); -1 where a count does not fit in 64 bits.
  static constexpr int kArrays = 18;
  std::int64_t size[kArrays] = {};
};

}  // namespace grating
