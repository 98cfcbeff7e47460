// abort_dll from a second thread while the run thread writes and reads its
// units: every unit operation is atomic, and the run sees the geometry
// scratch closed at its next query. Run under ThreadSanitizer by CI.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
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

// abort_dll returns at once even while the run's thread is held inside a
// unit operation (here a read that waits for data on a pipe); the run's
// thread closes the units as soon as that operation ends, and the
// cancellation poll sees them closed from the moment abort_dll returns.
TEST(Threads, AbortReturnsWhileAUnitOperationWaits) {
  const std::string fifo = (std::filesystem::temp_directory_path() /
                            ("abort_fifo_" + std::to_string(::getpid()))).string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(units().open(15, "", OpenStatus::Scratch), 0);
  ASSERT_EQ(units().open(13, fifo, OpenStatus::Old), 0);  // read-write: the open does not wait
  std::atomic<bool> reading{false};
  int read_status = -99;
  std::thread run([&] {
    std::string line;
    reading = true;
    read_status = units().read_record(13, line);  // waits for a line on the pipe
  });
  while (!reading) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the read
  auto aborted = std::async(std::launch::async, [] { abort_dll(); });
  const bool returned = aborted.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(returned);
  EXPECT_FALSE(units().is_open(15));  // the poll sees the cancellation at once
  // Let the read finish: the run's thread then carries out the close.
  {
    std::FILE* w = std::fopen(fifo.c_str(), "w");
    ASSERT_NE(w, nullptr);
    std::fputs("line\n", w);
    std::fclose(w);
  }
  run.join();
  if (!returned) aborted.wait();
  EXPECT_EQ(read_status, 0);
  EXPECT_FALSE(units().is_open(13));
  units().close_all();
  EXPECT_FALSE(units().is_open(15));
  std::filesystem::remove(fifo);
}
