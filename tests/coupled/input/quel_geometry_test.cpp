// quelmara's check pass, played through the library as a host does: a
// check-only run of a sine over a plane, the refusals of profile lines with
// their codes and log lines, the contact test of neighbouring profiles, and
// the profile data files of the geometry output.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "coupled/input/quel_geometry.hpp"
#include "tests/host/host_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using grating::coupled::PROFINTERSECT;

using namespace grating::testing_host;

class QuelGeometry : public QuelmaraHost {
 protected:
  static ParamRecord record(int nprof, int levels) {
    ParamRecord r = QuelmaraHost::record();
    r.nprof = nprof;
    r.nlevels = levels;
    return r;
  }

  static std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

};

TEST_F(QuelGeometry, CheckOnlySineOverPlaneEndsCleanly) {
  const Outcome o = run(record(2, 0), "pla\n300 1.0 1.0\nsin 0.1\n", "out.res");
  EXPECT_EQ(o.status, 0) << o.log << o.console;
  const std::string tail = "Check of input data done.\nEND QUELMARA LOG\n";
  ASSERT_GE(o.log.size(), tail.size());
  EXPECT_EQ(o.log.substr(o.log.size() - tail.size()), tail) << o.log;
  EXPECT_FALSE(fs::exists("dummy"));
  EXPECT_TRUE(fs::exists("out.geo"));
  EXPECT_TRUE(fs::exists("pla-1.prof"));
  EXPECT_TRUE(fs::exists("sin-2.prof"));
  EXPECT_NE(o.console.find(" Layer  1 : eps =   1.0000"), std::string::npos) << o.console;
}

TEST_F(QuelGeometry, CheckOnlyPolygonIsBuiltFromItsCornerLines) {
  // A trapezoid ridge over a plane: the set-up must see the corners read.
  const Outcome o =
      run(record(2, 0), "pla\n300 1.0 1.0\npol 4 2.0 0.0\n0.0 0.0\n0.3 0.15\n0.6 0.15\n0.9 0.0\n", "out.res");
  EXPECT_EQ(o.status, 0) << o.log << o.console;
  EXPECT_TRUE(fs::exists("pol-2.prof"));
  EXPECT_EQ(o.log.find("cannot be discretized"), std::string::npos) << o.log;
}

// Refusals of profile lines: code and the log line before "Calculation stopped".
TEST_F(QuelGeometry, RefusalsEndTheRunWithTheirCodeAndLogLine) {
  struct Case {
    int nprof;
    const char* text;
    int code;
    const char* log;
  } cases[] = {
      {1, "sin 0.1 0.6\n", 1021, "Horizontal shift not ok!"},
      {1, "sin 0.1 x\n", 1080, "Error reading the parameter of profile1"},
      {1, "lam 0.5 1.0 2\n", 1024, "Parameters of lamell profile not ok!"},
      {1, "lam 0.5 0.5 6 0.7\n", 1025, "Horizontal shift not ok!"},
      {1, "lam 0.5 0.5 6\n", 1026, "Mesh grading parameter not ok!"},
      {1, "tri 0.5 0.5 7 0.7 21\n", 1031, "Please choose even nmin !"},
      {1, "tri 0.5 3 2\n", 1028, "Parameters of triangle profile not ok!"},
      {1, "pol 3 0.5\n", 1035, "Mesh grading parameter not ok!"},
      {1, "pol 3 2 0.8\n", 1036, "Horizontal shift not ok!"},
      {1, "spl 2 2\n", 1066, "Need more nodes for spline profile"},
      {1, "spl 8096 2\n", 1066, "To much spline nodes"},
      {1, "fou 0\n", 1048, "Need some terms in the Fourier series"},
      {1, "fil nosuch.dat\n", 1058, "Profile data file nosuch.dat not found!"},
      {1, "ellipse 1 2\n", 1067, "quelsolver stops !"},
      {1, "DATAFILE: nosuch.grt\n", 1082, "Grating structure file \"nosuch.grt\" not found!"},
      {2, "pla\n", 1010, "Error reading material data from input file"},
      {2, "pla\n100 1.0 1.0\n", 1085, "Error reading data from input file"},
      {2, "pla\n100 Inf\nsin 0.1\n", 1020, "Input error - perfect conductor only for substrat!"},
      {2, "pla\n1 1.0 1.0\nsin 0.2\n", 1072, "Profiles 1 and 2 touch or intersect at "},
  };
  for (const Case& c : cases) {
    const Outcome o = run(record(c.nprof, 1), c.text, "out.res");
    EXPECT_EQ(o.status, c.code) << c.text << o.log;
    EXPECT_NE(o.log.find(std::string(c.log)), std::string::npos) << c.text << o.log;
    EXPECT_NE(o.log.find("Calculation stopped\n"), std::string::npos) << c.text;
  }
}

