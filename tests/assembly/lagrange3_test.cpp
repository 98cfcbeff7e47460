// The cubic trial function: cardinal at the nodes, a partition of unity
// with a four-node support, exact reproduction of cubics on every interval
// (across the period seam too), and the one-period extension of its range.
#include "assembly/lagrange3.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

namespace grating {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double node(int N, int k) { return kTwoPi * (k - 1) / N; }

TEST(Lagrange3, CardinalAtTheNodes) {
  for (int N : {4, 5, 8, 13, 64}) {
    for (int k = 1; k <= N; ++k) {
      for (int m = 1; m <= N; ++m) {
        EXPECT_NEAR(LAGRANGE3(N, k, node(N, m)), k == m ? 1.0 : 0.0, 1e-14) << N << " " << k << " " << m;
      }
    }
  }
  // With a power-of-two N the grid offsets are exact, and so are the zeros
  // at offsets 1 and 2, from either piece and either side.
  for (int off : {-2, -1, 1, 2}) EXPECT_EQ(LAGRANGE3(8, 4, node(8, 4 + off)), 0.0) << off;
  EXPECT_EQ(LAGRANGE3(8, 4, node(8, 4)), 1.0);
  // Half-node values of the two pieces.
  const double h = kTwoPi / 8;
  EXPECT_DOUBLE_EQ(LAGRANGE3(8, 4, node(8, 4) + 0.5 * h), 9.0 / 16);
  EXPECT_DOUBLE_EQ(LAGRANGE3(8, 4, node(8, 4) - 1.5 * h), -1.0 / 16);
}

TEST(Lagrange3, PartitionOfUnityWithFourNodesTwoOfThemNegative) {
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(0.0, kTwoPi);
  for (int N : {4, 5, 7, 16, 100}) {
    for (int trial = 0; trial < 200; ++trial) {
      const double t = u(gen);
      double sum = 0;
      int nonzero = 0, negative = 0;
      for (int k = 1; k <= N; ++k) {
        const double v = LAGRANGE3(N, k, t);
        sum += v;
        nonzero += v != 0.0;
        negative += v < 0.0;
      }
      EXPECT_NEAR(sum, 1.0, 1e-14) << N << " t=" << t;
      EXPECT_EQ(nonzero, 4) << N << " t=" << t;
      EXPECT_EQ(negative, 2) << N << " t=" << t;
    }
  }
}

// sum_k p(tau_k) L_k(t) = p(t) for a cubic p, with tau_k the copy of node k
// nearest t (the four supporting nodes of an interval at the seam straddle
// it). Points in every interval, the seam intervals included.
TEST(Lagrange3, ReproducesCubicsOnEveryInterval) {
  auto p = [](double x) { return 0.7 - 1.3 * x + 0.45 * x * x - 0.08 * x * x * x; };
  for (int N : {5, 8, 33}) {
    const double h = kTwoPi / N;
    for (int j = 0; j < N; ++j) {
      for (double frac : {0.1, 0.5, 0.93}) {
        const double t = (j + frac) * h;
        double s = 0;
        for (int k = 1; k <= N; ++k) {
          double tau = node(N, k);
          tau += kTwoPi * std::round((t - tau) / kTwoPi);
          s += p(tau) * LAGRANGE3(N, k, t);
        }
        EXPECT_NEAR(s, p(t), 1e-12) << "N=" << N << " t=" << t;
      }
    }
  }
}

// Anywhere in [-2 pi, 4 pi) the value is that of the periodic function,
// also where one shift by a period would not reach the node (t near 4 pi).
TEST(Lagrange3, PeriodicAndAcceptsOnePeriodEitherSide) {
  const int N = 12;
  EXPECT_EQ(LAGRANGE3(N, 1, 0.0), 1.0);
  EXPECT_EQ(LAGRANGE3(N, 2, 0.0), 0.0);
  EXPECT_EQ(LAGRANGE3(N, N, 0.0), 0.0);
  EXPECT_NEAR(LAGRANGE3(N, 1, kTwoPi - 1e-9), 1.0, 1e-8);
  std::mt19937 gen(9);
  std::uniform_real_distribution<double> u(0.0, kTwoPi);
  for (int trial = 0; trial < 100; ++trial) {
    const double t = u(gen);
    for (int k = 1; k <= N; ++k) {
      const double v = LAGRANGE3(N, k, t);
      EXPECT_NEAR(LAGRANGE3(N, k, t - kTwoPi), v, 1e-13) << k << " " << t;
      EXPECT_NEAR(LAGRANGE3(N, k, t + kTwoPi), v, 1e-13) << k << " " << t;
    }
  }
}

}  // namespace
}  // namespace grating
