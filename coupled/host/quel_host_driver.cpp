// quelmara's host driver: the shared driver of host/ with quelmara's hooks
// (its limits and timers); its texts are the HostForm of its traits.
#include "coupled/host/quel_host_driver.hpp"

#include <algorithm>

#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "coupled/host/quel_run_memory.hpp"
#include "frame/run_state.hpp"
#include "host/host_driver.hpp"

namespace grating::coupled {
namespace {

constexpr int kMaxLevels = 12;

void console(const std::string& s) { units().write_record(UnitRegistry::kConsole, s); }

void write_timing(int results_unit) {
  // Must come before the timers are read, so that the miscellaneous line and the sum include what
  // is booked here.
  add_time(kTimerMisc);
  const float* t = quelmara_record().timers;
  // The overall figure is this sum, not a clock reading of its own. Rounding is done per line, so
  // five timers of 0.004 print as 0.00 each and 0.02 overall.
  const float sum = t[0] + t[1] + t[2] + t[3] + t[4];
  const std::string block = fmt::Record()
                                .slash().A(" Computing time for kernel functions:").F(t[kTimerKernels], 9, 2).A(" sec")
                                .slash().X(12).A("for matrix manipulations:").F(t[kTimerMatrix], 9, 2).A(" sec")
                                .slash().X(15).A("for matrix inversions:").F(t[kTimerInversion], 9, 2).A(" sec")
                                .slash().X(6).A(" for solving the linear system:").F(t[kTimerSolving], 9, 2).A(" sec")
                                .slash().X(19).A("for miscellaneous:").F(t[kTimerMisc], 9, 2).A(" sec")
                                .slash().X(5).A("Overall computing + system time:").F(sum, 9, 2).A(" sec")
                                .str();
  console(block);
  units().write_record(results_unit, block);  // on the console a second time when results go there
}

}  // namespace

// Returns early with readable false when the first line fails; the other fields then hold their
// defaults and must not be used as settings.
QuelLimits quel_limits(const std::string& discretisation_line, const std::string& order_line) {
  QuelLimits l;
  int nd[2] = {0, 0};
  if (read_values(discretisation_line, nd, 2) != ReadStatus::Ok) {
    l.readable = false;
    return l;
  }
  l.n = nd[0];
  const Levels lv = clip_levels(l.n, nd[1], kMaxLevels);
  l.levels = lv.count;
  l.check_only = lv.check_only;
  // Uses the clipped level count, so the arrays sized from nmax follow the clipped value: n = 100
  // with 12 levels gives 1200.
  l.nmax = l.n * l.levels;
  ListReader in(order_line);
  int imod = 4, nscat = 1;
  if (in.read(imod) == ReadStatus::Ok) {
    // The reset makes the default hold whatever a failed read left in nscat; an order line with
    // only imod is therefore accepted.
    if (in.read(nscat) != ReadStatus::Ok) nscat = 1;
    l.nscat = std::max(nscat, 0);  // no upper bound
    // Integer division sets the bound: n = 95 allows 0 to 9, so 10 falls back to 4. The fallback
    // is not itself compared with n / 10.
    l.imod = (imod < 0 || imod > l.n / 10) ? 4 : imod;
  }
  return l;
}

namespace {

// Writes setup and levels only after the readable test, so a false return leaves both as the
// caller had them.
bool quel_setup(const ParamLines& lines, const std::string& results_name, RunSetup& setup, int& levels) {
  const QuelLimits l = quel_limits(lines.discretisation, lines.mode);
  if (!l.readable) {
    console("   Error reading the input file " + results_name);
    units().close(4, CloseStatus::Delete);
    return false;
  }
  setup.check_only = l.check_only;
  setup.n = l.n;
  setup.nmax = l.nmax;
  setup.imod = l.imod;
  setup.nscat = l.nscat;
  levels = l.levels;
  return true;
}

// Filled by position, so the entries must keep the order of the HostHooks members.
const HostHooks kQuelmaraHooks = {
    [] {
      // The record lives as long as the process; without clearing, times of an earlier run would
      // still be in the next run's sum.
      QuelmaraRecord& q = quelmara_record();
      std::fill(std::begin(q.timers), std::end(q.timers), 0.0f);
    },
    restart_stopwatch,
    quel_setup,
    write_timing,
};

}  // namespace

// Each library exports its own entry; what it does is the shared drive_host.
void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results, const SweepEntries& entries) {
  drive_host(quelmara_traits(), kQuelmaraHooks, rec, geometry, results_name, status, results,
             run_step(rahmen_alloc, entries));
}

}  // namespace grating::coupled