TEST_F(QuelGeometry, CheckOnlySkipsInclusionsAndStillRefusesContact) {
  Outcome o = run(record(1, 0), "ellipse 1 2\npla\n", "out.res");
  EXPECT_EQ(o.status, 0) << o.log;
  EXPECT_NE(o.log.find("Inclusion ELL not handled by quelsolver\n"), std::string::npos);
  o = run(record(2, 0), "pla\n1 1.0 1.0\nsin 0.2\n", "out.res");
  EXPECT_EQ(o.status, 1072) << o.log;
}

// The contact test on hand-drawn polygons (period 2 pi).
// The spline check reports what it changes in the node list (a corner mark
// that does not turn is dropped) in a check-only run, and keeps quiet in a
// run that solves.
TEST_F(QuelGeometry, SplineCheckReportsDroppedCornersOnlyInACheckOnlyRun) {
  const std::string grating = "spl 6 2\n0 0\n0.2 0\nc 0.4 0\n0.6 0\n0.8 0.1\n1 0\n";
  const Outcome check = run(record(1, 0), grating, "out.res");
  EXPECT_EQ(check.status, 0) << check.log << check.console;
  EXPECT_NE(check.console.find("Steffen algorithm deletes corner at scaled nodes"), std::string::npos)
      << check.console;
  const Outcome solve = run(record(1, 1), grating, "out.res");
  EXPECT_EQ(solve.console.find("Steffen algorithm deletes corner"), std::string::npos) << solve.console;
}

TEST(ProfIntersect, Cases) {
  const double tp = 2 * M_PI;
  const std::vector<double> flat_x{0.0, 2.0, 4.0}, flat_y{0.0, 0.0, 0.0};
  // Apart: the upper flat line one unit higher.
  EXPECT_EQ(PROFINTERSECT(1.0, 3, flat_x.data(), flat_y.data(), 3, flat_x.data(), flat_y.data()), 0);
  // A tooth of height 2 above a flat line 1 unit up: its two flanks cross
  // the upper line once each.
  const std::vector<double> tx{0.0, 3.0, 6.0}, ty{0.0, 2.0, 0.0};
  EXPECT_EQ(PROFINTERSECT(1.0, 3, tx.data(), ty.data(), 3, flat_x.data(), flat_y.data()), -2);
  // The upper polygon given one period to the right is moved back: same count.
  const std::vector<double> shifted{tp, tp + 2.0, tp + 4.0};
  EXPECT_EQ(PROFINTERSECT(1.0, 3, tx.data(), ty.data(), 3, shifted.data(), flat_y.data()), -2);
  // A spike only on the closing segment of the lower polygon (last point to
  // the first point one period on) reaches the upper line.
  const std::vector<double> cx{0.0, 2.0, 6.0}, cy{0.0, 0.0, 3.0};
  EXPECT_LT(PROFINTERSECT(1.0, 3, cx.data(), cy.data(), 3, flat_x.data(), flat_y.data()), 0);
}

}  // namespace
