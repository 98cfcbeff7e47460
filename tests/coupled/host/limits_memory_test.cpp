// quelmara's host driver limits and parameter lines, and its memory frames:
// sizes, figures, and the shortage path.
#include <gtest/gtest.h>

#include <string>

#include "coupled/frame/quel_frames.hpp"
#include "coupled/host/quel_run_memory.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "host/host_driver.hpp"
#include "common/units.hpp"
#include "tests/support/test_library.hpp"

namespace {

using namespace grating;
using namespace grating::coupled;

// Checks how quelmara derives its limits and parameter lines from fixed-width text, and how its
// memory frames size, report and refuse their arrays. Input texts go through line(), which pads
// them to 100 characters. The shortage tests lower the shared byte limit of memory_layer() around
// a single call and lift it again before checking the results.
std::string line(const std::string& s) { return fixed_width(s, 100); }

TEST(QuelLimits, LevelsImodAndNscat) {
  struct Case {
    const char* dis;
    const char* order;
    int levels, imod, nscat;
    bool check_only;
  };
  // Lowering stops at 11 levels because 1000 * 10 is no longer above 10000. An imod above n / 10
  // is replaced by 4, even where 4 is too large itself, as with 39 / 10 = 3. Zero or negative
  // levels mean a check-only run with one level.
  const Case cases[] = {
      {"1000 20 #", "4 1 0 #", 11, 4, 1, false},  // 12, then lowered while 1000 (levels - 1) > 10000
      {"30 1 #", "3 1 0 #", 1, 3, 1, false},      // 3 = 30/10 stays
      {"40 1 #", "5 2 0 #", 1, 4, 2, false},      // 5 > 4
      {"39 1 #", "4 1 0 #", 1, 4, 1, false},      // 4 > 3, and 4 all the same
      {"100 2 #", "-1 -3 0 #", 2, 4, 0, false},   // negative imod and nscat
      {"100 2 #", "6 500 #", 2, 6, 500, false},   // nscat has no upper bound
      {"100 0 #", "7 #", 1, 7, 1, true},          // imod alone; check-only run
      {"100 -5 #", "#", 1, 4, 1, true},
  };
  for (const Case& c : cases) {
    const QuelLimits l = quel_limits(line(c.dis), line(c.order));
    EXPECT_TRUE(l.readable);
    EXPECT_EQ(l.levels, c.levels) << c.dis;
    EXPECT_EQ(l.nmax, l.n * c.levels) << c.dis;
    EXPECT_EQ(l.imod, c.imod) << c.dis << " " << c.order;
    EXPECT_EQ(l.nscat, c.nscat) << c.order;
    EXPECT_EQ(l.check_only, c.check_only) << c.dis;
  }
  // Asterisks are what a number too wide for its field leaves behind, so they must be reported as
  // unreadable and not taken as a value.
  EXPECT_FALSE(quel_limits(line("********** 1 #"), line("4 1 #")).readable);
}

// Only the last suffix is replaced. A name whose single dot comes first counts as having no suffix
// and keeps its full text.
TEST(QuelLimits, GeometryFileNames) {
  EXPECT_EQ(geometry_file_name("out.res"), "out.geo");
  EXPECT_EQ(geometry_file_name("none"), "none.geo");
  EXPECT_EQ(geometry_file_name("a.b.c"), "a.b.geo");
  EXPECT_EQ(geometry_file_name(".hidden"), ".hidden.geo");
}

TEST(QuelLimits, SubstrateLineOfAPerfectConductor) {
  set_test_library(quelmara_traits());
  ParamRecord r{};
  // Both parts of eps must hold -1e9 to give the Inf line, which then ignores mu and prints 1.0.
  // With the imaginary part at 0 the ordinary complex form appears.
  r.eps_bot_re = r.eps_bot_im = -1e9;
  r.mu_bot_re = 7;
  EXPECT_EQ(build_param_lines(r, "x").substrate, line(" Inf    1.0"));
  r.eps_bot_im = 0;
  EXPECT_EQ(build_param_lines(r, "x").substrate.substr(0, 2), " (");
  // The chosen library is shared state that outlives this test, so it is set again for the tests
  // that follow.
  set_test_library(ostrelin_traits());
}

// The result only points into the two strings, which must outlive it; non-const references keep
// temporaries out.
RunLines lines_with(std::string& delta, std::string& other) {
  RunLines l;
  l.lambda = l.theta = l.phi = l.psi = l.energy = other.data();
  l.delta = delta.data();
  return l;
}

TEST(QuelMemory, RunSizes) {
  RunSetup s;
  s.nmax = 100;
  s.nsum = 2000;
  s.imod = -1;
  std::string delta = line("  v3 1 2 3 #"), other = line("  400 800 100 #");
  std::int64_t size[coupled::RahmenWork::kArrays];
  rahmen_sizes(s, lines_with(delta, other), size);
  // With N = nmax = 100 the first sizes are 2 N, 4 N and 7 N. Arrays 11 and 12 take 8 N^2 = 80000,
  // array 13 takes 16 nsum = 32000 and array 14 takes 2 N^2 = 20000.
  const std::int64_t expected[] = {200, 400, 700, 700, 3, 3, 3, 4, 3, 6, 80000, 80000, 32000, 20000, 6, 1500};
  for (int k = 0; k < coupled::RahmenWork::kArrays; ++k) EXPECT_EQ(size[k], expected[k]) << "array " << k + 1;
  s.imod = 4;
  s.nmax = 1000;
  rahmen_sizes(s, lines_with(delta, other), size);
  // The factor 81 is (2 * 4 + 1)^2; for imod = -1 the same square is 1, which leaves the 6 above.
  EXPECT_EQ(size[14], 6 * 81);
  EXPECT_EQ(size[15], 14000);
  // Figures: the first eleven arrays together, then each later one rounded up.
  const std::int64_t head = (2000 * 4 + (4000 + 7000 + 7000 + 3 + 3 + 3 + 4 + 3 + 6 + 8000000) * 8);
  // Array 1 has elements of 4 bytes, the others of 8. The head comes to 64152176 bytes, which
  // gives 61 + 1 = 62 MB.
  const std::uint64_t mb11 = head / 1048576 + 1;
  EXPECT_EQ(run_megabytes(size, 11), mb11);
  // Each array after the eleventh is rounded up on its own, so even the two small last ones add 1
  // MB each.
  EXPECT_EQ(run_megabytes(size, 16), mb11 + (64000000 / 1048576 + 1) + (256000 / 1048576 + 1) +
                                         (16000000 / 1048576 + 1) + 1 + 1);
  EXPECT_EQ(run_megabytes(size, 3), (2000 * 4 + 11000 * 8) / 1048576 + 1);
}

int g_solver_calls = 0;
// Checks that the eighth block has its 8 N^2 doubles. The status 7 does not change the frame's
// return value of 1: the solver's code travels in the call record only.
void counting_solver(SolverCall& c, SolverWork& w) {
  ++g_solver_calls;
  EXPECT_EQ(w.size[7], 8LL * c.n * c.n);
  c.status = 7;
}

TEST(QuelMemory, LevelFrameRunsTheSolverOrReportsAShortage) {
  SolverCall call;
  call.n = 100;
  call.nprof = 3;
  call.run_mb = 5;
  g_solver_calls = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(solveralloc(call, counting_solver), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_solver_calls, 1);
  // 2 x 12 + 32 pool + 800 + 800 + 12800 + 6400 + 2 x 640000 + 3200 + 19200 bytes, and 192 N P.
  const std::int64_t total = 24 + 4 * 8 + 800 * 2 + 1600 * 8 + 800 * 8 + 2 * 640000 + 3200 + 2400 * 8 + 57600;
  // The total is 1380856 bytes, rounded up to 2 MB; with the 5 MB of run_mb the line shows 7.
  EXPECT_EQ(out, " Basis  discretization :  100      ----      " + std::to_string(total / 1048576 + 1 + 5) +
                     " MB RAM required \n");

  // Blocks of 8 N^2 doubles beyond the limit: the shortage path.
  memory_layer().byte_limit = 100000;
  call.status = 42;
  testing::internal::CaptureStdout();
  EXPECT_EQ(solveralloc(call, counting_solver), -1);
  out = testing::internal::GetCapturedStdout();
  // The limit is lifted before the checks, as it would otherwise refuse allocations in later
  // tests.
  memory_layer().byte_limit = INT64_MAX;
  EXPECT_EQ(g_solver_calls, 1);
  EXPECT_EQ(call.status, 42);  // untouched
  EXPECT_EQ(out.rfind(" Memory to small, cannot allocate  ", 0), 0u) << out;
}

TEST(QuelMemory, RunFrameShortageReturnsMinusOne) {
  RunSetup s;
  s.n = s.nmax = 1000;
  s.nsum = 2000;
  std::string delta = line("  v1 45 #"), other = line("  v1 400 #");
  memory_layer().byte_limit = 1 << 20;  // array 11 (64 MB) is refused
  int top = 0, bottom = 0;
  testing::internal::CaptureStdout();
  const int result = coupled::rahmen_alloc(s, top, bottom, ResultArrays(), lines_with(delta, other));
  const std::string out = testing::internal::GetCapturedStdout();
  memory_layer().byte_limit = INT64_MAX;
  EXPECT_EQ(result, -1);
  std::int64_t size[coupled::RahmenWork::kArrays];
  rahmen_sizes(s, lines_with(delta, other), size);
  // The figure covers all arrays up to and including the refused one, not that array alone.
  EXPECT_EQ(out, " Memory to small, cannot allocate  " + std::to_string(run_megabytes(size, 11)) + " MB \n");
}

TEST(QuelMemory, BlockPoolPutAndRelease) {
  VectorPool pool(4);
  const double v[3] = {1, 2, 3};
  // Preset to a value other than 0, so that the success code must really be written.
  int status = 1;
  pool_alloc_put(4, pool, 3, v, status);
  EXPECT_EQ(status, 0);
  double back[3] = {};
  pool_get(4, pool, 3, back);
  EXPECT_EQ(back[2], 3.0);
  pool_alloc_put(5, pool, 3, v, status);  // beyond the table
  EXPECT_EQ(status, -1);
  pool_free_used(4, pool);
  EXPECT_EQ(pool.slot(4).block, nullptr);
  VectorPool empty(3);
  pool_free_used(3, empty);  // nothing held: nothing released, no fault
  EXPECT_EQ(empty.slot(1).block, nullptr);
}

}  // namespace
