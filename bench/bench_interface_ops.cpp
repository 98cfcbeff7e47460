// The interface steps that run once per interface and level: the Rayleigh
// blocks of a periodic profile (matrix products over all incident columns)
// and one step of the layer recursion.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "solver/interface_ops.hpp"

namespace {

using grating::cplx;

std::vector<cplx> filled(std::size_t n, double seed) {
  std::vector<cplx> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = cplx(std::sin(seed * (i + 1)), std::cos(0.7 * seed * i));
  return v;
}

// N nodes, 2*nscat+1 orders on each side; scratch N^2 values each, as the
// solver hands it over.
void BM_ProfRayCoef(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0)), M = static_cast<int>(state.range(1));
  std::vector<double> table(7 * N);
  for (int j = 0; j < N; ++j) {
    const double t = 2 * std::numbers::pi * j / N;
    table[j] = t, table[N + j] = 0.3 * std::sin(t), table[2 * N + j] = 1, table[3 * N + j] = 0.3 * std::cos(t);
  }
  const grating::NodeView nodes{table.data(), N, 1};
  const grating::OrderWindow w{-(M / 2), M - 1 - M / 2, M};
  std::vector<cplx> beta(M);
  for (int p = 0; p < M; ++p) beta[p] = std::sqrt(cplx(4.0 - (0.2 + w.first + p) * (0.2 + w.first + p), 1e-3));
  const grating::InterfaceMaterials mat{1.0, 1.5, 1.0, 1.0, 1.0, 2.25, 1.0, 1.0};
  const auto V2 = filled(N * N, 0.3), D2 = filled(N * N, 0.5), X = filled(4 * N * M, 0.9);
  std::vector<cplx> U(4 * M * M), Lo(4 * M * M), H(N * N), G(N * N);
  const grating::RayleighScratch rs{H.data(), N * N, G.data(), N * N};
  const double gamma = state.range(2) ? 0.3 : 0.0;
  const grating::InterfaceOrders orders{N, nodes, 0.2, gamma, w, w, beta.data(), beta.data()};
  for (auto _ : state) {
    grating::PROFRAYCOEF(false, orders, mat, V2.data(), D2.data(), X.data(), U.data(), Lo.data(), rs);
    benchmark::DoNotOptimize(U.data());
  }
}
BENCHMARK(BM_ProfRayCoef)->Args({256, 21, 0})->Args({256, 21, 1})->Args({1024, 41, 0});

void BM_ComposeLayer(benchmark::State& state) {
  const int L = static_cast<int>(state.range(0));
  const std::size_t n = 4 * L * L;
  const auto R0 = filled(n, 0.11), T = filled(n, 0.23), Tp = filled(n, 0.37), Rp0 = filled(n, 0.41);
  const auto Racc0 = filled(n, 0.53), Tacc0 = filled(n, 0.61);
  std::vector<cplx> beta(L, cplx(1.0, 0.1)), X(n), Y(n);
  std::vector<int32_t> ipiv(2 * L);
  for (auto _ : state) {
    state.PauseTiming();
    auto R = R0, Rp = Rp0, Racc = Racc0, Tacc = Tacc0;
    for (auto& v : Rp) v *= 0.05;  // keep I - R' R_acc regular
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        grating::compose_layer(L, L, L, 0.0, 0.7, beta.data(),
                               grating::LayerBlocks{R.data(), T.data(), Tp.data(), Rp.data(), Racc.data(), Tacc.data()},
                               grating::LayerScratch{X.data(), Y.data(), ipiv.data()}, 6));
  }
}
BENCHMARK(BM_ComposeLayer)->Arg(21)->Arg(81);

}  // namespace
