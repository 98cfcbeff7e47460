// Convergence of whole computations with the spline collocation as the
// discretisation doubles, beside the graded mesh: a sinusoid over glass and
// over a perfect conductor (classical and conical), a triangle and a
// trapezoid over glass. Prints the tables that the notes on the solver quote.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "spline_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class SplineConvergence : public SplineRuns {
 protected:
  // Runs g at each N; diffs[i] is the level difference of run i+1 against
  // run i. Returns the runs.
  std::vector<Solved> levels(const std::string& g, const std::vector<int>& Ns, const Mount& m, C substrate,
                             std::vector<double>& diffs) {
    std::vector<Solved> out;
    diffs.clear();
    for (int N : Ns) {
      out.push_back(run(g, N, m.te, m.phi, substrate));
      EXPECT_EQ(out.back().o.status, 0) << out.back().o.log;
      if (out.size() > 1) diffs.push_back(max_difference(out[out.size() - 2], out.back()));
    }
    return out;
  }

  // One profile and polarisation a test, so that the four ladders run side by
  // side.
  void cornered_levels(const std::string& g, const std::vector<int>& Ns, bool te) {
    std::vector<double> d;
    const std::vector<Solved> s = levels(g, Ns, {te, 0.0}, C(2.25, 0.0), d);
    if (HasFailure()) return;
    std::printf("%s over glass, %s\n     N   max |diff|   energy defect\n", g.substr(0, 3).c_str(), te ? "TE" : "TM");
    for (std::size_t k = 0; k < Ns.size(); ++k)
      std::printf("  %4d   %.3e    %.3e\n", Ns[k], k > 0 ? d[k - 1] : 0.0, defect(s[k]));
    EXPECT_GT(d[0] / d[1], 4.0);
    for (std::size_t k = 2; k < Ns.size(); ++k) EXPECT_GT(defect(s[k - 1]) / defect(s[k]), 8.0) << Ns[k];
    EXPECT_LT(defect(s.back()), 1e-8);
  }
};

// The graded mesh converges spectrally, the spline collocation at about the
// fourth power of 1/N; at the finest levels they agree to the smaller of
// their level differences, and the spline run closes the energy balance
// (over the perfect conductor: sum R = 1) to about 1e-10.
TEST_F(SplineConvergence, SinusoidLevelsBesideTheGradedMesh) {
  const std::vector<int> graded{20, 40, 80}, spline{20, 40, 80, 160, 320};
  for (const C substrate : {C(2.25, 0.0), kConductor}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << substrate << (m.te ? " TE" : " TM") << " phi " << m.phi);
      std::vector<double> dg, ds;
      const std::vector<Solved> g =
          levels(fourier_sinusoid(false), graded, m, substrate, dg);
      const std::vector<Solved> s =
          levels(fourier_sinusoid(true), spline, m, substrate, ds);
      if (HasFailure()) return;
      std::printf("sinusoid 0.3 over %s, %s, phi %.0f\n     N   graded diff   spline diff   spline defect\n",
                  substrate == kConductor ? "a perfect conductor" : "glass", m.te ? "TE" : "TM", m.phi);
      for (std::size_t k = 1; k < spline.size(); ++k) {
        if (k < graded.size()) {
          std::printf("  %4d   %.3e     %.3e     %.3e\n", spline[k], dg[k - 1], ds[k - 1], defect(s[k]));
        } else {
          std::printf("  %4d       -         %.3e     %.3e\n", spline[k], ds[k - 1], defect(s[k]));
        }
      }
      const double agree = max_difference(g.back(), s.back());
      std::printf("  graded N = 80 against spline N = 320: %.3e\n", agree);
      EXPECT_LT(agree, std::min(dg.back(), ds.back()));
      // Between N = 160 and 320 the rule's orders stay: the logarithm on its
      // low-order panels next to the node, an error falling like 1/N, then
      // shares the level difference (3.7 over the conductor in TE).
      for (std::size_t k = 2; k < ds.size(); ++k) EXPECT_GT(ds[k - 1] / ds[k], 3.0) << spline[k + 1];
      EXPECT_LT(ds.back(), 3e-9);
      // Over the conductor sum R = 1 to 1e-10; over glass the balance
      // closes to about the same (1.1e-10 in TE at theta 10).
      EXPECT_LT(defect(s.back()), substrate == kConductor ? 1e-10 : 2e-10);
    }
  }
}

