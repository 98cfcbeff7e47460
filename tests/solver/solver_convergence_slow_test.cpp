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

#include "../host/host_fixture.hpp"

namespace grating::testing_host {
namespace {

struct Efficiencies {
  int status = -1;
  std::vector<double> top, bottom;  // by record position
  double defect() const {
    double s = 0;
    for (double e : top) s += e;
    for (double e : bottom) s += e;
    return std::fabs(100.0 - s) / 100.0;
  }
};

class SolverConvergence : public OstrelHost {
 protected:
  Efficiencies solve(int N, double theta, bool te, const std::string& geometry, double lambda = 632.8,
                     double phi = 0.0) {
    ParamRecord r = record();
    r.phi = phi;
    r.ndis = N;
    r.nlevels = 1;
    r.imod = 0;
    r.nscat = 2;
    r.lambda = lambda;
    r.theta = theta;
    r.delta = te ? 90.0 : 0.0;
    int top = 0, bottom = 0;
    count_(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im, r.mu_bot_re,
           r.mu_bot_im, &top, &bottom);
    std::vector<int> ot(top), ob(bottom), et(2 * r.nscat), eb(2 * r.nscat);
    std::vector<double> ct(10 * top), cb(10 * bottom), ect(20 * r.nscat), ecb(20 * r.nscat);
    std::string g = geometry, n = "res.txt";
    char* log = nullptr;
    Efficiencies e;
    testing::internal::CaptureStdout();
    entry_(&r, g.data(), n.data(), &e.status, &top, &bottom, ot.data(), ob.data(), ct.data(), cb.data(),
           et.data(), eb.data(), ect.data(), ecb.data(), &log);
    testing::internal::GetCapturedStdout();
    delete[] log;
    for (int k = 0; k < top; ++k) e.top.push_back(ct[10 * k]);
    for (int k = 0; k < bottom; ++k) e.bottom.push_back(cb[10 * k]);
    return e;
  }
};

double max_difference(const Efficiencies& a, const Efficiencies& b) {
  double d = 0;
  for (std::size_t k = 0; k < a.top.size(); ++k) d = std::max(d, std::fabs(a.top[k] - b.top[k]) / 100.0);
  for (std::size_t k = 0; k < a.bottom.size(); ++k)
    d = std::max(d, std::fabs(a.bottom[k] - b.bottom[k]) / 100.0);
  return d;
}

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
      std::vector<Efficiencies> runs;
      std::vector<double> diffs;
      for (int N : Ns) {
        runs.push_back(solve(N, c.theta, te, "SIN 0.3\n", c.lambda, c.phi));
        ASSERT_EQ(runs.back().status, 0);
        const double d = runs.size() > 1 ? max_difference(runs.back(), runs[runs.size() - 2]) : 0.0;
        if (runs.size() > 1) diffs.push_back(d);
        std::printf("  %4d   %.3e    %.3e\n", N, d, runs.back().defect());
      }
      // Faster than any power: each doubling divides the differences by
      // more than the last (about 6, then hundreds), down to the kernel
      // accuracy.
      for (std::size_t k = 1; k < diffs.size(); ++k) EXPECT_GT(diffs[k - 1] / diffs[k], 5.0) << k;
      EXPECT_GT(diffs[1] / diffs[2], 50.0);
      EXPECT_LT(diffs.back(), 1e-9);
      // The energy balance closes to the kernel series' accuracy (1e-8 of
      // each kernel value, fixed for every run), about 1e-10 of the power.
      EXPECT_LT(runs[0].defect(), 1e-6);
      EXPECT_LT(runs.back().defect(), 3e-10);
    }
  }
}

TEST_F(SolverConvergence, SpecularReciprocityOnAnAsymmetricProfile) {
  // A two-term Fourier profile has no mirror symmetry, so theta and -theta
  // are different problems whose specular efficiencies agree only through
  // reciprocity.
  const std::string profile = "FOU 2\nC 1 0.08\nS 2 0.05\n";
  for (bool te : {true, false}) {
    const Efficiencies a = solve(160, 25.0, te, profile), b = solve(160, -25.0, te, profile);
    const Efficiencies a2 = solve(320, 25.0, te, profile);
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    ASSERT_EQ(a2.status, 0);
    // Order 0 sits at the position of order 0 in each run's propagating range.
    auto specular = [](const Efficiencies& e, double theta) {
      const double alpha = std::sin(theta * 3.141592653589793 / 180.0) * 1000.0 / 632.8;
      const double a = 1000.0 / 632.8;
      int lo = static_cast<int>(std::ceil(-(a + alpha)));
      if (lo == -(a + alpha)) ++lo;
      return e.top[static_cast<std::size_t>(-lo)];
    };
    const double level = std::fabs(specular(a2, 25.0) - specular(a, 25.0));
    std::printf("%s: specular %.10f (theta) %.10f (-theta), level difference %.2e\n", te ? "TE" : "TM",
                specular(a, 25.0), specular(b, -25.0), level);
    EXPECT_NE(specular(a, 25.0), 0.0);
    EXPECT_LT(std::fabs(specular(a, 25.0) - specular(b, -25.0)), std::max(level, 1e-9));
  }
}

}  // namespace
}  // namespace grating::testing_host
