// Spline profiles: the set-up (arc-length fits and the graded node table)
// and the evaluator splinepoint, which the matrix fills call O(N^2) times.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/spline_profile.hpp"

namespace grating {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A bumpy periodic profile of n nodes with corners at every eighth node.
struct Profile {
  SplineCurve cv;
  CornerTable ct;
  CornerGrading g;
  std::vector<double> table;
  int status = -1;

  Profile(int n, int N, double q) {
    std::vector<double> nodes(std::max(2 * n, 7 * N));
    std::vector<int> marks(n, 0);
    for (int j = 0; j < n; ++j) {
      const double x = static_cast<double>(j) / (n - 1);
      nodes[j] = x + 0.02 * std::sin(kTwoPi * 3 * x);
      nodes[n + j] = 0.1 * std::sin(kTwoPi * x) + 0.05 * std::fabs(std::sin(kTwoPi * 2 * x));
      if (j % 8 == 0) marks[j] = 1;
    }
    nodes[n - 1] = nodes[0] + 1.0;
    nodes[2 * n - 1] = nodes[n];
    marks[n - 1] = 1;
    ct.kind = kKindSpline;
    ct.count = 0;
    for (int j = 0; j < n - 1; ++j) ct.count += marks[j];
    const double p[4] = {static_cast<double>(n), q, q, 0.0};
    double xext[2];
    ProfileExtent extent;
    status = SPLINEPROFILE(cv, ct, g, N, N, p, n, nodes.data(), xext, marks.data(), extent);
  }
};

void BM_SplineSetup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Profile p(n, 4 * n, 2.0);
    benchmark::DoNotOptimize(p.status);
  }
}
BENCHMARK(BM_SplineSetup)->Arg(33)->Arg(129)->Arg(513);

void BM_SplinePoint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Profile p(n, 4 * n, 2.0);
  if (p.status != 0) state.SkipWithError("set-up failed");
  double t = 0.0, x, y, xd, yd, sum = 0.0;
  for (auto _ : state) {
    t += 0.0137;
    if (t >= kTwoPi) t -= kTwoPi;
    splinepoint(p.cv, p.ct, p.g, t, 2.0, x, y, xd, yd);
    sum += x + yd;
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SplinePoint)->Arg(33)->Arg(129)->Arg(513);

}  // namespace
}  // namespace grating
