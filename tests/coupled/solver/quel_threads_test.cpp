// quelmara's solver and the host's cancellation: abort_dll from a second
// thread while a solve is under way ends the run with code 300, the results
// file kept and nothing leaked (run under the sanitizers by CI).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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

TEST(QuelSolverThreads, AbortDuringAFlatSolveEndsWithCode300) {
  const fs::path dir = fs::temp_directory_path() / ("quel_abort_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ParamRecord r{};
  r.nprof = 2;
  r.ndis = 64;
  r.nlevels = 4;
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
  std::vector<int> ot(8), ob(8), et(2), eb(2);
  std::vector<double> ct(80), cb(80), ect(20), ecb(20);
  const ResultArrays arrays{ot.data(), ob.data(), ct.data(), cb.data(), et.data(), eb.data(), ect.data(), ecb.data()};
  coupled::sweep_entries().quelsolver = flagged_solver;
  host_log().text.clear();
  g_solving = false;
  g_cancel_sent = false;
  std::thread canceller([] {
    while (!g_solving) std::this_thread::yield();
    abort_dll();
    g_cancel_sent = true;
  });
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    coupled::HOSTDRIVER(r, "PLA\n200.0 (2.0,0.05) 1.0\nPLA\n", (dir / "res.txt").string(), status, arrays);
  } catch (const FatalError& e) {
    code = e.code();
  }
  testing::internal::GetCapturedStdout();
  canceller.join();
  coupled::reset_sweep_entries();
  EXPECT_EQ(code, 300) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(fs::exists(dir / "res.txt"));
  fs::remove_all(dir);
}

}  // namespace
