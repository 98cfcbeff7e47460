// The whole conical-coupling block T1 of medium 1 on a graded lamellar
// profile, corner windows included, against the identity it stands for:
// T1 f = V1 (df/dtau), the single layer applied to the derivative of the
// density along the curve (an integration by parts of the tangential
// derivative of the kernel). f is the trace of a smooth quasi-periodic
// plane function, so both sides are known at every node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "assembly/corner_windows.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/spline_fills.hpp"
#include "tests/assembly/cardinal_fixture.hpp"
#include "tests/assembly/graded_fixture.hpp"

namespace grating {
namespace {

using cardinal_testing::Fixture;
using cplx = std::complex<double>;

struct Blocks {
  std::vector<cplx> V, D, T;
};

Blocks medium1_blocks(Fixture& f, bool windows) {
  const int N = f.N;
  Blocks b{std::vector<cplx>(static_cast<std::size_t>(N) * N), std::vector<cplx>(static_cast<std::size_t>(N) * N),
           std::vector<cplx>(static_cast<std::size_t>(N) * N)};
  testing_graded::Weights w(N);
  EXPECT_EQ(FILMATRIX3(1, N, NodeView{f.prof.table.data(), N, 1}, w.wlog.data(), w.wcot.data(),
                       {f.k1, f.k2, f.t1.data(), f.t2.data()}, b.V.data(), b.D.data(), b.T.data(), f.ew1, f.setup),
            0);
  if (windows) {
    EXPECT_EQ(FILECK3ALL(f.medium(1), b.V.data(), b.D.data(), b.T.data()), 0);
  }
  return b;
}

struct RowErrors {
  double max = 0;
  int at = 0;  // row of the largest error
  std::vector<double> e;
};

// |T f - V f'| over the rows for f = cos y + sin 2x. The densities are the
// periodic parts of quasi-periodic fields: the derivative of the field
// exp(i a x) f along the curve has the periodic part f' + i a x' f, a the
// Bloch number of the kernel.
RowErrors identity_errors(Fixture& f, const Blocks& b) {
  const double beta = f.kc.upper.u + f.kc.alpha;
  const int N = f.N;
  std::vector<cplx> u(N), du(N);
  for (int j = 1; j <= N; ++j) {
    const double x = f.call.nodes.x(j), y = f.call.nodes.y(j), xp = f.call.nodes.xp(j), yp = f.call.nodes.yp(j);
    const cplx F = std::cos(y) + std::sin(2 * x);
    const cplx Fx = cplx(0, beta) * F + 2.0 * std::cos(2 * x), Fy = -std::sin(y);
    u[j - 1] = F;
    du[j - 1] = Fx * xp + Fy * yp;
  }
  RowErrors r;
  r.e.assign(N, 0.0);
  for (int i = 1; i <= N; ++i) {
    cplx tu = 0, vd = 0;
    for (int j = 1; j <= N; ++j) {
      const std::size_t k = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * N;
      tu += b.T[k] * u[j - 1];
      vd += b.V[k] * du[j - 1];
    }
    r.e[i - 1] = std::abs(tu - vd);
    if (r.e[i - 1] > r.max) {
      r.max = r.e[i - 1];
      r.at = i;
    }
  }
  return r;
}

// The corner rows. The principal value that T takes is symmetric in the
// parameter; at a corner where the curve leaves the node with different
// scales on its two legs (the lamellar segment map with q = 5 does: its
// s^5 blend term joins the s^q term), integrating by parts leaves the jump
// (1/pi) log(C+/C-) of the logarithm on the diagonal. Without it the corner
// row of q = 5 erred by 0.36 at every N (q = 4, whose legs leave alike,
// converged); with it both fall with N. At N = 1600 two corners' table
// parameters 2 pi k/N lie one rounding below their nodes' k (2 pi/N): the
// rows had sat there past their corners and erred by 4e-3; they take the
// corners' own parameters now.
TEST(ConicalT1, CornerRowsApplyTheSingleLayerToTheDerivative) {
  for (double q : {4.0, 5.0}) {
    const double bound[] = {2e-3, 1e-4, 5e-6, 5e-6};
    int level = 0;
    for (int N : {320, 640, 1280, 1600}) {
      Fixture f(N, 4, q);
      const Blocks b = medium1_blocks(f, true);
      const RowErrors r = identity_errors(f, b);
      double worst = 0;
      for (int k = 1; k <= f.corners.count; ++k) worst = std::max(worst, r.e[f.corners.node(k) - 1]);
      std::printf("q %g N %4d: corner rows of T f - V f' up to %.2e\n", q, N, worst);
      EXPECT_LT(worst, bound[level++]) << "q " << q << " N " << N;
    }
  }
}

// The other rows of the windows. Their cardinal entries reach 2m + 1
// columns beyond the window; the rest of each row had kept the fill's
// cotangent weights, which belong to the trigonometric interpolant of the
// whole row and, next to cardinal entries, missed the principal value by
// 2.2e-3 per mesh step from the corner (1e-2 at the window's edge) at every
// N. With the trapezoid rule there they converge: 2.5e-4, 3.4e-5, 8.1e-6.
TEST(ConicalT1, WindowRowsApplyTheSingleLayerToTheDerivative) {
  for (double q : {4.0, 5.0}) {
    const double bound[] = {5e-4, 1e-4, 3e-5};
    int level = 0;
    for (int N : {320, 640, 1280}) {
      Fixture f(N, 4, q);
      const Blocks b = medium1_blocks(f, true);
      const RowErrors r = identity_errors(f, b);
      double worst = 0;
      for (int k = 1; k <= f.corners.count; ++k)
        for (int d = -f.m; d <= f.m; ++d)
          worst = std::max(worst, r.e[static_cast<std::size_t>((f.corners.node(k) - 1 + d + N) % N)]);
      std::printf("q %g N %4d: window rows of T f - V f' up to %.2e\n", q, N, worst);
      EXPECT_LT(worst, bound[level++]) << "q " << q << " N " << N;
    }
  }
}


// The spline collocation builds every row from cardinal functions, corner
// rows included, so the same corner term applies: without it the q = 5
// rows of the corners erred by ~0.36 at every N and the conical ridge's
// balance stalled near 3e-5 (s, N = 160, 320, 480).
TEST(ConicalT1, SplineCollocationCornerRowsApplyTheSingleLayerToTheDerivative) {
  const double bound[] = {2e-3, 2e-4, 3e-5};
  int level = 0;
  for (int N : {160, 320, 640}) {
    Fixture f(N, 4, 5.0);
    const std::size_t NN = static_cast<std::size_t>(N) * N;
    Blocks b{std::vector<cplx>(NN), std::vector<cplx>(NN), std::vector<cplx>(NN)};
    std::vector<char> flags(static_cast<std::size_t>(N));
    ASSERT_EQ(FILSPLINE3(f.medium(1), b.V.data(), b.D.data(), b.T.data(), reinterpret_cast<bool*>(flags.data())), 0);
    const RowErrors r = identity_errors(f, b);
    double worst = 0;
    for (int k = 1; k <= f.corners.count; ++k) worst = std::max(worst, r.e[f.corners.node(k) - 1]);
    std::printf("spline q 5 N %4d: corner rows of T f - V f' up to %.2e (all rows %.2e)\n", N, worst, r.max);
    EXPECT_LT(worst, bound[level++]) << N;
  }
}

}  // namespace
}  // namespace grating
