// The solver with several threads: a full solve of a small stack gives the
// same efficiencies with 1 and with 8 threads, and abort_dll from a second
// thread during a real solve ends the run with code 300 and nothing leaked.
// Run under ThreadSanitizer (with the OpenMP runtime made visible to it)
// by CI.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "frame/sweep_frame.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "tests/host/driver_run.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

using namespace grating::testing_host;

ParamRecord stack_record(int ndis, int levels) {
  ParamRecord r = glass_record(2, ndis, levels, 0, 600.0);
  r.theta = 20.0;
  r.delta = 30.0;  // both polarisations in the host records
  return r;
}
const char* kStack = "SIN 0.25\n300.0 (2.0,0.02) 1.0\nSIN 0.15 0.2\n";

int run(const ParamRecord& r, const char* geometry, HostArrays& a, const fs::path& dir,
        const FrameEntries& entries = default_frame_entries()) {
  return run_driver(with_entries(HOSTDRIVER, entries), r, geometry, a, dir);
}

// Holds the first level's solve until the other thread has sent its
// cancellation.
void flagged_solver(LevelCall& call, LevelArrays& arrays) {
  CancelDuringSolve::hold();
  SCATSOLV(call, arrays);
}

}  // namespace

TEST(SolverThreads, OneAndEightThreadsGiveTheSameEfficiencies) {
  const fs::path dir = scratch_dir("solver_threads");
  const int saved = omp_get_max_threads();
  HostArrays one, eight;
  omp_set_num_threads(1);
  ASSERT_EQ(run(stack_record(32, 2), kStack, one, dir), 0) << host_log().text;
  omp_set_num_threads(8);
  ASSERT_EQ(run(stack_record(32, 2), kStack, eight, dir), 0) << host_log().text;
  omp_set_num_threads(saved);
  double total = 0;
  for (std::size_t k = 0; k < one.ct.size(); ++k) {
    EXPECT_NEAR(one.ct[k], eight.ct[k], 1e-13 * std::max(1.0, std::fabs(one.ct[k]))) << k;
    EXPECT_NEAR(one.cb[k], eight.cb[k], 1e-13 * std::max(1.0, std::fabs(one.cb[k]))) << k;
  }
  for (int k = 0; k < 8; ++k) total += one.ct[10 * k] > 0 ? one.ct[10 * k] : 0.0;
  EXPECT_GT(total, 0.0);  // the records were written
  fs::remove_all(dir);
}

TEST(SolverThreads, AbortDuringARealSolveEndsWithCode300) {
  const fs::path dir = scratch_dir("solver_abort");
  HostArrays a;
  FrameEntries entries = default_frame_entries();
  entries.solver.scatsolv = flagged_solver;
  host_log().text.clear();
  // Levels enough that the run is still solving when the call arrives.
  const int code = CancelDuringSolve::race([&] { return run(stack_record(200, 6), kStack, a, dir, entries); });
  EXPECT_EQ(code, 300) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(fs::exists(dir / "res.txt"));  // the results file is kept
  fs::remove_all(dir);
}
