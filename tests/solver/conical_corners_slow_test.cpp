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

// Open fault, kept as a disabled check until it is mended: the energy
// balance of the lossless ridge in conical mounting as N grows, with the
// level-to-level differences of the efficiencies. With the corner rows'
// tangential kernel mended (the tangent of a leg next to its far corner was
// formed from 1 - s) the defect reads, for s and p:
//   N       320     480     640     960     1280    1600
//   s     5.6e-6  1.4e-6  4.8e-7  2.9e-7  3.5e-7  8.0e-7
//   p     9.9e-6  2.8e-6  1.0e-6  3.3e-8  5.3e-8  7.5e-7
// and the level differences rise again from 1280 to 1600 (2.8e-7 to 1.0e-6
// for s): something beyond the corner row still fails to converge there.
// The corner row's own T1 sum now agrees with its neighbours' (see the
// assembly slow tests), while the neighbours' sums agree with each other
// only to about 1.3e-7 at N = 960 and 1600. Without corner windows (imod 0)
// the defect falls smoothly (s 7.1e-6 at N = 960 to 5.5e-6 at 1920); with
// them it reads 1.2e-8 at 1440 and then 8.0e-7, 1.5e-6 at 1600, 1920: what
// still fails lies in the windows on fine meshes.
TEST_F(ConicalCorners, DISABLED_EnergyBalanceHoldsAsNGrows) {
  for (bool te : {true, false}) {
    Solved prev;
    bool have = false;
    for (int N : {320, 480, 640, 960, 1280, 1600}) {
      const Solved a = run(N, 30.0, te, "LAM 0.4 0.5 4.0\n");
      ASSERT_EQ(a.o.status, 0);
      std::printf("conical ridge phi 30 %s, N = %4d: defect %.3e, level difference %.3e\n", te ? "s" : "p", N,
                  defect(a), have ? max_difference(a, prev) : 0.0);
      EXPECT_LT(defect(a), 1e-8) << (te ? "s " : "p ") << N;
      prev = a;
      have = true;
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
