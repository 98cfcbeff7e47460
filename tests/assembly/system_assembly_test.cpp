// The system assembly of one interface: the blocks it returns against the
// fills called directly, its four products against slow triple loops, the
// quarters it must leave alone in classical mounting, and its refusals
// (corner windows without room for their work, cancellation before any
// product).
// The physics of the combination (f1..f4 and the signs) is tested through
// the whole chain in tests/solver.
#include "assembly/system_assembly.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "assembly/corner_quadrature.hpp"
#include "assembly/log_weights.hpp"
#include "kernels/ewald.hpp"
#include "kernels/kernel_params.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;
const cplx kSentinel(1234.5, -6.5);

struct Interface {
  int N;
  double alpha, gamma, kappa2 = 2.3;
  InterfaceMaterials mat;
  KernelCommon kc;
  std::vector<double> t1, t2, work, table, wlog, lwork;
  std::vector<cplx> wcot, S, V1, V2, D1, D2, T1;
  CornerTable corners{};
  float timer = 0;
  const double eps = 1e-10;

  Interface(int n, double a, double g, cplx m1, cplx m2)
      : N(n), alpha(a), gamma(g), t1(800), t2(800), work(800), table(7 * n), wlog(n), lwork(log_weights_work_size(n)),
        wcot(n), S(4 * n * n, kSentinel), V1(n * n), V2(n * n), D1(n * n), D2(n * n), T1(n * n) {
    mat = {std::sqrt(m1), std::sqrt(m2), 1.0, 1.0, m1, m2, 1.0, 1.0};
    int32_t code = -1, nterms = 0;
    KERNPARAM(kc, true, alpha, kappa2, {m1, m2}, {t1.data(), t2.data()}, {work.data(), 0, 100, eps}, code, nterms);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), lwork.data()), 0);
    for (int j = 0; j < N; ++j) {  // y = 0.4 sin t
      const double t = 2 * kPi * j / N, yp = 0.4 * std::cos(t), ypp = -0.4 * std::sin(t), s2 = 1 + yp * yp;
      const double col[7] = {t, 0.4 * std::sin(t), 1.0, yp, ypp / s2, std::log(s2), yp * ypp / s2};
      for (int k = 0; k < 7; ++k) table[j + k * N] = col[k];
    }
  }
  SystemAssembly assembly(int unit) {
    SystemAssembly a;
    a.N = N;
    a.nodes = NodeView{table.data(), N, 1};
    a.q = kappa2;
    a.mat = mat;
    a.alpha = alpha;
    a.gamma = gamma;
    a.Wlog = wlog.data();
    a.Wcot = wcot.data();
    a.table1 = t1.data();
    a.table2 = t2.data();
    a.kernels = &kc;
    a.corners = &corners;
    a.eps = eps;
    a.S = S.data();
    a.V1 = V1.data(), a.V2 = V2.data(), a.D1 = D1.data(), a.D2 = D2.data(), a.T1 = T1.data();
    a.timer = &timer;
    a.scratch_unit = unit;
    return a;
  }
  // The blocks of the fills called directly, identity not yet subtracted.
  void direct_fills(std::vector<cplx>& v1, std::vector<cplx>& d1, std::vector<cplx>& tt1, std::vector<cplx>& v2,
                    std::vector<cplx>& d2) {
    const GradedFillSetup setup{kc, corners, eps};
    const cplx k1 = kappa2 * mat.m1, k2 = kappa2 * mat.m2;
    EwaldRecords e1, e2;
    if (kc.upper.complexFlag == 1) {
      EWALDINITC(k1, alpha, e1.complex, e1.counts, e1.coeffsComplex, eps);
    } else {
      EWALDINITR(k1.real(), alpha, e1.real, e1.counts, e1.coeffs, eps);
    }
    if (kc.lower.complexFlag == 1) {
      EWALDINITC(k2, alpha, e2.complex, e2.counts, e2.coeffsComplex, eps);
    } else {
      EWALDINITR(k2.real(), alpha, e2.real, e2.counts, e2.coeffs, eps);
    }
    EXPECT_EQ(FILMATRIX3(1, N, NodeView{table.data(), N, 1}, wlog.data(), wcot.data(), {k1, k2, t1.data(), t2.data()},
                         v1.data(), d1.data(), tt1.data(), e1, setup),
              0);
    EXPECT_EQ(FILMATRIX1(2, N, NodeView{table.data(), N, 1}, wlog.data(), {k1, k2, t1.data(), t2.data()}, v2.data(),
                         d2.data(), e2, setup),
              0);
  }
  cplx s(int i, int j) const { return S[(i - 1) + (j - 1) * 2 * N]; }
};

