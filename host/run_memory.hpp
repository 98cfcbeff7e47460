// The run memory: the numerical code allocates nothing itself; rahmen_alloc
// obtains the work arrays of one run (RahmenWork), sized from the
// discretisation, the kernel series length and the sweep lines, runs the run
// frame RAHMEN on them and releases them on every exit, fatal ones included.
#pragma once
#include <cstdint>
#include <functional>

#include "frame/run_records.hpp"
#include "frame/sweep_frame.hpp"

namespace grating {

// Allocates the run's arrays, runs RAHMEN on them and releases them.
// Result: 0 (run status 0), 1 (run status > 0), -1 (run status < 0, or an
// allocation failed: " Memory to small, cannot allocate  <MB> MB " on
// standard output). A fatal code raised inside the run is rethrown after
// "Fehler RAHMEN=<code>" on standard output, with the arrays released.
// n_top and n_bottom receive the numbers of propagating orders above and
// below of the last configuration computed.
// `entries` go down to the sweep frame.
int rahmen_alloc(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                 const RunLines& lines, const FrameEntries& entries = default_frame_entries());

// The number of doubles a sweep array needs for its line: 1 + n for a list
// "v<n> ..." (letter after leading blanks, within the first 50 columns), 3
// for a range.
int count_sweep_values(const char* line);

// Element counts of RahmenWork for a run (exposed for the tests of the
// sizing rules); -1 marks a count beyond 64 bits.
void rahmen_sizes(const RunSetup& setup, const RunLines& lines,
                  std::int64_t (&size)[RahmenWork::kArrays]);

// The shell both libraries' run memories put around their run frame, once
// their arrays are sized and requested (`obtained` of `arrays` were
// obtained, in table order). A refused array: " Memory to small, cannot
// allocate  <MB> MB " with the figure `failure_mb` gives for the arrays up
// to and including the refused one, result -1. Otherwise `run` runs with the
// run status (0 on entry) and the result is 1, -1 or 0 by its sign; a fatal
// code from the run is reported as "Fehler RAHMEN=<code>" after `release`
// freed the arrays, and rethrown.
int run_on_arrays(int obtained, int arrays, const std::function<std::uint64_t(int count)>& failure_mb,
                  const std::function<void(int& run_status)>& run, const std::function<void()>& release);

}  // namespace grating
