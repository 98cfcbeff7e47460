// The run frame: the six sweep lines become the run's sweep arrays, each is
// echoed into the results file, and the sweep frame takes over.
#include "frame/run_frame.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "frame/sweep_frame.hpp"
#include "input/sweeps.hpp"

namespace grating {
namespace {

// Turns the text of the six sweep lines into numbers in the run's arrays, echoes what was read and
// then starts the sweep loops. Each line is parsed, refused or copied, and echoed before the next
// one is touched, so a refusal leaves the echoes of the earlier lines in the results file. One
// index, 0 for lambda up to 5 for energy, selects the label, exit code, messages and target array,
// so these tables must keep the same order. The energy line comes last because its text may be
// written over the lambda line, which by then has been parsed and echoed.
const char* const kLabels[6] = {"lambda            |", "theta             |", "phi               |",
                                "delta             |", "psi               |", "energy            | "};
const int kCodes[6] = {status::kLambdaSweep, status::kThetaSweep, status::kPhiSweep,
                       status::kDeltaSweep,  status::kPsiSweep,   status::kEnergySweep};
enum { kEnergy = 5 };
// The console lines of a refused sweep, data missing [0] or unreadable [1].
const char* const kMessages[6][2] = {{"  not enough data for lambda", "  cannot read data for lambda"},
                                     {"  not enough data for theta", "  cannot read data for theta"},
                                     {"  not enough data for phi", "  cannot read data for phi"},
                                     {"  not enough data for delta", "  cannot read data for delta"},
                                     {"  not enough data for psi", "  cannot read data for psi"},
                                     {"  not enough data for energy", "  cannot read data for energy"}};

// A positive status selects the "not enough data" text, zero or below the "cannot read" text. The
// callers use the parsed values right after their status test, so this must not return.
[[noreturn]] void refuse(const SweepWording& w, int sweep, int status) {
  const int m = status > 0 ? 0 : 1;
  const bool not_a_list = status == status::kSweepNotAList;
  const char* kNotAList = "  input does not start with V";
  frame_console(fmt::ListRecord() << "  Error reading input file:");
  // The second entry is null unless the line was not a list, which makes the extra line optional
  // without a second print statement.
  for (const char* s : {kMessages[sweep][m], not_a_list ? kNotAList : nullptr}) {
    if (s == nullptr) continue;
    frame_console(w.list_directed_messages ? std::string(fmt::ListRecord() << s) : std::string(s));
  }
  log_append(w.log_header);
  log_append(w.log[sweep][m]);
  if (not_a_list) log_append(kNotAList);
  fatal_error(kCodes[sweep]);
}

// The end column is clamped to 0..100 before the text is cut: 12 echoes the first 12 characters,
// and -1 from an empty list leaves the label alone.
void echo(int sweep, const char* text, int end_column) {
  const int n = std::clamp(end_column, 0, kParamLineLength);
  units().write_record(unit_table().results, std::string(kLabels[sweep]) + std::string(text, n));
}

// Parses one real sweep into `dest` (capacity `room` doubles) and echoes it.
void read_real_sweep(const SweepWording& w, int sweep, const char* line, double* dest, std::int64_t room) {
  SweepArray a;
  int pos = 0, status = 0;
  READSWEEP(std::string_view(line, kParamLineLength), a, pos, status);
  if (status != 0) refuse(w, sweep, status);
  // Copies no more than the target holds; with fewer values than room, the remaining entries keep
  // their former contents.
  const std::int64_t n = std::min<std::int64_t>(room, static_cast<std::int64_t>(a.size()));
  std::copy_n(a.begin(), n, dest);
  echo(sweep, line, pos);
}

}  // namespace

const SweepWording& ostrelin_sweep_wording() {
  // ostrelin's log drops the leading blanks of the first sweeps' lines.
  static const char* const kLog[6][2] = {{"not enough data for lambda", "cannot read data for lambda"},
                                         {"not enough data for theta", "cannot read data for theta"},
                                         {"not enough data for phi", "cannot read data for phi"},
                                         {" not enough data for delta", " cannot read data for delta"},
                                         {"  not enough data for psi", "  cannot read data for psi"},
                                         {"  not enough data for energy", "  cannot read data for energy"}};
  static const SweepWording w = {"Error input data:", false, kLog};
  return w;
}

// The log table is the console table itself, so a change to kMessages changes this log as well.
const SweepWording& quelmara_sweep_wording() {
  static const SweepWording w = {"  Error reading input file:", true, kMessages};
  return w;
}

void read_run_sweeps(const RunLines& lines, const SweepTargets& t, const SweepWording& wording,
                     bool energy_into_lines) {
  const char* real[5] = {lines.lambda, lines.theta, lines.phi, lines.delta, lines.psi};
  // The order of real[] has to match that of t.dest and of the message tables, since k indexes
  // them together.
  for (int k = 0; k < 5; ++k) read_real_sweep(wording, k, real[k], t.dest[k], t.room[k]);

  // The energy line: complex values; the reader blanks the parentheses in
  // the line and returns a copy of the text as read, which is what the echo
  // shows.
  std::string energy(lines.energy, kParamLineLength), copy;
  ComplexSweep values;
  int pos = 0, status = 0;
  READVLIST(energy, copy, values, pos, status);
  // Padding makes the copy exactly as long as a parameter line, so the memcpy into lines.lambda
  // and the echo can take the full width whatever length the reader returned.
  const std::string padded = fixed_width(copy, kParamLineLength);
  if (energy_into_lines) {
    std::memcpy(lines.energy, energy.data(), std::min<std::size_t>(energy.size(), kParamLineLength));
    std::memcpy(lines.lambda, padded.data(), kParamLineLength);
  } else if (pos == -1) {
    // A list of no values: nothing to check or echo.
    if (t.room[kEnergy] >= 2) {
      // One complex value takes two doubles, hence the room test. The imaginary part is cleared so
      // the pair reads as a real number.
      t.dest[kEnergy][0] = values.empty() ? kSweepListMark : values[0].real();
      t.dest[kEnergy][1] = 0;
    }
    return;
  }
  if (status != 0) refuse(wording, kEnergy, status);
  // Room is counted in doubles and values in pairs: room for 7 doubles takes 3 complex values.
  const std::int64_t pairs = std::min<std::int64_t>(t.room[kEnergy] / 2, static_cast<std::int64_t>(values.size()));
  for (std::int64_t k = 0; k < pairs; ++k) {
    t.dest[kEnergy][2 * k] = values[k].real();
    t.dest[kEnergy][2 * k + 1] = values[k].imag();
  }
  echo(kEnergy, padded.c_str(), pos);
}

void RAHMEN(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
            int& n_top, int& n_bottom, const ResultArrays& results, const FrameEntries& entries) {
  // Sizes 3 to 8 belong to the six sweep arrays because iwork, circ and profile come first in the
  // allocation order.
  const SweepTargets t = {{w.vlamb.get(), w.vthet.get(), w.vphi.get(), w.vdelta.get(), w.vpsi.get(), w.venergy.get()},
                          {w.size[3], w.size[4], w.size[5], w.size[6], w.size[7], w.size[8]}};
  // After this call lines.lambda holds the energy text, so the wavelengths must be taken from
  // w.vlamb, as SCATFRAME does.
  read_run_sweeps(lines, t, ostrelin_sweep_wording(), true);
  SCATFRAME(setup, run_status, lines, w, n_top, n_bottom, results, entries);
}

}  // namespace grating
