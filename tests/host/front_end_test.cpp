// The stand-alone front end's exit code: 0 when it carried out what its
// arguments ask, non-zero when an exception reached it.
#include "tools/front_end.hpp"

#include <gtest/gtest.h>

#include <new>

namespace grating {
namespace {

void quiet_banner() {}
void failing_banner() { throw std::bad_alloc(); }

int run(void (*banner)(), const char* arg) {
  const FrontEnd fe{nullptr, banner, false, "front_end_test"};
  char prog[] = "front_end_test";
  char flag[8] = {};
  for (int i = 0; arg[i] != '\0' && i < 7; ++i) flag[i] = arg[i];
  char* argv[] = {prog, flag, nullptr};
  return front_end_main(fe, 2, argv);
}

TEST(FrontEnd, ExitCodeIsZeroAfterWhatItCouldCarryOut) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(run(quiet_banner, "-v"), 0);
  EXPECT_EQ(run(quiet_banner, "no-file"), 0);  // "File no-file not found!" is a report, not a failure
  testing::internal::GetCapturedStdout();
}

TEST(FrontEnd, UnexpectedFailureIsANonZeroExit) {
  testing::internal::CaptureStdout();
  const int code = run(failing_banner, "-v");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, kUnexpectedFailureExit);
  EXPECT_NE(code, 0);
  EXPECT_EQ(out, "Fehler front_end_test: unexpected failure\n");
}

}  // namespace
}  // namespace grating