// (A B)(i, j) of N x N blocks, summed directly.
cplx prod(const std::vector<cplx>& A, const std::vector<cplx>& B, int N, int i, int j) {
  cplx s = 0;
  for (int l = 1; l <= N; ++l) s += A[(i - 1) + (l - 1) * N] * B[(l - 1) + (j - 1) * N];
  return s;
}

TEST(SystemAssembly, BlocksAndProductsInBothMountings) {
  struct Case {
    double alpha, gamma;
    cplx m1, m2;
  };
  for (const Case& c : {Case{0.3, 0.0, 1.0, 2.25}, Case{1.2, 0.45, 1.0, cplx(2.4, 0.3)}, Case{-0.4, 0.3, 2.0, 2.0}}) {
    SCOPED_TRACE(testing::Message() << "gamma " << c.gamma << " m2 " << c.m2);
    Interface st(10, c.alpha, c.gamma, c.m1, c.m2);
    SystemAssembly a = st.assembly(6);
    ASSERT_EQ(FILSYSTEM(a), 0);
    const int N = st.N;
    std::vector<cplx> v1(N * N), d1(N * N), t1(N * N), v2(N * N), d2(N * N);
    st.direct_fills(v1, d1, t1, v2, d2);
    for (int j = 0; j < N; ++j) d1[j + j * N] -= 1.0, d2[j + j * N] -= 1.0;
    // Equal up to the rounding of the Bloch number split into u + fraction.
    auto diff = [](const std::vector<cplx>& a, const std::vector<cplx>& b) {
      double d = 0;
      for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
      return d;
    };
    EXPECT_LT(diff(st.V1, v1), 1e-13);
    EXPECT_LT(diff(st.D1, d1), 1e-13);
    EXPECT_LT(diff(st.T1, t1), 1e-13);
    EXPECT_LT(diff(st.V2, v2), 1e-13);
    EXPECT_LT(diff(st.D2, d2), 1e-13);

    const CouplingFactors f = coupling_factors(st.mat, c.gamma);
    double err = 0;
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) {
        const cplx dv = prod(d1, v2, N, i, j), vd = prod(v1, d2, N, i, j), tv = prod(t1, v2, N, i, j);
        err = std::max(err, std::abs(st.s(i, j) - (dv + f.f2 * vd)));
        err = std::max(err, std::abs(st.s(N + i, N + j) - (dv + f.f1 * vd)));
        if (c.gamma == 0) {
          err = std::max(err, std::abs(st.s(i, N + j) - vd));
          EXPECT_EQ(st.s(N + i, j), kSentinel);  // S21 is not written
        } else {
          err = std::max(err, std::abs(st.s(N + i, j) - f.f3 * tv));
          err = std::max(err, std::abs(st.s(i, N + j) - f.f4 * tv));
          if (c.m1 == c.m2) {
            EXPECT_EQ(std::abs(st.s(N + i, j)) + std::abs(st.s(i, N + j)), 0.0);
          }
        }
      }
    EXPECT_LT(err, 1e-12);
  }
}

TEST(SystemAssembly, CornerWindowsWithoutRoomAreRefusedAndCancellationFormsNoProduct) {
  {
    Interface st(8, 0.2, 0.0, 1.0, 2.25);
    st.corners.count = 1;
    st.corners.kind = 4;
    st.corners.node(1) = 1;
    SystemAssembly a = st.assembly(6);
    a.m = 2;
    // No corner work, and a 16 x 16 system too small for the point lists
    // (38N complex values): refused before any fill.
    EXPECT_EQ(FILSYSTEM(a), kNearCornerCapacity);
    for (const cplx v : st.S) EXPECT_EQ(v, kSentinel);
    std::vector<cplx> zmod(3 * 25);
    a.zmod = zmod.data();
    a.zmod_size = static_cast<std::int64_t>(zmod.size());
    EXPECT_EQ(FILSYSTEM(a), kNearCornerCapacity);
    for (const cplx v : st.S) EXPECT_EQ(v, kSentinel);
    a.m = 0;  // no windows: the fills alone
    EXPECT_EQ(FILSYSTEM(a), 0);
  }
  {
    Interface st(8, 0.2, 0.3, 1.0, 2.25);
    SystemAssembly a = st.assembly(88);  // a unit never opened: cancelled
    EXPECT_EQ(FILSYSTEM(a), status::kCancelled);
    for (const cplx v : st.S) EXPECT_EQ(v, kSentinel);
  }
}

}  // namespace
}  // namespace grating
