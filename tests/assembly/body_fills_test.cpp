// The free-space fill of an included body against independent truth.
//
// On a circle of radius rho, Graf's addition theorem makes e^{i n t} an
// eigenfunction of both interior operators, with
//   V: -i pi J_n(k rho) H_n(k rho),
//   D: -i pi rho (k/2) (J_n H_n' + J_n' H_n)(k rho)   (normal pointing inward,
//      the principal value: the mean of the two one-sided normal derivatives),
// here from the standard library's Bessel functions (real k) or from power
// series and the Hankel routine (complex k). Both the circulant shortcut
// and the general pair fill approach them as N doubles.
// Beside that: the interior wave number, the two-circle block structure,
// the corner terms, and a failed Hankel evaluation with 1 and 8 threads.
#include "assembly/body_fills.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "assembly/log_weights.hpp"
#include "assembly/system_assembly.hpp"
#include "common/status_codes.hpp"
#include "kernels/hankel.hpp"
#include "tests/assembly/circle_eigenvalues.hpp"

namespace grating {
namespace {

using circle_testing::circle_eigenvalues;
using circle_testing::eigen_error;

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// A clockwise circle of radius rho centred at (cx, cy): x = cx + rho cos t,
// y = cy - rho sin t, n nodes (7 columns, leading dimension n).
std::vector<double> circle_table(int n, double rho, double cx = 0.0, double cy = 0.0) {
  std::vector<double> t(7 * static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    const double s = 2 * kPi * j / n;
    t[j] = cx + rho * std::cos(s);
    t[j + n] = cy - rho * std::sin(s);
    t[j + 2 * n] = -rho * std::sin(s);
    t[j + 3 * n] = -rho * std::cos(s);
    t[j + 4 * n] = -1.0;  // (x'y'' - x''y')/(x'^2 + y'^2)
    t[j + 5 * n] = std::log(rho * rho);
  }
  return t;
}

struct Blocks {
  std::vector<cplx> V, D;
  int status = 0;
};

Blocks fill(int N, const std::vector<double>& table, int kind, cplx kappa2, int weight_points) {
  CornerTable ct;
  ct.kind = kind;
  std::vector<double> Wlog(N), work(4 * static_cast<std::size_t>(N) + 16);
  std::vector<cplx> Wcot(N);
  EXPECT_EQ(LOGWEIGHTS(weight_points, Wlog.data(), Wcot.data(), work.data()), 0);
  Blocks b;
  b.V.assign(static_cast<std::size_t>(N) * N, cplx(-99.0));
  b.D = b.V;
  b.status = FILHANKEL1(N, N, 1, table.data(), Wlog.data(), kappa2, ct, b.V.data(), b.D.data());
  return b;
}

TEST(BodyFills, InteriorWaveNumberHasNonNegativeImaginaryPart) {
  const struct {
    cplx kappa2, k;
  } cases[] = {{4.0, 2.0}, {cplx(-4.0, 0.0), cplx(0.0, 2.0)}, {cplx(-4.0, -0.0), cplx(0.0, 2.0)},
               {cplx(3.0, -4.0), cplx(-2.0, 1.0)}, {cplx(3.0, 4.0), cplx(2.0, 1.0)}};
  for (const auto& c : cases) {
    const cplx k = interior_wave_number(c.kappa2);
    EXPECT_NEAR(std::abs(k - c.k), 0.0, 1e-15) << c.kappa2;
    EXPECT_GE(k.imag(), 0.0);
  }
}

// The circle's operators against the eigenvalues from Graf's theorem, for
// the circulant shortcut (kind 12) and the general fill (kind 11), which
// agree to rounding. The log weights carry the kernels' own log factors,
// so convergence is faster than any power of 1/N. For a real wave number
// the factors are exact at every distance: 32 nodes reach rounding for
// k rho = 2.5, 64 for k rho = 8. For a complex one (a lossy body) they come
// from the power series, switched off smoothly towards the far side of the
// circle when |k| times the diameter is large, and every doubling still
// gains far more than the factor 8 of a third-order rule.
TEST(BodyFills, CircleOperatorsApproachTheirBesselEigenvalues) {
  const double rho = 0.4 * kPi;
  const struct {
    cplx kr;
    std::vector<int> Ns;
    double ratio, finest;  // least gain per doubling, largest error at the finest N
  } cases[] = {{2.5, {16, 32}, 1e3, 1e-13},
               {8.0, {32, 64}, 1e3, 1e-13},
               {cplx(2.5, 0.4), {16, 32}, 1e3, 1e-13},
               {cplx(8.0, 0.8), {32, 64, 128, 256}, 20, 1e-10}};
  for (const auto& c : cases) {
    const cplx k = c.kr / rho;
    for (int n : {0, 1, 3}) {
      cplx lamV, lamD;
      circle_eigenvalues(n, c.kr, rho, lamV, lamD);
      double prevV = 0, prevD = 0;
      for (int N : c.Ns) {
        const std::vector<double> t = circle_table(N, rho, 1.0, 0.3);
        const Blocks circ = fill(N, t, kKindCircle, k * k, N);
        const Blocks gen = fill(N, t, kKindEllipse, k * k, N);
        ASSERT_EQ(circ.status, 0);
        ASSERT_EQ(gen.status, 0);
        double d = 0;
        for (std::size_t e = 0; e < circ.V.size(); ++e)
          d = std::max({d, std::abs(circ.V[e] - gen.V[e]), std::abs(circ.D[e] - gen.D[e])});
        EXPECT_LT(d, 1e-13) << N;
        const double eV = eigen_error(N, gen.V, n, lamV), eD = eigen_error(N, gen.D, n, lamD);
        if (N > c.Ns.front()) {
          EXPECT_LT(eV, prevV / c.ratio) << "k rho " << c.kr << " n " << n << " N " << N << " " << eV;
          EXPECT_LT(eD, prevD / c.ratio) << "k rho " << c.kr << " n " << n << " N " << N << " " << eD;
        }
        prevV = eV;
        prevD = eD;
      }
      EXPECT_LT(prevV, c.finest) << c.kr << " " << n;
      EXPECT_LT(prevD, c.finest) << c.kr << " " << n;
    }
  }
}

// Two circles (kind 21): the coupling blocks are exactly zero and the
// second diagonal block repeats the first, which is the one-circle fill of
// N/2 nodes at half the scale (weights of N/2 points).
TEST(BodyFills, TwoCirclesAreTwoUncoupledCopies) {
  const int N = 32, d = N / 2;
  const double rho = 0.3 * kPi;
  const std::vector<double> one = circle_table(d, rho);
  std::vector<double> two(7 * static_cast<std::size_t>(N));
  for (int c = 0; c < 7; ++c)
    for (int j = 0; j < d; ++j) {
      two[j + c * N] = one[j + c * d];
      two[d + j + c * N] = one[j + c * d] + (c == 0 ? 3.0 : c == 1 ? -1.0 : 0.0);
    }
  const cplx kappa2(4.0, 0.5);
  const Blocks b2 = fill(N, two, kKindTwoCircles, kappa2, d);
  const Blocks b1 = fill(d, one, kKindCircle, kappa2, d);
  ASSERT_EQ(b2.status, 0);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      const std::size_t e = i + static_cast<std::size_t>(j) * N;
      if ((i < d) != (j < d)) {
        EXPECT_EQ(b2.V[e], cplx(0.0));
        EXPECT_EQ(b2.D[e], cplx(0.0));
        continue;
      }
      const std::size_t f = (i % d) + static_cast<std::size_t>(j % d) * d;
      EXPECT_NEAR(std::abs(b2.V[e] - 0.5 * b1.V[f]), 0.0, 1e-14) << i << " " << j;
      EXPECT_NEAR(std::abs(b2.D[e] - 0.5 * b1.D[f]), 0.0, 1e-14) << i << " " << j;
    }
}

// Every corner subtracts its term once from the real part of D's diagonal
// at its node (two corners at one node: twice).
TEST(BodyFills, CornerTermsLeaveTheDiagonalOfD) {
  const int N = 16;
  const std::vector<double> t = circle_table(N, 1.0);
  CornerTable ct;
  ct.kind = kKindIncludedPolygon;
  ct.count = 3;
  ct.node(1) = 1, ct.node(2) = 5, ct.node(3) = 5;
  ct.term(1) = 0.5, ct.term(2) = 0.25, ct.term(3) = 0.125;
  std::vector<double> Wlog(N), work(4 * N + 16);
  std::vector<cplx> Wcot(N);
  ASSERT_EQ(LOGWEIGHTS(N, Wlog.data(), Wcot.data(), work.data()), 0);
  std::vector<cplx> V(N * N), D(N * N), V0(N * N), D0(N * N);
  ASSERT_EQ(FILHANKEL1(N, N, 1, t.data(), Wlog.data(), 2.0, ct, V.data(), D.data()), 0);
  ct.count = 0;
  ASSERT_EQ(FILHANKEL1(N, N, 1, t.data(), Wlog.data(), 2.0, ct, V0.data(), D0.data()), 0);
  for (int e = 0; e < N * N; ++e) {
    const cplx want = e == 0 ? D0[e] - 0.5 : e == 4 * (N + 1) ? D0[e] - 0.375 : D0[e];
    EXPECT_EQ(D[e], want) << e;
    EXPECT_EQ(V[e], V0[e]) << e;
  }
}

// Two nodes at one point: the Hankel routine cannot evaluate H0(0), the
// fill returns its status with 1 and with 8 threads, for both the general
// fill and the circle shortcut.
TEST(BodyFills, FailedHankelEvaluationIsAStatusWithOneAndEightThreads) {
  const int N = 24;
  std::vector<double> t = circle_table(N, 1.0);
  t[7] = t[6];
  t[7 + N] = t[6 + N];
  t[1] = t[0];  // the circle shortcut evaluates column 1 only
  t[1 + N] = t[N];
  const int saved = omp_get_max_threads();
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    for (int kind : {kKindEllipse, kKindCircle}) {
      const Blocks b = fill(N, t, kind, 4.0, N);
      EXPECT_EQ(b.status, status::kKernelHankel) << threads << " " << kind;
    }
  }
  omp_set_num_threads(saved);
}

