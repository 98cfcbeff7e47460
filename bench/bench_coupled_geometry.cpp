// quelmara's point evaluators, which the coupled fills call once per
// quadrature point: the graded polygon and spline dispatchers of both slots,
// and the binary128 grading function behind them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/geometry/coupled_setups.hpp"

namespace {

using namespace grating;
using namespace grating::coupled;

constexpr double kTwoPi = 6.283185307179586476925286766559;

void BM_GradeMesh(benchmark::State& st) {
  double s = 0.0;
  for (auto _ : st) {
    s += 0.0137;
    // Keeps s in [0, 1); the step is below 1, so one subtraction is enough.
    if (s >= 1.0) s -= 1.0;
    benchmark::DoNotOptimize(coupled::GRADEMESH(s, 2.5));
  }
}
BENCHMARK(BM_GradeMesh);

// A lamellar profile in the current slot, copied into the lower slot.
void lamellar_slots(int N) {
  // Both tables have N rows of 7 columns; they are local, so after the return the evaluators have
  // only what the slots themselves hold.
  std::vector<double> table(static_cast<std::size_t>(7 * N)), low(table.size());
  const double par[4] = {0.3, 0.4, 2.0, 0.1};
  double xt, yh, yl;
  LAMELLARPROFILE(current_profile(), N / 2, N, par, Mat1<double>(table.data(), N, 7), xt, yh, yl);
  // Has to follow the set-up, because the lower slot is filled from the current one and from its
  // finished node table.
  SAVELOWERPROFILE(N, table.data(), low.data());
}

void BM_ProfPointLamellar(benchmark::State& st) {
  lamellar_slots(400);
  double t = 0.0, x, y, xd, yd;
  // The grading exponent is read after lamellar_slots, which sets up the slot it comes from, and
  // outside the loop so that the lookup is not timed.
  const double q = current_profile().q;
  for (auto _ : st) {
    t += 0.01234;
    // Keeps t within one period [0, 2 pi); at this step a sweep of the profile takes about 509
    // points.
    if (t >= kTwoPi) t -= kTwoPi;
    PROFPOINT(t, q, x, y, xd, yd);
    benchmark::DoNotOptimize(x + y + xd + yd);
  }
}
BENCHMARK(BM_ProfPointLamellar);

void BM_ProfQPointLamellar(benchmark::State& st) {
  lamellar_slots(400);
  double t = 0.0, x, y, xd, yd;
  const double q = lower_profile().q;
  for (auto _ : st) {
    t += 0.01234;
    if (t >= kTwoPi) t -= kTwoPi;
    PROFQPOINT(t, q, x, y, xd, yd);
    benchmark::DoNotOptimize(x + y + xd + yd);
  }
}
BENCHMARK(BM_ProfQPointLamellar);

void BM_ProfQPointSpline(benchmark::State& st) {
  const int n = 25, Np = 100, NT = 200;
  // The array serves twice: on entry its first 2n values are the n abscissas followed by the n
  // heights, and after SPLINEPROFILE it is passed on as the node table of NT rows and 7 columns.
  std::vector<double> nodes(static_cast<std::size_t>(7 * NT));
  std::vector<int> marks(static_cast<std::size_t>(2 * n), 0);
  for (int k = 0; k < n; ++k) {
    const double x = k / double(n - 1);
    nodes[static_cast<std::size_t>(k)] = x;
    // A tent of height 0.2 with its peak at x = 0.5, plus a small sine that makes it asymmetric: x
    // = 0.25 gives 0.1 + 0.02 = 0.12, x = 0.75 gives 0.08.
    nodes[static_cast<std::size_t>(n + k)] = 0.2 * (1 - std::fabs(2 * x - 1)) + 0.02 * std::sin(kTwoPi * x);
  }
  // Marks the two end points and the peak, k = 12, where the slope of the tent jumps. The ends
  // have equal height one period apart.
  marks[0] = marks[12] = marks[24] = 1;
  ProfileSlot& cur = current_profile();
  cur.rec.corners.kind = kKindSpline;
  cur.rec.corners.count = 2;
  curve_free2(spline_curve());
  const double par[4] = {double(n), 2.0, 2.0, 0.0};
  double xext[2];
  ProfileExtent extent;
  SPLINEPROFILE(cur, spline_curve(), Np, NT, par, n, nodes.data(), xext, marks.data(), 0.0, extent);
  // The spline and the node table are both saved for the lower slot before the loop, since
  // PROFQPOINT evaluates that slot and not the current one.
  save_lower_spline();
  std::vector<double> low(nodes.size());
  SAVELOWERPROFILE(NT, nodes.data(), low.data());
  double t = 0.0, x, y, xd, yd;
  for (auto _ : st) {
    t += 0.01234;
    if (t >= kTwoPi) t -= kTwoPi;
    PROFQPOINT(t, 2.0, x, y, xd, yd);
    benchmark::DoNotOptimize(x + y + xd + yd);
  }
  lower_spline_free();
  curve_free2(spline_curve());
}
BENCHMARK(BM_ProfQPointSpline);

}  // namespace
