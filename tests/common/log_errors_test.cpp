// The run log and the fatal-error transport.
#include <gtest/gtest.h>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"

using namespace grating;

// Checks the text that reaches the in-memory host log and what a fatal error does before its
// exception arrives. The log is global, so the tests that compare it clear it first.
TEST(Log, WriteLogTakesExactlyLengthCharacters) {
  host_log().text.clear();
  const char text[] = "Error reading sweep data ";  // 25 characters
  WRITELOG(text, 25);
  WRITELOG(text, 5);
  log_append("plain");
  EXPECT_EQ(host_log().text, "Error reading sweep data \nError\nplain\n");
}

TEST(Errors, FatalErrorClosesUnitsPrintsAndThrowsTheCode) {
  // Opened so that the last check can see the fatal path close it.
  ASSERT_EQ(units().open(15, "", OpenStatus::Scratch), 0);
  testing::internal::CaptureStdout();
  int caught = 0;
  try {
    fatal_error(status::kEnergySweep);
  } catch (const FatalError& e) {
    caught = e.code();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Fehler cppfinish=95\n");
  EXPECT_EQ(caught, 95);  // status::kEnergySweep
  EXPECT_FALSE(units().is_open(15));
}

TEST(Errors, FatalWithLogWritesTheMessageFirst) {
  host_log().text.clear();
  // Capturing keeps the fatal console line out of the test output; its text is dropped here.
  testing::internal::CaptureStdout();
  EXPECT_THROW(fatal_with_log("Error reading sweep data", status::kLambdaSweep), FatalError);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(host_log().text, "Error reading sweep data\n");
}
