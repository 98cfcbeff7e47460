// Profile-line numbers, corner lines of polygons and comment splitting.
#include "input/profile_params.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input_test_support.hpp"

namespace grating {
namespace {

// In these rows the first c - 3 numbers are required, the next one falls back to 0, number c - 1
// may replace Np and number c is w, which falls back to 1000. With c = 6, "1 2 3" therefore
// succeeds with a fourth value of 0, while "1 2" gives status -1.
TEST(ReadParams, FallbacksForOmittedValues) {
  struct Case {
    const char* text;
    int c, b, Np_in;
    int status, Np, w;
    std::vector<double> values;  // expected values(1..), NaN: not checked
  };
  const double keep = -9.0;  // entry contents of values not read
  const Case cases[] = {
      {"1 2 3 4 50 7", 6, 3, 100, 0, 50, 7, {1, 2, 3, 4, 50, 7}},
      {"1 2 3 4 50", 6, 3, 100, 0, 50, 1000, {1, 2, 3, 4, 50, keep}},
      {"1 2 3 4", 6, 3, 100, 0, 100, 1000, {1, 2, 3, 4, keep, keep}},
      {"1 2 3", 6, 3, 100, 0, 100, 1000, {1, 2, 3, 0, keep, keep}},
      {"1 2", 6, 3, 100, -1, 100, 1000, {}},
      {"1 2 3 4 9", 6, 3, 100, 0, 100, 1000, {}},     // n < 10 keeps Np
      {"1 2 3 4 200 5", 6, 3, 100, 0, 100, 5, {}},    // n >= Np keeps Np
      {"1", 5, 1, 100, -1, 100, 1000, {}},            // c = 5, b = 1 needs 2 values
      {"1 2", 5, 1, 100, 0, 100, 1000, {1, 2, 0, keep, keep}},
      {"", 3, 0, 100, 0, 100, 1000, {0, keep, keep}},  // c = 3, b = 0: empty is fine
      // A comment before all c values is a read error, not the end of the line.
      {"1 2 3 # note", 6, 3, 100, -1, 100, 1000, {}},
      {"1 2 3 4 20 # note", 6, 3, 100, -1, 100, 1000, {}},
      {"# note", 3, 0, 100, -1, 100, 1000, {}},
      {"1 # 2 3", 6, 3, 100, -1, 100, 1000, {}},
      {"1 2 3 word", 6, 3, 100, -1, 100, 1000, {}},
      {"1 2 3 4 20 5 # note", 6, 3, 100, 0, 20, 5, {}},  // a comment after c values
      {"1d0, 2.5D-1, 3, 4, 30, 9", 6, 3, 100, 0, 30, 9, {1, 0.25, 3, 4, 30, 9}},
      {"1 2 3 4 1e30 -1e30", 6, 3, 100, 0, 100, -2147483647 - 1, {}},  // huge values saturate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" c=" << c.c << " b=" << c.b);
    std::vector<double> v(6, keep);
    // The starting w and status match no expected result, so a row passes only if READPARAMS sets
    // both.
    int Np = c.Np_in, w = -5, status = 7;
    const std::string text = c.text;
    READPARAMS(text.c_str(), static_cast<int>(text.size()), c.c, c.b, v.data(), Np, w, status);
    EXPECT_EQ(status, c.status);
    // After a refusal only the status is compared; the Np and w columns of the -1 rows are not
    // checked.
    if (status != 0) continue;
    EXPECT_EQ(Np, c.Np);
    EXPECT_EQ(w, c.w);
    // Entries beyond the end of a shorter list are not compared. Those listed as keep prove that
    // the reader left the slot untouched.
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(v[i], c.values[i]) << "value " << i + 1;
  }
}

// Gives each test a console on unit 61 and a geometry scratch on unit 15, both in the scratch
// directory, with corner lines coming from unit 4.
class CornerLines : public testing_input::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    unit_table().input = 4;
    unit_table().console = 61;
    ASSERT_EQ(units().open(61, path("console"), OpenStatus::Replace), 0);
    ASSERT_EQ(units().open(15, path("scratch"), OpenStatus::Replace), 0);
  }
  void TearDown() override {
    // The unit table outlives the test, so the console number has to be put back.
    unit_table().console = 6;
    ScratchDir::TearDown();
  }
  // Leaves unit 4 open; a test that supplies input again closes it first.
  void input(const std::string& text) {
    write("input", text);
    ASSERT_EQ(units().open(4, path("input"), OpenStatus::Old), 0);
  }
  // Runs the check-pass reader on the given corner count.
  int read(double m, int Np, bool inclusion = false) {
    const double values[1] = {m};
    // Room for x and y of the largest accepted count: 2 * 8096 = 16192 of the 18000 entries.
    corners.assign(2 * 9000, -1.0);
    int status = 7;
    std::string line;
    (inclusion ? READINCPOLYGON : READPOLYGON)(*table, line, values, corners.data(), Np, 15, status,
                                               150);
    // Both outputs are closed before the tests read them back by path, so another read() needs
    // units 15 and 61 reopened.
    units().close(15);
    units().close(61);
    return status;
  }
  std::unique_ptr<CornerTable> table = std::make_unique<CornerTable>();
  std::vector<double> corners;
};

