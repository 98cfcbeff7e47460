// abort_dll from a second thread while the run thread writes and reads its
// units: every unit operation is atomic, and the run sees the geometry
// scratch closed at its next query. Run under ThreadSanitizer by CI.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "common/units.hpp"
#include "host/exports.hpp"

using namespace grating;

TEST(Threads, AbortClosesUnitsWhileTheRunUsesThem) {
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(units().open(15, "", OpenStatus::Scratch), 0);
    ASSERT_EQ(units().open(4, "", OpenStatus::Scratch), 0);
    std::atomic<bool> started{false};
    int records = 0;
    bool saw_closed = false;
    std::thread run([&] {
      std::string line;
      // Bounded by time, not by a count: on a busy machine the aborting
      // thread may not run for a long while.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (std::chrono::steady_clock::now() < until) {
        if (!units().is_open(15)) {  // the cancellation poll
          saw_closed = true;
          break;
        }
        if (units().write_record(4, "PROFILES 1 2 3") == 0) ++records;
        units().backspace(4);
        units().read_record(4, line);
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    abort_dll();
    run.join();
    EXPECT_TRUE(saw_closed);
    EXPECT_GT(records, 0);
    EXPECT_FALSE(units().is_open(4));
  }
}
