// Whole solves of a sinusoidal grating through the host driver, in TE and
// TM, with the phase timers of the run, the kernel-call count and a
// prediction of the fill time from the cost of one kernel call measured
// here on the same sinusoid at the same wave numbers, so that a fill that
// scales badly with threads, or a kernel that got slower, shows as a gap
// between the predicted and the measured fill. The energy balance of each
// run sits beside its times.
//
// Counters (seconds unless named otherwise):
//   total, fill (kernel functions), solve (linear system), matrix, misc:
//     the process-wide phase timers after the run;
//   calls: kernel calls of the run, N(N-1)/2 six-value calls of the cover
//     fill plus as many four-value calls of the substrate fill;
//   ns6, ns4: one call of each kernel on one thread;
//   pred_fill = (calls/2 (ns6 + ns4)) / threads;
//   energy_defect: sum of the propagating efficiencies (percent) - 100.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "frame/run_records.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/node_tables.hpp"
#include "geometry/profile_records.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "host_run.hpp"
#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/kernel_params.hpp"

namespace {

using namespace grating;
using namespace grating::bench;
namespace fs = std::filesystem;
using cplx = std::complex<double>;

// The grating of every run.
constexpr double kPeriod = 1000.0, kLambda = 632.8, kTheta = 10.0;
constexpr double kEpsCover = 1.0, kEpsGlass = 2.25;
constexpr double kDepth = 0.3;  // peak to peak, in periods
const char* const kGrating = "SIN 0.3\n";
// The host driver's kernel line: table length and series accuracy.
constexpr int kNsum = 2000;
constexpr double kKernelEps = 1e-8;

ParamRecord sine_record(int n, bool te, double phi) {
  ParamRecord r{};
  r.nprof = 1;
  r.ndis = n;
  r.nlevels = 1;
  r.imod = 0;
  r.nscat = 2;
  r.energy_re = 1.0;
  r.period = kPeriod;
  r.lambda = kLambda;
  r.theta = kTheta;
  r.phi = phi;
  r.delta = te ? 90.0 : 0.0;  // in conical mounting s and p
  r.psi = 0.0;
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = kEpsGlass;
  r.mu_bot_re = 1.0;
  return r;
}

// The two media of the interface set up as the solver sets them up (cover
// above with the six-value kernel, glass below with the four-value kernel),
// on the node table the sinusoid gives for N nodes.
struct SineFills {
  int N;
  std::vector<double> nodes;  // N x 7, column-major
  KernelCommon kc;
  std::vector<double> table_top, table_bottom, work;
  EwaldParams ep1, ep2;
  EwaldCounts ec1, ec2;
  EwaldCoefficients eco1, eco2;
  cplx k1, k2;

  explicit SineFills(int n)
      : N(n), nodes(static_cast<std::size_t>(n) * kNodeColumns), table_top(8 * kNsum), table_bottom(8 * kNsum),
        work(8 * kNsum) {
    ProfileRecords rec;
    const double param[2] = {kDepth, 0.0};
    double xtop, ymax, ymin;
    SINPROFILE(rec, N, param, Mat1<double>(nodes.data(), N, kNodeColumns), xtop, ymax, ymin);
    // Period scaled to 2 pi: kappa^2 = (d / lambda)^2, alpha as the frame forms it.
    const double kappa2 = std::pow(kPeriod / kLambda, 2);
    const double alpha = std::sin(kTheta * std::numbers::pi / 180.0) * std::sqrt(kEpsCover) * kPeriod / kLambda;
    int32_t code = 0, nterms = 0;
    kc.lower.switchWord = 0;
    KERNPARAM(kc, true, alpha, kappa2, {cplx(kEpsCover), cplx(kEpsGlass)}, {table_top.data(), table_bottom.data()},
              {work.data(), 0, kNsum, kKernelEps}, code, nterms);
    if (code != 0 || kc.upper.complexFlag != 0 || kc.lower.complexFlag != 0)
      throw std::runtime_error("kernel set-up of the sinusoid's media failed");
    k1 = kappa2 * kEpsCover;
    k2 = kappa2 * kEpsGlass;
    EWALDINITR(k1.real(), kc.upper.u + kc.alpha, ep1, ec1, eco1, kKernelEps);
    EWALDINITR(k2.real(), kc.lower.u + kc.alpha, ep2, ec2, eco2, kKernelEps);
  }
  double col(int j, int c) const { return nodes[static_cast<std::size_t>(j - 1) + static_cast<std::size_t>(c - 1) * N]; }

