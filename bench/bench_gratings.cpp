// Whole gratings to six digits: each case is solved through the host
// driver at levels N growing by 1.5 until the level-to-level change of
// every propagating efficiency is below 5e-7 of that efficiency (or the
// level cap is reached), the cases users compare against Fourier-modal
// codes: a lamellar glass ridge (TE, TM), a lamellar metal ridge in TM,
// a sinusoid of depth 0.3 period on glass (TE, TM) and the glass ridge in
// conical mounting.
//
// Counters of each case (seconds unless named otherwise):
//   N: the final level; digits: -log10 of the largest relative change of a
//   propagating efficiency from the level before (the digits reached);
//   time: the best of three runs of the final level alone; ladder: all
//   levels up to the final one; kernel, solve, matrix, misc: the phase
//   timers of the final level's best run; peak_MB: the resident peak of the
//   final level's run (the process peak is reset before it), run_MB: how
//   far that peak rose above the resident size before the run;
//   energy_defect: |1 - sum of the efficiencies| at the final level.
// Each level's run time, change and energy defect go to stderr as the ladder
// climbs.
//
// BM_SolveAlone is the yardstick of the solve phase: the two LU solves of
// classical mounting (ZGESV on each N x N diagonal block of a 2N x 2N
// matrix, 9 right-hand sides each) on a random diagonally dominant matrix,
// LAPACK alone; N = 1232 is the metal ridge's final level.
//
// Run it with OMP_NUM_THREADS=1 and =8 to compare the fills' scaling.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "common/lapack.hpp"
#include "host_run.hpp"

namespace {

using namespace grating;
using namespace grating::bench;
namespace fs = std::filesystem;

struct Case {
  const char* name;
  const char* grating;
  int imod;
  double lambda, theta, phi;
  bool te;
  std::complex<double> eps;
  int n_max;  // level cap: the ladder stops there even when not converged
};

const std::complex<double> kMetal = std::complex<double>(0.22, 6.71) * std::complex<double>(0.22, 6.71);

// Period 1000 nm everywhere; the ridge 0.4 period high and half a period
// wide with grading q = 4 and corner windows.
const Case kCases[] = {
    {"lamellar glass TE", "LAM 0.4 0.5 4.0\n", 4, 632.8, 10.0, 0.0, true, 2.25, 1400},
    {"lamellar glass TM", "LAM 0.4 0.5 4.0\n", 4, 632.8, 10.0, 0.0, false, 2.25, 1400},
    {"lamellar metal TM", "LAM 0.4 0.5 4.0\n", 4, 1000.0, 30.0, 0.0, false, kMetal, 1400},
    {"sinusoid 0.3 glass TE", "SIN 0.3\n", 0, 632.8, 10.0, 0.0, true, 2.25, 1400},
    {"sinusoid 0.3 glass TM", "SIN 0.3\n", 0, 632.8, 10.0, 0.0, false, 2.25, 1400},
    {"lamellar glass conical phi 30 s", "LAM 0.4 0.5 4.0\n", 4, 632.8, 10.0, 30.0, true, 2.25, 1400},
};

ParamRecord record(const Case& c, int N) {
  ParamRecord r{};
  r.nprof = 1;
  r.ndis = N;
  r.nlevels = 1;
  r.imod = c.imod;
  r.nscat = 2;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = c.lambda;
  r.theta = c.theta;
  r.phi = c.phi;
  r.delta = c.te ? 90.0 : 0.0;  // in conical mounting s and p
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = c.eps.real();
  r.eps_bot_im = c.eps.imag();
  r.mu_bot_re = 1.0;
  return r;
}

// The levels: 1.5 times the one before, rounded to a multiple of 8.
std::vector<int> ladder(int n_max) {
  std::vector<int> Ns;
  for (double n = 32; n <= n_max; n *= 1.5) Ns.push_back(8 * static_cast<int>(std::lround(n / 8)));
  return Ns;
}

// Propagating efficiencies (percent), reflected then transmitted.
std::vector<double> efficiencies(const HostArrays& a) {
  std::vector<double> e;
  for (std::size_t k = 0; k < a.ot.size(); ++k) e.push_back(a.ct[10 * k]);
  for (std::size_t k = 0; k < a.ob.size(); ++k) e.push_back(a.cb[10 * k]);
  return e;
}

double largest_relative_change(const std::vector<double>& now, const std::vector<double>& before) {
  if (now.size() != before.size()) return std::numeric_limits<double>::infinity();
  double d = 0;
  for (std::size_t k = 0; k < now.size(); ++k) d = std::max(d, std::fabs(now[k] - before[k]) / std::fabs(now[k]));
  return d;
}

// The process's resident peak (VmHWM) or resident size (VmRSS) in MB, and
// the peak's reset: writing 5 to clear_refs lets the next reading show the
// peak of what follows only (from the resident size at the reset on).
double status_mb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  const std::size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0) return std::stod(line.substr(n)) / 1024.0;
  return -1;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

