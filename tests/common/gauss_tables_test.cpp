// Gauss-Legendre tables: the layout, the worked values, exactness on
// polynomials with the closed-form error on the first inexact degree, and
// agreement with an independent Newton computation in extended precision.
#include "common/gauss_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace grating {
namespace {

const GaussTables& filled() {
  INITGAUSS();
  return gauss_tables();
}

TEST(GaussTables, StartPositionsAndWorkedValues) {
  const int want[21] = {1, 2, 4, 7, 11, 16, 22, 29, 37, 46, 56, 67, 79, 92, 106, 121, 137, 154, 172, 191, 211};
  for (int n = 1; n <= 21; ++n) EXPECT_EQ(GaussTables::start(n), want[n - 1]) << n;

  const GaussTables& g = filled();
  const double tol = 5e-16;
  EXPECT_NEAR(g.node(1), 0.5, tol);
  EXPECT_NEAR(g.weight(1), 1.0, tol);
  EXPECT_NEAR(g.node(2), 0.21132486540518713, tol);
  EXPECT_NEAR(g.node(3), 0.7886751345948129, tol);
  EXPECT_NEAR(g.weight(2), 0.5, tol);
  EXPECT_NEAR(g.node(4), 0.1127016653792583, tol);
  EXPECT_NEAR(g.node(5), 0.5, tol);
  EXPECT_NEAR(g.weight(4), 0.2777777777777778, tol);
  EXPECT_NEAR(g.weight(5), 0.4444444444444444, tol);
  EXPECT_NEAR(g.first_node(20), 0.00343570040745261, tol);
  EXPECT_NEAR(g.node(192), 0.01801403636104315, tol);
  EXPECT_NEAR(g.weight(191), 0.00880700356957606, tol);
  EXPECT_NEAR(g.weight(192), 0.02030071490019359, tol);
  // The smallest 6-point node, the first step of a corner panel check.
  EXPECT_NEAR(g.first_node(6), 0.0337652, 1e-7);
}

TEST(GaussTables, EveryRuleIsOrderedSymmetricAndSumsToOne) {
  const GaussTables& g = filled();
  for (int n = 1; n <= 20; ++n) {
    const int s = GaussTables::start(n);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      const double x = g.node(s + i);
      EXPECT_GT(x, 0.0) << n;
      EXPECT_LT(x, 1.0) << n;
      if (i > 0) {
        EXPECT_LT(g.node(s + i - 1), x) << n;
      }
      EXPECT_NEAR(x + g.node(s + n - 1 - i), 1.0, 1e-15) << n << " " << i;
      EXPECT_EQ(g.weight(s + i), g.weight(s + n - 1 - i)) << n << " " << i;
      sum += g.weight(s + i);
    }
    EXPECT_NEAR(sum, 1.0, 1e-15) << n;
  }
}

// The n-point rule integrates x^k over [0, 1] exactly for k <= 2n - 1; for
// k = 2n its error is (n!)^4 / ((2n+1) ((2n)!)^2).
TEST(GaussTables, ExactOnPolynomialsUpToDegree2nMinus1) {
  const GaussTables& g = filled();
  for (int n = 1; n <= 20; ++n) {
    const int s = GaussTables::start(n);
    auto quad = [&](int k) {
      long double q = 0;
      for (int i = 0; i < n; ++i) q += g.weight(s + i) * std::pow(static_cast<long double>(g.node(s + i)), k);
      return q;
    };
    for (int k = 0; k <= 2 * n - 1; ++k)
      EXPECT_NEAR(static_cast<double>(quad(k)), 1.0 / (k + 1), 2e-15) << "n=" << n << " k=" << k;
    if (n <= 6) {  // beyond, the error falls below the rounding of the sum
      long double f = 1;
      for (int i = 1; i <= n; ++i) f *= i;
      long double f2 = 1;
      for (int i = 1; i <= 2 * n; ++i) f2 *= i;
      const double err = static_cast<double>(f * f * f * f / ((2 * n + 1) * f2 * f2));
      const double got = static_cast<double>(1.0L / (2 * n + 1) - quad(2 * n));
      EXPECT_NEAR(got, err, 1e-12 * err + 2e-16) << n;
    }
  }
}

// Newton's iteration on P_n in extended precision, a second computation of
// the same rules.
TEST(GaussTables, AgreeWithNewtonOnLegendrePolynomials) {
  const GaussTables& g = filled();
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int n = 1; n <= 20; ++n) {
    const int s = GaussTables::start(n);
    for (int i = 1; i <= n; ++i) {
      // Root n + 1 - i of P_n on [-1, 1] is the i-th smallest.
      long double x = std::cos(pi * (n + 1 - i - 0.25L) / (n + 0.5L));
      long double dp = 0;
      for (int it = 0; it < 100; ++it) {
        long double p0 = 1, p1 = x;
        for (int k = 2; k <= n; ++k) {
          const long double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (x * p1 - p0) / (x * x - 1);
        const long double dx = p1 / dp;
        x -= dx;
        if (std::fabs(dx) < 1e-19L) break;
      }
      const long double w = 2 / ((1 - x * x) * dp * dp);
      EXPECT_NEAR(g.node(s + i - 1), static_cast<double>((1 + x) / 2), 5e-16) << n << " " << i;
      EXPECT_NEAR(g.weight(s + i - 1), static_cast<double>(w / 2), 5e-16) << n << " " << i;
    }
  }
}

TEST(GaussTables, LaterAndConcurrentCallsLeaveTheTableUnchanged) {
  const GaussTables before = filled();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { INITGAUSS(); });
  for (auto& t : threads) t.join();
  INITGAUSS();
  EXPECT_EQ(gauss_tables().nodes, before.nodes);
  EXPECT_EQ(gauss_tables().weights, before.weights);
}

TEST(GaussFour, FixedRuleAndTableRuleAgree) {
  double W[4], X[4], WT[4], XT[4];
  GAUSS4(0.0, 1.0, W, X);
  const GaussTables& g = filled();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(X[i], g.node(7 + i), 1e-16);
    EXPECT_NEAR(W[i], g.weight(7 + i), 1e-16);
  }
  GAUSS4(2.5, 0.0, W, X);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(W[i], 0.0);
    EXPECT_EQ(X[i], 2.5);
  }
  // On [a, a + h] both integrate a cubic exactly.
  GAUSS4(-1.0, 3.0, W, X);
  GAUSS4T(-1.0, 3.0, WT, XT);
  double q = 0, qt = 0;
  for (int i = 0; i < 4; ++i) {
    q += W[i] * X[i] * X[i] * X[i];
    qt += WT[i] * XT[i] * XT[i] * XT[i];
  }
  const double exact = (std::pow(2.0, 4) - 1.0) / 4.0;
  EXPECT_NEAR(q, exact, 1e-14);
  EXPECT_NEAR(qt, exact, 1e-14);
}

}  // namespace
}  // namespace grating
