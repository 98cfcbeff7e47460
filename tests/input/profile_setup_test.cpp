// The solver-pass profile reader: node-count rules per level, the tables it
// rebuilds from the geometry scratch against the set-ups called directly
// with the numbers of the profile lines, and the end of the scratch.
#include "input/profile_setup.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"

namespace grating {
namespace {

namespace fs = std::filesystem;
constexpr int kUnit = 15;

class ProfSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (fs::temp_directory_path() / ("profsetup_scratch." + std::to_string(::getpid()) + ".txt")).string();
    std::ofstream(path_) << "PROFILES\n"
                            "PLA\n"
                            "50 2.25 1 #\n"
                            "SIN 0.1 0.25 40\n"
                            "60 (2.25,0.1) 1 #\n"
                            "LAM 0.2 0.5 2 0.1\n"
                            "200 Inf #\n"
                            "ELL 0.1 0.2 30 0\n";
    units().open(kUnit, path_, OpenStatus::Old);
    std::string first;
    units().read_record(kUnit, first);
    s_.nprof = 4;
    s_.unit = kUnit;
  }
  void TearDown() override {
    units().close(kUnit);
    fs::remove(path_);
  }
  void next(int N, int n, int r) {
    s_.N = N;
    s_.n = n;
    s_.r = r;
    PROFSETUP(s_);
    ASSERT_EQ(s_.status, 0);
  }
  std::string path_;
  ProfileSetup s_;
};

void expect_same_table(const std::vector<double>& got, std::vector<double>& want, int n) {
  ASSERT_GE(got.size(), static_cast<std::size_t>(7 * n));
  for (int i = 0; i < 7 * n; ++i) ASSERT_EQ(got[i], want[i]) << "element " << i;
}

TEST_F(ProfSetup, LevelsRebuildTheCheckPassTables) {
  ProfileRecords& rec = profile_records();
  double xt, hi, lo;

  // The plane: no table, N = 1, its layer read.
  next(64, 64, 2);
  EXPECT_EQ(s_.k, 1);
  EXPECT_EQ(s_.N, 1);
  EXPECT_EQ(s_.w, 0);
  EXPECT_DOUBLE_EQ(s_.thickness, 50.0);
  EXPECT_EQ(s_.layer_pc, 0);

  // SIN with node count 40 at N = 64, G = 1, r = 2: N = 80, n = 80.
  next(64, 64, 2);
  EXPECT_EQ(s_.N, 80);
  EXPECT_EQ(s_.n, 80);
  const double sin_p[] = {0.1, 0.25};
  std::vector<double> want(7 * 80);
  SINPROFILE(rec, 80, sin_p, Mat1<double>(want.data(), 80, 7), xt, hi, lo);
  expect_same_table(s_.table, want, 80);
  EXPECT_EQ(s_.layer_eps, std::sqrt(std::complex<double>(2.25, 0.1)));

  // LAM at G = 2: N kept, n = 2N; the layer above is a perfect conductor.
  next(16, 32, 2);
  EXPECT_EQ(s_.N, 16);
  EXPECT_EQ(s_.n, 32);
  const double lam_p[] = {0.2, 0.5, 2, 0.1};
  want.assign(7 * 32, 0.0);
  ASSERT_EQ(LAMELLARPROFILE(rec, 16, 32, lam_p, Mat1<double>(want.data(), 32, 7), xt, hi, lo), 0);
  expect_same_table(s_.table, want, 32);
  EXPECT_EQ(s_.layer_pc, 1);

  // The last profile reads no layer: its outputs stay as they were.
  s_.thickness = -1.0;
  next(16, 16, 1);
  EXPECT_EQ(s_.k, 4);
  EXPECT_EQ(s_.layer_pc, 0);
  EXPECT_EQ(s_.thickness, -1.0);
  const double ell_p[] = {0.1, 0.2, 30, 0};
  want.assign(7 * 16, 0.0);
  int st = 0;
  ELLIPSEPROFILE(rec, 16, ell_p, Mat1<double>(want.data(), 16, 7), xt, hi, lo, st);
  expect_same_table(s_.table, want, 16);

  // Nothing more in the scratch.
  s_.N = s_.n = 16;
  PROFSETUP(s_);
  EXPECT_EQ(s_.status, kProfSetupScratchEnded);
  EXPECT_EQ(s_.k, 4);
}

}  // namespace
}  // namespace grating
