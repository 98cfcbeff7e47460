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

struct SweepText {
  const char* label;        // echo label
  const char* missing[2];   // console, log: data missing
  const char* unreadable[2];
  int code;
};

// Labels and messages of the six sweeps, in the order the frame reads them.
const SweepText kLambda = {"lambda            |",
                           {"  not enough data for lambda", "not enough data for lambda"},
                           {"  cannot read data for lambda", "cannot read data for lambda"},
                           status::kLambdaSweep};
const SweepText kTheta = {"theta             |",
                          {"  not enough data for theta", "not enough data for theta"},
                          {"  cannot read data for theta", "cannot read data for theta"},
                          status::kThetaSweep};
const SweepText kPhi = {"phi               |",
                        {"  not enough data for phi", "not enough data for phi"},
                        {"  cannot read data for phi", "cannot read data for phi"},
                        status::kPhiSweep};
const SweepText kDelta = {"delta             |",
                          {"  not enough data for delta", " not enough data for delta"},
                          {"  cannot read data for delta", " cannot read data for delta"},
                          status::kDeltaSweep};
const SweepText kPsi = {"psi               |",
                        {"  not enough data for psi", "  not enough data for psi"},
                        {"  cannot read data for psi", "  cannot read data for psi"},
                        status::kPsiSweep};
const SweepText kEnergy = {"energy            | ",
                           {"  not enough data for energy", "  not enough data for energy"},
                           {"  cannot read data for energy", "  cannot read data for energy"},
                           status::kEnergySweep};

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }

[[noreturn]] void refuse(const SweepText& t, int status) {
  console(fmt::ListRecord() << "  Error reading input file:");
  log_append("Error input data:");
  const char* const* msg = status > 0 ? t.missing : t.unreadable;
  console(msg[0]);
  log_append(msg[1]);
  if (status == status::kSweepNotAList) {
    console("  input does not start with V");
    log_append("  input does not start with V");
  }
  fatal_error(t.code);
}

void echo(const SweepText& t, const char* text, int pos) {
  const int n = std::clamp(pos, 0, kParamLineLength);
  units().write_record(unit_table().results, std::string(t.label) + std::string(text, n));
}

// Parses one real sweep into `dest` (capacity `room` doubles) and echoes it.
void read_real_sweep(const SweepText& t, const char* line, double* dest, std::int64_t room) {
  SweepArray a;
  int pos = 0, status = 0;
  READSWEEP(std::string_view(line, kParamLineLength), a, pos, status);
  if (status != 0) refuse(t, status);
  const std::int64_t n = std::min<std::int64_t>(room, static_cast<std::int64_t>(a.size()));
  std::copy_n(a.begin(), n, dest);
  echo(t, line, pos);
}

}  // namespace

void RAHMEN(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
            int& n_top, int& n_bottom, const ResultArrays& results) {
  read_real_sweep(kLambda, lines.lambda, w.vlamb.get(), w.size[3]);
  read_real_sweep(kTheta, lines.theta, w.vthet.get(), w.size[4]);
  read_real_sweep(kPhi, lines.phi, w.vphi.get(), w.size[5]);
  read_real_sweep(kDelta, lines.delta, w.vdelta.get(), w.size[6]);
  read_real_sweep(kPsi, lines.psi, w.vpsi.get(), w.size[7]);

  // The energy line: complex values; the reader blanks the parentheses in
  // the line, and its copy of the text as read (into the lambda line's
  // buffer, which has been parsed already) is what the echo shows.
  std::string energy(lines.energy, kParamLineLength), copy;
  ComplexSweep values;
  int pos = 0, status = 0;
  READVLIST(energy, copy, values, pos, status);
  std::memcpy(lines.energy, energy.data(), std::min<std::size_t>(energy.size(), kParamLineLength));
  const std::string padded = fixed_width(copy, kParamLineLength);
  std::memcpy(lines.lambda, padded.data(), kParamLineLength);
  if (status != 0) refuse(kEnergy, status);
  const std::int64_t pairs = std::min<std::int64_t>(w.size[8] / 2, values.size());
  for (std::int64_t k = 0; k < pairs; ++k) {
    w.venergy[2 * k] = values[k].real();
    w.venergy[2 * k + 1] = values[k].imag();
  }
  echo(kEnergy, lines.lambda, pos);

  SCATFRAME(setup, run_status, lines, w, n_top, n_bottom, results);
}

}  // namespace grating
