// Failures a host must see: output files that cannot be opened or written,
// unusable results names, and input files that are one endless line. Every
// case runs through dlopen in both libraries and must come back with its
// status, its console line and its log line, never as success.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/host/host_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace grating::testing_host;

constexpr int kPreset = 4711;  // a status no run produces

struct Case {
  const char* what;
  const char* geometry;      // the grating text (both libraries read it alike)
  const char* results_name;
  int levels;                // 0: check-only run
  const char* to_dev_full;   // a file name made a link to /dev/full first ("" none)
  int status;
  const char* line;          // in the log, and in the console when on_console
  bool stopped;              // the log ends with "Calculation stopped"
  bool on_console = true;    // a "mem" line's loader writes to the log only
};

// The node data and structure readers end on the first record that never
// ends; each reports it as the read failure it already knows.
const Case kCases[] = {
    {"results file that cannot take a byte", "PLA 0\n", "/dev/full", 1, "", 999,
     "Error opening the output file /dev/full", true},
    {"results file in a missing folder", "PLA 0\n", "no/such/dir/out.res", 1, "", 999,
     "Error opening the output file no/such/dir/out.res", false},
    {"results name of one character", "PLA 0\n", "x", 1, "", 126, "Please provide a name for a output file!",
     false},
    {"empty results name", "PLA 0\n", "   ", 1, "", 126, "Please provide a name for a output file!", false},
    {"geometry file of a check-only run on a full disk", "SIN 0.1\n", "res.txt", 0, "res.geo", 999,
     "Error opening the output file res.geo", true},
    {"structure file that is one endless line", "DATAFILE: /dev/zero\n", "out.res", 1, "", 1085,
     "Error reading data from input file", true},
    {"node data file of a FIL line that is one endless line", "FIL /dev/zero\n", "out.res", 1, "", 1056,
     "Error reading profile data from /dev/zero", true},
    {"node data file of a mem line that is one endless line", "mem /dev/zero\n", "out.res", 1, "", 1065,
     "Error reading profile data from /dev/zero", true, false},
};

template <class Lib>
class FailureStatus : public LibraryHost<Lib> {
 protected:
  Outcome run_case(const Case& c) {
    if (*c.to_dev_full) fs::create_symlink("/dev/full", c.to_dev_full);
    ParamRecord r = this->record();
    r.nlevels = c.levels;
    const auto start = std::chrono::steady_clock::now();
    Outcome o = this->run(r, c.geometry, c.results_name, kPreset);
    // An endless line once held the run (and abort_dll) for many seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.what;
    return o;
  }
  void expect_case(const Case& c, const Outcome& o) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(o.status, c.status);
    if (c.on_console) {
      EXPECT_NE(o.console.find(c.line), std::string::npos) << o.console;
    }
    EXPECT_NE(o.log.find(std::string("\n") + c.line + "\n"), std::string::npos) << o.log;
    EXPECT_EQ(o.log.find("All done."), std::string::npos) << o.log;
    this->expect_framed(o, c.stopped);
  }
};

using Libraries = ::testing::Types<OstrelinLib, QuelmaraLib>;
TYPED_TEST_SUITE(FailureStatus, Libraries);

TYPED_TEST(FailureStatus, EachCaseEndsWithItsStatusAndLine) {
  for (const Case& c : kCases) {
    const Outcome o = this->run_case(c);
    this->expect_case(c, o);
    fs::remove(c.to_dev_full);
  }
}

// The profile data files of a check-only run: the file of the first profile
// (named after its kind and number, each library its own way) is a link to
// /dev/full, so its records are lost when they are written.
TYPED_TEST(FailureStatus, ProfileDataFileThatCannotBeWritten) {
  for (const char* name : {"sin_1.prof", "sin-1.prof"}) fs::create_symlink("/dev/full", name);
  ParamRecord r = this->record();
  r.nlevels = 0;
  const Outcome o = this->run(r, "SIN 0.1\n", "res.txt", kPreset);
  EXPECT_EQ(o.status, 999);
  const auto at = o.log.find("\nError opening the output file sin");
  ASSERT_NE(at, std::string::npos) << o.log;
  EXPECT_EQ(o.log.compare(at + 35, 7, "1.prof\n"), 0) << o.log;
  this->expect_framed(o, true);
}

// A results file on a disk with room keeps working: the checks only fail
// what failed.
TYPED_TEST(FailureStatus, ResultsOnDevNullStillSucceed) {
  const Outcome o = this->run(this->record(), "PLA 0\n", "/dev/null", kPreset);
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_NE(o.log.find("All done."), std::string::npos);
}

// Found by fuzz_record: a substrate permeability with an imaginary part of
// 4e-314 makes count_orders report no orders below (a lossy substrate),
// while the run reads the value from its 12-decimal line as 0 and finds
// propagating orders there. The run must refuse rather than write them
// past the end of the host's bottom arrays (sized for none).
TYPED_TEST(FailureStatus, MoreOrdersThanCountOrdersGaveAreRefused) {
  ParamRecord r = this->record();
  r.mu_bot_im = 4e-314;
  const Outcome o = this->run(r, "PLA 0\n", "out.res", kPreset);
  EXPECT_EQ(o.status, 36);
  EXPECT_NE(o.log.find("\nMore propagating orders than count_orders gives for the record: top: "),
            std::string::npos) << o.log;
  this->expect_framed(o, true);
}

}  // namespace
