// File units: Fortran record semantics, quiet failure on closed units, and
// which files CLOSEUNITS deletes or keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/units.hpp"

using namespace grating;
namespace fs = std::filesystem;

class Units : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("units_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    units().close_all();
    fs::remove_all(dir_);
  }
  std::string path(const char* name) { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Units, WriteRewindReadBackspace) {
  UnitRegistry& u = units();
  ASSERT_EQ(u.open(17, path("a.txt"), OpenStatus::Replace), 0);
  EXPECT_TRUE(u.is_open(17));
  EXPECT_EQ(u.write_record(17, "first"), 0);
  EXPECT_EQ(u.write_record(17, "second  "), 0);
  ASSERT_EQ(u.rewind(17), 0);
  std::string line;
  EXPECT_EQ(u.read_record(17, line), 0);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(u.read_record(17, line), 0);
  EXPECT_EQ(line, "second  ");
  EXPECT_EQ(u.read_record(17, line), kEndOfFile);
  // Backspace after a read re-reads the record; a write after it ends the
  // file there, as a sequential write does.
  u.rewind(17);
  u.read_record(17, line);
  u.backspace(17);
  EXPECT_EQ(u.write_record(17, "replaced"), 0);
  u.rewind(17);
  EXPECT_EQ(u.read_record(17, line), 0);
  EXPECT_EQ(line, "replaced");
  EXPECT_EQ(u.read_record(17, line), kEndOfFile);
}

TEST_F(Units, OpenStatusesAndClosedUnits) {
  UnitRegistry& u = units();
  EXPECT_NE(u.open(13, path("missing"), OpenStatus::Old), 0);
  EXPECT_FALSE(u.is_open(13));
  { std::ofstream(path("exists")) << "keep me\n"; }
  EXPECT_NE(u.open(13, path("exists"), OpenStatus::New), 0);
  ASSERT_EQ(u.open(13, path("exists"), OpenStatus::Unknown), 0);  // not truncated at open
  std::string line;
  EXPECT_EQ(u.read_record(13, line), 0);
  EXPECT_EQ(line, "keep me");
  u.close(13);
  // Nothing on a closed unit creates a file or succeeds.
  EXPECT_EQ(u.write_record(21, "x"), kUnitNotOpen);
  EXPECT_EQ(u.read_record(21, line), kUnitNotOpen);
  EXPECT_EQ(u.rewind(21), kUnitNotOpen);
  u.close(21, CloseStatus::Delete);
  EXPECT_FALSE(fs::exists("fort.21"));
  // A scratch unit has no name and leaves nothing behind.
  ASSERT_EQ(u.open(15, "", OpenStatus::Scratch), 0);
  EXPECT_EQ(u.write_record(15, "PROFILES"), 0);
  u.rewind(15);
  EXPECT_EQ(u.read_record(15, line), 0);
  EXPECT_EQ(line, "PROFILES");
}

TEST_F(Units, CrLfRecordsReadWithoutCarriageReturn) {
  { std::ofstream(path("dos.txt"), std::ios::binary) << "a b\r\nc\r\n"; }
  ASSERT_EQ(units().open(11, path("dos.txt"), OpenStatus::Old), 0);
  std::string line;
  units().read_record(11, line);
  EXPECT_EQ(line, "a b");
}

TEST_F(Units, CloseUnitsDeletesScratchKeepsResults) {
  UnitRegistry& u = units();
  unit_table().results = 7;
  const char* names[] = {"in4", "res7", "geo15", "struct11", "nodes13"};
  const int nums[] = {4, 7, 15, 11, 13};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(u.open(nums[i], path(names[i]), OpenStatus::Replace), 0);
  CLOSEUNITS();
  for (int n : nums) EXPECT_FALSE(u.is_open(n)) << n;
  EXPECT_FALSE(fs::exists(path("in4")));
  EXPECT_TRUE(fs::exists(path("res7")));
  EXPECT_FALSE(fs::exists(path("geo15")));
  EXPECT_TRUE(fs::exists(path("struct11")));
  EXPECT_TRUE(fs::exists(path("nodes13")));
  CLOSEUNITS();  // closing closed units is not an error
}

