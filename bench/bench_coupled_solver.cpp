// The coupled solver's block chain on flat stacks: a film between two plane
// profiles at increasing N, classical and conical, through the blocks, the
// elimination, the single-layer operator, the top solve and the Rayleigh
// coefficients; and the elimination of the profile below alone (one ZGEMM
// per quarter), the dense core of every profile of a stack; a whole
// quelma run of a three-film stack (four plane profiles) at one level; and
// whole runs of two overlapping sinusoids, TE and TM, by N, on the graded
// mesh and by spline collocation.
#include <benchmark/benchmark.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/host_run.hpp"
#include "common/units.hpp"
#include "coupled/frame/quel_records.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "coupled/solver/block_system.hpp"
#include "tests/coupled/solver/flat_chain.hpp"
#include "tests/support/glass_record.hpp"

namespace {

using namespace grating;
using namespace grating::coupled;

// quelmara's host driver as quelma runs it, with the library's own entries.
void quelmara_host(const ParamRecord& r, const std::string& geometry, const std::string& name, int& status,
                   const ResultArrays& a) {
  coupled::HOSTDRIVER(r, geometry, name, status, a, default_sweep_entries());
}

void FlatFilm(benchmark::State& state) {
  units().open(15, "", OpenStatus::Scratch);
  testing::FlatStackInput in;
  in.n = static_cast<int>(state.range(0));
  in.classical = state.range(1) == 0;
  in.kappa2 = std::pow(1000.0 / 632.8, 2);
  in.gamma = in.classical ? 0.0 : std::sin(0.4);
  in.alpha = std::sin(0.3) * std::sqrt(in.kappa2);
  in.eps_f = 2.25;
  in.eps_s = 1.5;
  in.film = 0.8;
  for (auto _ : state) benchmark::DoNotOptimize(testing::solve_flat_stack(in).R.data());
  units().close(15, CloseStatus::Delete);
  state.SetLabel(in.classical ? "classical" : "conical");
}
BENCHMARK(FlatFilm)->ArgsProduct({{64, 128, 256, 512, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);

void Elimination(benchmark::State& state) {
  units().open(15, "", OpenStatus::Scratch);
  const int n = static_cast<int>(state.range(0));
  const bool classical = state.range(1) == 0;
  const std::size_t b = 4 * static_cast<std::size_t>(n) * n;
  std::vector<cplx> buf(b), B39(b, cplx(0.3, 0.1)), B40(b, cplx(-0.2, 0.4)), P(b / 4, cplx(0.5, -0.1)),
      B42(b, cplx(0.1, 0.2));
  Coupling c{{1, 0}, {0.6, 0.1}, {0.1, 0}, {-0.1, 0}};
  int status = 0;
  for (auto _ : state) {
    BLOCKELIM(classical, n, n, status, c, buf.data(), B39.data(), B40.data(), P.data(), B42.data());
    benchmark::DoNotOptimize(buf.data());
  }
  units().close(15, CloseStatus::Delete);
  state.SetLabel(classical ? "classical" : "conical");
}
BENCHMARK(Elimination)->ArgsProduct({{128, 256, 512, 1024}, {0, 1}})->Unit(benchmark::kMillisecond);

// Whole runs through quelmara's host driver: the solver loop over four
// plane profiles, the results writer and the host records, one level of N.
void QuelmaFilms(benchmark::State& state) {
  ParamRecord r = testing_support::glass_record(4, static_cast<int>(state.range(0)), 1, 0, 632.8);
  r.nscat = 2;
  r.theta = 30.0;
  r.phi = state.range(1) == 0 ? 0.0 : 25.0;
  r.delta = 35.0;
  const char* stack = "PLA\n95.0 (3.0,0.05) 1.0\nPLA\n210.0 1.69 1.0\nPLA\n80.0 2.1 1.0\nPLA\n";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_quelma_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  bench::HostArrays a(r);
  double seconds = 0;
  int status = 0;
  for (auto _ : state) status = bench::timed_run(r, stack, a, dir, seconds, quelmara_host);
  fs::remove_all(dir);
  if (status != 0) state.SkipWithError("the run did not end with status 0");
  state.counters["sum_eff"] = a.efficiency_sum();
  state.SetLabel(state.range(1) == 0 ? "classical" : "conical");
}
BENCHMARK(QuelmaFilms)->ArgsProduct({{64, 128, 256, 512}, {0, 1}})->Unit(benchmark::kMillisecond);

// Two sinusoids on glass whose height ranges overlap (the troughs of the
// upper one below the crests of the lower one), a film between them; one
// level of N, TE or TM. Counters: the phase timers of the run (fills; block
// elimination: products and inversions; the final solve), the kernel calls
// of the fills (each fill of one profile evaluates N (N - 1)/2 pairs, four
// of them, and the coupling of the two profiles N^2), the threads, the
// largest change of an efficiency against the run at N/2 (fraction of the
// incident power; its -log10 is the digits reached) and the energy defect.
// imod: the corner windows' half width; spline: the stack is collocated by
// splines (its fills take a rule per node, not one kernel call per pair: no
// kernel-call count).
void overlapping_stack(benchmark::State& state, const char* stack, int imod, bool spline = false) {
  const int n = static_cast<int>(state.range(0));
  const bool te = state.range(1) == 0;
  ParamRecord r = testing_support::glass_record(2, n, 1, imod, 632.8);
  r.theta = 10.0;
  r.delta = te ? 90.0 : 0.0;
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_overlap_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ParamRecord half = r;
  half.ndis = n / 2;
  bench::HostArrays a(r), coarse(half);
  int status = bench::run_driver(half, stack, coarse, dir, quelmara_host);
  double seconds = 0, timers[5] = {};
  for (auto _ : state) {
    status = std::max(status, bench::timed_run(r, stack, a, dir, seconds, quelmara_host));
    for (int t = 0; t < 5; ++t) timers[t] += coupled::quelmara_record().timers[t];
  }
  fs::remove_all(dir);
  if (status != 0) state.SkipWithError("a run did not end with status 0");
  double change = 0;
  for (std::size_t k = 0; k < a.ct.size(); k += 10) change = std::max(change, std::fabs(a.ct[k] - coarse.ct[k]));
  for (std::size_t k = 0; k < a.cb.size(); k += 10) change = std::max(change, std::fabs(a.cb[k] - coarse.cb[k]));
  const double runs = static_cast<double>(state.iterations());
  state.counters["fill_s"] = timers[coupled::kTimerKernels] / runs;
  state.counters["elim_s"] = (timers[coupled::kTimerMatrix] + timers[coupled::kTimerInversion]) / runs;
  state.counters["solve_s"] = timers[coupled::kTimerSolving] / runs;
  if (!spline) state.counters["kernel_calls"] = 2.0 * n * (n - 1) + 1.0 * n * n;
  state.counters["threads"] = omp_get_max_threads();
  state.counters["change"] = change / 100;
  state.counters["defect"] = std::fabs(a.efficiency_sum() - 100) / 100;
  state.SetLabel(std::string(te ? "TE" : "TM") + (spline ? " spline" : ""));
}

// Third argument 1: the same stack by spline collocation, as one-term
// Fourier profiles (the same grating shifted by a quarter period): the
// sinusoidal kind's crowded parametrisation suits the cubic cardinal
// functions less well.
void QuelmaOverlappingSinusoids(benchmark::State& state) {
  const bool spline = state.range(2) == 1;
  overlapping_stack(state,
                    spline ? "FOU 1 0 4096 -1\nC 1 0.1\n100.0 1.7 1.0\nFOU 1 0 4096 -1\nC 1 0.075\n"
                           : "SIN 0.2\n100.0 1.7 1.0\nSIN 0.15\n",
                    0, spline);
}
BENCHMARK(QuelmaOverlappingSinusoids)
    ->ArgsProduct({{40, 80, 160, 320, 640}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A lamellar ridge (corners graded with q = 4) under a sinusoid whose
// troughs reach below the ridge's top, with corner windows (imod 4): the
// fill timer includes the windows' corrections.
void QuelmaRidgeUnderSinusoid(benchmark::State& state) {
  overlapping_stack(state, "LAM 0.2 0.5 4.0\n250.0 1.7 1.0\nSIN 0.3 0.25\n", 4);
}
BENCHMARK(QuelmaRidgeUnderSinusoid)
    ->ArgsProduct({{80, 160, 320, 640}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