// A triangle (exponent 5) and a trapezoid (exponent 4) over glass: level
// differences fall as N doubles, the energy defects at about the fourth
// power of 1/N (a factor 14 to 19 per doubling), and each closes the
// balance of the lossless substrate to below 1e-8 at its finest level: the
// triangle at N = 640 (about 2e-9), the trapezoid, whose defect is some
// twenty times larger at every level, at N = 1280 (about 3e-9). The defect
// is that of the discretisation, not of the near-singular rule: widening
// the rule's order window by three or four orders moves it by a tenth at
// most.
const std::vector<int> kTriangleLevels{80, 160, 320, 640}, kTrapezoidLevels{80, 160, 320, 640, 1280};

TEST_F(SplineConvergence, TriangleLevelsTE) { cornered_levels(triangle(), kTriangleLevels, true); }
TEST_F(SplineConvergence, TriangleLevelsTM) { cornered_levels(triangle(), kTriangleLevels, false); }
TEST_F(SplineConvergence, TrapezoidLevelsTE) { cornered_levels(trapezoid(), kTrapezoidLevels, true); }
TEST_F(SplineConvergence, TrapezoidLevelsTM) { cornered_levels(trapezoid(), kTrapezoidLevels, false); }

// The graded mesh converges spectrally on the sinusoid: at N = 80 it is
// exact to the spline's accuracy, which the spline's own level difference
// bounds. Both media kinds of the substrate.
TEST_F(SplineRuns, SinusoidAgreesWithTheGradedMesh) {
  for (const C substrate : {C(2.25, 0.0), kConductor}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << substrate << (m.te ? " TE" : " TM") << " phi " << m.phi);
      const Solved g = run(fourier_sinusoid(false), 80, m.te, m.phi, substrate);
      const Solved s80 = run(fourier_sinusoid(true), 80, m.te, m.phi, substrate);
      const Solved s160 = run(fourier_sinusoid(true), 160, m.te, m.phi, substrate);
      ASSERT_EQ(s160.o.status, 0) << s160.o.log;
      const double level = max_difference(s80, s160), agree = max_difference(g, s160);
      EXPECT_LT(agree, level);
      EXPECT_LT(level, 5e-8);
      EXPECT_LT(defect(s160), 1e-9);
    }
  }
}

// A triangle and a trapezoid: both converge and close the energy balance of
// a lossless substrate as N doubles. (The corner terms of the diagonal are
// checked entry by entry with the fills: with grading exponents of 4 and 5
// the density at the corner node enters the far field with a vanishing
// weight, so the efficiencies hardly depend on them.)
TEST_F(SplineRuns, CorneredProfilesConvergeAndConserveEnergy) {
  for (const std::string& g : {triangle(), trapezoid()}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << g << (te ? " TE" : " TM"));
      const Solved a = run(g, 80, te), b = run(g, 160, te);
      ASSERT_EQ(a.o.status, 0) << a.o.log;
      ASSERT_EQ(b.o.status, 0) << b.o.log;
      std::printf("%s %s: level difference %.3e, energy defects %.3e %.3e\n", g.substr(0, 3).c_str(),
                  te ? "TE" : "TM", max_difference(a, b), defect(a), defect(b));
      EXPECT_LT(max_difference(a, b), 2e-4);
      EXPECT_LT(defect(b), defect(a) / 4.0);
      EXPECT_LT(defect(b), 2e-5);
    }
  }
}

// A spline sinusoid above a plane film on glass: the film's system solves
// the single layer's block, so its error reaches the efficiencies. The
// lossless balance closes to 6e-9, 3e-9, 7e-10 at N = 160, 320, 640 (the
// logarithm on the low-order panels next to the node, an error falling like
// h between the steps of the rule's orders, is what remains).
TEST_F(SplineConvergence, SplineProfileAboveAFilmConservesEnergy) {
  const std::string g = "PLA\n" + layer(300.0, C(1.7, 0.0)) + "FOU 1 0 4096 -1\nC 1 0.075\n";
  for (bool te : {true, false}) {
    for (int N : {160, 320, 640}) {
      ParamRecord r = polarised(base(1.0, C(2.25, 0.0), 10.0), te);
      r.ndis = N;
      r.nprof = 2;
      const Solved s = solve(r, g);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      std::printf("film %s N %d: energy defect %.2e\n", te ? "TE" : "TM", N, defect(s));
      // 3-point sub-panels at the node left 5.6e-8, 2.8e-8, 2.0e-8.
      if (N == 640) {
        EXPECT_LT(defect(s), 2e-9);
      }
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
