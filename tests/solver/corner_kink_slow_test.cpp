// The kink of the single-layer density at a ridge's top corners, on whole
// runs: ostrel solves every interface for the density of the medium below
// (indirect form), quelma solves a profile that lies above another for the
// physical field's traces (direct form), whose density has no kink. A glass
// ridge on a layer (TE, theta 0, q = 3), ostrel at N = 240 and 480 against
// quelma's direct form at N = 480 as the reference: with the kink treated
// ostrel converges to the same limit (untreated it was N^-2, about 9e-6 off
// the reference at N = 480). The weights of the two nodes on each side of
// the corner keep the correction off the density's bounded part; with the
// one node of each side corrected alone, ostrel was 3.4e-6 off at N = 240
// and 4.1e-7 at 480.
#include <dlfcn.h>

#include <cstdio>

#include "tests/coupled/solver/mounts.hpp"
#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

TEST_F(SolverRuns, RidgeTopKinkConvergesToTheDirectForm) {
  const std::string g = "PLA\n400 2.0 1.0\nLAM 0.3 0.5 3\n";
  void* other = dlopen(QUELMARA_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(other, nullptr) << dlerror();
  const auto quelma = reinterpret_cast<SolverEntry>(dlsym(other, "quelma"));
  ParamRecord r = base(1.0, 2.25, 0.0);
  r.nprof = 2;
  r.imod = 4;
  const Solved reference = solve_with(quelma, mounted(r, kMounts[0], 480), g);
  dlclose(other);
  ASSERT_EQ(reference.o.status, 0) << reference.o.log;
  const Solved coarse = solve(mounted(r, kMounts[0], 240), g), fine = solve(mounted(r, kMounts[0], 480), g);
  ASSERT_EQ(coarse.o.status, 0) << coarse.o.log;
  ASSERT_EQ(fine.o.status, 0) << fine.o.log;
  const double e240 = max_difference(coarse, reference), e480 = max_difference(fine, reference);
  std::printf("  N   ostrel - quelma (direct, N = 480)   energy defect\n  240   %.3e   %.3e\n  480   %.3e   %.3e\n",
              e240, defect(coarse), e480, defect(fine));
  EXPECT_LT(e240, 1.2e-6);
  EXPECT_LT(e480, 2.8e-7);
  EXPECT_LT(defect(fine), 4e-7);
}

}  // namespace
}  // namespace grating::testing_host
