// Cost per collocation node of the near-singular rule (NEARQUAD, every node
// of a mesh in turn, as a spline fill builds them) and of the near-corner
// rule of a window row (NEARQUADECK), on a smooth and a graded profile.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "assembly/corner_quadrature.hpp"
#include "assembly/near_quadrature.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/polygon_profiles.hpp"

namespace grating {
namespace {

// A sine (kind 1) or a graded open polygon (kind 4, exponent q) of N intervals.
struct Profile {
  std::unique_ptr<ProfileRecords> rec = std::make_unique<ProfileRecords>();
  SplineCurve spline;
  std::vector<double> table, work;
  std::vector<std::int32_t> intervals;
  Profile(int N, bool polygon, double q = 3.0) : table(7 * N), work(6 * N), intervals(5) {
    if (!polygon) {
      const double param[2] = {0.3, 0.1};
      double xtop, ymax, ymin;
      SINPROFILE(*rec, N, param, Mat1<double>(table.data(), N, 7), xtop, ymax, ymin);
      return;
    }
    const double x[4] = {0.0, 0.3, 0.45, 0.6}, y[4] = {0.0, 0.1, 0.5, 0.1};
    rec->corners.count = 4;
    for (int i = 0; i < 4; ++i) table[i] = x[i], table[4 + i] = y[i];
    const double param[4] = {0, 0, q, 0.05};
    PolygonExtent ext;
    POLYGONPROFILE(*rec, {N, N, param, Mat1<double>(table.data(), N, 7), Mat1<double>(work.data(), N, 6),
                          intervals.data()},
                   ext);
  }
};

struct Storage {
  std::vector<double> tau, wV, wD;
  std::vector<std::int32_t> panel;
  explicit Storage(int M) : tau(M), wV(M), wD(M), panel(M) {}
  NearRule rule() {
    return NearRule(static_cast<int>(tau.size()), tau.data(), wV.data(), panel.data(), wD.data());
  }
};

void BM_NearQuadPerNode(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  Profile prof(N, state.range(1) != 0);
  Storage s(8 * N);
  NearRule rule = s.rule();
  INITGAUSS();
  int count = 0;
  for (auto _ : state) {
    for (int j = 1; j <= N; ++j) {
      benchmark::DoNotOptimize(NEARQUAD(*prof.rec, prof.spline, N, j, rule, count));
      benchmark::DoNotOptimize(s.tau.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * N);
  state.counters["points"] = count;
}
BENCHMARK(BM_NearQuadPerNode)->ArgsProduct({{128, 512, 2048}, {0, 1}});

// Exponent 3 or 5: above 4 the window rules take more points
// (corner_order_parameter).
void BM_NearCornerPerRow(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  Profile prof(N, true, static_cast<double>(state.range(1)));
  Storage s(8 * N);
  NearRule rule = s.rule();
  INITGAUSS();
  const int m = 5, c = prof.rec->corners.node(2);
  int count = 0;
  for (auto _ : state) {
    for (int j = c - m; j <= c + m; ++j) {
      benchmark::DoNotOptimize(NEARQUADECK(*prof.rec, prof.spline, N, j, c - m, c + m, rule, count));
      benchmark::DoNotOptimize(s.tau.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * (2 * m + 1));
  state.counters["points"] = count;
}
BENCHMARK(BM_NearCornerPerRow)->ArgsProduct({{128, 1024}, {3, 5}});

}  // namespace
}  // namespace grating
