// The graded-mesh fills against independent truth.
//
// Flat line y = 0: the fill is a circulant matrix, so it maps e^{i n t} to a
// multiple of itself. With the kernels' mode series K = -i sum e^{imx}/beta_m
// (value 1) and sum (nu+m)/beta_m e^{imx} (conical value 5), the trapezoidal
// rule plus exact weights for a constant times the log / cot parts would give,
// for 0 < |n| < N/2,
//   V: -1/|n| + sum_l R(n + lN),  R(m) = -i/beta_m + 1/|m|   (R(0) = -i/beta_0)
//   T: -i sgn n + sum_l S(n + lN), S(m) = (nu+m)/beta_m + i sgn m  (S(0) = nu/beta_0)
// (aliasing of the remainders); these lattice sums are done slowly here in
// long double. V and T weight their log corrections with the kernel's own
// log factor and must come much closer to the exact eigenvalues -i/beta_n
// and (nu+n)/beta_n than these lattice sums do. D vanishes on a flat line.
//
// Curved profile y = a sin t: the action on a smooth density converges at
// least at third order as N doubles; 1 and 8 threads give identical blocks and the
// same status when a kernel fails; diagonal sign rules and the two-circle
// block structure.
#include "assembly/graded_fills.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

#include "assembly/log_weights.hpp"
#include "common/status_codes.hpp"
#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/kernel_params.hpp"
#include "tests/assembly/graded_fixture.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
using lcplx = std::complex<long double>;
using testing_graded::kPi;
using testing_graded::Media;
using testing_graded::sine_table;
using testing_graded::Weights;

struct Blocks {
  int N;
  std::vector<cplx> V, D, T;
  explicit Blocks(int n) : N(n), V(n * n), D(n * n), T(n * n) {}
  cplx v(int i, int j) const { return V[(i - 1) + (j - 1) * N]; }
  cplx d(int i, int j) const { return D[(i - 1) + (j - 1) * N]; }
};

// Fills b with FILMATRIX3 (which = 3) or FILMATRIX1 for medium `which`;
// returns the fill's status.
int32_t fill_status(const Media& m, const std::vector<double>& table, int N, int which, const CornerTable& ct,
                    Blocks& b, int weightsN = 0) {
  Weights w(weightsN > 0 ? weightsN : N);
  const GradedFillSetup setup{m.kc, ct, m.eps};
  if (which == 3) {
    return FILMATRIX3(1, N, NodeView{table.data(), N, 1}, w.wlog.data(), w.wcot.data(),
                      {m.k1, m.k2, m.t1.data(), m.t2.data()}, b.V.data(), b.D.data(), b.T.data(), m.ew1, setup);
  }
  return FILMATRIX1(which, N, NodeView{table.data(), N, 1}, w.wlog.data(), {m.k1, m.k2, m.t1.data(), m.t2.data()},
                    b.V.data(), b.D.data(), which == 2 ? m.ew2 : m.ew1, setup);
}

Blocks fill(const Media& m, const std::vector<double>& table, int N, int which, const CornerTable& ct,
            int weightsN = 0) {
  Blocks b(N);
  EXPECT_EQ(fill_status(m, table, N, which, ct, b, weightsN), 0);
  return b;
}

lcplx beta(lcplx k2, long double a) {
  lcplx b = std::sqrt(k2 - a * a);
  if (b.imag() < 0) b = -b;
  return b;
}

// Discrete eigenvalues of the flat-line V and T blocks (see head comment).
lcplx flat_v_eigen(cplx k2, double nu, int n, int N) {
  const lcplx I(0, 1);
  lcplx s = n != 0 ? lcplx(-1.0L / std::abs(n)) : lcplx(0);
  for (long l = -20000; l <= 20000; ++l) {
    const long m = n + l * N;
    s += -I / beta(lcplx(k2), nu + m) + (m != 0 ? 1.0L / std::labs(m) : 0.0L);
  }
  return s;
}
lcplx flat_t_eigen(cplx k2, double nu, int n, int N) {
  const lcplx I(0, 1);
  lcplx s = n > 0 ? -I : n < 0 ? I : lcplx(0);
  for (long l = -20000; l <= 20000; ++l) {
    const long m = n + l * N;
    s += lcplx(nu + m) / beta(lcplx(k2), nu + m) + (m > 0 ? I : m < 0 ? -I : lcplx(0));
  }
  return s;
}

