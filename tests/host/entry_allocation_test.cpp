// A solver entry whose allocations fail: every failure becomes a status and
// a log, never a terminated host. This executable replaces the global
// operator new with one that can be told to fail the n-th allocation from
// now (once); it allocates normally otherwise.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "common/library.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "host/computation_guard.hpp"
#include "host/solver_entry.hpp"

namespace {

std::atomic<long> g_fail_countdown{0};  // 0: off; n: the n-th allocation from now fails
std::atomic<bool> g_failed{false};      // an armed failure has happened

void fail_allocation(long n) {
  g_failed = false;
  g_fail_countdown = n;
}

}  // namespace

// The replacements pair malloc with free throughout; GCC cannot see that
// every operator new of this program is the one below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (g_fail_countdown.load() > 0 && g_fail_countdown.fetch_sub(1) == 1) {
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace grating {
namespace {

bool g_driver_ran = false;

void fake_driver(const ParamRecord&, const std::string&, const std::string&, int& status, const ResultArrays&) {
  g_driver_ran = true;
  log_append(std::string(40, 'x').c_str());  // a line long enough to allocate
  status = 0;
}

// Runs the entry with the fake driver; returns the status, log in *text.
int run_entry(std::string* text) {
  ParamRecord rec{};
  int status = 0;
  char* log = nullptr;
  g_driver_ran = false;
  solver_entry(&rec, "", "", &status, ResultArrays{}, &log, fake_driver);
  g_fail_countdown = 0;  // disarmed; g_failed tells whether it fired
  *text = log != nullptr ? std::string(log) : std::string("<no log>");
  delete[] log;
  return status;
}

TEST(EntryAllocation, FailureAtTheFirstStepGivesAStatusAndAFramedLog) {
  // Drop the log's buffer so that writing the begin marker must allocate.
  std::string().swap(host_log().text);
  fail_allocation(1);
  std::string text;
  const int status = run_entry(&text);
  EXPECT_TRUE(g_failed);
  EXPECT_FALSE(g_driver_ran);
  EXPECT_EQ(status, status::kNoMemory);
  const LibraryTraits& lib = library();
  EXPECT_EQ(text, std::string(lib.log_begin) + "\nCalculation stopped\n" + lib.log_end + "\n");
}

TEST(EntryAllocation, AnyOneAllocationFailingEndsWithAStatus) {
  std::string text;
  ASSERT_EQ(run_entry(&text), 0);
  for (long n = 1; n < 1000; ++n) {
    fail_allocation(n);
    const int status = run_entry(&text);
    if (!g_failed) {  // the run made fewer than n allocations
      EXPECT_GT(n, 1);
      break;
    }
    EXPECT_TRUE(status == 0 || status == status::kNoMemory) << n << ": " << status;
    if (status == status::kNoMemory && text != "<no log>") {
      EXPECT_EQ(text.rfind(library().log_begin, 0), 0u) << n << ": " << text;
    }
  }
}

TEST(EntryAllocation, RefusedCallWithoutMemoryForItsLog) {
  ComputationGuard running;
  ASSERT_TRUE(running.acquired());
  fail_allocation(1);
  std::string text;
  EXPECT_EQ(run_entry(&text), status::kComputationRunning);
  EXPECT_TRUE(g_failed);
  EXPECT_EQ(text, "<no log>");
  EXPECT_EQ(run_entry(&text), status::kComputationRunning);
  EXPECT_NE(text.find("Another computation is running in this process"), std::string::npos);
  EXPECT_FALSE(g_driver_ran);
}

}  // namespace
}  // namespace grating
