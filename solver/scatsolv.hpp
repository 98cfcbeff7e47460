// The solver interface the sweep frame calls: one solve of a configuration
// at one discretisation level (SCATSOLV, reached through the level memory),
// and the entries of the solver side: SCATSOLV, the combination of the
// stored Rayleigh coefficients with the incident amplitudes of one
// polarisation pair (COMBRAYL) and the results writer of one computation
// (OUTRESULTS), whose records live in solver/results.hpp. Arguments are
// grouped into records; complex arrays are interleaved (re, im) doubles.
#pragma once
#include <complex>
#include <cstdint>

#include "solver/level_call.hpp"
#include "solver/results.hpp"

namespace grating {

using ScatsolvFn = void (*)(LevelCall& call, LevelArrays& arrays);

// The solver of one configuration at one level, in classical or conical
// mounting. call.status: 0, or the failure code.
void SCATSOLV(LevelCall& call, LevelArrays& arrays);

// The solver side as the sweep frame reaches it: SCATSOLV, COMBRAYL and
// OUTRESULTS, unless a test puts doubles here.
struct SolverEntries {
  ScatsolvFn scatsolv = nullptr;
  CombraylFn combrayl = nullptr;
  OutresultsFn outresults = nullptr;
};


}  // namespace grating