TEST_F(CornerLines, ReadsSkipsCommentsAndCopiesLines) {
  input("# a comment\n0.1 0.2\n0.3, 0.4 # the top\n#\n0.5d0 -0.1\n");
  // The count arrives as a double and its fraction is dropped, so 3.7 means 3 corners. Np = 9 is
  // just enough at three per corner.
  ASSERT_EQ(read(3.7, 9), 0);
  EXPECT_EQ(table->count, 3);
  const double x[] = {0.1, 0.3, 0.5}, y[] = {0.2, 0.4, -0.1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(corners[i], x[i]);
    // All x values come first, then all y values, so y starts at index m = 3.
    EXPECT_EQ(corners[3 + i], y[i]);
  }
  const std::string pad = [] { return std::string(150, ' '); }();
  auto padded = [&](const std::string& s) { return s + pad.substr(s.size()) + "\n"; };
  // Copied records keep a trailing comment and are blank-filled to the 150-character line length;
  // lines holding only a comment are left out.
  EXPECT_EQ(read_all(path("scratch")),
            padded("0.1 0.2") + padded("0.3, 0.4 # the top") + padded("0.5d0 -0.1"));
}

TEST_F(CornerLines, RefusedCounts) {
  struct Case {
    double m;
    int Np;
    bool inclusion;
    int status;
    const char* console;
    const char* log;
  };
  // The row with 4 corners and Np = 11 fails because 3 * 4 = 12 exceeds 11.
  const Case cases[] = {
      {1, 100, false, -3, "\n Polygonal profile must have at least 2 edges\n",
       "Polygonal profile must have at least 2 edges"},
      {8097, 100000, false, -3, "  Only8096 corners for polygonal profiles are allowed!\n",
       "Only 8096 corners for polygonal profiles are allowed!"},
      {8097, 100000, true, -3, "  Only8096 corners for inluded polygon are allowed!\n",
       "Only 8096 corners for inluded polygon are allowed!"},
      {4, 11, false, -4, "\n Please choose larger nmin !\n", "Please choose larger nmin !"},
      {0, 100, true, -3, "\n Inluded polygon must have at least 2 edges\n",
       "Inluded polygon must have at least 2 edges"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    // Clearing the log ensures that the last line found below belongs to this case.
    host_log().text.clear();
    units().open(61, path("console"), OpenStatus::Replace);
    units().open(15, path("scratch"), OpenStatus::Replace);
    // A single corner line is too few for most of these counts, yet the status is not the read
    // error -2: the count is judged before the corners are read.
    input("0 0\n");
    EXPECT_EQ(read(c.m, c.Np, c.inclusion), c.status);
    EXPECT_EQ(read_all(path("console")), c.console);
    EXPECT_EQ(testing_input::last_log_line(), c.log);
    units().close(4);
  }
}

TEST_F(CornerLines, LargestCountAndReadErrors) {
  std::string text;
  for (int i = 0; i < kMaxCorners; ++i) text += std::to_string(i) + " 1\n";
  input(text);
  ASSERT_EQ(read(kMaxCorners, 3 * kMaxCorners), 0);
  // The last x and the last y sit at the ends of their blocks, m - 1 and 2m - 1, so a wrong block
  // offset would show here.
  EXPECT_EQ(corners[kMaxCorners - 1], kMaxCorners - 1.0);
  EXPECT_EQ(corners[2 * kMaxCorners - 1], 1.0);
  units().close(4);

  // A line with one number, input that ends early and text in place of numbers must all give the
  // same status and message.
  for (const char* bad : {"0.1 0.2\n0.3\n0.5 0.6\n", "0.1 0.2\n", "0.1 0.2\nx y\n0 0\n"}) {
    SCOPED_TRACE(bad);
    host_log().text.clear();
    units().open(61, path("console"), OpenStatus::Replace);
    units().open(15, path("scratch"), OpenStatus::Replace);
    input(bad);
    EXPECT_EQ(read(3, 100), -2);
    EXPECT_EQ(testing_input::last_log_line(), "Error reading polygonal profile data");
    units().close(4);
  }
}

TEST_F(CornerLines, SolverPassReadsBack) {
  write("geo", "#\n0.1 0.2\n0.3 0.4\n");
  // Points unit 15 at a hand-written geometry file, since this pass reads its corners from there
  // and not from unit 4.
  units().open(15, path("geo"), OpenStatus::Old);
  const double values[1] = {2.0};
  std::vector<double> c(4);
  int status = 7;
  std::string line;
  READPOLYCORNERS(*table, line, 15, values, c.data(), status, 150);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(table->count, 2);
  EXPECT_EQ(c, (std::vector<double>{0.1, 0.3, 0.2, 0.4}));
  // A missing line is a failure, not a silent success.
  units().rewind(15);
  const double three[1] = {3.0};
  c.assign(6, 0.0);
  // Starts at the success value, so the -2 below must come from the reader.
  status = 0;
  READPOLYCORNERS(*table, line, 15, three, c.data(), status, 150);
  EXPECT_EQ(status, -2);
  units().rewind(15);
  status = 0;
  READINCCORNERS(*table, line, 15, three, c.data(), status, 150);
  EXPECT_EQ(status, -2);
  units().close(61);
  // Only the included-polygon failure appears, so the earlier READPOLYCORNERS failure wrote
  // nothing to the console.
  EXPECT_EQ(read_all(path("console")), " Error reading inluded polygon data\n");
}

TEST_F(CornerLines, SplitComment) {
  units().open(62, path("a"), OpenStatus::Replace);
  // The first unit receives the text before the '#', blanks included, and the second receives the
  // same text with the '#' but without the words after it.
  SPLITCOMMENT(62, 15, fixed_width("0.5 (1.5,0.1)  # layer", 150));
  // A line without '#' adds nothing to either unit, which is why each file holds one record after
  // two calls.
  SPLITCOMMENT(62, 15, fixed_width("0.5 (1.5,0.1)", 150));
  units().close(62);
  units().close(15);
  EXPECT_EQ(read_all(path("a")), "0.5 (1.5,0.1)  \n");
  EXPECT_EQ(read_all(path("scratch")), "0.5 (1.5,0.1)  #\n");
}

}  // namespace
}  // namespace grating
