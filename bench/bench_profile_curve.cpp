// Cost of the curve dispatcher as the matrix fills call it (polygon, spline
// and analytic kinds), of regrading a polygon's node table, and of the
// corner-window check.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "common/gauss_tables.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/node_tables.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/profile_curve.hpp"
#include "geometry/spline_profile.hpp"

namespace grating {
namespace {

// Times single geometry calls on small synthetic profiles that are built once, before the timed
// loop. The polygon, regrading and corner-window benchmarks share one zigzag builder, while the
// spline and sinusoid cases fill their own records. The three curve benchmarks then walk a
// parameter around the period, so successive calls land on different parts of the profile.
constexpr double kTwoPi = 2 * M_PI;

// A regular open zigzag of m corners, N = 8m base intervals, n = 2N nodes.
struct Zigzag {
  int N, n;
  std::unique_ptr<ProfileRecords> rec = std::make_unique<ProfileRecords>();
  SplineCurve spline;
  std::vector<double> table, work;
  std::vector<std::int32_t> intervals;
  double param[4] = {0, 0, 4.0, 0};
  // With m = 4 this gives N = 32 and n = 64: the node table holds 7 x 64 = 448 values and the work
  // array 6 x 32 = 192.
  Zigzag(int m, double q) : N(8 * m), n(16 * m), table(7 * 16 * m), work(6 * 8 * m), intervals(m) {
    param[2] = q;
    rec->corners.count = m;
    // The corners go in packed at the front of the node table, m abscissas and then m heights. For
    // m = 4 they are (0, 0), (0.25, 0.2), (0.5, 0) and (0.75, 0.2).
    for (int i = 0; i < m; ++i) {
      table[i] = static_cast<double>(i) / m;
      table[m + i] = (i % 2) * 0.2;
    }
    PolygonExtent ext;
    POLYGONPROFILE(*rec, {N, n, param, Mat1<double>(table.data(), n, 7), Mat1<double>(work.data(), N, 6),
                          intervals.data()},
                   ext);
  }
};

// Parameters spread over the period as a fill visits them.
double next_t(double t) { return t + 0.0123 < kTwoPi ? t + 0.0123 : t + 0.0123 - kTwoPi; }

void BM_ProfCurvePolygon(benchmark::State& state) {
  Zigzag z(static_cast<int>(state.range(0)), 2.0);
  double t = 0.0, x, y, xd, yd;
  for (auto _ : state) {
    // The call gets a copy, so the walk of t does not depend on what happens to the argument.
    double u = t;
    benchmark::DoNotOptimize(PROFCURVE(*z.rec, z.spline, u, 2.0, x, y, xd, yd));
    benchmark::DoNotOptimize(x);
    t = next_t(t);
  }
}
BENCHMARK(BM_ProfCurvePolygon)->Arg(4)->Arg(64);

void BM_ProfCurveSpline(benchmark::State& state) {
  auto rec = std::make_unique<ProfileRecords>();
  SplineCurve cv;
  const std::vector<double> x0 = {0, 0.1, 0.3, 0.45, 0.6, 0.8, 0.9, 1.0};
  const std::vector<double> y0 = {0, 0.05, 0.1, 0.3, 0.12, 0.08, 0.03, 0};
  std::vector<int> marks = {1, 0, 0, 1, 0, 0, 0, 1};
  const int N = 64, Ntot = 128, nodes = 8;
  std::vector<double> table(7 * Ntot);
  for (int j = 0; j < nodes; ++j) {
    // Input nodes are packed by their own count of 8, not by the 128 rows the table has room for.
    table[j] = x0[j];
    table[nodes + j] = y0[j];
  }
  rec->corners.kind = kKindSpline;
  // Three nodes are marked, but the last is the first one shifted by a period, so it is not
  // counted again.
  rec->corners.count = 2;
  const double p[4] = {nodes, 2.0, 2.0, 0.0};
  double xext[2];
  ProfileExtent extent;
  SPLINEPROFILE(cv, rec->corners, rec->grading, N, Ntot, p, nodes, table.data(), xext, marks.data(), extent);
  double t = 0.0, x, y, xd, yd;
  for (auto _ : state) {
    double u = t;
    benchmark::DoNotOptimize(PROFCURVE(*rec, cv, u, 2.0, x, y, xd, yd));
    benchmark::DoNotOptimize(x);
    t = next_t(t);
  }
}
BENCHMARK(BM_ProfCurveSpline);

void BM_ProfCurveSinusoid(benchmark::State& state) {
  auto rec = std::make_unique<ProfileRecords>();
  // Stays empty: the sinusoid needs no spline, but the dispatcher's signature takes one.
  SplineCurve cv;
  std::vector<double> table(7 * 64);
  const double param[2] = {0.3, 0.0};
  double xtop, ymax, ymin;
  SINPROFILE(*rec, 64, param, Mat1<double>(table.data(), 64, 7), xtop, ymax, ymin);
  double t = 0.0, x, y, xd, yd;
  for (auto _ : state) {
    double u = t;
    benchmark::DoNotOptimize(PROFCURVE(*rec, cv, u, 1.0, x, y, xd, yd));
    benchmark::DoNotOptimize(x);
    t = next_t(t);
  }
}
BENCHMARK(BM_ProfCurveSinusoid);

// One regrading step of a zigzag table (exponent 4 -> 3.5 each time).
void BM_ProfNodeTab(benchmark::State& state) {
  Zigzag z(static_cast<int>(state.range(0)), 4.0);
  for (auto _ : state) {
    // Without this reset each iteration would start from the exponents the previous one left, and
    // the timed step would change from pass to pass. The m assignments are part of the measured
    // time.
    for (int i = 1; i <= z.rec->corners.count; ++i) z.rec->corners.refinement(i) = 4.0;
    benchmark::DoNotOptimize(PROFNODETAB(*z.rec, z.spline, z.n, 1, Mat1<double>(z.table.data(), z.n, 7)));
  }
}
BENCHMARK(BM_ProfNodeTab)->Arg(4)->Arg(64);

void BM_CornerWindows(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  Zigzag z(m, 2.0);
  // Done ahead of the loop so that table set-up stays out of the timing.
  INITGAUSS();
  for (auto _ : state) benchmark::DoNotOptimize(CORNERWINDOWS(*z.rec, z.spline, true, z.N, 2, 0));
}
BENCHMARK(BM_CornerWindows)->Arg(4)->Arg(64);

}  // namespace
}  // namespace grating
