// One computation at a time: a second guard taken while the first is held
// (from any thread) is refused; releasing the first frees the library.
#include <gtest/gtest.h>

#include <thread>

#include "host/computation_guard.hpp"

using grating::ComputationGuard;

TEST(Threads, SecondComputationIsRefusedWhileOneRuns) {
  {
    ComputationGuard first;
    ASSERT_TRUE(first.acquired());
    bool other_acquired = true;
    std::thread t([&] {
      ComputationGuard second;
      other_acquired = second.acquired();
    });
    t.join();
    EXPECT_FALSE(other_acquired);
    ComputationGuard same_thread;
    EXPECT_FALSE(same_thread.acquired());
  }
  ComputationGuard after;
  EXPECT_TRUE(after.acquired());
}
