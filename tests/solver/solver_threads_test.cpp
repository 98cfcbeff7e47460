// The solver with several threads: a full solve of a small stack gives the
// same efficiencies with 1 and with 8 threads, and abort_dll from a second
// thread during a real solve ends the run with code 300 and nothing leaked.
// Run under ThreadSanitizer (with the OpenMP runtime made visible to it)
// by CI.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "frame/sweep_frame.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

ParamRecord stack_record(int ndis, int levels) {
  ParamRecord r{};
  r.nprof = 2;
  r.ndis = ndis;
  r.nlevels = levels;
  r.imod = 0;
  r.nscat = 1;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = 600.0;
  r.theta = 20.0;
  r.delta = 30.0;  // both polarisations in the host records
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;
  return r;
}
const char* kStack = "SIN 0.25\n300.0 (2.0,0.02) 1.0\nSIN 0.15 0.2\n";

struct HostArrays {
  std::vector<int> ot = std::vector<int>(8), ob = std::vector<int>(8), et = std::vector<int>(2),
                   eb = std::vector<int>(2);
  std::vector<double> ct = std::vector<double>(80), cb = std::vector<double>(80), ect = std::vector<double>(20),
                      ecb = std::vector<double>(20);
  ResultArrays view() {
    return ResultArrays{ot.data(), ob.data(), ct.data(), cb.data(), et.data(), eb.data(), ect.data(), ecb.data()};
  }
};

// Runs the host driver in a folder of its own; returns the fatal code (0).
int run(const ParamRecord& r, const char* geometry, HostArrays& a, const fs::path& dir) {
  const std::string results = (dir / "res.txt").string();
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    HOSTDRIVER(r, geometry, results, status, a.view());
  } catch (const FatalError& e) {
    code = e.code();
  }
  testing::internal::GetCapturedStdout();
  return code;
}

fs::path scratch_dir(const char* name) {
  const fs::path dir = fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

std::atomic<bool> g_solving{false};
std::atomic<bool> g_cancel_sent{false};
// Holds the first level's solve until the other thread has sent its
// cancellation, so that the call arrives inside the solver's call however
// fast the solve or however loaded the machine (bounded: 10 s).
void flagged_solver(LevelCall& call, LevelArrays& arrays) {
  g_solving = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_cancel_sent && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  SCATSOLV(call, arrays);
}

}  // namespace

TEST(SolverThreads, OneAndEightThreadsGiveTheSameEfficiencies) {
  const fs::path dir = scratch_dir("solver_threads");
  const int saved = omp_get_max_threads();
  HostArrays one, eight;
  omp_set_num_threads(1);
  ASSERT_EQ(run(stack_record(32, 2), kStack, one, dir), 0) << host_log().text;
  omp_set_num_threads(8);
  ASSERT_EQ(run(stack_record(32, 2), kStack, eight, dir), 0) << host_log().text;
  omp_set_num_threads(saved);
  double total = 0;
  for (std::size_t k = 0; k < one.ct.size(); ++k) {
    EXPECT_NEAR(one.ct[k], eight.ct[k], 1e-13 * std::max(1.0, std::fabs(one.ct[k]))) << k;
    EXPECT_NEAR(one.cb[k], eight.cb[k], 1e-13 * std::max(1.0, std::fabs(one.cb[k]))) << k;
  }
  for (int k = 0; k < 8; ++k) total += one.ct[10 * k] > 0 ? one.ct[10 * k] : 0.0;
  EXPECT_GT(total, 0.0);  // the records were written
  fs::remove_all(dir);
}

TEST(SolverThreads, AbortDuringARealSolveEndsWithCode300) {
  const fs::path dir = scratch_dir("solver_abort");
  HostArrays a;
  sweep_frame_state().solver.scatsolv = flagged_solver;
  host_log().text.clear();
  g_solving = false;
  g_cancel_sent = false;
  std::thread canceller([] {
    while (!g_solving) std::this_thread::yield();
    abort_dll();
    g_cancel_sent = true;
  });
  // Levels enough that the run is still solving when the call arrives.
  const int code = run(stack_record(200, 6), kStack, a, dir);
  canceller.join();
  reset_frame_entries();
  EXPECT_EQ(code, 300) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(fs::exists(dir / "res.txt"));  // the results file is kept
  fs::remove_all(dir);
}
