// Cost of the quadrature building blocks of the operator assembly: the
// logarithmic/cotangent weights once per profile and level, one graded rule
// per corner sub-point, and the cubic trial function of the fills' inner
// loops.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "assembly/graded_gauss.hpp"
#include "assembly/lagrange3.hpp"
#include "assembly/log_weights.hpp"

namespace {

using namespace grating;

void BM_LOGWEIGHTS(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  std::vector<double> wlog(N), work(log_weights_work_size(N));
  std::vector<std::complex<double>> wcot(N);
  for (auto _ : state) {
    benchmark::DoNotOptimize(LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data()));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LOGWEIGHTS)->Arg(256)->Arg(1024);

void BM_GRADEDGAUSS(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  double x[kGradedGaussMaxPoints], w[kGradedGaussMaxPoints];
  int count = 0;
  for (auto _ : state) {
    GRADEDGAUSS(k, count, x, w);
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GRADEDGAUSS)->Arg(1)->Arg(2);

// Four trial functions per quadrature point, as the spline fills call them.
void BM_LAGRANGE3(benchmark::State& state) {
  const int N = 512;
  double t = 0.0;
  for (auto _ : state) {
    t += 0.0123;
    if (t >= 6.283185307179586) t -= 6.283185307179586;
    const int first = static_cast<int>(t * N / 6.283185307179586);
    double s = 0;
    for (int j = 0; j < 4; ++j) s += LAGRANGE3(N, (first + j + N - 1) % N + 1, t);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_LAGRANGE3);

}  // namespace
