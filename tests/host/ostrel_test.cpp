// Plays the host of ostrelin through dlopen: count_orders sizes the arrays,
// ostrel runs, and the status, the console and the returned log tell the
// outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/host/host_fixture.hpp"

namespace fs = std::filesystem;

namespace {

using namespace grating::testing_host;
class Ostrelin : public OstrelHost {};

const char* kPlane = "PLA 0\n";

}  // namespace

TEST_F(Ostrelin, NoUsableResultsName) {
  Outcome o = run(record(), kPlane, "a");
  EXPECT_EQ(o.status, 126);
  EXPECT_NE(o.console.find(" Please provide a name for a output file! "), std::string::npos);
  expect_framed(o, false);
  EXPECT_FALSE(fs::exists("a"));
}

TEST_F(Ostrelin, ResultsFileCannotBeOpened) {
  Outcome o = run(record(), kPlane, "no/such/dir/res.txt");
  EXPECT_EQ(o.status, 999);
  EXPECT_NE(o.console.find(" Error opening the output file no/such/dir/res.txt"), std::string::npos);
  expect_framed(o, false);
}

TEST_F(Ostrelin, DiscretisationMustBePositive) {
  ParamRecord r = record();
  r.ndis = 0;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, 30);
  EXPECT_NE(o.console.find("Fehler ostrel=30"), std::string::npos);
  expect_framed(o, true);
  EXPECT_NE(o.log.find("Discretization number must be positive"), std::string::npos);
}

TEST_F(Ostrelin, MissingNodeFileOfAMemLine) {
  Outcome o = run(record(), "mem missing_nodes.dat\n", "res.txt");
  EXPECT_EQ(o.status, 1058);
  expect_framed(o, true);
  EXPECT_FALSE(fs::exists("res.txt"));  // nothing opened before the failure
  const auto a = o.console.find("Fehler cppfinish=1058");
  const auto b = o.console.find("Fehler ostrel=1058");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
}

TEST_F(Ostrelin, NullArgumentsGiveAStatusNotACrash) {
  ParamRecord r = record();
  int status = 0;
  char* log = nullptr;
  testing::internal::CaptureStdout();
  entry_(&r, nullptr, nullptr, &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, &log);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 126);  // no name at all
  ASSERT_NE(log, nullptr);
  delete[] log;
}

TEST_F(Ostrelin, CheckOnlyRunSucceeds) {
  ParamRecord r = record();
  r.nlevels = 0;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, 0);
  expect_framed(o, false);
  EXPECT_NE(o.log.find("Check of input data done.\n"), std::string::npos);
  EXPECT_NE(o.console.find("  Check of input data done."), std::string::npos);
  // The geometry file is complete when the call returns.
  ASSERT_TRUE(fs::exists("res.geo"));
  EXPECT_GT(fs::file_size("res.geo"), 0u);
  EXPECT_FALSE(fs::exists("res.txt"));  // a check-only run writes no results file
  EXPECT_FALSE(fs::exists("dummy"));
}

TEST_F(Ostrelin, CheckPassRefusal) {
  ParamRecord r = record();
  r.nlevels = 0;
  Outcome o = run(r, "SIN abc\n", "res.txt");
  EXPECT_EQ(o.status, 1080);
  expect_framed(o, true);
  EXPECT_NE(o.log.find("Error reading the parameter of profile: 1\nCalculation stopped\n"), std::string::npos)
      << o.log;
  // The transport's three console lines, in the order the code passes the layers.
  std::size_t at = 0;
  for (const char* line : {"Fehler cppfinish=1080\n", "Fehler RAHMEN=1080\n", "Fehler ostrel=1080\n"}) {
    const std::size_t next = o.console.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << "\n" << o.console;
    at = next + 1;
  }
}

TEST_F(Ostrelin, RunArraysBeyondMemoryGiveMinusOne) {
  // N = 200000 asks for terabytes; the run memory refuses and deletes the
  // results file.
  ParamRecord r = record();
  r.ndis = 200000;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, -1);
  expect_framed(o, false);
  EXPECT_NE(o.console.find(" Memory to small, cannot allocate"), std::string::npos) << o.console;
  EXPECT_FALSE(fs::exists("res.txt"));
}

TEST_F(Ostrelin, ANegativeCornerParameterSolvesWithSplines) {
  // A negative corner parameter on the profile line asks for the spline
  // collocation, which this build solves.
  Outcome o = run(record(), "LAM 0.2 0.5 2.0 0.0 100 -1\n", "res.txt");
  EXPECT_EQ(o.status, 0) << o.log;
  expect_framed(o, false);
  EXPECT_EQ(o.log.find("not available in this build"), std::string::npos) << o.log;
  EXPECT_TRUE(fs::exists("res.txt"));
}
