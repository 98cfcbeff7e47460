// The Rayleigh blocks of a layer holding an included body (INCLRAYCOEF):
// with vanishing densities the layer is transparent (R = R' = 0, T = T' =
// identity); in classical mounting the off-diagonal quarters stay exactly
// zero; the downward block is the upward formula with beta -> -beta, here
// checked against a slow direct sum of the written formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "assembly/system_assembly.hpp"
#include "solver/interface_ops.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
constexpr cplx kI(0.0, 1.0);

struct Layer {
  int N = 12;
  OrderWindow wa{-2, 1, 4};
  double alpha = 0.3;
  std::vector<double> table;
  std::vector<cplx> beta, V, D;
  InterfaceMaterials mat{1.0, 1.5, 1.0, 1.0, 1.0, 2.25, 1.0, 1.0};
  Layer() : table(7 * 12), beta(4), V(144), D(144) {
    for (int j = 0; j < N; ++j) {
      const double t = 2 * std::numbers::pi * j / N;
      table[j] = 3.0 + std::cos(t);
      table[j + N] = -0.5 * std::sin(t);
      table[j + 2 * N] = -std::sin(t);
      table[j + 3 * N] = -0.5 * std::cos(t);
    }
    for (int p = 0; p < 4; ++p) {
      const double n = wa.first + p;
      beta[p] = std::sqrt(cplx(1.7 - (alpha + n) * (alpha + n)));
      if (beta[p].imag() < 0) beta[p] = -beta[p];
    }
    for (int e = 0; e < 144; ++e) {
      V[e] = cplx(std::sin(0.7 * e), std::cos(1.3 * e));
      D[e] = cplx(std::cos(0.4 * e), std::sin(0.9 * e + 1));
    }
  }
  NodeView nodes() const { return NodeView{table.data(), N, 1}; }
};

void blocks(const Layer& L, bool side, double gamma, const std::vector<cplx>& X, std::vector<cplx>& U,
            std::vector<cplx>& Lo) {
  const int M = L.wa.count;
  U.assign(4 * M * M, cplx(-7.0));
  Lo = U;
  std::vector<cplx> H(8 * L.N * 2 * M), G(3 * L.N * 2 * M);
  const RayleighScratch s{H.data(), static_cast<std::int64_t>(H.size()), G.data(), static_cast<std::int64_t>(G.size())};
  const InterfaceOrders orders{L.N, L.nodes(), L.alpha, gamma, L.wa, OrderWindow{}, L.beta.data(), nullptr};
  INCLRAYCOEF(side, orders, L.mat, L.V.data(), L.D.data(), X.data(), U.data(), Lo.data(), s);
}

TEST(IncludedBodyBlocks, VanishingDensitiesLeaveATransparentLayer) {
  const Layer L;
  const int M = L.wa.count;
  const std::vector<cplx> X(2 * L.N * 2 * M, cplx(0.0));
  for (bool side : {true, false})
    for (double gamma : {0.0, 0.4}) {
      std::vector<cplx> U, Lo;
      blocks(L, side, gamma, X, U, Lo);
      for (int c = 0; c < 2 * M; ++c)
        for (int r = 0; r < 2 * M; ++r) {
          const cplx id = r == c ? 1.0 : 0.0;
          EXPECT_EQ(U[r + c * 2 * M], side ? cplx(0.0) : id) << r << " " << c;
          EXPECT_EQ(Lo[r + c * 2 * M], side ? id : cplx(0.0)) << r << " " << c;
        }
    }
}

// Densities with the other component's rows zero, as the plane-wave
// right-hand sides give them: classical mounting keeps the off-diagonal
// quarters exactly zero; every entry agrees with the formulas summed
// directly (upward with g, downward with h = exp(-i(nu x - beta y))).
TEST(IncludedBodyBlocks, BlocksAreTheDirectSumsOfTheirFormulas) {
  const Layer L;
  const int N = L.N, M = L.wa.count;
  std::vector<cplx> X(2 * N * 2 * M, cplx(0.0));
  for (int k = 0; k < M; ++k)
    for (int j = 0; j < N; ++j) {
      X[j + k * 2 * N] = cplx(std::cos(j + k), 0.3 * j);
      X[N + j + (M + k) * 2 * N] = cplx(0.2 * k, std::sin(j - k));
    }
  for (double gamma : {0.0, 0.4}) {
    const CouplingFactors f = coupling_factors(L.mat, gamma);
    std::vector<cplx> U, Lo;
    blocks(L, true, gamma, X, U, Lo);
    const NodeView g = L.nodes();
    for (int dir = 0; dir < 2; ++dir) {
      const double sb = dir == 0 ? 1.0 : -1.0;
      for (int k = 0; k < 2 * M; ++k)
        for (int p = 0; p < M; ++p) {
          const double nu = L.wa.first + p;
          const cplx beta = L.beta[p], rho = (L.alpha + nu) / beta;
          cplx S[2] = {0.0, 0.0};
          for (int j = 1; j <= N; ++j) {
            const cplx w = std::exp(-kI * (nu * g.x(j) + sb * beta * g.y(j)));
            const cplx w1 = -kI * (rho * g.yp(j) - sb * g.xp(j)) * w;  // g' or h'
            const cplx w2 = -kI * (rho * g.xp(j) + sb * g.yp(j)) * w;  // g'' or h''
            cplx H1 = 0, H2 = 0, H3 = 0, H4 = 0;
            for (int q = 1; q <= N; ++q) {
              const cplx d = L.D[(j - 1) + (q - 1) * N], v = L.V[(j - 1) + (q - 1) * N];
              const cplx xa = X[(q - 1) + k * 2 * N], xb = X[N + (q - 1) + k * 2 * N];
              H1 += f.f2 * d * xa, H2 += f.f1 * d * xb, H3 += v * xa, H4 += v * xb;
            }
            S[0] += w * H1 / beta + w1 * H3 - f.f4 * w2 * H4;
            S[1] += w * H2 / beta + w1 * H4 - f.f3 * w2 * H3;
          }
          const cplx* B = dir == 0 ? U.data() : Lo.data();
          for (int c = 0; c < 2; ++c) {
            cplx want = kI * S[c] / (2.0 * N);
            if (dir == 1 && p == k % M && c == k / M) want += 1.0;
            const cplx got = B[p + c * M + k * 2 * M];
            EXPECT_NEAR(std::abs(got - want), 0.0, 1e-12 * (1 + std::abs(want))) << dir << " " << p << " " << k;
            if (gamma == 0.0 && c != k / M) {
              EXPECT_EQ(got, cplx(0.0));
            }
          }
        }
    }
  }
}

}  // namespace
}  // namespace grating
