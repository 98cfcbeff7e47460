// quelmara's run frame: the six sweep lines become the run's sweep arrays,
// each is echoed into the results file, and the sweep frame takes over.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "coupled/host/quel_frames.hpp"
#include "input/sweeps.hpp"

namespace grating::coupled {
namespace {

// Turns each sweep line into numbers before the sweep starts: read_real_sweep parses a line, fills
// the array that RahmenWork holds for it and has echo record the part that was read. A line that
// fails goes to refuse, which does not return, so GRATSWEEP is reached only when no line was
// refused. One SweepText per sweep carries its wording and fatal code, which keeps the complex
// energy sweep on the same refusal and echo path as the real ones.
struct SweepText {
  const char* label;       // echo label
  const char* missing;     // the line ended before all values were read
  const char* unreadable;  // a value could not be read
  int code;
};

const SweepText kLambda = {"lambda            |", "  not enough data for lambda",
                           "  cannot read data for lambda",
                           status::kLambdaSweep};
const SweepText kTheta = {"theta             |", "  not enough data for theta",
                          "  cannot read data for theta",
                          status::kThetaSweep};
const SweepText kPhi = {"phi               |", "  not enough data for phi", "  cannot read data for phi",
                        status::kPhiSweep};
const SweepText kDelta = {"delta             |", "  not enough data for delta",
                          "  cannot read data for delta",
                          status::kDeltaSweep};
const SweepText kPsi = {"psi               |", "  not enough data for psi", "  cannot read data for psi",
                        status::kPsiSweep};
const SweepText kEnergy = {"energy            | ", "  not enough data for energy",
                           "  cannot read data for energy",
                           status::kEnergySweep};

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }

// The sign of status picks the message: positive means the line ended too early, otherwise a value
// was unreadable. The third text is a null pointer unless the status is kSweepNotAList, hence the
// test in both loops. Console and log are written first because fatal_error does not come back.
[[noreturn]] void refuse(const SweepText& t, int status) {
  const char* texts[3] = {"  Error reading input file:", status > 0 ? t.missing : t.unreadable,
                          status == status::kSweepNotAList ? "  input does not start with V" : nullptr};
  for (const char* s : texts)
    if (s) console(fmt::ListRecord() << s);
  for (const char* s : texts)
    if (s) WRITELOG(s);
  fatal_error(t.code);
}

void echo(const SweepText& t, const char* text, int end_column) {
  // The line is a field of kParamLineLength characters, so the clamp keeps the string constructor
  // inside it and turns a negative column into an empty echo.
  const int n = std::clamp(end_column, 0, kParamLineLength);
  units().write_record(unit_table().results, std::string(t.label) + std::string(text, n));
}

// Parses one real sweep into `dest` (capacity `room` doubles) and echoes it.
void read_real_sweep(const SweepText& t, const char* line, double* dest, std::int64_t room) {
  SweepArray a;
  int end_column = 0, status = 0;
  READSWEEP(std::string_view(line, kParamLineLength), a, end_column, status);
  if (status != 0) refuse(t, status);
  // The smaller of the two counts wins, so the copy can neither overrun the array nor read past
  // the parsed values.
  std::copy_n(a.begin(), std::min<std::int64_t>(room, static_cast<std::int64_t>(a.size())), dest);
  echo(t, line, end_column);
}

}  // namespace

void RAHMEN(const RunSetup& setup, int& run_status, std::uint64_t run_mb, const RunLines& lines,
            RahmenWork& w, int& n_top, int& n_bottom, const ResultArrays& results) {
  // The indices 4 to 9 into w.size are the places rahmen_sizes gives to the sweep arrays; both
  // lists must change together.
  read_real_sweep(kLambda, lines.lambda, w.lambda.get(), w.size[4]);
  read_real_sweep(kTheta, lines.theta, w.theta.get(), w.size[5]);
  read_real_sweep(kPhi, lines.phi, w.phi.get(), w.size[6]);
  read_real_sweep(kDelta, lines.delta, w.delta.get(), w.size[7]);
  read_real_sweep(kPsi, lines.psi, w.psi.get(), w.size[8]);

  std::string energy(lines.energy, kParamLineLength), copy;
  ComplexSweep values;
  int end_column = 0, status = 0;
  READVLIST(energy, copy, values, end_column, status);
  if (end_column != -1) {  // a list of no values: nothing to check or echo
    if (status != 0) refuse(kEnergy, status);
    // size[9] counts doubles, two for each complex value: with 6 doubles and 4 parsed values, 3
    // pairs are stored.
    const std::int64_t pairs = std::min<std::int64_t>(w.size[9] / 2, static_cast<std::int64_t>(values.size()));
    for (std::int64_t k = 0; k < pairs; ++k) {
      w.energy[2 * k] = values[k].real();
      w.energy[2 * k + 1] = values[k].imag();
    }
    echo(kEnergy, fixed_width(copy, kParamLineLength).c_str(), end_column);
  } else if (w.size[9] >= 2) {
    // The array still gets one pair here, the list mark if nothing was parsed, so GRATSWEEP does
    // not find it unset.
    w.energy[0] = values.empty() ? kSweepListMark : values[0].real();
    w.energy[1] = 0;
  }
  GRATSWEEP(setup, run_status, run_mb, lines, w, n_top, n_bottom, results);
}

}  // namespace grating::coupled
