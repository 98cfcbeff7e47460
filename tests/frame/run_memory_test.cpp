// Sizing and checked allocation of the run's and the level's arrays, the
// vector pool, and the material and legend lines of the results file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/units.hpp"
#include "solver/results_legend.hpp"
#include "solver/solver_state.hpp"
#include "frame/sweep_frame.hpp"
#include "frame_fixture.hpp"
#include "tests/support/results_file.hpp"
#include "frame/level_memory.hpp"
#include "host/run_memory.hpp"

using namespace grating;
using namespace grating::testing_frame;

TEST(RunMemory, CountSweepValues) {
  const struct {
    const char* line;
    int count;
  } cases[] = {
      {"  v1       500.000000000000 #", 2},
      {"  400 500 10 #", 3},
      {"  V12 1 2 3 4 5 6 7 8 9 10 11 12 #", 13},
      {"v  3 1 2 3 #", 4},  // blanks between the letter and the count
      {"                                                     v5 #", 3},  // beyond column 50
      {"", 3},
  };
  for (const auto& c : cases) {
    std::string line(c.line);
    line.resize(100, ' ');
    EXPECT_EQ(count_sweep_values(line.c_str()), c.count) << c.line;
  }
}

TEST(RunMemory, SizesFollowTheDiscretisation) {
  std::string l1 = "  v1 500 #", range = "  400 500 10 #", e = "  v1 (1,0) #";
  for (std::string* s : {&l1, &range, &e}) s->resize(100, ' ');
  RunLines lines{nullptr, l1.data(), range.data(), nullptr, nullptr,
                 l1.data(), l1.data(), range.data(), e.data(), nullptr};
  RunSetup s;
  s.nmax = 10;
  s.nsum = 2000;
  s.imod = 4;
  std::int64_t n[RahmenWork::kArrays];
  rahmen_sizes(s, lines, n);
  const std::int64_t expected[] = {20, 40, 70, 2, 3, 2, 2, 3, 4, 1520, 32000,
                                   200, 200, 200, 200, 200, 6 * 81, 1500};
  for (int k = 0; k < RahmenWork::kArrays; ++k) EXPECT_EQ(n[k], expected[k]) << k;
  s.nmax = 200;
  rahmen_sizes(s, lines, n);
  EXPECT_EQ(n[9], 2 * 400 * 400);
  EXPECT_EQ(n[17], 2800);
  // Sizes beyond 64 bits are marked, not wrapped.
  s.nmax = 2000000000;
  rahmen_sizes(s, lines, n);
  EXPECT_EQ(n[11], 2 * 4000000000000000000LL);
  s.nmax = 2147483647;
  rahmen_sizes(s, lines, n);
  EXPECT_EQ(n[9], -1);
  EXPECT_EQ(n[11], 2 * 2147483647LL * 2147483647LL);  // fits; its bytes do not
  EXPECT_EQ(checked_bytes(n[11], sizeof(double)), -1);
}

TEST_F(FrameRun, AllocationFailureReturnsMinusOneWithTheMegabytes) {
  // Nmax 300: the system matrix takes 5.76 MB; imod 300 makes the mode
  // array 17.3 MB, over a limit of 10 MB.
  setup.nmax = 300;
  setup.nsum = 2000;
  setup.imod = 300;
  memory_layer().byte_limit = 10 << 20;
  EXPECT_EQ(run(), -1);
  const std::int64_t nmax = 300;
  const std::int64_t head = 4 * (2 * nmax) + 8 * (4 * nmax + 7 * nmax + 2 + 2 + 2 + 2 + 2 + 4 +
                                                  2 * (2 * nmax) * (2 * nmax));
  std::uint64_t mb = head / (1 << 20) + 1;
  mb += (8 * 16 * 2000) / (1 << 20) + 1;                  // betas
  mb += 5 * ((8 * 2 * nmax * nmax) / (1 << 20) + 1);      // five blocks
  mb += (8 * 6 * 601 * 601) / (1 << 20) + 1;              // zmod
  EXPECT_EQ(stdout_text, " Memory to small, cannot allocate  " + std::to_string(mb) + " MB \n");
  EXPECT_TRUE(doubles().order.empty());
}