  // The arguments the fills pass for the pair (i, B), i < B.
  int32_t six(int i, int B, KernelValues6& v) const {
    const double dx = col(i, 1) - col(B, 1), dy = col(i, 2) - col(B, 2), sg = dy >= 0.0 ? 1.0 : -1.0;
    const double xB = col(B, 3), xi = col(i, 3), yB = col(B, 4), yi = col(i, 4);
    return GREENMAT3R(
        KernelSetupR{k1, kc.alpha, kc.upper, table_top.data(), kc.upperConstants, ep1, ec1, eco1, kKernelEps},
        KernelPair6{0, dx, dy, sg * dy, sg * xB, sg * xi, xB, xi, yB, yi}, v);
  }
  int32_t four(int i, int B, KernelValues4& v) const {
    const double dx = col(i, 1) - col(B, 1), dy = col(i, 2) - col(B, 2), sg = dy >= 0.0 ? 1.0 : -1.0;
    // The substrate's fill takes the adjoint form: the tangents swap places.
    const double xa = col(i, 3), ya = col(i, 4), xb = col(B, 3), yb = col(B, 4);
    return GREENMAT1R(
        KernelSetupR{k2, kc.alpha, kc.lower, table_bottom.data(), kc.lowerConstants, ep2, ec2, eco2, kKernelEps},
        KernelPair4{0, dx, sg * dy, sg * xa, sg * xb, ya, yb}, v);
  }
};

// ns per call of one kernel over every pair of the fill, on this thread,
// repeated until the loop has run long enough to time.
template <class Call>
double ns_per_call(int N, const Call& call) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::int64_t calls = 0;
  double elapsed = 0;
  do {
    for (int B = N; B >= 2; --B)
      for (int i = 1; i < B; ++i)
        if (call(i, B) != 0) throw std::runtime_error("kernel call failed on the sinusoid");
    calls += static_cast<std::int64_t>(N) * (N - 1) / 2;
    elapsed = std::chrono::duration<double>(clock::now() - start).count();
  } while (elapsed < 0.2);
  return 1e9 * elapsed / static_cast<double>(calls);
}

struct KernelCost {
  double ns6 = 0, ns4 = 0;
};

// Measured once per N and shared by the TE and TM runs.
const KernelCost& kernel_cost(int N) {
  static std::map<int, KernelCost> cache;
  auto it = cache.find(N);
  if (it != cache.end()) return it->second;
  const SineFills f(N);
  KernelCost c;
  KernelValues6 v6;
  KernelValues4 v4;
  c.ns6 = ns_per_call(N, [&](int i, int B) {
    const int32_t st = f.six(i, B, v6);
    benchmark::DoNotOptimize(v6);
    return st;
  });
  c.ns4 = ns_per_call(N, [&](int i, int B) {
    const int32_t st = f.four(i, B, v4);
    benchmark::DoNotOptimize(v4);
    return st;
  });
  return cache.emplace(N, c).first->second;
}

