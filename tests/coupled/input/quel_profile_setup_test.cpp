// quelmara's solver-pass profile reader: the check pass writes the geometry
// scratch of a stack holding every profile kind, and PROFSETUP reads it back
// at two levels; each node table must be the one the kind's set-up builds
// when called directly at the same node count (node data: the file's own
// records), raised to the profile's zero level.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/array_view.hpp"
#include "common/units.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/input/quel_geometry.hpp"
#include "coupled/input/quel_profile_setup.hpp"
#include "geometry/spline_curve.hpp"
#include "input/node_data.hpp"

namespace {

namespace fs = std::filesystem;
using namespace grating;
using namespace grating::coupled;

constexpr double kTwoPi = 6.283185307179586;
constexpr int kInput = 4, kScratch = 15;
constexpr int kFileNodes = 256;  // records of the node data file
constexpr double kPeriod = 1000.0, kThickness = 500.0;

void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// A node data file of the curve x = t, y = 0.3 cos t with a header line.
std::string node_file_text() {
  std::string s = "# written by the test\nNodes: " + std::to_string(kFileNodes) + "\n";
  char buf[256];
  for (int k = 1; k <= kFileNodes; ++k) {
    const double t = kTwoPi * (k - 1) / kFileNodes;
    std::snprintf(buf, sizeof buf, "%d %.17g %.17g %.17g 1 %.17g 0 0 0 0\n", k, t, t, 0.3 * std::cos(t),
                  -0.3 * std::sin(t));
    s += buf;
  }
  return s;
}

struct Expected {
  std::vector<double> table;     // N x 7 at zero level 0
  std::vector<double> corner_y;  // corners at zero level 0
};

std::vector<double> blank(int N) { return std::vector<double>(static_cast<std::size_t>(N) * 7, 0.0); }
Mat1<double> view(std::vector<double>& t, int N) { return Mat1<double>(t.data(), N, 7); }
std::vector<double> corner_ys() {
  const CornerTable& ct = current_profile().rec.corners;
  std::vector<double> y;
  for (int i = 1; i <= ct.count; ++i) y.push_back(ct.y(i));
  return y;
}

// The polygon of the polygon test, built directly (corners packed at the
// start of the table, as the set-up takes them).
Expected direct_polygon(int N) {
  Expected e{blank(N), {}};
  const double p[4] = {4, 2, 2, 0};
  const double xy[8] = {0, 0.3, 0.6, 1, 0, 0.1, 0.1, 0};
  std::copy(xy, xy + 8, e.table.begin());
  current_profile().rec.corners.count = 4;
  std::vector<double> work(static_cast<std::size_t>(N) * 6);
  std::vector<std::int32_t> iv(static_cast<std::size_t>(N));
  PolygonArgs args;
  args.N = N;
  args.n = N;
  args.param = p;
  args.table = view(e.table, N);
  args.work = Mat1<double>(work.data(), N, 6);
  args.intervals = iv.data();
  PolygonExtent ext;
  EXPECT_EQ(POLYGONPROFILE(current_profile(), args, ext), 0);
  e.corner_y = corner_ys();
  return e;
}

// Largest difference of the table PROFSETUP built from the direct one raised
// by y0, and the corner ordinates likewise.
void expect_same(const QuelProfileSetup& ps, const std::vector<double>& got_corners, const Expected& e, int N,
                 double y0) {
  Mat1<const double> a(ps.table.data(), N, 7), b(e.table.data(), N, 7);
  double worst = 0.0;
  for (int c = 1; c <= 7; ++c)
    for (int i = 1; i <= N; ++i) worst = std::max(worst, std::fabs(a(i, c) - b(i, c) - (c == 2 ? y0 : 0.0)));
  EXPECT_LT(worst, 1e-12);
  ASSERT_EQ(got_corners.size(), e.corner_y.size());
  for (std::size_t i = 0; i < got_corners.size(); ++i) EXPECT_NEAR(got_corners[i], e.corner_y[i] + y0, 1e-12);
}

class QuelProfileSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quelsetup_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    write_file("nodes.dat", node_file_text());
  }
  void TearDown() override {
    units().close_all();
    unit_table().input = 4;
    unit_table().results = 7;
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // Runs the check pass over `profiles` (substrate first) into the scratch.
  void check_pass(const std::string& profiles, int nprof, int n, int nmax) {
    write_file("input.txt", "PROFILES\n" + profiles);
    ASSERT_EQ(units().open(kInput, "input.txt", OpenStatus::Old), 0);
    ASSERT_EQ(units().open(7, "out.res", OpenStatus::Replace), 0);
    ASSERT_EQ(units().open(kScratch, "scratch.geo", OpenStatus::Replace), 0);
    unit_table().input = kInput;
    unit_table().results = 7;
    std::string record(150, ' '), cover(100, ' '), substrate(100, ' '), tag(100, ' '), name(150, ' ');
    GeometryCall c;
    c.unit = kScratch;
    c.record = record.data();
    c.cover = cover.data();
    c.substrate = substrate.data();
    c.tag = tag.data();
    c.file_name = name.data();
    c.nprof = nprof;
    c.n = n;
    c.nmax = nmax;
    c.period = kPeriod;
    c.n_c = c.m_c = c.n_s = c.m_s = 1.0;
    testing::internal::CaptureStdout();
    std::string error;
    try {
      QUELGEOMETRY(c);
    } catch (const std::exception& x) {
      error = x.what();
    }
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_EQ(error, "") << console;
    ASSERT_EQ(c.status, 0);
  }

  // A "MEM" line for nodes.dat, as the loader rewrites a host's "mem" line.
  static std::string mem_line() {
    std::string line = "mem nodes.dat";
    line.resize(150, ' ');
    int status = 0;
    LOADPROFILEFILE(line.data(), status, 150);
    EXPECT_EQ(status, 0);
    return line.substr(0, line.find_last_not_of(" \0", std::string::npos, 2) + 1);
  }

  fs::path dir_, old_;
};

