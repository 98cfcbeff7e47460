// The solver-pass profile reader on geometry scratch files that the check
// pass wrote: for every profile kind the node table rebuilt at each level is
// the one the kind's set-up builds when called directly with the numbers of
// the profile line (or, for Fourier series and node data, the closed form of
// the node table), under the level's node-count rule; node data are thinned
// to a divisor of their count; and the statuses when the scratch runs out or
// a node data file has gone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/spline_profile.hpp"
#include "input/node_data.hpp"
#include "input/profile_setup.hpp"
#include "input/structure.hpp"
#include "tests/input/console_capture.hpp"
#include "tests/input/input_test_support.hpp"

namespace grating {
namespace {

using testing_input::NodeFile;
using testing_input::ScratchDir;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kScratch = 15;
constexpr int kBaseN = 16;  // base node count of the check pass (two levels)

struct Extents {
  double xtop = 0, ymax = 0, ymin = 0;
};

// The table a kind's set-up builds for N base intervals and n nodes, called
// directly; returns the records it filled (kind, corners) through `rec`.
using Truth = std::function<void(int N, int n, ProfileRecords& rec, std::vector<double>& table, Extents& e)>;

Mat1<double> view(std::vector<double>& t, int n) {
  t.assign(static_cast<std::size_t>(7 * n), 0.0);
  return Mat1<double>(t.data(), n, 7);
}

// Polygon set-ups called directly with the corners packed as the readers
// leave them (x then y, in periods).
Truth polygon_truth(std::vector<double> xy, double q, double shift, bool inc) {
  return [=](int N, int n, ProfileRecords& rec, std::vector<double>& table, Extents& e) {
    const int m = static_cast<int>(xy.size() / 2);
    Mat1<double> t = view(table, n);
    for (int i = 0; i < m; ++i) {
      table[static_cast<std::size_t>(i)] = xy[static_cast<std::size_t>(2 * i)];
      table[static_cast<std::size_t>(m + i)] = xy[static_cast<std::size_t>(2 * i + 1)];
    }
    rec.corners.count = m;
    std::vector<double> work(static_cast<std::size_t>(6 * N));
    std::vector<std::int32_t> intervals(static_cast<std::size_t>(N));
    const double p[] = {static_cast<double>(m), q, q, shift};
    PolygonArgs a;
    a.N = N;
    a.n = n;
    a.param = p;
    a.table = t;
    a.work = Mat1<double>(work.data(), N, 6);
    a.intervals = intervals.data();
    PolygonExtent x;
    ASSERT_EQ(inc ? INCLUSIONPROFILE(rec, a, x) : POLYGONPROFILE(rec, a, x), 0);
    e = {x.xtop, x.ymax, x.ymin};
  };
}

// The spline set-up called directly on the node list (x then y, in periods).
Truth spline_truth(std::vector<double> x, std::vector<double> y, std::vector<int> marks, double q,
                   double shift, int kind) {
  return [=](int N, int n, ProfileRecords& rec, std::vector<double>& table, Extents& e) {
    const int m = static_cast<int>(x.size());
    table.assign(static_cast<std::size_t>(7 * std::max(n, m)), 0.0);
    for (int j = 0; j < m; ++j) {
      table[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)];
      table[static_cast<std::size_t>(m + j)] = y[static_cast<std::size_t>(j)];
    }
    rec.corners.kind = kind;
    rec.corners.count = 0;
    for (int j = 0; j + 1 < m; ++j) rec.corners.count += marks[static_cast<std::size_t>(j)];
    SplineCurve cv;
    double xext[2];
    const double p[] = {static_cast<double>(m), q, q, shift};
    ProfileExtent extent{e.xtop, e.ymax, e.ymin};
    ASSERT_EQ(SPLINEPROFILE(cv, rec.corners, rec.grading, N, n, p, m, table.data(), xext, marks.data(), extent),
              0);
    e.xtop = extent.xtop;
    e.ymax = extent.ymax;
    e.ymin = extent.ymin;
    curve_free2(cv);
  };
}

// y = a cos t + b sin 3t at t_j, x = 2 pi s + t_j, with the columns of the
// node table written out from their definitions (x' = 1, x'' = 0).
Truth fourier_truth(double a, double b, double s) {
  return [=](int, int n, ProfileRecords& rec, std::vector<double>& table, Extents&) {
    Mat1<double> t = view(table, n);
    for (int j = 1; j <= n; ++j) {
      const double tj = kTwoPi * (j - 1) / n;
      const double y = a * std::cos(tj) + b * std::sin(3 * tj);
      const double yd = -a * std::sin(tj) + 3 * b * std::cos(3 * tj);
      const double ydd = -a * std::cos(tj) - 9 * b * std::sin(3 * tj);
      const double sp = 1 + yd * yd;
      t(j, 1) = kTwoPi * s + tj;
      t(j, 2) = y;
      t(j, 3) = 1;
      t(j, 4) = yd;
      t(j, 5) = ydd / sp;
      t(j, 6) = std::log(sp);
      t(j, 7) = yd * ydd / sp;
    }
    rec.corners.kind = kKindFourier;
  };
}

// Node data of NodeFile with `total` records thinned to n rows: row i is
// record 1 + (i-1)*total/n, x moved by 2 pi s.
Truth node_truth(int total, double s, int kind) {
  return [=](int, int n, ProfileRecords& rec, std::vector<double>& table, Extents&) {
    Mat1<double> t = view(table, n);
    const int stride = total / n;
    for (int i = 1; i <= n; ++i) {
      const int k = 1 + (i - 1) * stride;
      t(i, 1) = NodeFile::x(k) + kTwoPi * s;
      t(i, 2) = NodeFile::y(k);
      for (int c = 3; c <= 7; ++c) t(i, c) = NodeFile::col(c, k);
    }
    rec.corners.kind = kind;
  };
}

struct Level {
  int N, n, r;        // on entry
  int want_N, want_n;  // after the call
};

// The node-count rule of the kinds with a formula: G = n/N; G = 1 refines N.
const Level kFormulaLevels[] = {{16, 16, 1, 16, 16}, {16, 16, 2, 32, 32}, {16, 32, 2, 16, 32}};
// Node data: thinned to the largest divisor of their 48 nodes not above N*r
// (and not above 24), whatever G.
const Level kNodeLevels[] = {{16, 16, 1, 16, 16}, {16, 16, 2, 24, 24}, {16, 32, 2, 24, 24}};

struct KindCase {
  const char* name;
  std::string text;  // the structure after the "Profiles" line
  int nprof;
  int index;  // the profile checked, from 0
  int kind;   // its kind code
  Truth truth;
  bool extents;  // whether the reader hands back extents to compare
  bool node_data;
  double tol;  // 0: the same arithmetic, equal to the last bit
  // The corner window handed on: the line's last value (1000 unless given);
  // 0 for the kinds without corners to correct and a spline left without.
  int w = 1000;
};

class ProfSetupKinds : public ScratchDir {
 protected:
  // Runs the check pass over the structure; the geometry scratch is left in
  // scratch.txt.
  void check_pass(const std::string& text, int nprof) {
    write("input.txt", "Parameters\nProfiles and layers\n" + text);
    ASSERT_EQ(units().open(4, path("input.txt"), OpenStatus::Old), 0);
    ASSERT_EQ(units().open(kScratch, path("scratch.txt"), OpenStatus::Replace), 0);
    ASSERT_EQ(units().open(7, path("results.txt"), OpenStatus::Replace), 0);
    unit_table().input = 4;
    unit_table().results = 7;
    char cover[100], substrate[100], layer[100], file[100];
    for (char* c : {cover, substrate, layer, file}) std::memset(c, ' ', 100);
    std::memcpy(cover, " 1 1", 4);
    std::memcpy(substrate, " 2.25 1", 7);
    std::vector<double> layers(static_cast<std::size_t>(4 * nprof));
    StructureArgs a;
    a.cover_text = cover;
    a.substrate_text = substrate;
    a.layer_text = layer;
    a.file_name = file;
    a.nprof = nprof;
    a.n = kBaseN;
    a.nmax = 2 * kBaseN;
    a.period = 500.0;
    a.eps_t = a.mu_t = a.mu_b = 1.0;
    a.eps_b = 1.5;
    a.layer_table = layers.data();
    testing_support::ConsoleCapture cap("profsetup_kinds_console");
    ASSERT_EQ(testing_input::fatal_code([&] { READSTRUCTURE(a); }), 0) << host_log().text;
    units().close(kScratch);
    units().close(7);
    units().close(4);
  }
  // Rewinds the scratch past its PROFILES record.
  void restart(ProfileSetup& s, int nprof) {
    units().close(kScratch);
    ASSERT_EQ(units().open(kScratch, path("scratch.txt"), OpenStatus::Old), 0);
    std::string first;
    ASSERT_EQ(units().read_record(kScratch, first), 0);
    ASSERT_EQ(first.substr(0, 8), "PROFILES");
    s = ProfileSetup{};
    s.nprof = nprof;
    s.unit = kScratch;
  }
  // Sets up every profile up to `index` at the level; leaves that one in s.
  void setup_through(ProfileSetup& s, int nprof, int index, const Level& l) {
    restart(s, nprof);
    for (int k = 0; k <= index; ++k) {
      s.N = l.N;
      s.n = l.n;
      s.r = l.r;
      PROFSETUP(s);
      ASSERT_EQ(s.status, 0) << "profile " << k + 1;
      ASSERT_EQ(s.k, k + 1);
    }
  }
  void write_nodes(const std::string& name, int total, bool body) {
    NodeFile f;
    f.N = total;
    f.inclusion = body;
    write(name, f.text());
  }
};

// The "MEM"/"MEMI" line the host entry makes of a "mem" line: the node data
// file loaded into a registered block whose address the line carries.
std::string mem_line(const std::string& file, const std::string& rest) {
  std::string line = "mem " + file + rest;
  line.resize(150, ' ');
  int status = 0;
  LOADPROFILEFILE(line.data(), status, 150);
  EXPECT_EQ(status, 0);
  return line.substr(0, line.find_last_not_of(std::string(" \0", 2)) + 1);
}

TEST_F(ProfSetupKinds, EveryKindRebuildsItsSetUpAtEveryLevel) {
  write_nodes("open.dat", 48, false);
  write_nodes("body.dat", 48, true);
  const std::string open_mem = mem_line(path("open.dat"), " 0.1");
  const std::string body_mem = mem_line(path("body.dat"), "");
  ASSERT_EQ(open_mem.substr(0, 4), "MEM ");
  ASSERT_EQ(body_mem.substr(0, 4), "MEMI");
  const std::string below = "PLA\n100 2.25 1\n";  // a plane under each body
  const std::string above = "\n100 4 1\nPLA\n";  // the body's material, a plane over it
  const std::vector<double> pol = {0, 0, 0.3, 0.15, 0.5, 0.15, 0.7, 0};
  const std::vector<double> inc = {0.4, 0, 0.5, 0.1, 0.6, 0, 0.5, -0.1};
  const Truth none;

  const KindCase cases[] = {
      {"sine", "SIN 0.1 0.25\n200 2.25 1\nPLA\n", 2, 0, kKindSinusoidal,
       [](int, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.1, 0.25};
         SINPROFILE(rec, n, p, view(t, n), e.xtop, e.ymax, e.ymin);
       },
       true, false, 0, 0},
      {"lamellar", "LAM 0.2 0.4 2 0.1\n200 2.25 1\nPLA\n", 2, 0, kKindLamellar,
       [](int N, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.2, 0.4, 2, 0.1};
         ASSERT_EQ(LAMELLARPROFILE(rec, N, n, p, view(t, n), e.xtop, e.ymax, e.ymin), 0);
       },
       true, false, 0},
      {"triangle", "TRI 0.2 0.3 2 0.1\n200 2.25 1\nPLA\n", 2, 0, kKindTriangular,
       [](int N, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.2, 0.3, 2, 0.1};
         ASSERT_EQ(TRIPROFILE(rec.corners, rec.grading, N, n, p, view(t, n), e.xtop, e.ymax, e.ymin), 0);
       },
       true, false, 0},
      {"polygon", "POL 4 2 0.1 16 50\n0 0\n# a comment line is not copied\n0.3 0.15\n0.5 0.15 # top\n0.7 0\n"
                  "200 2.25 1\nPLA\n",
       2, 0, kKindPolygonal, polygon_truth(pol, 2, 0.1, false), true, false, 0, 50},
      {"fourier", "FOU 3 0.1\nC 1 0.05\nC 2 0\nS 3 0.02\n200 2.25 1\nPLA\n", 2, 0, kKindFourier,
       fourier_truth(0.05, 0.02, 0.1), false, false, 1e-13},
      {"spline", "SPL 5 2 0.1\nC 0 0\n0.25 0.1\n0.5 0\n0.75 -0.1\nC 1 0\n200 2.25 1\nPLA\n", 2, 0, kKindSpline,
       spline_truth({0, 0.25, 0.5, 0.75, 1}, {0, 0.1, 0, -0.1, 0}, {1, 0, 0, 0, 1}, 2, 0.1, kKindSpline), true,
       false, 0, 0},
      {"node file", "FIL " + path("open.dat") + " 0.1\n200 2.25 1\nPLA\n", 2, 0, kKindNodeFile, node_truth(48, 0.1, kKindNodeFile),
       false, true, 0, 0},
      {"memory", open_mem + "\n200 2.25 1\nPLA\n", 2, 0, kKindNodeMemory,
       node_truth(48, 0.1, kKindNodeMemory), false, true, 0, 0},
      {"ellipse", below + "ELL 0.1 0.2 30 0.1" + above, 3, 1, kKindEllipse,
       [](int, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.1, 0.2, 30, 0.1};
         int st = 0;
         ELLIPSEPROFILE(rec, n, p, view(t, n), e.xtop, e.ymax, e.ymin, st);
         ASSERT_EQ(st, 0);
       },
       true, false, 0},
      {"circle", below + "ELL 0.2 0.2 0 -0.1" + above, 3, 1, kKindCircle,
       [](int, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.2, 0.2, 0, -0.1};
         int st = 0;
         ELLIPSEPROFILE(rec, n, p, view(t, n), e.xtop, e.ymax, e.ymin, st);
         ASSERT_EQ(st, 0);
       },
       true, false, 0},
      {"rectangle", below + "REC 0.1 0.3 2 0.05" + above, 3, 1, kKindRectangle,
       [](int N, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.1, 0.3, 2, 0.05};
         ASSERT_EQ(RECPROFILE(rec, N, n, p, view(t, n), e.xtop, e.ymax, e.ymin), 0);
       },
       true, false, 0},
      {"included polygon", "PLA\n100 2.25 1\nINC 4 3 0.05\n0.4 0\n0.5 0.1\n0.6 0\n0.5 -0.1" + above, 3, 1,
       kKindIncludedPolygon, polygon_truth(inc, 3, 0.05, true), true, false, 0},
      {"two circles", "PLA\n100 2.25 1\n2CI 0.1 0.5 0.2 0" + above, 3, 1, kKindTwoCircles,
       [](int, int n, ProfileRecords& rec, std::vector<double>& t, Extents& e) {
         const double p[] = {0.1, 0.5, 0.2, 0};
         TWOCIRCLEPROFILE(rec, n, p, view(t, n), e.xtop, e.ymax, e.ymin);
       },
       true, false, 0, 0},
      {"included spline", "PLA\n100 2.25 1\nSPL 5 0 0.05\n0.4 0\n0.5 0.1\n0.6 0\n0.5 -0.1\n0.4 0" + above, 3, 1,
       kKindIncludedSpline,
       spline_truth({0.4, 0.5, 0.6, 0.5, 0.4}, {0, 0.1, 0, -0.1, 0}, {0, 0, 0, 0, 0}, 0, 0.05,
                    kKindIncludedSpline),
       true, false, 0, 0},
      {"node file body", below + "FIL " + path("body.dat") + " -0.2" + above, 3, 1, kKindIncludedNodeFile,
       node_truth(48, -0.2, kKindIncludedNodeFile), false, true, 0, 0},
      {"memory body", below + body_mem + above, 3, 1, kKindIncludedNodeMemory,
       node_truth(48, 0.0, kKindIncludedNodeMemory), false, true, 0, 0},
  };

  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    check_pass(c.text, c.nprof);
    if (HasFatalFailure()) return;
    for (const Level& l : c.node_data ? kNodeLevels : kFormulaLevels) {
      SCOPED_TRACE(::testing::Message() << "level N=" << l.N << " n=" << l.n << " r=" << l.r);
      ProfileSetup s;
      setup_through(s, c.nprof, c.index, l);
      if (HasFatalFailure()) return;
      EXPECT_EQ(s.N, l.want_N);
      EXPECT_EQ(s.n, l.want_n);
      EXPECT_EQ(s.w, c.w);
      const ProfileRecords& got = profile_records();
      EXPECT_EQ(got.corners.kind, c.kind);
      const int got_count = got.corners.count;

      ProfileRecords rec;
      std::vector<double> want;
      Extents e;
      c.truth(s.N, s.n, rec, want, e);
      if (HasFatalFailure()) return;
      EXPECT_EQ(got_count, rec.corners.count);
      EXPECT_EQ(rec.corners.kind, c.kind);
      ASSERT_GE(s.table.size(), static_cast<std::size_t>(7 * s.n));
      int bad = 0;
      for (int i = 0; i < 7 * s.n && bad < 5; ++i) {
        const double tol = c.tol * std::max(1.0, std::fabs(want[static_cast<std::size_t>(i)]));
        if (std::fabs(s.table[static_cast<std::size_t>(i)] - want[static_cast<std::size_t>(i)]) > tol) {
          ++bad;
          ADD_FAILURE() << "row " << i % s.n + 1 << " column " << i / s.n + 1 << ": "
                        << s.table[static_cast<std::size_t>(i)] << " != " << want[static_cast<std::size_t>(i)];
        }
      }
      if (c.extents) {
        EXPECT_EQ(s.xtop, e.xtop);
        EXPECT_EQ(s.ymax, e.ymax);
        EXPECT_EQ(s.ymin, e.ymin);
      }
      // The layer record behind the profile was consumed: the next profile
      // (a plane) reads without trouble.
      s.N = l.N;
      s.n = l.n;
      PROFSETUP(s);
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.k, c.index + 2);
    }
  }
}

}  // namespace
}  // namespace grating

