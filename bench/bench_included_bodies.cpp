// Whole solves of included bodies through the host driver.
//
// BM_GlassCylinders: a row of glass cylinders (eps 2.25, radius 0.2
// period) in air, TE and TM, the free-space interior kernel, N = 32 .. 512:
// the run time with its phase timers beside the level difference (largest
// change of an efficiency against the run at N/2, in percent) and the
// energy defect.
// BM_SplineCylinders: the same row with the spline discretisation, the
// circle (one row of quadrature and its cyclic copies) and a spline body
// through 20 points of the circle (kind 16, every row filled), N = 128 ..
// 512.
// BM_TwoCylinderRows: two rows of such cylinders 600 nm apart, equal (the
// second solved on the kept factors of the first) or of radii 0.2 and
// 0.195 period (both assembled): the saving of the reuse.
// BM_ConductingCylinders: the row of cylinders perfectly conducting ("Inf"
// on the body's layer line) in air between planes in air, TE and TM, N =
// 32 .. 512: the conductor's single fill of the medium around the body and
// its two N x N solves, with the level difference and the energy defect.
// BM_TwoConductingRows: two such rows 600 nm apart, equal (the second on
// the kept factors and densities of the first) or of radii 0.2 and 0.195
// period (both assembled).
// BM_Filhankel1: the free-space interior fill alone (N (N-1)/2 Hankel
// calls and the log weights with their factors) on a glass ellipse of
// half-axes 0.3 and 0.2 period (general path, kind 11) and on a circle
// (the circulant shortcut, kind 12).
//
// Counters (seconds unless named otherwise): total, fill (kernel
// functions), solve (linear system), matrix, misc; level_diff in percent
// (-1 if that run failed); energy_defect: sum of the efficiencies - 100.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "assembly/body_fills.hpp"
#include "assembly/log_weights.hpp"

#include "frame/run_records.hpp"
#include "host_run.hpp"
#include "tests/solver/body_inputs.hpp"

