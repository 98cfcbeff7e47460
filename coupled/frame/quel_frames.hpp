// quelmara's level memory (a level's arrays around one solver call), run
// frame and sweep frame.
#pragma once
#include <cstdint>

#include "coupled/frame/quel_records.hpp"

namespace grating::coupled {

// Element counts of a level's arrays for N nodes and P profiles (index 2,
// the pool, holds P + 1 slots).
void solver_sizes(std::int64_t n, std::int64_t p, std::int64_t (&size)[SolverWork::kArrays]);

// Allocates a level's arrays, writes the level's memory line, runs `solver`
// once and releases them. Result -1 when an array is not obtained (its
// console line; the solver is not called and call.status is untouched),
// else 1, -1 or 0 by the sign of call.status.
int solveralloc(SolverCall& call, SolverFn solver);

// Parses the sweeps into arrays 5-10 of `w`, echoes them into the results
// file and runs GRATSWEEP with `entries`. A sweep that cannot be read ends
// the run with its code (lambda 50, theta 60, phi 70, delta 80, psi 90,
// energy 95).
void RAHMEN(const RunSetup& setup, int& run_status, std::uint64_t run_mb, const RunLines& lines,
            RahmenWork& w, int& n_top, int& n_bottom, const ResultArrays& results, const SweepEntries& entries);

// The loops of one run over wavelength, phi, theta, discretisation levels
// and polarisation angles; run_status gets 0, -1 (memory shortage or a
// negative solver status) or what the check pass left in a check-only run.
// Refusals end the run through fatal_error. `entries` are the lower layers
// it calls.
void GRATSWEEP(const RunSetup& setup, int& run_status, std::uint64_t run_mb, const RunLines& lines,
               RahmenWork& w, int& n_top, int& n_bottom, const ResultArrays& results,
               const SweepEntries& entries);

}  // namespace grating::coupled
