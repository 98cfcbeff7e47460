// Cancellation of a running computation: abort_dll from a second thread
// while the solver polls whether the geometry scratch file is still open.
// The run ends with code 300 and "computation cancelled on demand".
// Run under ThreadSanitizer by CI.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "frame/sweep_frame.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "tests/host/driver_run.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

std::atomic<bool> g_solving{false};

// A solver that works until its cancellation poll finds the geometry
// scratch closed (bounded, so that a broken cancellation fails the test
// instead of hanging it).
void polling_solver(LevelCall& call, LevelArrays&) {
  g_solving = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    if (!units().is_open(15)) {
      call.status = 300;
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  call.status = 0;
}

}  // namespace

TEST(Threads, AbortDuringTheSolveEndsTheRunWithCode300) {
  const fs::path dir = fs::temp_directory_path() / ("abort_run_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string results = (dir / "res.txt").string();

  const ParamRecord r = testing_host::glass_record(1, 40, 1, 4, 633.0);
  testing_host::HostArrays arrays;

  FrameEntries entries = default_frame_entries();
  entries.solver.scatsolv = polling_solver;
  host_log().text.clear();
  g_solving = false;
  std::thread canceller([] {
    while (!g_solving) std::this_thread::yield();
    abort_dll();
  });
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    HOSTDRIVER(r, "PLA\n", results, status, arrays.view(), entries);
  } catch (const FatalError& e) {
    code = e.code();
  }
  const std::string console = testing::internal::GetCapturedStdout();
  canceller.join();

  EXPECT_EQ(code, 300) << console << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(fs::exists(results));  // the results file is kept
  fs::remove_all(dir);
}