TEST_F(FrameRun, HugeDiscretisationIsRefusedWithoutAnException) {
  // The largest Nmax: the system matrix's size does not fit in 64 bits.
  // (The limit keeps the first arrays, 16 GB and more, from being asked of
  // the system; the sanitizer's allocator would stop the process instead of
  // refusing.)
  memory_layer().byte_limit = 1LL << 30;
  setup.nmax = 2147483647;
  EXPECT_EQ(run(), -1);
  EXPECT_NE(stdout_text.find(" Memory to small, cannot allocate"), std::string::npos);
}

TEST_F(FrameRun, FatalCodeLeavesThroughTheMemoryLayer) {
  energy = "  1.0 #";
  EXPECT_EQ(run(), 10095);
  const auto a = stdout_text.find("Fehler cppfinish=95\n");
  const auto b = stdout_text.find("Fehler RAHMEN=95\n");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_TRUE(log_has("Error input data:"));
}

namespace {
int level_solves = 0;
void level_solver(LevelCall& c, LevelArrays& a) {
  ++level_solves;
  EXPECT_EQ(a.L, c.hi - c.lo + 1);
  const std::int64_t m = 8LL * a.L * a.L;
  for (int k = 0; k < 2; ++k)
    for (std::int64_t i = 0; i < m; ++i) ASSERT_EQ(a.m[k].doubles()[i], 0.0);
  a.orders[2 * a.L - 1] = 7;
  a.a2.doubles()[8LL * a.P * a.L - 1] = 1;
  a.a5.doubles()[2 * a.L - 1] = 1;
  a.m[7].doubles()[m - 1] = 1;
  c.status = c.level == 2 ? 150 : 0;
}
}  // namespace

TEST(LevelMemory, ScattallocRunsTheSolverOnceOnItsArrays) {
  LevelCall c;
  c.n_level = 20;
  c.level = 1;
  for (int lo : {0, -3}) {  // a window of one order, and of seven
    c.lo = lo;
    c.hi = 0;
    level_solves = 0;
    EXPECT_EQ(scattalloc(c, level_solver), 0);
    EXPECT_EQ(level_solves, 1);
  }
  c.level = 2;
  EXPECT_EQ(scattalloc(c, level_solver), 1);
  std::int64_t n[13];
  level_sizes(1, 20, n);
  EXPECT_EQ(n[0], 2);
  EXPECT_EQ(n[1], 160);
  EXPECT_EQ(n[5], 8);
}