namespace grating {
namespace {

// Scratch files that end early: before a profile record (10), inside the
// corner, node or coefficient records (the reader's status). k stays.
TEST_F(ProfSetupKinds, ScratchThatRunsOut) {
  struct Case {
    const char* name;
    const char* scratch;
    int status;
  } const cases[] = {
      {"no profile record", "PROFILES\n# only a comment\n", kProfSetupScratchEnded},
      {"unknown records only", "PROFILES\nXYZ 1 2\n", kProfSetupScratchEnded},
      {"polygon corners", "PROFILES\nPOL 3 1\n0 0\n0.5 0.1\n", -2},
      {"included polygon corners", "PROFILES\nINC 3 1\n0.4 0\n", -2},
      {"spline nodes", "PROFILES\nSPL 4 1\n   C     0.000000000000000   0.000000000000000\n", -12},
      {"fourier coefficients", "PROFILES\nFOU    2    0.0000000000000000    16\n   C   1      0.1000000000000000\n",
       -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("scratch.txt", c.scratch);
    ProfileSetup s;
    restart(s, 2);
    s.N = s.n = kBaseN;
    PROFSETUP(s);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.k, 0);
  }
}

// A node data file that has gone between the passes: status 20 and one
// empty console line; the profile is not counted.
TEST_F(ProfSetupKinds, NodeFileMissingInTheSolverPass) {
  write_nodes("open.dat", 48, false);
  check_pass("FIL " + path("open.dat") + "\n200 2.25 1\nPLA\n", 2);
  std::filesystem::remove(path("open.dat"));
  ProfileSetup s;
  restart(s, 2);
  s.N = s.n = kBaseN;
  s.r = 1;
  testing_support::ConsoleCapture cap("profsetup_missing_console");
  PROFSETUP(s);
  EXPECT_EQ(s.status, kProfSetupNodeFileMissing);
  EXPECT_EQ(s.k, 0);
  EXPECT_EQ(cap.lines(), std::vector<std::string>{""});
}

// The solver pass leaves its last spline built for the evaluators; a check
// pass that follows (the next run, after a run that ended inside the solver
// pass) still accepts a spline.
TEST_F(ProfSetupKinds, CheckPassAfterASplineLeftBuilt) {
  const std::string text = "SPL 4 1\n0 0\n0.3 0.1\n0.6 -0.05\n1 0\n";
  check_pass(text, 1);
  ProfileSetup s;
  restart(s, 1);
  s.N = s.n = kBaseN;
  s.r = 1;
  PROFSETUP(s);
  ASSERT_EQ(s.status, 0);
  ASSERT_TRUE(spline_curve().built());
  check_pass(text, 1);
  curve_free2(spline_curve());
}

}  // namespace
}  // namespace grating
