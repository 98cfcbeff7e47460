// Convergence of whole computations as the discretisation doubles, for
// smooth lossless gratings: the level-to-level differences of every
// efficiency shrink at the rate of the graded-mesh fills, the energy
// balance closes, and the specular efficiency obeys reciprocity (theta and
// -theta) on a profile without mirror symmetry. Prints the tables that the
// notes on the solver quote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class SolverConvergence : public SolverRuns {
 protected:
  Solved run(int N, double theta, bool te, const std::string& geometry, double lambda = 632.8, double phi = 0.0) {
    ParamRecord r = polarised(base(1.0, 2.25, theta), te);
    r.ndis = N;
    r.lambda = lambda;
    r.phi = phi;
    return solve(r, geometry);
  }
};

TEST_F(SolverConvergence, SinusoidOnGlassConvergesAndConservesEnergy) {
  struct Case {
    double lambda, theta, phi;
  };
  // Classical mounting, and conical mounting (delta 90 and 0 are then the
  // s and p polarisations).
  const Case cases[] = {{632.8, 10.0, 0.0}, {450.0, 30.0, 0.0}, {632.8, 10.0, 30.0}, {550.0, -20.0, 60.0}};
  const int Ns[] = {40, 80, 160, 320};
  for (const Case& c : cases) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "lambda " << c.lambda << ", theta " << c.theta << ", phi " << c.phi
                                        << (te ? " TE" : " TM"));
      std::printf("sinusoid depth 0.3, lambda %.1f, theta %.0f, phi %.0f, %s\n     N   max |diff|   energy defect\n",
                  c.lambda, c.theta, c.phi, te ? "TE (s)" : "TM (p)");
      std::vector<Solved> runs;
      std::vector<double> diffs;
      for (int N : Ns) {
        runs.push_back(run(N, c.theta, te, "SIN 0.3\n", c.lambda, c.phi));
        ASSERT_EQ(runs.back().o.status, 0);
        const double d = runs.size() > 1 ? max_difference(runs.back(), runs[runs.size() - 2]) : 0.0;
        if (runs.size() > 1) diffs.push_back(d);
        std::printf("  %4d   %.3e    %.3e\n", N, d, defect(runs.back()));
      }
      // Faster than any power: each doubling divides the differences by
      // more than the last (about 6, then hundreds), down to the kernel
      // accuracy.
      for (std::size_t k = 1; k < diffs.size(); ++k) EXPECT_GT(diffs[k - 1] / diffs[k], 5.0) << k;
      EXPECT_GT(diffs[1] / diffs[2], 50.0);
      EXPECT_LT(diffs.back(), 1e-9);
      // The energy balance closes to the kernel series' accuracy (1e-8 of
      // each kernel value, fixed for every run), about 1e-10 of the power.
      EXPECT_LT(defect(runs[0]), 1e-6);
      EXPECT_LT(defect(runs.back()), 3e-10);
    }
  }
}

TEST_F(SolverConvergence, SpecularReciprocityOnAnAsymmetricProfile) {
  // A two-term Fourier profile has no mirror symmetry, so theta and -theta
  // are different problems whose specular efficiencies agree only through
  // reciprocity.
  const std::string profile = "FOU 2\nC 1 0.08\nS 2 0.05\n";
  for (bool te : {true, false}) {
    const Solved a = run(160, 25.0, te, profile), b = run(160, -25.0, te, profile);
    const Solved a2 = run(320, 25.0, te, profile);
    ASSERT_EQ(a.o.status, 0);
    ASSERT_EQ(b.o.status, 0);
    ASSERT_EQ(a2.o.status, 0);
    auto specular = [](const Solved& e, double) { return e.eff_top(e.at_top(0)); };
    const double level = std::fabs(specular(a2, 25.0) - specular(a, 25.0));
    std::printf("%s: specular %.10f (theta) %.10f (-theta), level difference %.2e\n", te ? "TE" : "TM",
                specular(a, 25.0), specular(b, -25.0), level);
    EXPECT_NE(specular(a, 25.0), 0.0);
    EXPECT_LT(std::fabs(specular(a, 25.0) - specular(b, -25.0)), std::max(level, 1e-9));
  }
}

}  // namespace
}  // namespace grating::testing_host