// (A f)_j / f_j for f = e^{i n t}, checked to be the same for every row.
cplx rayleigh_quotient(const std::vector<cplx>& A, int N, int n, double tol, const char* what) {
  cplx first;
  for (int j = 1; j <= N; ++j) {
    cplx s = 0;
    for (int i = 1; i <= N; ++i) s += A[(j - 1) + (i - 1) * N] * std::polar(1.0, n * 2 * kPi * (i - 1) / N);
    const cplx q = s / std::polar(1.0, n * 2 * kPi * (j - 1) / N);
    if (j == 1) first = q;
    EXPECT_NEAR(std::abs(q - first), 0.0, tol) << what << " row " << j;
  }
  return first;
}

TEST(GradedFills, FlatLineModesMatchLatticeSums) {
  const CornerTable flat{};  // kind 0, no corners
  struct Case {
    cplx k1, k2;
    double nu;
  };
  // Real and complex wave numbers, Bloch numbers with u = 0 and u = 1.
  for (const Case c : {Case{5.3, cplx(2.1, 0.4), 0.37}, Case{cplx(3.2, 0.6), 1.7, 1.21}}) {
    const Media m(c.k1, c.k2, c.nu);
    const int N = 32;
    const auto table = sine_table(N, 0.0);
    const Blocks b3 = fill(m, table, N, 3, flat);
    const Blocks b1 = fill(m, table, N, 1, flat);
    const Blocks b2 = fill(m, table, N, 2, flat);
    for (int n : {-7, -2, 0, 1, 3, 9, 15}) {
      SCOPED_TRACE(testing::Message() << "k1 " << c.k1 << " nu " << c.nu << " n " << n);
      const lcplx v1 = flat_v_eigen(c.k1, c.nu, n, N), v2 = flat_v_eigen(c.k2, c.nu, n, N);
      const lcplx t1 = flat_t_eigen(c.k1, c.nu, n, N);
      // V: the exact eigenvalue -i/beta_n of the continuous operator. The
      // plain log correction misses it by the alias sum of the remainder
      // R(m) ~ 1/|m|^3 (v1 - exact); the corrected rule must do far
      // better on modes well below the Nyquist mode.
      const lcplx I(0, 1);
      const cplx e1 = cplx(-I / beta(lcplx(c.k1), c.nu + n)), e2 = cplx(-I / beta(lcplx(c.k2), c.nu + n));
      const double plain1 = std::abs(cplx(v1) - e1), plain2 = std::abs(cplx(v2) - e2);
      const cplx q3 = rayleigh_quotient(b3.V, N, n, 1e-9, "V3"), q1 = rayleigh_quotient(b1.V, N, n, 1e-9, "V1");
      const cplx q2 = rayleigh_quotient(b2.V, N, n, 1e-9, "V2");
      EXPECT_NEAR(std::abs(q3 - q1), 0.0, 1e-12);  // the two medium-1 fills agree
      if (3 * std::abs(n) < N) {
        const double gain = 8 * std::abs(n) <= N ? 0.1 : 0.5;
        EXPECT_LT(std::abs(q1 - e1), gain * plain1);
        EXPECT_LT(std::abs(q2 - e2), gain * plain2);
        EXPECT_LT(std::abs(q1 - e1), 3e-5);
      }
      // T: the exact eigenvalue (nu + n)/beta_n, missed by the plain rule
      // by the alias sum of S(m).
      const cplx et = cplx(lcplx(c.nu + n) / beta(lcplx(c.k1), c.nu + n));
      const double plain_t = std::abs(cplx(t1) - et);
      const cplx qt = rayleigh_quotient(b3.T, N, n, 1e-9, "T");
      if (3 * std::abs(n) < N) {
        const double gain = 8 * std::abs(n) <= N ? 0.1 : 0.5;
        EXPECT_LT(std::abs(qt - et), gain * plain_t);
      }
    }
    for (const Blocks* b : {&b1, &b2, &b3})
      for (const cplx d : b->D) EXPECT_NEAR(std::abs(d), 0.0, 1e-9);
  }
}

