// Convergence of whole computations over a perfectly conducting substrate as
// the discretisation doubles: a lossless sinusoid (classical and conical)
// and lamellar and triangular profiles without corner windows, with the
// energy balance beside the level differences; and a dielectric substrate of
// growing |eps| approaching the perfect conductor's efficiencies. Prints the
// tables that the notes on the solver quote.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

const C kConductor(-1e9, -1e9);

class PerfectConductorConvergence : public SolverRuns {
 protected:
  Solved run(C substrate, int N, bool te, const std::string& g, double phi = 0.0) {
    ParamRecord r = polarised(base(1.0, substrate, 10.0), te);
    r.ndis = N;
    r.phi = phi;
    return solve(r, g);
  }
  // Runs at each N over the conductor; diffs[i] is the level difference of
  // run i+1 against run i, defects[i] the energy defect of run i.
  void series(const std::string& g, const std::vector<int>& Ns, bool te, double phi, std::vector<double>& diffs,
              std::vector<double>& defects) {
    std::printf("%s over a perfect conductor, theta 10, phi %.0f, %s\n     N   max |diff|   energy defect\n",
                g.substr(0, g.size() - 1).c_str(), phi, te ? "TE (s)" : "TM (p)");
    diffs.clear();
    defects.clear();
    Solved prev;
    for (std::size_t i = 0; i < Ns.size(); ++i) {
      Solved s = run(kConductor, Ns[i], te, g, phi);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const double d = i > 0 ? max_difference(s, prev) : 0.0;
      if (i > 0) diffs.push_back(d);
      defects.push_back(defect(s));
      std::printf("  %4d   %.3e    %.3e\n", Ns[i], d, defects.back());
      prev = std::move(s);
    }
  }
};

TEST_F(PerfectConductorConvergence, LosslessSinusoidConvergesAndConservesEnergy) {
  for (double phi : {0.0, 30.0}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "phi " << phi << (te ? " TE" : " TM"));
      std::vector<double> diffs, defects;
      series("SIN 0.3\n", {40, 80, 160, 320}, te, phi, diffs, defects);
      if (HasFatalFailure()) return;
      // Faster than any power down to the kernel accuracy of the entry
      // (1e-8 of each kernel value), which floors both columns near 1e-10.
      EXPECT_GT(diffs[0] / diffs[1], 20.0);
      EXPECT_LT(diffs.back(), 1e-9);
      EXPECT_LT(defects.front(), 1e-5);
      EXPECT_LT(defects.back(), 1e-9);
    }
  }
}

TEST_F(PerfectConductorConvergence, CorneredProfilesConvergeWithoutCornerWindows) {
  // imod 0: the graded mesh alone resolves the corners, at an algebraic
  // rate; both the level differences and the energy defect fall steadily.
  for (const std::string g : {"LAM 0.2 0.5 4.0\n", "TRI 0.2 0.3 4.0\n"}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << g << (te ? " TE" : " TM"));
      std::vector<double> diffs, defects;
      series(g, {40, 80, 160, 320, 640}, te, 0.0, diffs, defects);
      if (HasFatalFailure()) return;
      for (std::size_t k = 1; k < diffs.size(); ++k) EXPECT_GT(diffs[k - 1] / diffs[k], 2.5) << k;
      for (std::size_t k = 1; k < defects.size(); ++k) EXPECT_GT(defects[k - 1] / defects[k], 2.5) << k;
      EXPECT_LT(defects.back(), 1e-5);
    }
  }
}

TEST_F(PerfectConductorConvergence, GrowingMetalPermittivityApproachesThePerfectConductor) {
  // eps = -s (1 - 0.01 i): the surface impedance falls as 1/sqrt(s), and so
  // does the distance to the perfect conductor's efficiencies, as long as
  // the dielectric path resolves the skin depth (about kappa sqrt(s) per
  // period: N = 1000 is short of it for s = 1e4, and the material reader
  // refuses s = 1e6).
  const std::string g = "SIN 0.3\n";
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    const Solved pc = run(kConductor, 320, te, g);
    ASSERT_EQ(pc.o.status, 0) << pc.o.log;
    std::printf("sinusoid 0.3, %s: distance to the perfect conductor (N = 320: R0 %.8f)\n"
                "   |eps|     N   max |diff|    R0\n",
                te ? "TE" : "TM", pc.eff_top(pc.at_top(0)));
    std::vector<double> dist;
    for (double s : {1e2, 1e3, 1e4}) {
      for (int N : {640, 1000}) {
        const Solved d = run(-s * C(1.0, -0.01), N, te, g);
        ASSERT_EQ(d.o.status, 0) << d.o.log;
        const double x = max_difference(d, pc);
        std::printf("  %.0e  %4d   %.3e    %.8f\n", s, N, x, d.eff_top(d.at_top(0)));
        if (N == 1000) dist.push_back(x);
      }
    }
    // Resolved at 1e2 and 1e3: the distance shrinks by about sqrt(10).
    EXPECT_GT(dist[0] / dist[1], 2.5);
    EXPECT_LT(dist[2], dist[1]);
  }
}

}  // namespace
}  // namespace grating::testing_host