namespace {

using namespace grating;
using namespace grating::bench;

const char* const kRow = "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n300.0 2.25 1.0\nPLA\n";
const char* const kEqualRows =
    "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n600.0 2.25 1.0\nELL 0.4 0.4 0 0\n300.0 2.25 1.0\nPLA\n";
const char* const kConductingRow = "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n500.0 Inf\nPLA\n";
const char* const kEqualConductingRows =
    "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n600.0 Inf\nELL 0.4 0.4 0 0\n500.0 Inf\nPLA\n";
const char* const kDifferentConductingRows =
    "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n600.0 Inf\nELL 0.39 0.39 0 0\n500.0 Inf\nPLA\n";
const char* const kDifferentRows =
    "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0\n600.0 2.25 1.0\nELL 0.39 0.39 0 0\n300.0 2.25 1.0\nPLA\n";

ParamRecord cylinder_record(int n, int nprof, bool te) {
  ParamRecord r{};
  r.nprof = nprof;
  r.ndis = n;
  r.nlevels = 1;
  r.imod = 4;
  r.nscat = 2;
  r.lhelm = 0;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = 632.8;
  r.theta = 10.0;
  r.delta = te ? 90.0 : 0.0;
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = 1.0;
  r.mu_bot_re = 1.0;
  return r;
}

void report(benchmark::State& state, double total, const PhaseTimers& t) {
  state.counters["total"] = total / static_cast<double>(state.iterations());
  state.counters["fill"] = t.t[0];
  state.counters["solve"] = t.t[1];
  state.counters["matrix"] = t.t[3];
  state.counters["misc"] = t.t[2];
}

// The timed iterations of one grating; false (the benchmark skipped, the
// folder removed) when a run failed.
bool timed_iterations(benchmark::State& state, const ParamRecord& r, const char* grating, HostArrays& a,
                      const fs::path& dir, PhaseTimers& t, double& total) {
  for (auto _ : state) {
    const int status = timed_run(r, grating, a, dir, total);
    if (status != 0) {
      state.SkipWithError(("host driver status " + std::to_string(status) + ": " + host_log().text).c_str());
      fs::remove_all(dir);
      return false;
    }
    t = phase_timers();
  }
  return true;
}

// One row at N with its level difference against N/2 and its energy defect.
void row_at_levels(benchmark::State& state, int N, bool te, const std::string& grating) {
  const fs::path dir = fs::temp_directory_path() / ("bench_bodies_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ParamRecord r = cylinder_record(N, 3, te);
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  if (!timed_iterations(state, r, grating.c_str(), a, dir, t, total)) return;
  HostArrays half(r);
  const int st = run_driver(cylinder_record(N / 2, 3, te), grating.c_str(), half, dir);
  fs::remove_all(dir);
  double diff = -1;
  if (st == 0 && half.ot == a.ot && half.ob == a.ob) {
    diff = 0;
    for (std::size_t k = 0; k < a.ot.size(); ++k) diff = std::max(diff, std::fabs(a.ct[10 * k] - half.ct[10 * k]));
    for (std::size_t k = 0; k < a.ob.size(); ++k) diff = std::max(diff, std::fabs(a.cb[10 * k] - half.cb[10 * k]));
  }
  report(state, total, t);
  state.counters["level_diff"] = diff;
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}

void BM_GlassCylinders(benchmark::State& state) {
  const bool te = state.range(1) == 1;
  state.SetLabel(te ? "TE" : "TM");
  row_at_levels(state, static_cast<int>(state.range(0)), te, kRow);
}
BENCHMARK(BM_GlassCylinders)
    ->ArgsProduct({{32, 64, 128, 256, 512}, {1, 0}})
    ->ArgNames({"N", "TE"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_SplineCylinders(benchmark::State& state) {
  const bool te = state.range(2) == 1;
  const bool spline_body = state.range(1) == 1;
  state.SetLabel(std::string(spline_body ? "spline body, " : "circle, ") + (te ? "TE" : "TM"));
  const std::string grating = spline_body ? "PLA\n300.0 1.0 1.0\n" + testing_host::spline_circle(20, -1) + "\n300.0 2.25 1.0\nPLA\n"
                                          : "PLA\n300.0 1.0 1.0\nELL 0.4 0.4 0 0 4096 -1\n300.0 2.25 1.0\nPLA\n";
  row_at_levels(state, static_cast<int>(state.range(0)), te, grating);
}
BENCHMARK(BM_SplineCylinders)
    ->ArgsProduct({{128, 256, 512}, {0, 1}, {1, 0}})
    ->ArgNames({"N", "spline_body", "TE"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_TwoCylinderRows(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const bool equal = state.range(1) == 1;
  state.SetLabel(equal ? "equal rows: second on kept factors" : "different rows: both assembled");
  const fs::path dir = fs::temp_directory_path() / ("bench_rows_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ParamRecord r = cylinder_record(N, 4, true);
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  if (!timed_iterations(state, r, equal ? kEqualRows : kDifferentRows, a, dir, t, total)) return;
  fs::remove_all(dir);
  report(state, total, t);
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}
BENCHMARK(BM_TwoCylinderRows)
    ->ArgsProduct({{256, 512}, {1, 0}})
    ->ArgNames({"N", "equal"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ConductingCylinders(benchmark::State& state) {
  const bool te = state.range(1) == 1;
  state.SetLabel(te ? "TE" : "TM");
  row_at_levels(state, static_cast<int>(state.range(0)), te, kConductingRow);
}
BENCHMARK(BM_ConductingCylinders)
    ->ArgsProduct({{32, 64, 128, 256, 512}, {1, 0}})
    ->ArgNames({"N", "TE"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_TwoConductingRows(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const bool equal = state.range(1) == 1;
  state.SetLabel(equal ? "equal rows: second on kept factors" : "different rows: both assembled");
  const fs::path dir = fs::temp_directory_path() / ("bench_conducting_rows_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const ParamRecord r = cylinder_record(N, 4, true);
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  if (!timed_iterations(state, r, equal ? kEqualConductingRows : kDifferentConductingRows, a, dir, t, total))
    return;
  fs::remove_all(dir);
  report(state, total, t);
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}
BENCHMARK(BM_TwoConductingRows)
    ->ArgsProduct({{256, 512}, {1, 0}})
    ->ArgNames({"N", "equal"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Filhankel1(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const bool circle = state.range(1) == 1;
  const double pi = std::numbers::pi, a = 2 * pi * (circle ? 0.2 : 0.3), b = 2 * pi * 0.2;
  std::vector<double> table(7 * static_cast<std::size_t>(N)), wlog(N), work(log_weights_work_size(N));
  std::vector<std::complex<double>> wcot(N), V(static_cast<std::size_t>(N) * N), D(V.size());
  for (int j = 0; j < N; ++j) {  // clockwise: x = a cos t, y = -b sin t
    const double t = 2 * pi * j / N, c = std::cos(t), s = std::sin(t);
    const double s2 = a * a * s * s + b * b * c * c;
    const double col[7] = {pi + a * c, -b * s, -a * s, -b * c, -a * b / s2, std::log(s2), 0.0};
    for (int k = 0; k < 7; ++k) table[j + static_cast<std::size_t>(k) * N] = col[k];
  }
  LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data());
  CornerTable ct{};
  ct.kind = circle ? kKindCircle : kKindEllipse;
  const double k0 = 1000.0 / 632.8;  // period 1000 nm, wavelength 632.8 nm
  for (auto _ : state) {
    const int32_t st = FILHANKEL1(N, N, 1, table.data(), wlog.data(), 2.25 * k0 * k0, ct, V.data(), D.data());
    if (st != 0) state.SkipWithError("FILHANKEL1 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Filhankel1)
    ->ArgsProduct({{256, 512}, {0, 1}})
    ->ArgNames({"N", "circle"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