// (A f)(t = 0) for f = e^{cos t} on y = 0.3 sin t, for N = 16, 32, 64.
TEST(GradedFills, CurvedProfileConvergesAsNDoubles) {
  const CornerTable smooth{};
  const Media m(4.7, cplx(2.3, 0.5), 0.29);
  for (int which : {3, 1, 2}) {
    std::vector<cplx> prev(3);
    std::vector<double> diffs;
    for (int N : {16, 32, 64}) {
      const auto table = sine_table(N, 0.3);
      const Blocks b = fill(m, table, N, which, smooth);
      std::vector<cplx> cur(3);
      for (int i = 1; i <= N; ++i) {
        const double f = std::exp(std::cos(2 * kPi * (i - 1) / N));
        cur[0] += b.v(1, i) * f;
        cur[1] += b.d(1, i) * f;
        if (which == 3) cur[2] += b.T[(i - 1) * N] * f;
      }
      if (N > 16) {
        double d = 0;
        for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(cur[k] - prev[k]));
        diffs.push_back(d);
      }
      prev = cur;
    }
    SCOPED_TRACE(which);
    // With the kernels' log factors in the weights the rule gains far more
    // than the factor 8 of a third-order rule.
    EXPECT_LT(diffs[1], diffs[0] / 6);
    EXPECT_LT(diffs[1], 1e-3);
  }
}

TEST(GradedFills, OneAndEightThreadsGiveIdenticalBlocks) {
  // A cornered table exercises the piece test as well.
  const CornerTable ct = testing_graded::corner_table(4, {{1, -0.4}, {21, 0.3}});
  const Media m(cplx(3.9, 0.2), 6.1, 0.44);
  const int N = 41;
  const auto table = sine_table(N, 0.5);
  const int saved = omp_get_max_threads();
  for (int which : {3, 1, 2}) {
    omp_set_num_threads(1);
    const Blocks one = fill(m, table, N, which, ct);
    omp_set_num_threads(8);
    const Blocks eight = fill(m, table, N, which, ct);
    EXPECT_EQ(one.V, eight.V);
    EXPECT_EQ(one.D, eight.D);
    EXPECT_EQ(one.T, eight.T);
  }
  omp_set_num_threads(saved);
}

// A failing kernel inside the parallel pair loop is the fill's status, the
// same with 1 and 8 threads: one node whose abscissa is no number (only its
// pairs fail, somewhere in the middle of the loop), and Ewald records whose
// set-up could not reach the accuracy (every near pair fails).
TEST(GradedFills, AFailingKernelIsTheFillsStatusOnOneAndEightThreads) {
  CornerTable ct{};
  ct.kind = 1;
  const int N = 48;
  const int saved = omp_get_max_threads();
  {
    const Media m(cplx(3.9, 0.2), 6.1, 0.44);
    auto table = sine_table(N, 0.5);
    table[29] = std::numeric_limits<double>::quiet_NaN();  // x of node 30
    for (int which : {3, 1, 2}) {
      for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        Blocks b(N);
        EXPECT_EQ(fill_status(m, table, N, which, ct, b), status::kKernelNonFinite) << which << " " << threads;
      }
    }
  }
  {
    Media m(5.3, 2.2, 0.37);
    const double eps = m.eps;
    m.eps = 0.0;  // no Taylor series reaches it
    m.init(m.ew1, m.kc.upper, m.k1);
    m.init(m.ew2, m.kc.lower, m.k2);
    ASSERT_EQ(m.ew1.counts.status, status::kKernelTaylorCap);
    m.eps = eps;
    const auto table = sine_table(N, 0.5);
    for (int which : {3, 1, 2}) {
      for (int threads : {1, 8}) {
        omp_set_num_threads(threads);
        Blocks b(N);
        EXPECT_EQ(fill_status(m, table, N, which, ct, b), status::kKernelTaylorCap) << which << " " << threads;
      }
    }
  }
  omp_set_num_threads(saved);
}

