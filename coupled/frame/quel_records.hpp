// The records of quelmara's run and sweep frames: the process-wide record of
// the library, the energy call, and the entries of the
// lower layers the sweep frame reaches through replaceable pointers (the
// check pass, the solver, the results writers), so that a build without
// them still links and the tests run the frame on doubles. The call records
// of the check pass and of the solver live with them (coupled/input/,
// coupled/solver/), and so do the run's work arrays (RahmenWork), which the
// solver works in; the results writer takes the results call both libraries
// share (solver/results.hpp).
#pragma once
#include <complex>
#include <cstdint>

#include "coupled/input/quel_geometry.hpp"
#include "coupled/solver/solver_call.hpp"
#include "coupled/solver/vector_scratch.hpp"
#include "frame/run_records.hpp"
#include "kernels/kernel_records.hpp"
#include "solver/results.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The five phase timers of quelmara, in the order the timer table reads them.
enum Timer { kTimerKernels = 0, kTimerSolving = 1, kTimerMisc = 2, kTimerMatrix = 3, kTimerInversion = 4 };

// quelmara's process-wide record. The unit numbers are the shared
// unit_table() and the kernel accuracy is run_state().kernel_accuracy,
// because the readers and kernels both libraries share read them there.
struct QuelmaraRecord {
  float timers[5] = {0, 0, 0, 0, 0};
  KernelMedium upper;  // the solver's kernel set-up writes these; the sweep
  KernelMedium lower;  // frame sets their perfect-conductor words
};
QuelmaraRecord& quelmara_record();

// Charges the time since the last stopwatch reading to one of the timers.
void add_time(Timer t);

// The absorbed energy of one polarisation pair: ENERGYBALANCE's input
// (`vectors` the buffer LOADVECTORS filled, `work` behind it) and results.
struct EnergyCall {
  EnergyInput in;
  double absorbed[2] = {0, 0};  // out
};

// The lower layers the sweep frame calls (QUELGEOMETRY, QUELSOLVER and the
// results writers). The host driver hands the library's own down
// (default_sweep_entries); a test hands its doubles down the same way.
struct SweepEntries {
  GeometryFn quelgeometry = nullptr;
  SolverFn quelsolver = nullptr;
  void (*outlegend)(bool single, double delta, double psi) = nullptr;
  void (*outmat)(bool top, int conductor, int layer, cplx n, cplx m) = nullptr;
  void (*loadvectors)(bool transmission, int& c1, int& c2, double* vectors) = nullptr;
  void (*energybalance)(EnergyCall& call) = nullptr;
  void (*outresults)(ResultsCall& call) = nullptr;
  void (*release_curve)() = nullptr;         // the profile curve's spline arrays
  void (*release_lower_spline)() = nullptr;  // the copy of the spline below
};
SweepEntries default_sweep_entries();

}  // namespace grating::coupled
