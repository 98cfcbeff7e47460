// Cost of the corner grading and the polygon evaluators: the binary128
// grading function, one cached segment evaluation, a point of a polygon as
// the matrix fills ask for it, the offset of a close pair from the
// parameters, and a whole polygon set-up with its node table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/corner_grading.hpp"
#include "geometry/polygon_curves.hpp"
#include "geometry/polygon_profiles.hpp"

namespace grating {
namespace {

constexpr double kTwoPi = 2 * M_PI;

void BM_GradeMesh(benchmark::State& state) {
  double s = 0.1234;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GRADEMESH(s, 2.0));
    s = s < 0.9 ? s + 1e-3 : 0.1234;
  }
}
BENCHMARK(BM_GradeMesh);

void BM_GradeMesh4(benchmark::State& state) {
  double s = 0.1234;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GRADEMESH4(s));
    s = s < 0.9 ? s + 1e-3 : 0.1234;
  }
}
BENCHMARK(BM_GradeMesh4);

// A regular open zigzag of m corners, set up with N = 4m base intervals.
struct Zigzag {
  int N, n;
  std::unique_ptr<ProfileRecords> rec = std::make_unique<ProfileRecords>();
  std::vector<double> table, work;
  std::vector<std::int32_t> intervals;
  double param[4] = {0, 0, 2.0, 0};
  explicit Zigzag(int m) : N(4 * m), n(4 * m), table(7 * 4 * m), work(6 * 4 * m), intervals(m) {
    rec->corners.count = m;
    for (int i = 0; i < m; ++i) {
      table[i] = static_cast<double>(i) / m;
      table[m + i] = (i % 2) * 0.2;
    }
  }
  int setup() {
    PolygonExtent ext;
    return POLYGONPROFILE(*rec, {N, n, param, Mat1<double>(table.data(), n, 7),
                                 Mat1<double>(work.data(), N, 6), intervals.data()},
                          ext);
  }
};

void BM_PolygonPoint(benchmark::State& state) {
  Zigzag z(static_cast<int>(state.range(0)));
  if (z.setup() != 0) state.SkipWithError("set-up failed");
  double t = 0.0;
  const double dt = kTwoPi / 1009.0;
  for (auto _ : state) {
    GradedPoint p;
    POLYCURVE1(z.rec->corners, z.rec->grading, t, 2.0, p);
    benchmark::DoNotOptimize(p.x + p.y + p.xd + p.yd);
    t += dt;
    if (t >= kTwoPi) t -= kTwoPi;
  }
}
BENCHMARK(BM_PolygonPoint)->Arg(4)->Arg(64)->Arg(4096);

// The offset of a close pair next to a corner from the parameters (the
// closed form the corner windows take in place of the difference of two
// points), against the pair of point evaluations it replaces.
void BM_PolygonOffset(benchmark::State& state) {
  Zigzag z(4);
  if (z.setup() != 0) state.SkipWithError("set-up failed");
  const double tc = z.rec->corners.t(2);
  double d = 1e-6;
  for (auto _ : state) {
    double dx = 0, dy = 0;
    benchmark::DoNotOptimize(polygon_offset(z.rec->corners, z.rec->grading, true, 2.0, tc + 2 * d, tc - d, dx, dy));
    benchmark::DoNotOptimize(dx + dy);
    d = d < 1e-3 ? 1.01 * d : 1e-6;
  }
}
BENCHMARK(BM_PolygonOffset);

void BM_PolygonSetup(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Zigzag z(m);
    state.ResumeTiming();
    benchmark::DoNotOptimize(z.setup());
  }
  state.SetItemsProcessed(state.iterations() * 4 * m);
}
BENCHMARK(BM_PolygonSetup)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace grating