TEST_F(QuelProfileSetupTest, RebuildsEveryKindAtTwoLevels) {
  const std::string layer = "500 2.25 1.0\n";
  struct Kind {
    std::string text;  // the profile's lines
    std::function<Expected(int N)> direct;
  };
  const std::vector<Kind> kinds = {
      {"pla\n",
       [](int N) {
         Expected e{blank(N), {}};
         double a, b, c;
         PLAPROFILE(current_profile(), N, 0.0, view(e.table, N), a, b, c);
         return e;
       }},
      {"sin 0.1 0.2\n",
       [](int N) {
         Expected e{blank(N), {}};
         const double p[2] = {0.1, 0.2};
         double a, b, c;
         SINPROFILE(current_profile(), N, 0.0, p, view(e.table, N), a, b, c);
         return e;
       }},
      {"lam 0.1 0.5 2\n",
       [](int N) {
         Expected e{blank(N), {}};
         const double p[4] = {0.1, 0.5, 2, 0};
         double a, b, c;
         EXPECT_EQ(LAMELLARPROFILE(current_profile(), N, N, p, view(e.table, N), a, b, c), 0);
         e.corner_y = corner_ys();
         return e;
       }},
      {"tri 0.1 0.5 2\n",
       [](int N) {
         Expected e{blank(N), {}};
         const double p[4] = {0.1, 0.5, 2, 0};
         double a, b, c;
         EXPECT_EQ(TRIPROFILE(current_profile(), N, N, p, view(e.table, N), a, b, c), 0);
         e.corner_y = corner_ys();
         return e;
       }},
      {"spl 6 1\n0 0\n0.2 0.05\n0.4 0.08\n0.6 0.05\n0.8 0.02\n1 0\n",
       [](int N) {
         Expected e{std::vector<double>(static_cast<std::size_t>(std::max(7 * N, 24)), 0.0), {}};
         const double xy[12] = {0, 0.2, 0.4, 0.6, 0.8, 1, 0, 0.05, 0.08, 0.05, 0.02, 0};
         std::copy(xy, xy + 12, e.table.begin());
         const int marks[6] = {0, 0, 0, 0, 0, 0};
         const double p[4] = {6, 1, 1, 0};
         double xext[2];
         ProfileExtent extent;
         curve_free2(spline_curve());
         EXPECT_EQ(SPLINEPROFILE(current_profile(), spline_curve(), N, N, p, 6, e.table.data(), xext, marks, 0.0,
                                 extent),
                   0);
         e.table.resize(static_cast<std::size_t>(7 * N));
         return e;
       }},
      {"fou 2\nC 1 0.1\nS 2 0.05\n",
       [](int N) {
         Expected e{blank(N), {}};
         write_file("fou.txt", "C 1 0.1\nS 2 0.05\n");
         EXPECT_EQ(units().open(kInput, "fou.txt", OpenStatus::Old), 0);
         std::vector<double> cs(static_cast<std::size_t>(2 * N + 2));
         double p[4] = {2, 0, 0, 0}, a, b, c;
         int status = 0;
         READFOURIER(current_profile(), N, N, p, view(e.table, N), a, b, c, cs.data(), cs.data() + N, status);
         units().close(kInput);
         EXPECT_EQ(status, 0);
         return e;
       }},
  };
  // Node data, from the file and from memory: the file's records 1, 1 + s, ...
  auto from_file = [](int N) {
    Expected e{blank(N), {}};
    const int stride = kFileNodes / N;
    Mat1<double> t = view(e.table, N);
    for (int i = 1; i <= N; ++i) {
      const double x = kTwoPi * (stride * (i - 1)) / kFileNodes;
      t(i, 1) = x;
      t(i, 2) = 0.3 * std::cos(x);
      t(i, 3) = 1;
      t(i, 4) = -0.3 * std::sin(x);
    }
    return e;
  };
  std::string text;
  std::vector<std::function<Expected(int)>> expect;
  for (const Kind& k : kinds) {
    text += k.text + layer;
    expect.push_back(k.direct);
  }
  text += "fil nodes.dat\n" + layer + mem_line() + "\n";
  expect.push_back(from_file);
  expect.push_back(from_file);
  const int nprof = static_cast<int>(expect.size());
  const int base = 64;
  check_pass(text, nprof, base, 2 * base);

  const double s = kPeriod / kTwoPi;
  for (int level = 1; level <= 2; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(units().rewind(kScratch), 0);
    QuelProfileSetup ps;
    ps.unit = kScratch;
    ps.nprof = nprof;
    ps.L = level;
    double y0 = 0.0;
    for (int k = 0; k < nprof; ++k) {
      SCOPED_TRACE("profile " + std::to_string(k + 1));
      ps.n = ps.nN = base;
      ps.y0 = y0;
      ps.pc = 7;
      ps.thickness = -1;
      PROFSETUP(ps);
      ASSERT_EQ(ps.status, 0);
      EXPECT_EQ(ps.l, k + 1);
      const int N = level * base;
      ASSERT_EQ(ps.n, N);
      ASSERT_EQ(ps.nN, N);
      const int kind = current_profile().rec.corners.kind;
      const std::vector<double> got(ps.table.begin(), ps.table.begin() + 7 * N);
      const std::vector<double> got_corners = corner_ys();
      if (k < nprof - 1) {
        EXPECT_EQ(ps.pc, 0);
        EXPECT_DOUBLE_EQ(ps.thickness, kThickness);
        EXPECT_NEAR(std::abs(ps.layer_n - std::complex<double>(1.5, 0)), 0.0, 1e-15);
        EXPECT_NEAR(std::abs(ps.layer_m - std::complex<double>(1.0, 0)), 0.0, 1e-15);
      } else {
        EXPECT_EQ(ps.pc, 0);  // no layer record above the last profile
        EXPECT_DOUBLE_EQ(ps.thickness, -1);
      }
      if (k >= nprof - 2) {
        EXPECT_EQ(kind, k == nprof - 1 ? 8 : 7);  // file, then memory
      }
      // No corner window for node data, nor for a spline without corners.
      if (kind == 6 || kind == 7 || kind == 8) {
        EXPECT_EQ(ps.e, 0);
      } else {
        EXPECT_EQ(ps.e, 1000);
      }
      QuelProfileSetup copy;
      copy.table = got;
      const Expected e = expect[static_cast<std::size_t>(k)](N);
      EXPECT_EQ(current_profile().rec.corners.kind, kind);
      expect_same(copy, got_corners, e, N, y0);
      y0 += kThickness / s;
    }
    ps.n = ps.nN = base;
    PROFSETUP(ps);
    EXPECT_EQ(ps.status, kQuelScratchEnded);
    EXPECT_EQ(ps.l, nprof);
  }
}

