// Profile data files and plot points.
#include "input/profile_files.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/input/console_capture.hpp"

namespace grating {
namespace {

using testing_support::ConsoleCapture;
using testing_support::file_lines;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Runs the test body inside a fresh directory (the data files go to the
// working directory).
class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("profile_files_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  fs::path saved_, dir_;
};

std::string point(const char* x, const char* y) { return std::string("  ") + x + y; }

TEST_F(ProfileFiles, DataFileNamesNoticesAndCornerSection) {
  ConsoleCapture cap("check_profile_files.txt");
  CornerTable c;
  c.kind = kKindPolygonal;
  c.count = 2;
  c.node(1) = 1;
  c.node(2) = 3;
  c.term(1) = -0.5;
  c.term(2) = 0.5;
  c.refinement(1) = 2.0;
  c.refinement(2) = 2.0;
  std::vector<double> t(4 * 7);
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 7; ++col) t[col * 4 + r] = r + 0.1 * col;
  const Mat1<const double> view(t.data(), 4, 7);
  WRITEPROFDATA(c, 9, 4, view);
  WRITEPROFDATA(c, 10, 4, view);
  const Lines notes = cap.lines();
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes[0], "             >>>>>  Profile data are written to pol_9.prof <<<<<<");
  EXPECT_EQ(notes[2], "             >>>>>  Profile data are written to pol_10.prof <<<<<");
  EXPECT_EQ(notes[1], "");

  const Lines f = file_lines("pol_9.prof");
  ASSERT_EQ(f.size(), 6u + 4u + 5u);
  EXPECT_EQ(f[2], "# (5) = (x'(t)*y''(t) - x''(t)*y'(t)) / (x'(t)^2 + y'(t)^2)");
  // Row 3: t = 2 * (2*pi/4), then the seven columns.
  EXPECT_EQ(f[8], "   3    3.1416    2.0000    2.1000    2.2000    2.3000    2.4000    2.5000    2.6000");
  EXPECT_EQ(f[10], "# ");
  EXPECT_EQ(f[11], "# the grating profile has  2 corners");
  EXPECT_EQ(f[12], "# number index k   correction term   refinement");
  EXPECT_EQ(f[14], "#    2       3         0.5000         2.0000");

  // Without corners: no corner section at all.
  c.kind = kKindSinusoidal;
  c.count = 0;
  WRITEPROFDATA(c, 3, 4, view);
  EXPECT_EQ(file_lines("sin_3.prof").size(), 10u);
  EXPECT_EQ(profile_file_name(kKindTwoCircles, 12), "2ci_12.prof");
  EXPECT_EQ(profile_file_name(kKindIncludedNodeMemory, 1), "mem_1.prof");
}

TEST_F(ProfileFiles, PlotPointsFoldAndRotate) {
  const int unit = 67;
  ASSERT_EQ(units().open(unit, "plot.geo", OpenStatus::Replace), 0);
  // A closed body across the right period border: the last point lies
  // beyond 2*pi and is folded back, starting a new piece.
  std::vector<double> body = {1.0, 6.0, 6.5, /*y*/ 0.0, 1.0, 2.0};
  WRITEPROFPLOT(true, unit, 3, 1.0, 10.0, kTwoPi, Mat1<const double>(body.data(), 3, 2));
  units().close(unit);
  const std::string p1 = point("    0.10000E+01", "    0.10000E+02");
  const std::string p2 = point("    0.60000E+01", "    0.11000E+02");
  const std::string p3 = point("    0.21681E+00", "    0.12000E+02");
  const std::string q1 = point("    0.72832E+01", "    0.10000E+02");
  const std::string q2 = point("    0.12283E+02", "    0.11000E+02");
  const std::string q3 = point("    0.65000E+01", "    0.12000E+02");
  EXPECT_EQ(file_lines("plot.geo"), (Lines{p1, p2, "", p3, "", q1, q2, "", q3}));

  // An open curve starting left of the origin: output starts at x >= 0.
  ASSERT_EQ(units().open(unit, "curve.geo", OpenStatus::Replace), 0);
  std::vector<double> open = {-1.0, 1.0, 3.0, /*y*/ 1.0, 2.0, 3.0};
  WRITEPROFCURVE(false, unit, 3, 2.0, 0.0, kTwoPi, Mat1<const double>(open.data(), 3, 2));
  units().close(unit);
  EXPECT_EQ(file_lines("curve.geo"),
            (Lines{point("    0.20000E+01", "    0.40000E+01"), point("    0.60000E+01", "    0.60000E+01"),
                   point("    0.10566E+02", "    0.20000E+01")}));

  // Starting right of the origin: the points at or beyond 2*pi come first,
  // one period to the left.
  ASSERT_EQ(units().open(unit, "curve2.geo", OpenStatus::Replace), 0);
  std::vector<double> right = {1.0, 7.0, /*y*/ 0.0, 0.0};
  WRITEPROFCURVE(false, unit, 2, 1.0, 0.0, kTwoPi, Mat1<const double>(right.data(), 2, 2));
  units().close(unit);
  const Lines r = file_lines("curve2.geo");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].substr(0, 17), "      0.71681E+00");
}

}  // namespace
}  // namespace grating
