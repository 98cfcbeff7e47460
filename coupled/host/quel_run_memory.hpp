// quelmara's run memory: the run's sixteen arrays around the run frame
// RAHMEN, with their memory figure.
#pragma once
#include <cstdint>

#include "coupled/frame/quel_records.hpp"

namespace grating::coupled {

// Element counts of RahmenWork for a run (U = setup.nmax, M = 2 imod + 1 or
// 1 for a negative imod, sweep arrays from count_sweep_values of their lines).
void rahmen_sizes(const RunSetup& setup, const RunLines& lines, std::int64_t (&size)[RahmenWork::kArrays]);

// The run's memory figure in megabytes after the first `count` arrays
// (count >= 11: the first eleven together, each later one rounded up by
// itself; count < 11: all of them together). Saturates instead of wrapping.
std::uint64_t run_megabytes(const std::int64_t (&size)[RahmenWork::kArrays], int count);

// Allocates the sixteen arrays, runs RAHMEN on them and releases them.
// Result 0, 1 (run status positive) or -1 (run status negative, or an
// array not obtained: " Memory to small, cannot allocate  <MB> MB " on
// standard output). A fatal code from the run is rethrown after
// "Fehler RAHMEN=<code>" with the arrays released. `entries` go down to
// the sweep frame.
int rahmen_alloc(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                 const RunLines& lines, const SweepEntries& entries = default_sweep_entries());

}  // namespace grating::coupled
