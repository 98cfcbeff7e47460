// Whole solves of a perfectly conducting echelette (a triangular profile,
// apex off centre) in TM through the host driver at N = 50 .. 800: the run
// time with its phase timers, and beside it the level difference (largest
// change of an efficiency against the run at N/2, in percent of the power)
// and the energy defect, so that time and accuracy can be read together.
//
// Counters (seconds unless named otherwise):
//   total, fill (kernel functions), solve (linear system), matrix, misc;
//   level_diff: max |eff(N) - eff(N/2)| in percent (-1 if that run failed); energy_defect: sum of
//   the efficiencies (percent) - 100.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "frame/run_records.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "host_run.hpp"
#include "tests/support/glass_record.hpp"

namespace {

using namespace grating;
using namespace grating::bench;
namespace fs = std::filesystem;

// Height 0.2 period, apex at 0.3 of the period, corner grading 4; the
// corners are resolved by the graded mesh alone (imod 0).
const char* const kEchelette = "TRI 0.2 0.3 4.0\n";

ParamRecord echelette_record(int n) {
  ParamRecord r = testing_support::glass_record(1, n, 1, 0, 632.8);
  r.nscat = 2;
  r.theta = 10.0;
  r.delta = 0.0;  // TM
  r.eps_bot_re = r.eps_bot_im = -1e9;  // a perfect conductor
  return r;
}

void BM_PerfectEchelette(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  state.SetLabel("TM");
  const fs::path dir = fs::temp_directory_path() / ("bench_perfect_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ParamRecord r = echelette_record(N);
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  for (auto _ : state) {
    const int status = timed_run(r, kEchelette, a, dir, total);
    if (status != 0) {
      state.SkipWithError(("host driver status " + std::to_string(status) + ": " + host_log().text).c_str());
      fs::remove_all(dir);
      return;
    }
    t = phase_timers();
  }
  // The run at N/2, outside the timing, for the level difference (the
  // triangle needs an even node count: 26 for N = 50).
  const int coarse = (N / 2) % 2 == 0 ? N / 2 : N / 2 + 1;
  HostArrays half(r);
  const int st = run_driver(echelette_record(coarse), kEchelette, half, dir);
  fs::remove_all(dir);
  double diff = -1;
  if (st == 0 && half.ot == a.ot) {
    diff = 0;
    for (std::size_t k = 0; k < a.ot.size(); ++k) diff = std::max(diff, std::fabs(a.ct[10 * k] - half.ct[10 * k]));
  }
  state.counters["total"] = total / static_cast<double>(state.iterations());
  state.counters["fill"] = t.t[0];
  state.counters["solve"] = t.t[1];
  state.counters["matrix"] = t.t[3];
  state.counters["misc"] = t.t[2];
  state.counters["level_diff"] = diff;
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}
BENCHMARK(BM_PerfectEchelette)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->ArgName("N")
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
