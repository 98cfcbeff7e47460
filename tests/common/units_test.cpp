// File units: Fortran record semantics, quiet failure on closed units, and
// which files CLOSEUNITS deletes or keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