// The polygon's records as the check pass writes them: the kind record, the
// corner lines, the layer record.
TEST_F(QuelProfileSetupTest, PolygonAtTwoLevelsAndZeroLevel) {
  write_file("scratch.geo", "PROFILES\nPOL      4  2.0\n0 0\n0.3 0.1\n0.6 0.1\n1 0\n  500 2.25 1.0\nPLA\n");
  ASSERT_EQ(units().open(kScratch, "scratch.geo", OpenStatus::Old), 0);
  for (int level = 1; level <= 2; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(units().rewind(kScratch), 0);
    QuelProfileSetup ps;
    ps.unit = kScratch;
    ps.nprof = 2;
    ps.L = level;
    ps.n = ps.nN = 32;
    ps.y0 = 0.75;
    PROFSETUP(ps);
    ASSERT_EQ(ps.status, 0);
    const int N = 32 * level;
    ASSERT_EQ(ps.nN, N);
    EXPECT_EQ(ps.e, 1000);
    EXPECT_DOUBLE_EQ(ps.thickness, 500.0);
    EXPECT_NEAR(std::abs(ps.layer_n - std::complex<double>(1.5, 0)), 0.0, 1e-15);
    const std::vector<double> got_corners = corner_ys();
    expect_same(ps, got_corners, direct_polygon(N), N, 0.75);
  }
}