fs::path scratch_dir() {
  const fs::path dir = fs::temp_directory_path() / ("bench_solver_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Runs r on `grating` once per benchmark iteration in a scratch folder,
// adding the run times to `total` and keeping the last run's phase timers
// (every run zeroes them first); a failing run skips the benchmark with the
// driver's status and log and returns false.
bool timed_iterations(benchmark::State& state, const ParamRecord& r, const char* grating, HostArrays& a,
                      double& total, PhaseTimers& t) {
  const fs::path dir = scratch_dir();
  bool ok = true;
  for (auto _ : state) {
    const int status = timed_run(r, grating, a, dir, total);
    if (status != 0) {
      state.SkipWithError(("host driver status " + std::to_string(status) + ": " + host_log().text).c_str());
      ok = false;
      break;
    }
    t = phase_timers();
  }
  fs::remove_all(dir);
  return ok;
}

void BM_SolveSine(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const bool te = state.range(1) == 1;
  const double phi = static_cast<double>(state.range(2));
  state.SetLabel(phi == 0 ? (te ? "TE" : "TM") : (te ? "conical s" : "conical p"));
  const ParamRecord r = sine_record(N, te, phi);
  KernelCost cost;
  try {
    cost = kernel_cost(N);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  if (!timed_iterations(state, r, kGrating, a, total, t)) return;
  const double runs = static_cast<double>(state.iterations());
  const int threads = omp_get_max_threads();
  const double calls = static_cast<double>(N) * (N - 1);  // two fills of N(N-1)/2 calls each
  state.counters["total"] = total / runs;
  state.counters["fill"] = t.t[0];
  state.counters["solve"] = t.t[1];
  state.counters["matrix"] = t.t[3];
  state.counters["misc"] = t.t[2];
  state.counters["calls"] = calls;
  state.counters["ns6"] = cost.ns6;
  state.counters["ns4"] = cost.ns4;
  state.counters["threads"] = threads;
  state.counters["pred_fill"] = 0.5 * calls * (cost.ns6 + cost.ns4) * 1e-9 / threads;
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}
BENCHMARK(BM_SolveSine)
    ->ArgsProduct({{50, 100, 200, 400, 800}, {1, 0}, {0, 30}})
    ->ArgNames({"N", "TE", "phi"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same sinusoid as a one-term Fourier profile, whose line takes the
// corner parameter: the graded mesh, or with -1 the spline collocation.
const char* const kFourierGraded = "FOU 1 0 4096\nC 1 0.15\n";
const char* const kFourierSpline = "FOU 1 0 4096 -1\nC 1 0.15\n";

// Efficiencies of the graded mesh at N = 400 (spectrally converged: the
// level difference from N = 200 is about 1e-10), the reference the error
// counters of both discretisations are measured against.
const std::vector<double>& reference_efficiencies(bool te) {
  static std::map<bool, std::vector<double>> cache;
  auto it = cache.find(te);
  if (it != cache.end()) return it->second;
  const ParamRecord r = sine_record(400, te, 0.0);
  HostArrays a(r);
  double seconds = 0;
  const fs::path dir = scratch_dir();
  if (timed_run(r, kFourierGraded, a, dir, seconds) != 0) throw std::runtime_error("reference run failed");
  fs::remove_all(dir);
  std::vector<double> e;
  for (std::size_t k = 0; k < a.ot.size(); ++k) e.push_back(a.ct[10 * k]);
  for (std::size_t k = 0; k < a.ob.size(); ++k) e.push_back(a.cb[10 * k]);
  return cache.emplace(te, e).first->second;
}

// The graded fill beside the spline fill on the sinusoid: wall time of the
// whole run, the fill time, and the largest efficiency error against the
// reference (fraction of the incident power) with its digits, so that the
// time a digit costs can be read off for each discretisation.
void BM_SolveSineGradedOrSpline(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const bool spline = state.range(1) == 1;
  const bool te = true;
  state.SetLabel(spline ? "spline" : "graded");
  const ParamRecord r = sine_record(N, te, 0.0);
  std::vector<double> ref;
  try {
    ref = reference_efficiencies(te);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  HostArrays a(r);
  PhaseTimers t;
  double total = 0;
  if (!timed_iterations(state, r, spline ? kFourierSpline : kFourierGraded, a, total, t)) return;
  double error = 0;
  std::size_t k = 0;
  for (std::size_t i = 0; i < a.ot.size() && k < ref.size(); ++i, ++k)
    error = std::max(error, std::fabs(a.ct[10 * i] - ref[k]) / 100.0);
  for (std::size_t i = 0; i < a.ob.size() && k < ref.size(); ++i, ++k)
    error = std::max(error, std::fabs(a.cb[10 * i] - ref[k]) / 100.0);
  const double runs = static_cast<double>(state.iterations());
  state.counters["total"] = total / runs;
  state.counters["fill"] = t.t[0];
  state.counters["error"] = error;
  state.counters["digits"] = -std::log10(std::max(error, 1e-16));
  state.counters["energy_defect"] = a.efficiency_sum() - 100.0;
}
BENCHMARK(BM_SolveSineGradedOrSpline)
    ->ArgsProduct({{50, 100, 200, 400}, {0, 1}})
    ->ArgNames({"N", "spline"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
