// The host driver: turns the parameter record into the parameter lines the
// run frame parses, writes the grating text to the input scratch unit,
// checks the discretisation and the results name, opens the results file
// (or sends results to the console, or prepares a check-only run), writes
// the results header, runs the run memory, and writes the end-of-run tables.
#pragma once
#include <functional>
#include <string>

#include "common/library.hpp"
#include "host/param_record.hpp"
#include "host/run_memory.hpp"

namespace grating {

// Sets status: 0 all done, 1 partial results, -1 the run failed (results
// file deleted), 999 a file could not be opened, 126 no usable results name
// (each early return with its console line and the same text in the log).
// A results, geometry or profile data file that cannot be written or
// closed ends the run with 999 through FatalError.
// A fatal code raised inside the run propagates as FatalError. `results_name`
// is the caller's name text; the driver works on its own copy. `entries`
// go down to the sweep frame: ostrel passes default_frame_entries().
void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results, const FrameEntries& entries);

// The thirteen parameter lines of a record (100 characters each, the kernel
// line included), in this order: period, lambda, phi, theta, energy, cover,
// substrate, delta, psi, discretisation, mode, kernel, results name.
struct ParamLines {
  std::string period, lambda, phi, theta, energy, cover, substrate, delta, psi, discretisation, mode,
      kernel, name;
};
ParamLines build_param_lines(const ParamRecord& rec, const std::string& results_name);

// The console rows of the end-of-run order tables: one row per propagating
// order (order number and its RayleighRecord of 10 doubles), and, after the
// line "    Evanescente modes", one row per evanescent order.
void write_order_rows(int count, const int* orders, const double* coef);
void write_evanescent_rows(int count, const int* orders, const double* coef);

// Levels after clipping: at most max_levels (ostrelin allows 20), and
// (levels - 1) * N <= 10000. nlevels <= 0 asks for a check-only run with
// one level.
struct Levels {
  int count = 1;
  bool check_only = false;
};
Levels clip_levels(int n, int nlevels, int max_levels = 20);

// What differs in code between the two libraries' host drivers; what
// differs in texts and switches is the HostForm of their traits, and the rest
// is one code path (drive_host).
struct HostHooks {
  // Resets the library's phase timers before the run.
  void (*reset_timers)();
  // Starts the clock of the run after the results file is set up.
  void (*start_clock)();
  // Derives n, nmax, imod, nscat (and hankel) and the level count from the
  // discretisation and mode lines; false ends the driver quietly after the
  // library's own lines (it closes what it must).
  bool (*limits)(const ParamLines& lines, const std::string& results_name, RunSetup& setup, int& levels);
  // The timing block at the end of a complete run.
  void (*write_timing)(int results_unit);
};

// The host driver of either library: builds the parameter lines, writes the
// grating text to the input scratch unit, reads the kernel line, applies the
// library's limits, opens the results file (or sends results to the
// console, or prepares a check-only run with its ".geo" file), runs the
// library's run memory (`run`: its rahmen_alloc, with the frame's entries
// bound) and writes the end-of-run tables. status: the run memory's result
// (0, 1, -1), or 999 or 126 for an early return (both libraries: an early
// return is a failure the host must see).
using RunStep = std::function<int(const RunSetup& setup, int& n_top, int& n_bottom,
                                  const ResultArrays& results, const RunLines& lines)>;
void drive_host(const LibraryTraits& traits, const HostHooks& hooks, const ParamRecord& rec,
                const std::string& geometry, const std::string& results_name, int& status,
                const ResultArrays& results, const RunStep& run);

// The run step of a library: its run memory `alloc` (rahmen_alloc) with the
// frame's entries bound. `entries` must outlive the step.
template <class Entries>
RunStep run_step(int (*alloc)(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                              const RunLines& lines, const Entries& entries),
                 const Entries& entries) {
  return [alloc, &entries](const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                           const RunLines& lines) { return alloc(setup, n_top, n_bottom, results, lines, entries); };
}

// The header block of the results file (or the console): the banner, a
// rule, " Results for input data", a rule, the discretisation and kernel
// lines, then the mode line in the form's label with imod, nscat and lhelm
// (the libraries label and fill that line apart).
void write_header(const HostForm& form, int unit, const RunSetup& setup, int levels, double accuracy);

// The geometry file of a check-only run: the word up to its last "." (the
// whole word when no "." follows its first character), then ".geo".
std::string geometry_file_name(const std::string& word);

}  // namespace grating
