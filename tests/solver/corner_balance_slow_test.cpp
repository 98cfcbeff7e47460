// The energy balance of a lossless cornered grating on fine meshes: the
// lamellar glass ridge with corner windows (imod 4), TE and TM, with the
// host's kernel line (series to 1e-8) and with the kernel series summed to
// 1e-13, graded with q = 4 and q = 5. Prints the tables the notes quote
// (level difference and energy defect by N).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/sweep_frame.hpp"
#include "host/host_driver.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/solver/kernel_accuracy_seam.hpp"

namespace grating::testing_host {
namespace {

struct Level {
  int N;
  double diff, defect;
};

class CornerBalance : public ::testing::Test {
 protected:
  void SetUp() override { entries_.solver.scatsolv = solver_with_accuracy; }
  void TearDown() override {
    kernel_accuracy_override() = 0.0;
    std::filesystem::remove_all(dir_);
  }
  // The ridge at N nodes: the efficiencies (percent) of both sides, or an
  // empty list when the run failed.
  std::string ridge = "LAM 0.4 0.5 4.0\n";
  std::vector<double> run(int N, bool te) {
    ParamRecord r = glass_record(1, N, 1, 4, 632.8);
    r.theta = 10.0;
    r.delta = te ? 90.0 : 0.0;
    HostArrays a;
    if (run_driver(with_entries(HOSTDRIVER, entries_), r, ridge.c_str(), a, dir_) != 0) return {};
    std::vector<double> e;
    for (int k = 0; k < 8; ++k) e.push_back(a.ct[10 * k]);
    for (int k = 0; k < 8; ++k) e.push_back(a.cb[10 * k]);
    return e;
  }
  std::vector<Level> ladder(const std::vector<int>& Ns, bool te, double accuracy) {
    kernel_accuracy_override() = accuracy;
    std::vector<Level> out;
    std::vector<double> last;
    std::printf("glass ridge %.*s, imod 4, %s, kernel series to %g\n     N   max|diff|   defect\n",
                static_cast<int>(ridge.size()) - 1, ridge.c_str(), te ? "TE" : "TM", accuracy > 0 ? accuracy : 1e-8);
    for (int N : Ns) {
      const std::vector<double> e = run(N, te);
      EXPECT_FALSE(e.empty()) << N;
      if (e.empty()) break;
      double sum = 0, diff = 0;
      for (std::size_t k = 0; k < e.size(); ++k) {
        sum += e[k];
        if (!last.empty()) diff = std::max(diff, std::fabs(e[k] - last[k]) / 100.0);
      }
      out.push_back({N, diff, std::fabs(sum - 100.0) / 100.0});
      std::printf("  %4d   %.3e   %.3e\n", N, diff, out.back().defect);
      last = e;
    }
    return out;
  }
  std::filesystem::path dir_ = scratch_dir("corner_balance");
  FrameEntries entries_ = default_frame_entries();  // the solver with the kernel accuracy seam
};

// The kernel series do not limit the balance here: summed to 1e-13 instead
// of the host's 1e-8 they move the defects by less than 1e-11 at every
// level (TE 1.07e-9 either way at N = 2560, TM 4.19e-10 and 4.09e-10). The
// defect falls with the discretisation, by about 4.5 a doubling with
// q = 4 and by about 10 with q = 5, which the corner windows now keep up
// to N = 2560 (the steps next to the corners are measured by the offsets
// from the parameters, so nothing is regraded).
TEST_F(CornerBalance, LamellarGlassBalanceFollowsTheDiscretisation) {
  for (bool te : {true, false}) {
    const std::vector<Level> loose = ladder({640, 1280}, te, 0.0);
    const std::vector<Level> tight = ladder({640, 1280}, te, 1e-13);
    ASSERT_EQ(loose.size(), 2u);
    ASSERT_EQ(tight.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_LT(std::fabs(loose[k].defect - tight[k].defect), 1e-10) << k;
    EXPECT_LT(tight[1].defect, tight[0].defect / 3.0);
    EXPECT_LT(tight[1].defect, te ? 6e-9 : 3e-9);
  }
}

// Graded with q = 5 the ridge keeps its exponent on fine meshes and its
// defect falls by about ten a doubling: 7.4e-9, 7.6e-10 and 6.2e-11 (TE),
// 2.9e-9, 2.9e-10 and 1.5e-11 (TM) at N = 1280, 2560 and 5120, below 1e-10
// at 5120 (the efficiencies change by 2.4e-9 and 1.5e-9 between the last
// two). The test stops at 2560: a run at 5120 takes about a minute on two
// threads and 4 GB of blocks, too much for the CI's two cores.
TEST_F(CornerBalance, LamellarGlassGradedWithFiveClosesTheBalanceOnFineMeshes) {
  ridge = "LAM 0.4 0.5 5.0\n";
  for (bool te : {true, false}) {
    const std::vector<Level> t = ladder({1280, 2560}, te, 0.0);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_LT(t[1].defect, t[0].defect / 5.0);
    EXPECT_LT(t[1].defect, te ? 1e-9 : 4e-10);
    EXPECT_LT(t[1].diff, 2e-8);
  }
}

}  // namespace
}  // namespace grating::testing_host
