// The stand-alone driver of quelmara run as a user runs it, and the
// helpers of its road.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "coupled/host/standalone.hpp"
#include "tests/host/driver_fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the stand-alone driver as a separate program and compares its console output, then checks
// the case conversion helpers directly. A test writes an input made by keywords() with write() and
// passes the same file name to run().
class QuelDriver : public driver_test::DriverFolder {
 protected:
  QuelDriver() : DriverFolder(QUELMARA_DRIVER, "quel_driver_") {}
};

// A complete input for one plane profile, in which only the period varies, so a refusal can be
// traced to that value.
std::string keywords(const std::string& period) {
  return "period | " + period + " 1 0\nLambda | v1 500\ntop | 1 1\nbottom | (2.25,0) (1,0)\n"
         "discret | 100 1\nimod | 4 1 0\nname | out.res\nProfiles\npla 0\n";
}

TEST_F(QuelDriver, ArgumentsAndBanner) {
  EXPECT_EQ(run(""), "type -v for information\n");
  EXPECT_EQ(run("missing.inp"), "File missing.inp not found!\n");
  const std::string banner = run("-v");
  EXPECT_EQ(banner.rfind(" Quelmara  coupled-profile gratings      vokr_ps-0.10\n", 0), 0u) << banner;
  EXPECT_NE(banner.find(" Compiled for polygonal profiles with at most 50 corners.\n"), std::string::npos);
  EXPECT_NE(banner.find("  mem - Smooth profile, data given in RAM\n"), std::string::npos);
}

TEST_F(QuelDriver, NonPositivePeriodStopsBeforeTheComputation) {
  write("k.inp", keywords("0"));
  const std::string out = run("k.inp");
  // Comparing the whole output also shows that no log heading was printed, so the run ended before
  // that point.
  EXPECT_EQ(out, " Grating period = 0 ;  must be positive\n Please correct input values!\n");
}

TEST_F(QuelDriver, RunPrintsTheLogAndEnd) {
  write("k.inp", keywords("1000"));
  const std::string out = run("k.inp");
  EXPECT_NE(out.find("\nLOGINFO:\nBEGIN QUELMARA LOG\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Fehler quelma="), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - 4), "END\n");
}

// The length counts bytes and is returned. In the second string it covers all seven, so the digit,
// the signs and the byte beyond ASCII are visited and must stay unchanged.
TEST(CaseConversion, OnlyTheGivenLengthAndOnlyLetters) {
  char a[] = "ABCD";
  EXPECT_EQ(grating::coupled::downcase(a, 2), 2);
  EXPECT_STREQ(a, "abCD");
  char b[] = "x-y_z9\xe4";
  EXPECT_EQ(grating::coupled::upcase_buf(b, 7), 7);
  EXPECT_STREQ(b, "X-Y_Z9\xe4");
}

}  // namespace
