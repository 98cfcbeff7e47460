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

// The general algorithm and the Taylor grid on the same arguments.
using Faddeeva = void (*)(double, double, double&, double&, int32_t&);
void BM_Faddeeva(benchmark::State& state, Faddeeva w) {
  const auto xs = spread(0.05, 8.0, 16), ys = spread(0.01, 6.0, 16);
  size_t i = 0;
  for (auto _ : state) {
    double re, im;
    int32_t flag;
    w(xs[i & 15], ys[(i >> 4) & 15], re, im, flag);
    ++i;
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK_CAPTURE(BM_Faddeeva, FADDEEVA, &FADDEEVA);
BENCHMARK_CAPTURE(BM_Faddeeva, FADDEEVAGRID, &FADDEEVAGRID);

// The imaginary axis, where the evanescent orders of a real-path medium's
// Ewald mode sum land: the general algorithm against erfcx.
void BM_FADDEEVA_Imaginary(benchmark::State& state) {
  const auto ys = spread(0.01, 40.0, 64);
  size_t i = 0;
  for (auto _ : state) {
    double re, im;
    int32_t flag;
    FADDEEVA(0.0, ys[i++ & 63], re, im, flag);
    benchmark::DoNotOptimize(re);
  }
}
BENCHMARK(BM_FADDEEVA_Imaginary);

void BM_ERFCX(benchmark::State& state) {
  const auto ys = spread(0.01, 40.0, 64);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ERFCX(ys[i++ & 63]));
}
BENCHMARK(BM_ERFCX);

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

// ---- kernel calls: series (far) and Ewald (near) paths, real and complex ----

#include <complex>
#include <stdexcept>

#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/kernel_params.hpp"

namespace {

struct BenchMedium {
  KernelCommon kc;
  std::vector<double> table, lower, work;
  EwaldParams ep;
  EwaldParamsComplex epc;
  EwaldCounts ec;
  EwaldCoefficients eco;
  EwaldCoefficientsComplex ecoc;
  cplx k2;
  double eps = 1e-8;  // the run's kernel accuracy
  explicit BenchMedium(cplx kappa2) : table(16000), lower(16000), work(16000), k2(kappa2) {
    kc.lower.switchWord = 1;
    int32_t code, nterms;
    KERNPARAM(kc, true, 0.37, 1.0, {k2, 1.0}, {table.data(), lower.data()}, {work.data(), 0, 2000, eps}, code, nterms);
    if (code != 0) throw std::runtime_error("set-up");
    if (kc.upper.complexFlag) {
      EWALDINITC(k2, 0.37, epc, ec, ecoc, eps);
    } else {
      EWALDINITR(k2.real(), 0.37, ep, ec, eco, eps);
    }
  }
  // The kernels' set-up of the medium, as a fill builds it once.
  KernelSetupR real() const { return {k2, kc.alpha, kc.upper, table.data(), kc.upperConstants, ep, ec, eco, eps}; }
  KernelSetupC complex() const {
    return {k2, kc.alpha, kc.upper, reinterpret_cast<const cplx*>(table.data()), kc.upperConstants, epc, ec, ecoc, eps};
  }
};

// Arg 0: y offset (0.9 far / series, 0.2 near / Ewald for kappa^2 = 5.3).
void BM_GREENMAT1R(benchmark::State& state) {
  static const BenchMedium m(5.3);
  const double y = state.range(0) / 10.0;
  KernelValues4 v;
  const KernelSetupR setup = m.real();
  size_t i = 0;
  for (auto _ : state) {
    const double dx = -3.0 + 0.37 * (i++ & 15);
    if (GREENMAT1R(setup, KernelPair4{1, dx, y, 0.3, 0.2, 0.45, 0.1}, v) != 0) {
      state.SkipWithError("kernel failed");
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_GREENMAT1R)->Arg(9)->Arg(2)->ArgName("y10");

// GREEN1C over sixteen offsets at height y in medium m.
void green1c_loop(benchmark::State& state, const BenchMedium& m, double y) {
  KernelValues4 v;
  const KernelSetupC setup = m.complex();
  size_t i = 0;
  for (auto _ : state) {
    const double dx = -3.0 + 0.37 * (i++ & 15);
    if (GREEN1C(setup, KernelPair4{1, dx, y, 0.3, 0.2, 0.45, 0.1}, v) != 0) {
      state.SkipWithError("kernel failed");
    }
    benchmark::DoNotOptimize(v);
  }
}

void BM_GREEN1C(benchmark::State& state) {
  static const BenchMedium m(cplx(5.3, 0.4));
  green1c_loop(state, m, state.range(0) / 10.0);
}
BENCHMARK(BM_GREEN1C)->Arg(9)->Arg(2)->ArgName("y10");

void BM_GREENMAT3R(benchmark::State& state) {
  static const BenchMedium m(5.3);
  const double y = state.range(0) / 10.0;
  KernelValues6 v;
  const KernelSetupR setup = m.real();
  size_t i = 0;
  for (auto _ : state) {
    const double dx = -3.0 + 0.37 * (i++ & 15);
    if (GREENMAT3R(setup, KernelPair6{1, dx, y, y, 0.8, 1.1, 0.8, 1.1, -0.35, 0.6}, v) != 0) {
      state.SkipWithError("kernel failed");
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_GREENMAT3R)->Arg(9)->Arg(2)->ArgName("y10");

void BM_GREEN3C(benchmark::State& state) {
  static const BenchMedium m(cplx(5.3, 0.4));
  const double y = state.range(0) / 10.0;
  KernelValues6 v;
  const KernelSetupC setup = m.complex();
  size_t i = 0;
  for (auto _ : state) {
    const double dx = -3.0 + 0.37 * (i++ & 15);
    if (GREEN3C(setup, KernelPair6{1, dx, y, y, 0.8, 1.1, 0.8, 1.1, -0.35, 0.6}, v) != 0) {
      state.SkipWithError("kernel failed");
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_GREEN3C)->Arg(9)->Arg(2)->ArgName("y10");

}  // namespace

// A metal substrate at lambda = period (kappa = 0.22 + 6.71i): GREEN1C takes
// the direct lattice sum of Hankel functions at every offset; EWALD1C is the
// Ewald splitting it replaced (near pairs; the mode series of pairs just
// beyond its switch at y = 0.15 cost three times more still).
namespace {
const cplx kMetalK2 = cplx(0.22, 6.71) * cplx(0.22, 6.71);
void BM_GREEN1C_Metal(benchmark::State& state) {
  static const BenchMedium m(kMetalK2);
  green1c_loop(state, m, state.range(0) / 100.0);
}
BENCHMARK(BM_GREEN1C_Metal)->Arg(0)->Arg(15)->Arg(60)->Arg(250)->ArgName("y100");

void BM_EWALD1C_Metal(benchmark::State& state) {
  static const BenchMedium m(kMetalK2);
  const double y = state.range(0) / 100.0;
  KernelValues4 v;
  const KernelSetupC setup = m.complex();
  size_t i = 0;
  for (auto _ : state) {
    const double dx = -3.0 + 0.37 * (i++ & 15);
    if (EWALD1C(setup, m.kc.alpha + m.kc.upper.u, KernelPair4{1, dx, y, 0.3, 0.2, 0.45, 0.1}, v) != 0) {
      state.SkipWithError("kernel failed");
    }
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_EWALD1C_Metal)->Arg(0)->Arg(15)->ArgName("y100");
}  // namespace