TEST(FixedWidth, PadsAndCuts) {
  EXPECT_EQ(fixed_width("abc", 5), "abc  ");
  EXPECT_EQ(fixed_width("abcdef", 4), "abcd");
  EXPECT_EQ(fixed_width("", 0), "");
}

// Every read is bounded: a reader keeps its format's width, a longer record
// is cut only when the reader says it may be (and learns that it was), and a
// record that never ends is refused instead of read for ever.
TEST_F(Units, ReadsKeepTheirWidthAndRefuseEndlessRecords) {
  UnitRegistry& u = units();
  {
    std::ofstream f(path("long.txt"), std::ios::binary);
    f << std::string(200, 'a') << "\n" << std::string(150, 'b') << std::string(50, ' ') << "\r\n"
      << std::string(kRecordLimit + 1, 'c') << "\nshort\r\n";
  }
  ASSERT_EQ(u.open(11, path("long.txt"), OpenStatus::Old), 0);
  std::string line;
  bool cut = false;
  EXPECT_EQ(u.read_record(11, line, 150, &cut), 0);
  EXPECT_EQ(line, std::string(150, 'a'));
  EXPECT_TRUE(cut);
  EXPECT_EQ(u.read_record(11, line, 150, &cut), 0);  // only blanks dropped
  EXPECT_EQ(line, std::string(150, 'b'));
  EXPECT_FALSE(cut);
  EXPECT_EQ(u.read_record(11, line), kRecordTooLong);  // a list of numbers is never cut
  EXPECT_EQ(u.read_record(11, line), 0);               // the next record reads as usual
  EXPECT_EQ(line, "short");
  u.close(11);

  ASSERT_EQ(u.open(11, "/dev/zero", OpenStatus::Old), 0);
  EXPECT_EQ(u.read_fixed(11, line, 150), kRecordTooLong);
  EXPECT_LE(line.size(), 150u);
  EXPECT_EQ(u.read_record(11, line), kRecordTooLong);
  u.close(11);
}

// A file that cannot take what is written to it ends the run with the
// status of an unusable results file, its console line and its log line;
// a device that takes everything (/dev/null) stays usable.
TEST_F(Units, FailedWritesAndClosesEndTheRun) {
  UnitRegistry& u = units();
  auto code_of = [](auto&& body) {
    try {
      body();
    } catch (const grating::FatalError& e) {
      return e.code();
    }
    return 0;
  };
  testing::internal::CaptureStdout();
  host_log().text.clear();
  ASSERT_EQ(u.open(17, "/dev/full", OpenStatus::Replace), 0);
  // Small records sit in the stream's buffer: the close finds the loss.
  EXPECT_EQ(code_of([&] { u.write_record(17, "header"); }), 0);
  EXPECT_EQ(code_of([&] { u.close_written(17); }), 999);
  EXPECT_FALSE(u.is_open(17));
  // Records beyond the buffer find it at the write.
  ASSERT_EQ(u.open(17, "/dev/full", OpenStatus::Replace), 0);
  EXPECT_EQ(code_of([&] {
              for (int i = 0; i < 10000; ++i) u.write_record(17, std::string(80, 'x'));
            }),
            999);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find(" Error opening the output file /dev/full\n"), std::string::npos) << console;
  EXPECT_NE(host_log().text.find("Error opening the output file /dev/full\n"), std::string::npos);
  EXPECT_FALSE(u.is_open(17));  // closed by the fatal transport

  ASSERT_EQ(u.open(17, "/dev/null", OpenStatus::Replace), 0);
  EXPECT_EQ(code_of([&] {
              for (int i = 0; i < 10000; ++i) u.write_record(17, std::string(80, 'x'));
              u.close_written(17);
            }),
            0);
}
