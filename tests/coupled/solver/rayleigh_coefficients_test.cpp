// The Rayleigh coefficients of the coupled solver on a flat profile, where
// the discrete orthogonality of the Fourier modes gives them in closed form
// (densities e^{i m' x} excite the order m' alone), the window bounds at
// exact integers, and the stop at a coefficient that is not a number.
#include "coupled/solver/rayleigh_coefficients.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace grating::coupled {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
const cplx kI(0, 1);

// A flat profile y = y0 of n nodes, stored every `stride` rows of a table
// with ld rows (x = t, x' = 1, y' = 0).
std::vector<double> flat_table(int n, int stride, double y0) {
  const int ld = n * stride;
  std::vector<double> T(7 * ld, std::numeric_limits<double>::quiet_NaN());
  for (int j = 0; j < n; ++j) {
    const int r = j * stride;
    T[r] = kTwoPi * j / n;
    T[ld + r] = y0;
    T[2 * ld + r] = 1.0;
    T[3 * ld + r] = 0.0;
  }
  return T;
}

std::vector<cplx> mode(int n, int m) {
  std::vector<cplx> v(n);
  for (int j = 0; j < n; ++j) v[j] = std::exp(kI * (m * kTwoPi * j / n));
  return v;
}

TEST(RayleighCoefficients, WindowAtExactIntegersAndWithoutOrders) {
  struct Case {
    double kb, alpha;
    int nscat, first, count;
  } cases[] = {
      {0.25, 2.5, 0, -3, 1},   // k - alpha = -2: highest order -3, lowest -3
      {0.25, -2.5, 0, 3, 1},   // -k - alpha = 2: lowest order 3
      {0.04, 0.5, 0, 0, 0},    // no propagating order
      {0.04, 0.5, 2, -2, 4},
      {2.25, 0.3, 1, -2, 5},   // k = 1.5: orders -1 .. 1
  };
  for (const Case& c : cases) {
    const OrderWindow w = order_window(1.0, c.kb, c.alpha, c.nscat);
    EXPECT_EQ(w.first, c.first) << c.kb << " " << c.alpha;
    EXPECT_EQ(w.count, c.count) << c.kb << " " << c.alpha;
  }
}

TEST(RayleighCoefficients, TransmittedOrdersOfPlaneWaveDensities) {
  const int n = 16, stride = 2, nscat = 2;
  const double y0 = -0.7, alpha = 0.21, ka = 1.9, kb = 2.25;
  const std::vector<double> T = flat_table(n, stride, y0);
  const int m[4] = {-1, 0, 1, 2};  // one order per density segment
  std::vector<cplx> F;
  for (int q : m) {
    const std::vector<cplx> v = mode(n, q);
    F.insert(F.end(), v.begin(), v.end());
  }
  const OrderWindow win = order_window(ka, kb, alpha, nscat);
  std::vector<cplx> R(4 * win.count), W(n);
  const int status = RAYCOEF2(RayleighOrders{nscat, alpha, ka, kb}, NodeColumns{n, n * stride, stride, T.data()},
                              F.data(), R.data(), W.data());
  ASSERT_EQ(status, 0);
  for (int i = 0; i < win.count; ++i) {
    const int order = win.first + i;
    const cplx beta = std::sqrt(cplx(ka * kb - (alpha + order) * (alpha + order), 0));
    for (int q = 0; q < 4; ++q) {
      const cplx want = order == m[q] ? kI * std::exp(kI * beta * y0) / beta : cplx(0, 0);
      EXPECT_LT(std::abs(R[q * win.count + i] - want), 1e-13) << "order " << order << " block " << q + 1;
    }
  }
}

