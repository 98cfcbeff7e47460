// Fill time of quelmara's spline-collocation blocks on a sinusoid slot: the
// six-value blocks of one profile (FILSPLINE3 mode 1, one QUADKO rule and
// its kernel calls per row) beside ostrelin's fill of the same sinusoid,
// and the coupling of two profiles (FILPQSPLINE both directions, one
// QUADPQ rule per target node). The counter "calls" is the number of kernel
// calls of one fill, so time / calls is the cost of a call with the rules,
// the accumulation and the layout included.
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "assembly/spline_fills.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/solver/slot_curves.hpp"
#include "coupled/solver/slot_spline_fills.hpp"
#include "coupled/solver/spline_quadrature.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/ewald.hpp"
#include "kernels/kernel_params.hpp"

namespace {

using namespace grating;
using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Two sinusoids of n nodes in quelmara's slots (the lower one 1.2 below),
// the same sinusoid as ostrelin's profile, both media and the point lists.
struct Setup {
  int n;
  std::unique_ptr<coupled::CoupledProfiles> record = std::make_unique<coupled::CoupledProfiles>();
  KernelCommon kc;
  CornerTable none{};
  std::vector<double> table, lower, t1, t2, work;
  std::vector<std::int32_t> panel;
  std::vector<double> tau, wV, wD;
  std::vector<cplx> G1, G2, G3, V, K, T;
  EwaldRecords ew1, ew2;
  const double eps = 1e-13;
  GradedFillSetup setup{kc, none, eps};
  CornerWindowCall call;
  explicit Setup(int n_)
      : n(n_), table(7 * n_), lower(7 * n_), t1(640), t2(640), work(640), panel(16 * n_ + 400), tau(panel.size()),
        wV(panel.size()), wD(panel.size()), G1(panel.size()), G2(panel.size()), G3(panel.size()), V(2 * n_ * n_),
        K(2 * n_ * n_), T(2 * n_ * n_) {
    const double par[2] = {0.3 / kPi, 0.0};
    double xt, yh, yl;
    std::vector<double> below(7 * n);
    coupled::SINPROFILE(record->current, n, -1.2, par, Mat1<double>(below.data(), n, 7), xt, yh, yl);
    for (int j = 0; j < n; ++j) below[n + j] -= 1.2;
    coupled::save_lower_profile(record->current, record->lower, n, below.data(), lower.data());
    coupled::SINPROFILE(record->current, n, 0.0, par, Mat1<double>(table.data(), n, 7), xt, yh, yl);
    // ostrelin's process-wide profile: the same sinusoid.
    std::vector<double> ost(7 * n);
    const double opar[2] = {0.3 / kPi, 0.0};
    SINPROFILE(profile_records(), n, opar, Mat1<double>(ost.data(), n, 7), xt, yh, yl);
    int32_t code, nterms;
    KERNPARAM(kc, true, 0.31, 1.0, {5.3, 2.2}, {t1.data(), t2.data()}, {work.data(), 0, 80, eps}, code, nterms);
    EWALDINITR(5.3, 0.31, ew1.real, ew1.counts, ew1.coeffs, eps);
    EWALDINITR(2.2, 0.31, ew2.real, ew2.counts, ew2.coeffs, eps);
    call.N = n;
    call.nodes = NodeView{table.data(), n, 1};
    call.points = CornerPoints{static_cast<int>(panel.size()), panel.data(), tau.data(), wV.data(), wD.data(),
                               G1.data(), G2.data(), G3.data()};
    call.kappa1 = 5.3;
    call.kappa2 = 2.2;
    call.table1 = t1.data();
    call.table2 = t2.data();
    call.ewald = &ew1;
    call.setup = &setup;
  }
  coupled::SlotNearCurve current() { return {*record, record->current, record->lower_spline}; }
  coupled::SlotNearCurve below() { return {*record, record->lower, record->lower_spline}; }
  NearRule rule() { return NearRule(static_cast<int>(panel.size()), tau.data(), wV.data(), panel.data(), wD.data()); }
};

void BM_QuelFilspline3(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const coupled::SlotNearCurve curve = s.current();
  s.call.curve = &curve;
  double calls = 0;
  for (int j = 1; j <= s.n; ++j) {
    int count = 0;
    if (coupled::QUADKO(curve, s.n, j, s.rule(), count) != 0) state.SkipWithError("QUADKO failed");
    calls += count;
  }
  for (auto _ : state) {
    if (coupled::FILSPLINE3(1, s.call, nullptr, s.V.data(), s.K.data(), s.T.data()) != 0)
      state.SkipWithError("FILSPLINE3 failed");
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = calls;
}
BENCHMARK(BM_QuelFilspline3)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OstrelinFilspline3(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (FILSPLINE3(s.call, s.V.data(), s.K.data(), s.T.data()) != 0) state.SkipWithError("FILSPLINE3 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OstrelinFilspline3)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Filpqspline(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const coupled::SlotNearCurve cq = s.current(), cp = s.below();
  s.call.ewald = &s.ew2;
  const coupled::ProfilePair pair{s.n, s.n, NodeView{s.lower.data(), s.n, 1}, NodeView{s.table.data(), s.n, 1}, &cp,
                                  &cq};
  double calls = 0;
  for (int j = 1; j <= s.n; ++j) {
    int a = 0, b = 0;
    coupled::QUADPQ(cp, s.n, pair.q.x(j), pair.q.y(j), s.rule(), a);
    coupled::QUADPQ(cq, s.n, pair.p.x(j), pair.p.y(j), s.rule(), b);
    calls += a + b;
  }
  for (auto _ : state) {
    if (coupled::FILPQSPLINE(true, s.call, pair, s.V.data(), s.K.data(), s.T.data()) != 0 ||
        coupled::FILPQSPLINE(false, s.call, pair, s.V.data(), s.K.data(), s.T.data()) != 0)
      state.SkipWithError("FILPQSPLINE failed");
    benchmark::ClobberMemory();
  }
  state.counters["calls"] = calls;
}
BENCHMARK(BM_Filpqspline)->Arg(128)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
