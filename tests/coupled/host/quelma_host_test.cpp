// Plays a host of quelmara: loads the library with dlopen, finds quelma by
// its plain name and checks the status rules, the log markers and the
// console lines of failing runs; a plane grating solves.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/host_fixture.hpp"

#if defined(__SANITIZE_ADDRESS__)
// A refused allocation must come back as a null pointer, as it does
// without the sanitizer: the memory frames report it as a status.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

namespace fs = std::filesystem;

using namespace grating::testing_host;

class QuelmaHost : public QuelmaraHost {
 protected:
  static void expect_stopped(const Outcome& o, int code) {
    EXPECT_EQ(o.status, code);
    EXPECT_EQ(o.log.rfind("BEGIN QUELMARA LOG\n", 0), 0u) << o.log;
    const std::string end = "Calculation stopped\nEND QUELMARA LOG\n";
    ASSERT_GE(o.log.size(), end.size());
    EXPECT_EQ(o.log.substr(o.log.size() - end.size()), end) << o.log;
    const std::string c = std::to_string(code);
    // The transport's line comes before the entry's.
    const auto a = o.console.find("Fehler cppfinish=" + c + "\n");
    const auto b = o.console.find("Fehler quelma=" + c + "\n");
    EXPECT_NE(a, std::string::npos) << o.console;
    EXPECT_NE(b, std::string::npos) << o.console;
    EXPECT_LT(a, b);
  }

};

const char* kPlane = "pla 0\n";

TEST_F(QuelmaHost, EarlyReturnsSetTheStatusAndSayWhyInTheLog) {
  // A refusal must not pass for the caller's preset (0 would read as success).
  for (const char* name : {"x", "", "   "}) {
    const Outcome o = run(record(), kPlane, name, 4711);
    EXPECT_EQ(o.status, 126) << name;
    EXPECT_EQ(o.log, "BEGIN QUELMARA LOG\nPlease provide a name for a output file!\nEND QUELMARA LOG\n");
    EXPECT_NE(o.console.find(" Please provide a name for a output file! \n"), std::string::npos);
  }
  // An output file that cannot be opened.
  const Outcome o = run(record(), kPlane, "no/such/dir/out.res", 0);
  EXPECT_EQ(o.status, 999);
  EXPECT_EQ(o.log, "BEGIN QUELMARA LOG\nError opening the output file no/such/dir/out.res\nEND QUELMARA LOG\n");
  EXPECT_NE(o.console.find("   Error opening the output file no/such/dir/out.res"), std::string::npos);
  // A discretisation that does not fit its field cannot be read back.
  ParamRecord r = record();
  r.ndis = -1000000000;
  const Outcome d = run(r, kPlane, "out.res", 17);
  EXPECT_EQ(d.status, 17);
  EXPECT_NE(d.console.find("   Error reading the input file out.res"), std::string::npos);
  EXPECT_FALSE(fs::exists("out.res"));
}

TEST_F(QuelmaHost, SweepThatCannotBeReadEndsTheRunWithItsCode) {
  ParamRecord r = record();
  r.lambda = 1e7;  // twenty asterisks in the lambda line
  const Outcome o = run(r, kPlane, "out.res", 0);
  expect_stopped(o, 50);
  EXPECT_NE(o.log.find("  Error reading input file:\n  cannot read data for lambda\n"), std::string::npos) << o.log;
  EXPECT_NE(o.console.find("Fehler RAHMEN=50\n"), std::string::npos);
}

TEST_F(QuelmaHost, PlaneRunSolvesAndWritesItsHeader) {
  const Outcome o = run(record(), kPlane, "out.res", 0);
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_EQ(o.log, "BEGIN QUELMARA LOG\nAll done.\nEND QUELMARA LOG\n");
  // The header and the sweep echoes went to the results file before.
  std::ifstream in("out.res");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("imod/nscatt/lhelm |     4     1     1\n"), std::string::npos) << all;
  EXPECT_NE(all.find("lambda            |  v1     500.000000000000 \n"), std::string::npos) << all;
  EXPECT_NE(all.find("Period / profiles |   1000.0000   1       0.0000\n"), std::string::npos) << all;
}

TEST_F(QuelmaHost, ArraysBeyondMemoryGiveMinusOneAndNoResultsFile) {
  ParamRecord r = record();
  r.ndis = 200000;  // array 11 alone would need 2 (2 N)^2 doubles: terabytes
  const Outcome o = run(r, kPlane, "out.res", 0);
  EXPECT_EQ(o.status, -1);
  EXPECT_NE(o.console.find(" Memory to small, cannot allocate "), std::string::npos);
  EXPECT_FALSE(fs::exists("out.res"));
  EXPECT_EQ(o.log, "BEGIN QUELMARA LOG\nEND QUELMARA LOG\n");
}

TEST_F(QuelmaHost, MissingNodeFileStopsBeforeTheDriver) {
  const Outcome o = run(record(), "mem nosuchfile.dat\n", "out.res", 0);
  expect_stopped(o, 1058);
  EXPECT_FALSE(fs::exists("out.res"));
}

TEST_F(QuelmaHost, EachCallStartsItsOwnLog) {
  ParamRecord r = record();
  r.lambda = 1e7;
  run(r, kPlane, "out.res", 0);
  const Outcome o = run(record(), kPlane, "x", 3);
  EXPECT_EQ(o.log, "BEGIN QUELMARA LOG\nPlease provide a name for a output file!\nEND QUELMARA LOG\n");
  EXPECT_EQ(o.status, 126);
}

TEST_F(QuelmaHost, CheckOnlyRunReachesTheCheckPassWithoutDummyFile) {
  ParamRecord r = record();
  r.nlevels = 0;
  const Outcome o = run(r, kPlane, "out.res", 0);
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_FALSE(fs::exists("dummy"));
  EXPECT_FALSE(fs::exists("out.res"));
}

}  // namespace
