// What the driver-level tests of both libraries share: the glass record,
// host result arrays for up to 8 orders a side, a scratch folder
// per test, a driver run that hands back the fatal code, and the race of
// abort_dll from a second thread against a solve under way.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "frame/run_records.hpp"
#include "host/exports.hpp"
#include "host/param_record.hpp"
#include "tests/support/glass_record.hpp"

namespace grating::testing_host {

using testing_support::glass_record;

struct HostArrays {
  std::vector<int> ot = std::vector<int>(8), ob = std::vector<int>(8), et = std::vector<int>(2),
                   eb = std::vector<int>(2);
  std::vector<double> ct = std::vector<double>(80), cb = std::vector<double>(80), ect = std::vector<double>(20),
                      ecb = std::vector<double>(20);
  ResultArrays view() {
    return ResultArrays{ot.data(), ob.data(), ct.data(), cb.data(), et.data(), eb.data(), ect.data(), ecb.data()};
  }
};

inline std::filesystem::path scratch_dir(const char* name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Either library's host driver (HOSTDRIVER, coupled::HOSTDRIVER) with the
// frame entries `e` bound: the library's own, or a test's doubles.
template <class Driver, class Entries>
auto with_entries(Driver driver, const Entries& e) {
  return [driver, e](const ParamRecord& r, const std::string& geometry, const std::string& results, int& status,
                     const ResultArrays& arrays) { driver(r, geometry, results, status, arrays, e); };
}

// Runs either library's host driver (see with_entries) with "res.txt" in
// dir; returns the fatal code (0).
template <class Driver>
int run_driver(Driver driver, const ParamRecord& r, const char* geometry, HostArrays& a,
               const std::filesystem::path& dir) {
  const std::string results = (dir / "res.txt").string();
  int code = 0, status = 0;
  testing::internal::CaptureStdout();
  try {
    driver(r, geometry, results, status, a.view());
  } catch (const FatalError& e) {
    code = e.code();
  }
  testing::internal::GetCapturedStdout();
  return code;
}

// abort_dll from a second thread while a solve is under way. The solver
// under test calls hold() first: it flags the solve and waits until the
// cancellation has been sent (bounded: 10 s), so that the call arrives
// inside the solver's call however fast the solve or loaded the machine.
struct CancelDuringSolve {
  static inline std::atomic<bool> solving{false};
  static inline std::atomic<bool> sent{false};

  static void hold() {
    solving = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!sent && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }

  // Calls run() while the second thread waits for a solve and cancels it;
  // returns what run() returns.
  template <class Run>
  static int race(Run run) {
    solving = false;
    sent = false;
    std::thread canceller([] {
      while (!solving) std::this_thread::yield();
      abort_dll();
      sent = true;
    });
    const int code = run();
    canceller.join();
    return code;
  }
};

}  // namespace grating::testing_host
