// quelmara's solver with several threads: a stack solves alike with 1 and
// with 8 threads, and abort_dll from a second thread while a solve is under
// way ends the run with code 300, the results file kept and nothing leaked
// (run under the sanitizers by CI).
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "coupled/frame/quel_records.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "coupled/solver/quel_solver.hpp"
#include "host/exports.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_solving{false};
std::atomic<bool> g_cancel_sent{false};

// Holds the first solve until the other thread has sent its cancellation
// (bounded: 10 s), so that the call arrives inside the solver's call.
void flagged_solver(coupled::SolverCall& call, coupled::SolverWork& work) {
  g_solving = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_cancel_sent && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  coupled::QUELSOLVER(call, work);
}

ParamRecord film_record(int levels) {
  ParamRecord r{};
  r.nprof = 2;
  r.ndis = 64;
  r.imod = 0;
  r.nscat = 1;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = 600.0;
  r.theta = 20.0;
  r.delta = 30.0;
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;
  r.nlevels = levels;
  return r;
}
const char* kFilm = "PLA\n200.0 (2.0,0.05) 1.0\nPLA\n";

struct HostArrays {
  std::vector<int> ot = std::vector<int>(8), ob = std::vector<int>(8), et = std::vector<int>(2),
                   eb = std::vector<int>(2);
  std::vector<double> ct = std::vector<double>(80), cb = std::vector<double>(80), ect = std::vector<double>(20),
                      ecb = std::vector<double>(20);
  ResultArrays view() {
    return ResultArrays{ot.data(), ob.data(), ct.data(), cb.data(), et.data(), eb.data(), ect.data(), ecb.data()};
  }
};

// Runs the host driver; returns the fatal code (0).
int run(const ParamRecord& r, HostArrays& a, const fs::path& dir) {
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    coupled::HOSTDRIVER(r, kFilm, (dir / "res.txt").string(), status, a.view());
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

TEST(QuelSolverThreads, OneAndEightThreadsGiveTheSameEfficiencies) {
  const fs::path dir = scratch_dir("quel_threads");
  const int saved = omp_get_max_threads();
  HostArrays one, eight;
  omp_set_num_threads(1);
  ASSERT_EQ(run(film_record(2), one, dir), 0) << host_log().text;
  omp_set_num_threads(8);
  ASSERT_EQ(run(film_record(2), eight, dir), 0) << host_log().text;
  omp_set_num_threads(saved);
  for (std::size_t k = 0; k < one.ct.size(); ++k) {
    EXPECT_NEAR(one.ct[k], eight.ct[k], 1e-13 * std::max(1.0, std::fabs(one.ct[k]))) << k;
    EXPECT_NEAR(one.cb[k], eight.cb[k], 1e-13 * std::max(1.0, std::fabs(one.cb[k]))) << k;
  }
  EXPECT_GT(one.ct[0], 0.0);  // the records were written
  fs::remove_all(dir);
}

TEST(QuelSolverThreads, AbortDuringAFlatSolveEndsWithCode300) {
  const fs::path dir = scratch_dir("quel_abort");
  HostArrays a;
  coupled::sweep_entries().quelsolver = flagged_solver;
  host_log().text.clear();
  g_solving = false;
  g_cancel_sent = false;
  std::thread canceller([] {
    while (!g_solving) std::this_thread::yield();
    abort_dll();
    g_cancel_sent = true;
  });
  const int code = run(film_record(4), a, dir);
  canceller.join();
  coupled::reset_sweep_entries();
  EXPECT_EQ(code, 300) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(fs::exists(dir / "res.txt"));
  fs::remove_all(dir);
}

}  // namespace
