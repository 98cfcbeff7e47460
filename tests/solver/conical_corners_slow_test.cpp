// Conical mounting on a cornered profile: the glass ridge of the corner
// slow tests (0.4 period high, half a period wide, q = 4, corner windows
// imod 4) at phi = 30 degrees, s and p. Efficiencies are invariant under a
// horizontal shift of the grating, and as phi tends to 0 the conical
// computation decouples into the classical TE and TM ones.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class ConicalCorners : public SolverRuns {
 public:
  Solved run(int N, double phi, bool te, const std::string& grating) {
    ParamRecord r = polarised(base(1.0, 2.25, 10.0), te);
    r.ndis = N;
    r.imod = 4;
    r.phi = phi;
    const Solved s = solve(r, grating);
    if (s.o.status != 0) std::printf("%s\n%s\n", s.o.console.c_str(), s.o.log.c_str());
    return s;
  }
};

// Shifting the ridge by 1e-9 period changes only the phases of the Rayleigh
// coefficients. Next to the corners the nodes of N = 1280 lie about 1e-9
// from the corner and the near-corner rules' points far closer: when the
// offsets of such pairs came from differences of coordinates, the
// tangential kernel of the coupling turned their rounding into efficiencies
// that moved by about 2e-6 with this shift (and an energy balance that
// wandered between 2e-7 and 3e-6 as N grew). Taken from the parameters
// (closed form on the ridge's sides, across the seam without the period)
// they move by a few 1e-15.
TEST_F(ConicalCorners, EfficienciesIgnoreATinyShiftOfTheRidge) {
  for (bool te : {true, false}) {
    const Solved a = run(1280, 30.0, te, "LAM 0.4 0.5 4.0\n");
    const Solved b = run(1280, 30.0, te, "LAM 0.4 0.5 4.0 1e-9\n");
    ASSERT_EQ(a.o.status, 0);
    ASSERT_EQ(b.o.status, 0);
    const double d = max_difference(a, b);
    std::printf("conical ridge phi 30 %s, N = 1280: shift 1e-9 moves the efficiencies by %.3e, defect %.3e\n",
                te ? "s" : "p", d, defect(a));
    EXPECT_LT(d, 1e-13) << (te ? "s" : "p");
  }
}

// At phi = 1e-4 degrees the coupling blocks carry sin(phi) ~ 2e-6: the s
// and p runs give the classical TE and TM efficiencies to that order.
TEST_F(ConicalCorners, SmallConicalAngleGivesTheClassicalEfficiencies) {
  for (bool te : {true, false}) {
    const Solved classical = run(320, 0.0, te, "LAM 0.4 0.5 4.0\n");
    const Solved conical = run(320, 1e-4, te, "LAM 0.4 0.5 4.0\n");
    ASSERT_EQ(classical.o.status, 0);
    ASSERT_EQ(conical.o.status, 0);
    const double d = max_difference(classical, conical);
    std::printf("ridge, N = 320, %s: phi 1e-4 against classical %.3e\n", te ? "s/TE" : "p/TM", d);
    EXPECT_LT(d, 1e-9) << (te ? "s" : "p");
  }
}

// The energy balance of the lossless ridge in conical mounting as N grows,
// with the level-to-level differences of the efficiencies. It had stalled
// near 3e-7 (q = 4; 2.8e-5 with q = 5), erratic from level to level, for
// three faults of the tangential block's corner windows: the corner rows
// lacked the jump (1/pi) log(C+/C-) of the integration by parts where the
// legs leave the corner with different scales (q = 5); the window rows kept
// the fill's alternating cotangent weights next to their cardinal entries;
// and where the corner's table parameter 2 pi k/N lies one rounding from
// its node's k (2 pi/N) (here N = 1600, 1920) the corner row sat past its
// corner. Now, s / p (2 threads):
//   N            320      640      1280     1600     1920
//   defect s   4.8e-8   1.5e-8   2.5e-9   1.6e-9   1.2e-9
//   defect p   8.8e-8   1.5e-8   3.6e-9   2.4e-9   1.7e-9
//   change s            4.8e-8   1.2e-8   4.9e-10  3.3e-10
//   change p            6.4e-8   9.3e-9   6.0e-10  3.6e-10
// (1920 not run here: its level difference is against 1600.)
TEST_F(ConicalCorners, EnergyBalanceHoldsAsNGrows) {
  const double defect_bound[] = {2e-7, 4e-8, 8e-9, 6e-9};
  const double change_bound[] = {0.0, 1e-7, 3e-8, 2e-9};
  for (bool te : {true, false}) {
    Solved prev;
    int level = 0;
    for (int N : {320, 640, 1280, 1600}) {
      const Solved a = run(N, 30.0, te, "LAM 0.4 0.5 4.0\n");
      ASSERT_EQ(a.o.status, 0);
      const double change = level > 0 ? max_difference(a, prev) : 0.0;
      std::printf("conical ridge phi 30 %s, N = %4d: defect %.3e, level difference %.3e\n", te ? "s" : "p", N,
                  defect(a), change);
      EXPECT_LT(defect(a), defect_bound[level]) << (te ? "s " : "p ") << N;
      if (level > 0) {
        EXPECT_LT(change, change_bound[level]) << (te ? "s " : "p ") << N;
      }
      prev = a;
      ++level;
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
