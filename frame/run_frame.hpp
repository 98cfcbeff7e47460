// The run frame: parses the six sweep lines into the run's sweep arrays,
// echoes them into the results file and hands the run to the sweep frame.
#pragma once
#include <cstdint>

#include "frame/run_records.hpp"

namespace grating {

struct FrameEntries;  // frame/sweep_frame.hpp

// How one library's run frame words the refusal of a sweep line. The two
// libraries print the same refusals but word their message lines apart:
// ostrelin's log opens with its own header and its console message lines
// stand as written, quelmara logs exactly what its console shows, every
// line list-directed.
struct SweepWording {
  const char* log_header;          // first log line of a refusal
  bool list_directed_messages;     // console message lines as list-directed records
  // The log line per sweep (lambda, theta, phi, delta, psi, energy) when
  // values are missing [0] or unreadable [1]; the console lines are the
  // same in both libraries.
  const char* const (*log)[2];
};
const SweepWording& ostrelin_sweep_wording();
const SweepWording& quelmara_sweep_wording();

// Where the six sweeps go: the run arrays (lambda, theta, phi, delta, psi,
// energy as interleaved complex) with their capacities in doubles.
struct SweepTargets {
  double* dest[6];
  std::int64_t room[6];
};

// Parses the six sweep lines into `t` and echoes each into the results
// file; a line that cannot be parsed ends the run with its sweep's code
// (lambda 50, theta 60, phi 70, delta 80, psi 90, energy 95) after the
// refusal lines of `wording`. The energy line differs between the
// libraries' run frames, and both forms are kept because later code reads
// them: with `energy_into_lines` (ostrelin) the blanked energy line and the
// copy of its text go back into lines.energy and lines.lambda (the check
// pass uses that buffer afterwards) and an empty list is checked like any
// other; without it (quelmara) an empty list leaves the list mark in the
// first energy value and is neither checked nor echoed.
void read_run_sweeps(const RunLines& lines, const SweepTargets& t, const SweepWording& wording,
                     bool energy_into_lines);

// Fills vlamb, vthet, vphi, vdelta, vpsi and venergy of `w` from the sweep
// lines (a line that cannot be parsed ends the run with its sweep's code:
// lambda 50, theta 60, phi 70, delta 80, psi 90, energy 95), writes the
// echo records and calls SCATFRAME with `entries`. run_status receives the
// run's status.
void RAHMEN(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
            int& n_top, int& n_bottom, const ResultArrays& results, const FrameEntries& entries);

}  // namespace grating