TEST(GradedFills, DiagonalSignsOfTheTwoMediaAndCornerTerms) {
  CornerTable ct{};
  ct.kind = 3;
  ct.count = 1;
  ct.node(1) = 3;
  ct.term(1) = 0.25;
  const Media m(2.5, 2.5, 0.1);  // same medium on both sides
  for (int N : {1, 5}) {
    const auto table = sine_table(N, 0.4);
    const Blocks up = fill(m, table, N, 1, ct), down = fill(m, table, N, 2, ct);
    for (int j = 1; j <= N; ++j) {
      const double col5 = table[(j - 1) + 4 * N];
      const double corner = j == 3 ? 0.25 : 0.0;
      EXPECT_NEAR(std::abs(up.d(j, j) - down.d(j, j) - 2 * (col5 / N + corner)), 0.0, 1e-14) << N << " " << j;
      EXPECT_EQ(up.v(j, j), down.v(j, j));
    }
    if (N == 1) {
      Weights w(1);
      const cplx c1(m.kc.upperConstants.c[2], m.kc.upperConstants.c[3]);
      EXPECT_NEAR(std::abs(up.v(1, 1) - (table[5] + c1 + w.wlog[0])), 0.0, 1e-14);
    }
  }
}

TEST(GradedFills, TwoCirclesBlockStructure) {
  CornerTable ct{};
  ct.kind = 21;
  const int N = 16, d = N / 2;
  // Circles of radius 0.8 about (2, 2) and (4, -1.5), d nodes each.
  std::vector<double> p(7 * N);
  for (int j = 0; j < N; ++j) {
    const double t = 2 * kPi * (j % d) / d, cx = j < d ? 2.0 : 4.0, cy = j < d ? 2.0 : -1.5, r = 0.8;
    const double col[7] = {cx + r * std::cos(t), cy + r * std::sin(t), -r * std::sin(t), r * std::cos(t),
                           1.0, std::log(r * r), 0.0};
    for (int c = 0; c < 7; ++c) p[j + c * N] = col[c];
  }
  const Media m(1.9, cplx(2.8, 0.3), 0.2);
  const Blocks inner = fill(m, p, N, 2, ct, d), outer = fill(m, p, N, 1, ct, d);
  for (int i = 1; i <= d; ++i)
    for (int j = d + 1; j <= N; ++j) {
      EXPECT_EQ(inner.v(i, j), cplx(0)) << i << " " << j;
      EXPECT_EQ(inner.v(j, i), cplx(0));
      EXPECT_EQ(inner.d(i, j), cplx(0));
      EXPECT_EQ(inner.d(j, i), cplx(0));
    }
  // Medium 1 keeps the scaled kernel value on the coupling block.
  const int i = 2, j = d + 3;
  const double dx = p[i - 1] - p[j - 1], dy = p[i - 1 + N] - p[j - 1 + N];
  KernelValues4 kv;
  ASSERT_EQ(GREENMAT1R(KernelSetupR{m.k1, m.kc.alpha, m.kc.upper, m.t1.data(), m.kc.upperConstants, m.ew1.real,
                                    m.ew1.counts, m.ew1.coeffs, m.eps},
                       KernelPair4{0, dx, std::fabs(dy), (dy >= 0 ? 1 : -1) * p[j - 1 + 2 * N],
                                   (dy >= 0 ? 1 : -1) * p[i - 1 + 2 * N], p[j - 1 + 3 * N], p[i - 1 + 3 * N]},
                       kv),
            0);
  EXPECT_NEAR(std::abs(outer.v(i, j) - kv(1) / double(N)), 0.0, 1e-14);
  EXPECT_NEAR(std::abs(outer.d(i, j) - kv(2) / double(N)), 0.0, 1e-14);
  // Inside each circle the blocks are half those of that circle alone on
  // d nodes (kind 12): the same kernel values, the log weights of d points
  // with their factors, at the scale 1/N = 1/(2d).
  CornerTable one{};
  one.kind = kKindCircle;
  for (int c = 0; c < 2; ++c) {
    std::vector<double> q(7 * d);
    for (int j = 0; j < d; ++j)
      for (int col = 0; col < 7; ++col) q[j + col * d] = p[c * d + j + col * N];
    for (int which : {1, 2}) {
      const Blocks alone = fill(m, q, d, which, one);
      const Blocks& two = which == 1 ? outer : inner;
      for (int a = 1; a <= d; ++a)
        for (int b = 1; b <= d; ++b) {
          EXPECT_NEAR(std::abs(two.v(c * d + a, c * d + b) - 0.5 * alone.v(a, b)), 0.0, 1e-13) << which << a << b;
          EXPECT_NEAR(std::abs(two.d(c * d + a, c * d + b) - 0.5 * alone.d(a, b)), 0.0, 1e-13) << which << a << b;
        }
    }
  }
}

}  // namespace
}  // namespace grating