TEST(RayleighCoefficients, ReflectedOrdersOfPlaneWaveDensities) {
  const int n = 12, stride = 3, nscat = 1;
  const double y0 = 0.4, alpha = -0.15, ka = 1.3, kb = 1.0;
  const Coupling c{{1.2, 0.1}, {0.8, -0.2}, {0.3, 0.05}, {-0.25, 0.1}};
  const std::vector<double> T = flat_table(n, stride, y0);
  // A = I and P = -I: D holds the densities themselves.
  std::vector<cplx> A(4 * n * n, 0.0), P(4 * n * n, 0.0);
  for (int k = 0; k < 2 * n; ++k) {
    A[k * 2 * n + k] = 1.0;
    P[k * 2 * n + k] = -1.0;
  }
  const int m[4] = {0, -1, 1, 0};  // w1 first half, w1 second half, w2 first, w2 second
  std::vector<cplx> w;
  for (int q : m) {
    const std::vector<cplx> v = mode(n, q);
    w.insert(w.end(), v.begin(), v.end());
  }
  const OrderWindow win = order_window(ka, kb, alpha, nscat);
  std::vector<cplx> R(4 * win.count), D(8 * n), W(3 * n);
  const int status = RAYCOEF1(RayleighOrders{nscat, alpha, ka, kb}, NodeColumns{n, n * stride, stride, T.data()}, c,
                              w.data(), P.data(), A.data(), R.data(), D.data(), W.data());
  ASSERT_EQ(status, 0);
  for (int i = 0; i < win.count; ++i) {
    const int order = win.first + i;
    const double t = alpha + order;
    const cplx beta = std::sqrt(cplx(ka * kb - t * t, 0));
    const cplx f = 0.5 * kI * std::exp(-kI * beta * y0);
    auto d = [&](int q) { return order == m[q] ? 1.0 : 0.0; };
    const cplx want[4] = {
        f * ((c.c1 / beta + kI) * d(0) + c.c3 * kI * t / beta * d(1)),
        f * ((c.c2 / beta + kI) * d(1) - c.c4 * kI * t / beta * d(0)),
        f * ((c.c1 / beta + kI) * d(2) + c.c3 * kI * t / beta * d(3)),
        f * ((c.c2 / beta + kI) * d(3) - c.c4 * kI * t / beta * d(2))};
    for (int q = 0; q < 4; ++q)
      EXPECT_LT(std::abs(R[q * win.count + i] - want[q]), 1e-13) << "order " << order << " block " << q + 1;
  }
}

TEST(RayleighCoefficients, ProductsFormedWithoutOrdersAndStopAtNaN) {
  const int n = 5;
  std::vector<double> T = flat_table(n, 1, 0.1);
  std::vector<cplx> A(4 * n * n), P(4 * n * n), w(4 * n), D(8 * n, 0.0), W(3 * n);
  for (int k = 0; k < 4 * n * n; ++k) {
    A[k] = cplx(std::sin(k + 1.0), std::cos(2.0 * k));
    P[k] = cplx(std::cos(k + 0.5), 0.3 * std::sin(3.0 * k));
  }
  for (int k = 0; k < 4 * n; ++k) w[k] = cplx(0.1 * k, 1.0 - 0.05 * k);
  std::vector<cplx> R(4, cplx(9, 9));
  // No propagating order and nscat = 0: nothing stored, D still formed.
  int status = RAYCOEF1(RayleighOrders{0, 0.5, 1.0, 0.04}, NodeColumns{n, n, 1, T.data()}, Coupling{}, w.data(),
                        P.data(), A.data(), R.data(), D.data(), W.data());
  EXPECT_EQ(status, 0);
  EXPECT_EQ(R[0], cplx(9, 9));
  for (int col = 0; col < 2; ++col)
    for (int r = 0; r < 2 * n; ++r) {
      cplx a = 0, p = 0;
      for (int k = 0; k < 2 * n; ++k) {
        a += A[k * 2 * n + r] * w[col * 2 * n + k];
        p -= P[k * 2 * n + r] * w[col * 2 * n + k];
      }
      EXPECT_LT(std::abs(D[col * 4 * n + r] - a), 1e-13);
      EXPECT_LT(std::abs(D[col * 4 * n + 2 * n + r] - p), 1e-13);
    }
  // A NaN in the densities of the second column: blocks 1 and 2 of the
  // first order are stored, block 3 is not, and no later order is.
  for (int k = 2 * n; k < 4 * n; ++k) w[k] = std::numeric_limits<double>::quiet_NaN();
  const OrderWindow win = order_window(1.0, 2.25, 0.3, 0);
  std::vector<cplx> R2(4 * win.count, cplx(9, 9));
  status = RAYCOEF1(RayleighOrders{0, 0.3, 1.0, 2.25}, NodeColumns{n, n, 1, T.data()}, Coupling{}, w.data(), P.data(),
                    A.data(), R2.data(), D.data(), W.data());
  EXPECT_EQ(status, kCoefficientNaN);
  EXPECT_NE(R2[0], cplx(9, 9));
  EXPECT_NE(R2[win.count], cplx(9, 9));
  EXPECT_EQ(R2[2 * win.count], cplx(9, 9));
  EXPECT_EQ(R2[1], cplx(9, 9));
}

}  // namespace
}  // namespace grating::coupled
