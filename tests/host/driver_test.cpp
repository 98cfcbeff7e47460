// The stand-alone driver run as a user runs it: its argument handling, the
// keyword file, and a check-only run of the shipped lamellar example.
#include <gtest/gtest.h>

#include <string>

#include "driver_fixture.hpp"

using driver_test::Driver;
namespace fs = std::filesystem;

namespace {

const char* kKeywords =
    "period | 1000 1 0\n"
    "Lambda | v1 500\n"
    "top | 1 1\n"
    "bottom | (2.25,0) (1,0)\n"
    "discret | 100 0\n"
    "imod | 4 1 0\n";

}  // namespace

TEST_F(Driver, ArgumentHandling) {
  EXPECT_EQ(run(""), "type -v for information\n");
  EXPECT_EQ(status_, 0);
  const std::string banner = run("-V");
  EXPECT_EQ(banner.rfind(" Velmarind  vokr_ss-1.3\n", 0), 0u);
  EXPECT_NE(banner.find("  fil - Smooth profile, data given by file\n"), std::string::npos);
  EXPECT_EQ(run("missing.inp"), "File missing.inp not found!\n");
  EXPECT_EQ(status_, 0);
}

TEST_F(Driver, LowerCaseKeywordsAndANameWithALeadingBlank) {
  write("g.inp", std::string(kKeywords) + "NAME | out.txt\nProfiles\nPLA\n");
  const std::string out = run("g.inp");
  EXPECT_NE(out.find("  Check of input data done."), std::string::npos) << out;
  EXPECT_NE(out.find("LOGINFO:\nBEGIN OSTRELIN LOG\n"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 4), "END\n");
  EXPECT_TRUE(fs::exists(dir_ / "out.geo"));  // the check-only geometry file of out.txt
  EXPECT_FALSE(fs::exists(dir_ / "dummy"));
}

TEST_F(Driver, MissingNameLineUsesTheDashFill) {
  write("g.inp", std::string(kKeywords) + "Profiles\nPLA\n");
  const std::string out = run("g.inp");
  EXPECT_NE(out.find("  Check of input data done."), std::string::npos) << out;
  // The name is the 150 "-" of the fill; its geometry file carries it.
  EXPECT_TRUE(fs::exists(dir_ / (std::string(150, '-') + ".geo")));
}

TEST_F(Driver, ShippedExampleChecksClean) {
  driver_test::copy_example(dir_, "lamellar.inp", true);
  const std::string out = run("lamellar.inp");
  EXPECT_NE(out.find("  Check of input data done."), std::string::npos) << out;
  EXPECT_EQ(out.find("not separated"), std::string::npos) << out;
  for (const char* f : {"lamellar.geo", "lam_1.prof", "pol_2.prof", "sin_3.prof"})
    EXPECT_TRUE(fs::exists(dir_ / f)) << f;
}