fs::path scratch_dir() {
  const fs::path dir = fs::temp_directory_path() / ("bench_gratings_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

constexpr double kTarget = 5e-7;

void BM_Grating(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  state.SetLabel(c.name);
  const fs::path dir = scratch_dir();
  for (auto _ : state) {
    double ladder_time = 0, change = std::numeric_limits<double>::infinity();
    std::vector<double> before;
    int N = 0;
    for (int n : ladder(c.n_max)) {
      const ParamRecord r = record(c, n);
      HostArrays a(r);
      const double ladder_before = ladder_time;
      if (timed_run(r, c.grating, a, dir, ladder_time) != 0) {
        state.SkipWithError(("host driver failed at N = " + std::to_string(n) + ": " + host_log().text).c_str());
        fs::remove_all(dir);
        return;
      }
      const std::vector<double> e = efficiencies(a);
      if (!before.empty()) change = largest_relative_change(e, before);
      std::fprintf(stderr, "%-32s N %5d  %.3f s  change %.2e  defect %.2e\n", c.name, n, ladder_time - ladder_before,
                   before.empty() ? 0.0 : change, std::fabs(a.efficiency_sum() - 100.0) / 100.0);
      before = e;
      N = n;
      if (change < kTarget) break;
    }
    // The final level again, three times, for the best time on a shared machine.
    const ParamRecord r = record(c, N);
    HostArrays a(r);
    double best = std::numeric_limits<double>::infinity(), peak = 0, growth = 0;
    PhaseTimers t{};
    for (int k = 0; k < 3; ++k) {
      reset_peak();
      const double before_run = status_mb("VmRSS:");
      double s = 0;
      timed_run(r, c.grating, a, dir, s);
      const double p = status_mb("VmHWM:");
      peak = std::max(peak, p);
      growth = std::max(growth, p - before_run);
      if (s < best) {
        best = s;
        t = phase_timers();
      }
    }
    state.counters["N"] = N;
    state.counters["digits"] = -std::log10(change);
    state.counters["time"] = best;
    state.counters["ladder"] = ladder_time;
    state.counters["kernel"] = t.t[0];
    state.counters["solve"] = t.t[1];
    state.counters["matrix"] = t.t[3];
    state.counters["misc"] = t.t[2];
    state.counters["peak_MB"] = peak;
    state.counters["run_MB"] = growth;
    state.counters["energy_defect"] = std::fabs(a.efficiency_sum() - 100.0) / 100.0;
    state.counters["threads"] = omp_get_max_threads();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Grating)->DenseRange(0, std::size(kCases) - 1)->ArgName("case")->Iterations(1)->UseRealTime()->Unit(
    benchmark::kSecond);

using cplx = std::complex<double>;

void BM_SolveAlone(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0)), N2 = 2 * N, nrhs = 9;
  std::vector<cplx> S0(static_cast<std::size_t>(N2) * N2), S, B0(static_cast<std::size_t>(N2) * nrhs), B;
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) * 0x1.0p-53 - 0.5;
  };
  for (auto& a : S0) a = cplx(next(), next());
  for (int i = 0; i < N2; ++i) S0[static_cast<std::size_t>(i) * N2 + i] += cplx(N, 0.0);
  for (auto& b : B0) b = cplx(next(), next());
  std::vector<int> ipiv(N2);
  for (auto _ : state) {
    state.PauseTiming();
    S = S0;
    B = B0;
    state.ResumeTiming();
    int info = 0;
    zgesv_(&N, &nrhs, S.data(), &N2, ipiv.data(), B.data(), &N2, &info);
    cplx* S22 = S.data() + static_cast<std::size_t>(N) * N2 + N;
    if (info == 0) zgesv_(&N, &nrhs, S22, &N2, ipiv.data() + N, B.data() + N, &N2, &info);
    if (info != 0) state.SkipWithError("ZGESV failed");
  }
  state.counters["threads"] = omp_get_max_threads();
}
BENCHMARK(BM_SolveAlone)->Arg(1232)->Arg(824)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
