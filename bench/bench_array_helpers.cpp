// Throughput of the parallel array helpers on system-sized matrices.
#include <benchmark/benchmark.h>

#include <complex>
#include <vector>

#include "common/array_helpers.hpp"

namespace {

void BM_Setnull(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));  // matrix order, complex n x n
  std::vector<std::complex<double>> a(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    // The helper counts doubles, two per complex element: n = 1024 gives 2097152, and the largest
    // order here, 2048, gives 8388608, which still fits an int.
    grating::SETNULL(2 * n * n, reinterpret_cast<double*>(a.data()));
    benchmark::ClobberMemory();
  }
  // A complex element takes 16 bytes, so n = 256 counts 1 MiB per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(n) * n * 16);
}
BENCHMARK(BM_Setnull)->Arg(256)->Arg(1024)->Arg(2048);

void BM_Addident(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::complex<double>> a(static_cast<std::size_t>(n) * n);
  for (auto _ : state) {
    grating::ADDIDENT(n, -1.0, a.data());
    // Forces the compiler to assume the matrix is read, so the writes cannot be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Addident)->Arg(256)->Arg(2048);

}  // namespace
