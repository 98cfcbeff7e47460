// quelmara's solver with several threads: a stack of plane profiles, one of
// overlapping curved profiles (graded mesh and spline collocation) and one
// of a cornered ridge (with corner windows) under a sinusoid solve alike
// with 1 and with 8 threads, and
// abort_dll from a second thread while a solve is under way ends the run
// with code 300, the results file kept and nothing leaked (run under the
// sanitizers by CI).
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "coupled/frame/quel_records.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "coupled/solver/quel_solver.hpp"
#include "host/exports.hpp"
#include "tests/host/driver_run.hpp"

using namespace grating;
namespace fs = std::filesystem;

namespace {

using namespace grating::testing_host;

// Holds the first solve until the other thread has sent its cancellation.
void flagged_solver(coupled::SolverCall& call, coupled::SolverWork& work) {
  CancelDuringSolve::hold();
  coupled::QUELSOLVER(call, work);
}

ParamRecord film_record(int levels) {
  ParamRecord r = glass_record(2, 64, levels, 0, 600.0);
  r.theta = 20.0;
  r.delta = 30.0;
  return r;
}
const char* kFilm = "PLA\n200.0 (2.0,0.05) 1.0\nPLA\n";
// Two sinusoids whose height ranges overlap, a lossy film between them.
const char* kOverlapping = "SIN 0.2\n100.0 (1.7,0.1) 1.0\nSIN 0.15\n";
// The same by spline collocation (a negative corner window).
const char* kOverlappingSplines = "FOU 1 0 4096 -1\nC 1 0.1\n100.0 (1.7,0.1) 1.0\nFOU 1 0 4096 -1\nC 1 0.075\n";
// A lamellar ridge under a sinusoid whose troughs reach below its top; run
// with corner windows (imod 4).
const char* kCornered = "LAM 0.2 0.5 3.0\n250.0 (1.7,0.1) 1.0\nSIN 0.3 0.25\n";

ParamRecord with_windows(ParamRecord r, const char* grating) {
  if (grating == kCornered) r.imod = 4;
  return r;
}

int run(const ParamRecord& r, const char* grating, HostArrays& a, const fs::path& dir,
        const coupled::SweepEntries& entries = coupled::default_sweep_entries()) {
  return run_driver(with_entries(coupled::HOSTDRIVER, entries), r, grating, a, dir);
}

// Conical mounting, so that every quarter of the blocks is filled.
TEST(QuelSolverThreads, OneAndEightThreadsGiveTheSameEfficiencies) {
  const fs::path dir = scratch_dir("quel_threads");
  const int saved = omp_get_max_threads();
  ParamRecord curved = film_record(2);
  curved.phi = 25.0;
  for (const char* grating : {kFilm, kOverlapping, kOverlappingSplines, kCornered}) {
    SCOPED_TRACE(grating);
    const ParamRecord r = with_windows(grating == kFilm ? film_record(2) : curved, grating);
    HostArrays one, eight;
    omp_set_num_threads(1);
    ASSERT_EQ(run(r, grating, one, dir), 0) << host_log().text;
    omp_set_num_threads(8);
    ASSERT_EQ(run(r, grating, eight, dir), 0) << host_log().text;
    omp_set_num_threads(saved);
    for (std::size_t k = 0; k < one.ct.size(); ++k) {
      EXPECT_NEAR(one.ct[k], eight.ct[k], 1e-13 * std::max(1.0, std::fabs(one.ct[k]))) << k;
      EXPECT_NEAR(one.cb[k], eight.cb[k], 1e-13 * std::max(1.0, std::fabs(one.cb[k]))) << k;
    }
    EXPECT_GT(one.ct[0], 0.0);  // the records were written
  }
  fs::remove_all(dir);
}

TEST(QuelSolverThreads, AbortDuringASolveEndsWithCode300) {
  const fs::path dir = scratch_dir("quel_abort");
  for (const char* grating : {kFilm, kOverlapping, kCornered}) {
    SCOPED_TRACE(grating);
    HostArrays a;
    coupled::SweepEntries entries = coupled::default_sweep_entries();
    entries.quelsolver = flagged_solver;
    host_log().text.clear();
    const ParamRecord r = with_windows(film_record(4), grating);
    const int code = CancelDuringSolve::race([&] { return run(r, grating, a, dir, entries); });
    EXPECT_EQ(code, 300) << host_log().text;
    EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
    EXPECT_TRUE(fs::exists(dir / "res.txt"));
  }
  fs::remove_all(dir);
}

}  // namespace