TEST(LevelMemory, FailedAllocationSkipsTheSolver) {
  LevelCall c;
  c.n_level = 100;
  c.level = 1;
  c.lo = -200;
  c.hi = 200;  // L = 401: matrices of 8 * 401^2 doubles = 10.3 MB
  memory_layer().byte_limit = 8 << 20;
  level_solves = 0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(scattalloc(c, level_solver), -1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  memory_layer().byte_limit = INT64_MAX;
  EXPECT_EQ(level_solves, 0);
  // 2L ints, 2 x 8PL, 2 x 2L doubles and the first matrix, counted together.
  const std::int64_t bytes = 4 * 802 + 8 * (2 * 8 * 100 * 401 + 2 * 802 + 8 * 401 * 401);
  EXPECT_EQ(out, " Memory to small, cannot allocate  " + std::to_string(bytes / (1 << 20) + 1) +
                     " MB \n");
}

TEST(LevelMemory, PoolKeepsOneVector) {
  VectorPool pool;
  int status = 1;
  pool_alloc(1, pool, 8, status);
  ASSERT_EQ(status, 0);
  double v[8] = {1, 2, 3, 4, 5, 6, 7, 8}, w[10] = {};
  pool_put(1, pool, 8, v);
  pool_get(1, pool, 10, w);  // never more than the block holds
  for (int k = 0; k < 8; ++k) EXPECT_EQ(w[k], v[k]);
  EXPECT_EQ(w[8], 0.0);
  pool_free(1, pool);
  pool_get(1, pool, 8, w);  // a released slot gives nothing
  memory_layer().byte_limit = 1 << 10;
  pool_alloc(1, pool, 1 << 10, status);
  memory_layer().byte_limit = INT64_MAX;
  EXPECT_EQ(status, -1);
  pool_alloc(0, pool, 8, status);
  EXPECT_EQ(status, -1);
}

class ResultsLines : public testing_support::ResultsFileTest {
 protected:
  ResultsLines() : ResultsFileTest("frame_results_lines.", ".txt") {}
  void TearDown() override {
    ResultsFileTest::TearDown();
    solver_state().pc_switch_bottom = 0;
  }
};

TEST_F(ResultsLines, MaterialLines) {
  using C = std::complex<double>;
  const C one(1, 0), two(2, 0), i2(0, 2);
  OUTMAT(false, 0, 0, std::sqrt(C(2.25, 0)), one);      // real substrate
  OUTMAT(false, 0, 0, i2, one);                         // eps = -4: n = 2i
  OUTMAT(false, 0, 0, std::sqrt(C(-4, 1)), one);        // lossy metal
  OUTMAT(true, 0, 3, two, one);                         // cover
  OUTMAT(false, 1, 2, two, one);                        // perfectly conducting layer
  OUTMAT(false, 0, 2, std::sqrt(C(3, 1)), one);         // complex eps, real mu
  OUTMAT(false, 0, 12, std::sqrt(C(3, 1)), std::sqrt(C(1, 1)));  // both complex
  solver_state().pc_switch_bottom = 1;
  OUTMAT(false, 0, 0, two, one);
  const auto l = lines();
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], " MAT:  bottom      2.25000 |     1.00000 |     1.50000");
  EXPECT_EQ(l[1], " MAT:  bottom     -4.00000 |     1.00000 |     2.00000 *i");
  const C n3 = std::sqrt(C(-4, 1));
  char buf[200];
  std::snprintf(buf, sizeof buf, " MAT:  bottom     -4.00000+%11.5f*i |     1.00000 | %11.5f+%11.5f*i",
                1.0, n3.real(), n3.imag());
  EXPECT_EQ(l[2], buf);
  EXPECT_EQ(l[3], " MAT:  top         4.00000 |     1.00000 |     2.00000");
  EXPECT_EQ(l[4], " MAT:  layer  2    Inf");
  EXPECT_TRUE(l[5].rfind(" MAT:  layer  2    3.00000+    1.00000*i |     1.00000 | ", 0) == 0) << l[5];
  EXPECT_TRUE(l[6].rfind(" MAT:  layer 12    3.00000+    1.00000 *i |     1.00000+    1.00000 *i | ",
                         0) == 0)
      << l[6];
  EXPECT_EQ(l[7], " MAT:  bottom      Inf");
}

TEST_F(ResultsLines, LegendAndPolarisationLine) {
  ::testing::internal::CaptureStdout();
  OUTDESC(true, true, 45, -100);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u + 1u + 1u + 31u + 1u + 1u);
  EXPECT_EQ(l[0], " Solved with singular integrals H");
  EXPECT_EQ(l[1], " with Hankel function for inclusion");
  EXPECT_EQ(l[3], " Output description");
  EXPECT_EQ(l[11], " NSC - number additional modes and dimension of the scattering matrices");
  EXPECT_EQ(l.back(), " POL:   45.00000  *********");
  EXPECT_NE(out.find(" Polarization angles of incoming wave : delta= 45.0000 psi=-100.0000"),
            std::string::npos);
}
