// Cost of the kernels' special functions and of one kernel call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernels/hankel.hpp"
#include "kernels/special_functions.hpp"

namespace {

using namespace grating;

// Arguments spread over every region of each algorithm, cycled per call.
std::vector<double> spread(double lo, double hi, int n) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = lo * std::pow(hi / lo, (i + 0.5) / n);
  return v;
}

void BM_EXPINTE1(benchmark::State& state) {
  const auto xs = spread(1e-3, 40.0, 64);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(EXPINTE1(xs[i++ & 63]));
  }
}
BENCHMARK(BM_EXPINTE1);

void BM_FADDEEVA(benchmark::State& state) {
  const auto xs = spread(0.05, 8.0, 16), ys = spread(0.01, 6.0, 16);
  size_t i = 0;
  for (auto _ : state) {
    double re, im;
    int32_t flag;
    FADDEEVA(xs[i & 15], ys[(i >> 4) & 15], re, im, flag);
    ++i;
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_FADDEEVA);

void BM_ZHANKEL01(benchmark::State& state) {
  // |z| from the series region to beyond the forward-recurrence switch.
  const auto rs = spread(0.1, 60.0, 16);
  size_t i = 0;
  for (auto _ : state) {
    const double r = rs[i & 15], t = 0.1 * (i & 7);
    double cyr[2], cyi[2];
    int32_t nz, ierr;
    ZHANKEL01(r * std::cos(t), r * std::sin(t), 0.0, 1, 1, 2, cyr, cyi, nz, ierr);
    ++i;
    benchmark::DoNotOptimize(cyr[0]);
  }
}
BENCHMARK(BM_ZHANKEL01);

}  // namespace
