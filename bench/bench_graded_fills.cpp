// Fill time of the graded-mesh operator blocks of one medium on a smooth
// periodic profile (N (N-1)/2 kernel calls per fill), ostrelin's and
// quelmara's (the same fill placed in quelmara's layout), and of quelmara's
// coupling of two profiles (N^2 kernel calls); and quelmara's corner
// corrections of a lamellar ridge (four corners, window half width 4): the
// point lists of every window row (CORNERQUAD) and the corrected windows of
// the first medium's V, K and T (ECKDRIVER3).
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "assembly/corner_windows.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/log_weights.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/solver/corner_corrections.hpp"
#include "coupled/solver/slot_fills.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/ewald.hpp"
#include "kernels/kernel_params.hpp"

namespace {

using namespace grating;
using cplx = std::complex<double>;

// Input shared by the smooth-profile fills: node tables of a sine profile and of a lifted copy,
// quadrature weights and kernel records for two media. It is built before the timed loop, so the
// benchmarks measure the fills alone. The corner table stays as constructed, because the profile
// has no corners.
struct Setup {
  int N;
  KernelCommon kc;
  CornerTable ct;
  std::vector<double> table, above, t1, t2, work, wlog, wwork;
  std::vector<cplx> wcot, V, D, T;
  EwaldRecords ew, ew2;
  const double eps = 1e-13;
  explicit Setup(int n)
      : N(n), table(7 * n), above(7 * n), t1(640), t2(640), work(640), wlog(n), wwork(log_weights_work_size(n)), wcot(n),
        V(2 * n * n), D(2 * n * n), T(2 * n * n) {
    for (int j = 0; j < N; ++j) {
      // The nodes are equidistant over one period and leave out t = 2 pi, which would repeat the
      // first node.
      const double t = 2 * std::numbers::pi * j / N, a = 0.3;
      const double yp = a * std::cos(t), ypp = -a * std::sin(t), s2 = 1 + yp * yp;
      // With x = t the columns are x, y, x', y', y''/s2, log s2 and y' y''/s2, where s2 is the
      // squared speed. At t = pi/2 they are pi/2, 0.3, 1, 0, -0.3, 0, 0.
      const double col[7] = {t, a * std::sin(t), 1.0, yp, ypp / s2, std::log(s2), yp * ypp / s2};
      for (int c = 0; c < 7; ++c) table[j + c * N] = above[j + c * N] = col[c];
      // Only the height column changes, as a shift leaves derivatives alone. The profile reaches
      // up to 0.3 and the copy down to 0.9, so the curves stay at least 0.6 apart.
      above[j + N] += 1.2;  // a copy lifted clear of the profile
    }
    int32_t code, nterms;
    // The values 5.3 and 2.2 and the tables t1 and t2 made here are handed to the fills again; a
    // change in one place has to be made in the others.
    KERNPARAM(kc, true, 0.31, 1.0, {5.3, 2.2}, {t1.data(), t2.data()}, {work.data(), 0, 80, eps}, code, nterms);
    // One record per medium: ew belongs to 5.3 and serves the fills of a single profile, ew2
    // belongs to 2.2 and serves the coupling fill.
    EWALDINITR(5.3, 0.31, ew.real, ew.counts, ew.coeffs, eps);
    EWALDINITR(2.2, 0.31, ew2.real, ew2.counts, ew2.coeffs, eps);
    LOGWEIGHTS(N, wlog.data(), wcot.data(), wwork.data());
  }
};

void BM_Filmatrix3(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const GradedFillSetup g{s.kc, s.ct, s.eps};
  for (auto _ : state) {
    const int32_t st = FILMATRIX3(1, s.N, NodeView{s.table.data(), s.N, 1}, s.wlog.data(), s.wcot.data(),
                                  {5.3, 2.2, s.t1.data(), s.t2.data()}, s.V.data(), s.D.data(), s.T.data(), s.ew, g);
    if (st != 0) state.SkipWithError("FILMATRIX3 failed");
    benchmark::ClobberMemory();
  }
}
// Wall time is reported because the default CPU time covers the calling thread only and would miss
// the work of other threads.
BENCHMARK(BM_Filmatrix3)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

// The variant without T, which therefore takes no cotangent weights; the difference from
// BM_Filmatrix3 shows what T costs.
void BM_Filmatrix1(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const GradedFillSetup g{s.kc, s.ct, s.eps};
  for (auto _ : state) {
    const int32_t st = FILMATRIX1(1, s.N, NodeView{s.table.data(), s.N, 1}, s.wlog.data(),
                                  {5.3, 2.2, s.t1.data(), s.t2.data()}, s.V.data(), s.D.data(), s.ew, g);
    if (st != 0) state.SkipWithError("FILMATRIX1 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Filmatrix1)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuelFilmatrix3(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const GradedFillSetup g{s.kc, s.ct, s.eps};
  for (auto _ : state) {
    const int32_t st =
        coupled::QUELFILMATRIX3(1, s.N, NodeView{s.table.data(), s.N, 1}, s.wlog.data(), s.wcot.data(),
                                {5.3, 2.2, s.t1.data(), s.t2.data()}, {s.V.data(), s.D.data(), s.T.data()}, s.ew, g);
    if (st != 0) state.SkipWithError("QUELFILMATRIX3 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QuelFilmatrix3)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// Couples the profile to its lifted copy. The curves never meet, so no logarithmic or cotangent
// weights are passed. Every pair of nodes is evaluated: N = 256 takes 65536 kernel calls, against
// 32640 for the fill of one profile.
void BM_Filpqmatrix3(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  const GradedFillSetup g{s.kc, s.ct, s.eps};
  for (auto _ : state) {
    const int32_t st = coupled::FILPQMATRIX3(
        true, true,
        {.np = s.N, .nq = s.N, .p = NodeView{s.table.data(), s.N, 1}, .q = NodeView{s.above.data(), s.N, 1}}, 2.2,
        s.t2.data(), {s.V.data(), s.D.data(), s.T.data()}, s.ew2, g);
    if (st != 0) state.SkipWithError("FILPQMATRIX3 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Filpqmatrix3)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

// A lamellar ridge (grading exponent 3) in a slot of its own and the
// scratch of its corner corrections.
struct Corners {
  // A window spans 2*4 + 1 = 9 nodes each way; the value also sets the size of the scratch array
  // values.
  static constexpr int kHalfWidth = 4;
  Setup s;
  std::unique_ptr<coupled::CoupledProfiles> record = std::make_unique<coupled::CoupledProfiles>();
  SplineCurve spline;
  std::vector<double> table, tables;
  std::vector<std::int32_t> interval;
  std::vector<cplx> values;
  coupled::CornerWork work;
  int status = 0;
  // The scratch grows with n: 8n interval numbers and 24n table values, that is three runs of 8n.
  explicit Corners(int n)
      : s(n), table(7 * n), tables(24 * n), interval(8 * n),
        values(static_cast<std::size_t>(coupled::corner_values_size(n, kHalfWidth))) {
    const double par[4] = {0.25, 0.5, 3.0, 0.0};
    double xt, yh, yl;
    // A constructor cannot return the status, so it is kept and the benchmarks test it in their
    // loops.
    status = coupled::LAMELLARPROFILE(record->current, n, n, par, Mat1<double>(table.data(), n, 7), xt, yh, yl);
    // The work record is laid out over the storage of the three vectors, so they must not be
    // resized afterwards.
    work = coupled::corner_work_in(n, interval.data(), tables.data(), values.data());
  }
  coupled::SlotWindowCurve curve() { return coupled::SlotWindowCurve(*record, record->current, spline, -10); }
};

// Times the point lists alone, which BM_QuelCornerWindows needs as well; the difference of the two
// is roughly the cost of kernels and corrections.
void BM_QuelCornerquad(benchmark::State& state) {
  Corners c(static_cast<int>(state.range(0)));
  const coupled::SlotWindowCurve curve = c.curve();
  for (auto _ : state) {
    const int st = coupled::CORNERQUAD(curve, c.record->current.rec.corners, c.s.N, 1, Corners::kHalfWidth,
                                       c.work.list);
    if (st != 0 || c.status != 0) state.SkipWithError("CORNERQUAD failed");
  }
}
BENCHMARK(BM_QuelCornerquad)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// No fill runs first, so the time is that of the windows only. The nodes and corners come from the
// ridge, while the kernel tables come from the sine set-up, which is valid because they depend on
// the media and the Bloch number and not on the curve.
void BM_QuelCornerWindows(benchmark::State& state) {
  Corners c(static_cast<int>(state.range(0)));
  const coupled::SlotWindowCurve curve = c.curve();
  const GradedFillSetup g{c.s.kc, c.record->current.rec.corners, c.s.eps};
  for (auto _ : state) {
    const int st = coupled::ECKDRIVER3(1, {c.s.N, NodeView{c.table.data(), c.s.N, 1}, Corners::kHalfWidth},
                                       {5.3, 2.2, c.s.t1.data(), c.s.t2.data()},
                                       {c.s.V.data(), c.s.D.data(), c.s.T.data()}, c.s.ew, g, c.work, curve);
    if (st != 0 || c.status != 0) state.SkipWithError("ECKDRIVER3 failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_QuelCornerWindows)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lamellar metal ridge of bench_gratings in ostrelin's own profile
// records (height 0.4, width 0.5 period, grading 4, window half width 4):
// kappa^2 = 1 above, (0.22 + 6.71i)^2 below, Bloch number 0.5.
struct MetalWindows {
  static constexpr int kHalfWidth = 4;
  static constexpr double kEps = 1e-8;
  int N;
  KernelCommon kc;
  std::vector<double> table, t1, t2, work;
  std::vector<cplx> points, zmod, V, D, T;
  EwaldRecords ew1, ew2;
  CornerWindowCall call;
  int status = 0;
  // The scratch follows the needs of the corner loops: 38n values for the point lists and three
  // blocks of (2*4 + 1)^2 = 81 for zmod, 243 in all. D and T are copies of V, so V has to stay
  // declared before them.
  explicit MetalWindows(int n)
      : N(n), table(7 * static_cast<std::size_t>(n)), t1(2000), t2(2000), work(2000), points(38 * n),
        zmod(3 * (2 * kHalfWidth + 1) * (2 * kHalfWidth + 1)), V(static_cast<std::size_t>(n) * n), D(V), T(V) {
    const double par[4] = {0.4, 0.5, 4.0, 0.0};
    double xt, yh, yl;
    // This writes the shared profile records, from which run() later takes the corners; setting up
    // another profile in between would leave the node table and the corners inconsistent.
    status = LAMELLARPROFILE(profile_records(), n, n, par, Mat1<double>(table.data(), n, 7), xt, yh, yl);
    const cplx k1 = 1.0, k2 = cplx(0.22, 6.71) * cplx(0.22, 6.71);
    int32_t code = 0, nterms = 0;
    KERNPARAM(kc, true, 0.5, 1.0, {k1, k2}, {t1.data(), t2.data()}, {work.data(), 0, 200, kEps}, code, nterms);
    // A kernel failure replaces the status of the profile set-up, and a zero code leaves that
    // status standing.
    if (code != 0) status = code;
    // KERNPARAM has to run first, since u and alpha are read from the records it fills. The real
    // kappa^2 above uses the real tables, the complex one below the complex tables and
    // coefficients.
    EWALDINITR(1.0, kc.upper.u + kc.alpha, ew1.real, ew1.counts, ew1.coeffs, kEps);
    EWALDINITC(k2, kc.lower.u + kc.alpha, ew2.complex, ew2.counts, ew2.coeffsComplex, kEps);
  }
  // One pass over the windows of both media: V, D and T for the first, then V and D for the
  // second, in the same arrays. Returns the first nonzero status, or -1 when the call record
  // cannot be set up.
  int run() {
    const GradedFillSetup g{kc, profile_records().corners, kEps};
    CornerWindowCall c;
    if (!cardinal_call(points.data(), static_cast<std::int64_t>(points.size()),
                       {1.0, cplx(0.22, 6.71) * cplx(0.22, 6.71), t1.data(), t2.data()}, N,
                       NodeView{table.data(), N, 1}, kHalfWidth, zmod.data(), ew1, g, c))
      return -1;
    int st = FILECK3ALL(c, V.data(), D.data(), T.data());
    // The call record already carries kappa^2 and the tables of both media, so only the Ewald
    // record has to be switched before the second medium.
    c.ewald = &ew2;
    if (st == 0) st = FILECK1ALL(c, 2, V.data(), D.data());
    return st;
  }
};

void BM_CornerWindowsMetal(benchmark::State& state) {
  MetalWindows w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int st = w.run();
    if (st != 0 || w.status != 0) state.SkipWithError("corner windows failed");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CornerWindowsMetal)->Arg(544)->Arg(1232)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