// The Hankel routine's constants are fixed at load time, so concurrent
// first calls give bit for bit the serial values.
TEST(BodyFills, ConcurrentHankelCallsGiveTheSerialValues) {
  const int n = 256;
  std::vector<cplx> serial(2 * n), parallel(2 * n);
  auto z = [](int i) { return cplx(0.05 + 0.37 * i, 0.01 * (i % 7)); };
  for (int i = 0; i < n; ++i) ASSERT_EQ(hankel01(z(i), serial[2 * i], serial[2 * i + 1]), 0);
#pragma omp parallel for schedule(static, 1) num_threads(8)
  for (int i = 0; i < n; ++i) (void)hankel01(z(i), parallel[2 * i], parallel[2 * i + 1]);
  for (int i = 0; i < 2 * n; ++i) EXPECT_EQ(serial[i], parallel[i]) << i;
}

// The interior branch of the assembly: D2 - I, and for alpha != 0 every row
// j of V2 and of D2 - I times exp(-i alpha x_j); alpha = 0 scales nothing.
TEST(BodyFills, AssemblyBranchSubtractsTheIdentityThenAppliesTheRowPhases) {
  const int N = 20;
  const std::vector<double> t = circle_table(N, 0.8, 2.0, 0.1);
  CornerTable ct;
  ct.kind = kKindEllipse;
  std::vector<double> Wlog(N), work(4 * N + 16);
  std::vector<cplx> Wcot(N);
  ASSERT_EQ(LOGWEIGHTS(N, Wlog.data(), Wcot.data(), work.data()), 0);
  const cplx kappa2(3.0, 0.2);
  std::vector<cplx> V(N * N), D(N * N);
  ASSERT_EQ(FILHANKEL1(N, N, 1, t.data(), Wlog.data(), kappa2, ct, V.data(), D.data()), 0);
  for (double alpha : {0.0, 0.37}) {
    std::vector<cplx> V2(N * N), D2(N * N);
    SystemAssembly a;
    a.included = true;
    a.N = N;
    a.nodes = NodeView{t.data(), N, 1};
    a.alpha = alpha;
    a.Wlog = Wlog.data();
    a.corners = &ct;
    a.V2 = V2.data();
    a.D2 = D2.data();
    ASSERT_EQ(included_body_blocks(a, kappa2, false, CornerWindowCall{}), 0);
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        const std::size_t e = i + static_cast<std::size_t>(j) * N;
        const cplx ph = std::polar(1.0, -alpha * t[i]);
        EXPECT_NEAR(std::abs(V2[e] - ph * V[e]), 0.0, 1e-15) << alpha;
        EXPECT_NEAR(std::abs(D2[e] - ph * (D[e] - (i == j ? 1.0 : 0.0))), 0.0, 1e-15) << alpha;
        if (alpha == 0.0) {
          EXPECT_EQ(V2[e], V[e]);
        }
      }
  }
}

}  // namespace
}  // namespace grating