// A scratch that ends inside a profile's records, and a layer record whose
// material cannot be read: the status says so and the profile is not counted.
TEST_F(QuelProfileSetupTest, TruncatedRecordsFail) {
  struct Case {
    const char* scratch;
    int nprof;
  } cases[] = {
      {"SPL      6  1.0\n    0.0 0.0\n    0.2 0.05\n", 1},
      {"POL      4  2.0\n0 0\n0.3 0.1\n", 1},
      {"FOU    2 0.0   32\n   C   1      0.1000000000000000\n", 1},
      {"TRI 0.1 0.5 2\n  500 2.25,\nPLA\n", 2},
      {"LAM 0.1 0.5 2\n  500 2.25,\nPLA\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scratch);
    write_file("scratch.geo", c.scratch);
    ASSERT_EQ(units().open(kScratch, "scratch.geo", OpenStatus::Old), 0);
    QuelProfileSetup ps;
    ps.unit = kScratch;
    ps.nprof = c.nprof;
    ps.n = ps.nN = 32;
    PROFSETUP(ps);
    EXPECT_NE(ps.status, 0);
    EXPECT_EQ(ps.l, 0);
    units().close(kScratch);
  }
}

TEST_F(QuelProfileSetupTest, MissingNodeFileAndRecordsBeforeTheKind) {
  check_pass("fil nodes.dat\n", 1, 32, 32);
  // Comments and unknown words in front of the kind record are passed over.
  units().close(kScratch);
  std::string scratch;
  {
    std::FILE* f = std::fopen("scratch.geo", "r");
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) scratch += buf;
    std::fclose(f);
  }
  write_file("scratch.geo", "# a comment\nnothing here\n" + scratch);
  ASSERT_EQ(units().open(kScratch, "scratch.geo", OpenStatus::Old), 0);
  QuelProfileSetup ps;
  ps.unit = kScratch;
  ps.nprof = 1;
  ps.n = ps.nN = 32;
  PROFSETUP(ps);
  ASSERT_EQ(ps.status, 0);
  EXPECT_EQ(ps.nN, 32);  // 256 records thinned to 32
  EXPECT_EQ(ps.l, 1);

  fs::remove("nodes.dat");
  ASSERT_EQ(units().rewind(kScratch), 0);
  ps.l = 0;
  ps.n = ps.nN = 32;
  testing::internal::CaptureStdout();
  PROFSETUP(ps);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
  EXPECT_EQ(ps.status, kQuelNodeFileMissing);
  EXPECT_EQ(ps.l, 0);
}

// The check pass keeps 100 columns of a kind line: numbers behind a long
// file name lie beyond column 80 and must still reach the solver pass (the
// node count 32 here lowers the level's 64 when it is read).
TEST_F(QuelProfileSetupTest, NumbersBehindALongFileNameAreRead) {
  const std::string name(70, 'n');
  write_file(name, node_file_text());
  check_pass("fil " + name + " 0.0 32\n", 1, 64, 64);
  ASSERT_EQ(units().rewind(kScratch), 0);
  QuelProfileSetup ps;
  ps.unit = kScratch;
  ps.nprof = 1;
  ps.n = ps.nN = 64;
  PROFSETUP(ps);
  ASSERT_EQ(ps.status, 0);
  EXPECT_EQ(ps.nN, 32);
}

}  // namespace
