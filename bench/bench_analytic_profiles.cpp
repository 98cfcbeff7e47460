// Cost of the analytic profile set-ups and evaluators: the Fourier node table
// (built in parallel in every solver pass) and the point evaluators that the
// matrix fills call O(N^2) times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"

namespace {

using namespace grating;

// Unit number through which the Fourier record file is opened, rewound, read by FOURIERPROFILE and
// closed.
constexpr int kUnit = 15;

// The file of 64 records is written once, outside the timed loop, so an iteration costs the
// rewind, the reading of the records and the building of the n-row table.
void BM_FourierProfileTable(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string path = (std::filesystem::temp_directory_path() / "bench_fourier_records.txt").string();
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Cosine terms for odd k and sine terms for even k, with amplitudes falling as 0.5/k^2: k = 1
    // gives C with 0.5, k = 2 gives S with 0.125.
    for (int k = 1; k <= 64; ++k)
      std::fprintf(f, "%s\n", fmt::Record().X(3).A(k % 2 ? "C" : "S").I(k, 4).F(0.5 / (k * k), 24, 16).str().c_str());
    std::fclose(f);
  }
  units().open(kUnit, path, OpenStatus::Old);
  ProfileRecords rec;
  std::vector<double> table(static_cast<std::size_t>(7 * n));
  const double param[4] = {64, 0.1, 0, 0};
  for (auto _ : state) {
    // Reading leaves the unit behind the last record read, so each pass has to start again at the
    // first one.
    units().rewind(kUnit);
    int status = 0;
    FOURIERPROFILE(rec, kUnit, n, param, Mat1<double>(table.data(), n, 7), status);
    benchmark::DoNotOptimize(table.data());
  }
  // The unit is closed before the file beneath it is deleted.
  units().close(kUnit);
  std::filesystem::remove(path);
}
BENCHMARK(BM_FourierProfileTable)->Arg(1024)->Arg(8192);

// The 64 terms are put straight into the records, so no file is read and the loop times one
// evaluation of the series per iteration.
void BM_FourierEval(benchmark::State& state) {
  ProfileRecords rec;
  rec.fourier.count = 64;
  for (int l = 1; l <= 64; ++l) rec.fourier(l) = {l % 2 ? 'C' : 'S', l, 1.0 / (l * l)};
  rec.shape(1) = 64;
  double t = 0.1, x, y, xd, yd;
  for (auto _ : state) {
    FOURIEREVAL(rec, t, x, y, xd, yd);
    benchmark::DoNotOptimize(y);
    // Moving t gives each call a new argument, which keeps the evaluation from being hoisted out
    // of the loop.
    t += 1e-3;
  }
}
BENCHMARK(BM_FourierEval);

void BM_SineEval(benchmark::State& state) {
  ProfileShape shape;
  shape(1) = 1.3;
  shape(2) = 0.2;
  double t = 0.1, x, y, xd, yd;
  for (auto _ : state) {
    SINPROFVAL(shape, t, x, y, xd, yd);
    benchmark::DoNotOptimize(y);
    t += 1e-3;
  }
}
BENCHMARK(BM_SineEval);

void BM_EllipseEval(benchmark::State& state) {
  ProfileShape shape;
  shape(1) = 1.0;
  shape(2) = 0.6;
  shape(3) = 0.4;
  double t = 0.1, x, y, xd, yd;
  for (auto _ : state) {
    ELLIPSECURVE(shape, t, x, y, xd, yd);
    benchmark::DoNotOptimize(y);
    t += 1e-3;
  }
}
BENCHMARK(BM_EllipseEval);

void BM_LamellarSetup(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  ProfileRecords rec;
  // The set-up is asked for 2N nodes, hence 2N rows of 7 columns: N = 256 needs 3584 values.
  std::vector<double> table(static_cast<std::size_t>(7 * 2 * N));
  const double param[4] = {0.25, 0.5, 3.0, 0.0};
  double xtop, ymax, ymin;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        LAMELLARPROFILE(rec, N, 2 * N, param, Mat1<double>(table.data(), 2 * N, 7), xtop, ymax, ymin));
  }
}
BENCHMARK(BM_LamellarSetup)->Arg(256)->Arg(2048);

}  // namespace
