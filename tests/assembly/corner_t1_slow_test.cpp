// The T1 entries (tangential kernel, value 5) of a corner window on the
// graded lamellar profile (q = 4) against slow references: each entry as an
// adaptive Gauss-Kronrod integral of the bounded remainder K5 - E 2/(t_i - tau)
// against the cubic cardinal function, plus the exact principal value of the
// Cauchy part; and the sums of whole rows of cardinal entries, which vary
// smoothly from row to row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "assembly/cardinal_rows.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/curve_offsets.hpp"
#include "tests/assembly/cardinal_fixture.hpp"

namespace grating {
namespace {

using namespace cardinal_testing;
using cardinal::Row;

// Value 5 of medium 1's six-value kernel from row `row` to the curve point
// at tau, with the offsets the windows use.
cplx value5(const Fixture& f, const CornerWindowCall& c, const Row& row, double tau) {
  const double q = f.q();
  cardinal::Point s;
  EXPECT_TRUE(cardinal::curve_at(c, tau, q, s));
  int32_t piece = 0;
  SAMEPIECE(piece, row.t, tau, f.corners.count, f.corners.t.data());
  double dx = 0, dy = 0;
  EXPECT_TRUE(cardinal::row_offset(c, q, row, tau, s, dx, dy));
  const cardinal::Point& o = row.tangent(cardinal::near_offset(row.t, tau));
  KernelValues6 v;
  EXPECT_EQ(cardinal::kernel6(cardinal::medium_of(c, 1), piece, dx, dy, s.xp, s.yp, o.xp, o.yp, v), 0);
  return v(5);
}

// (1/2 pi) PV int L_j(tau) K5(x_i, tau) d tau of a row that is no corner
// row: the remainder K5 - 2/(t_i - tau) is bounded and integrated
// adaptively; the Cauchy part's principal value is -eta C_F (its table is
// checked against its own adaptive principal value in the fast tests).
cplx t1_reference(const Fixture& f, const CornerWindowCall& c, int i, int j) {
  Row row;
  EXPECT_TRUE(cardinal::row_geometry(c, i, false, f.q(), row));
  const cplx rem = cardinal_integral(f, i, j, [&](double t) {
    const double tau = std::fmod(t + 4 * kPi, 2 * kPi);
    const double d = cardinal::near_offset(row.t, tau);
    if (d == 0.0) return cplx(0.0);
    return value5(f, c, row, tau) - 2.0 / d;
  });
  int F = 0, eta = 1;
  cardinal::node_distance(f.N, i, j, F, eta);
  return rem - eta * kCauchyCorrection[F];
}

// The largest error of the T1 window entries of rows next to a corner (the
// corner row itself excepted) against the adaptive references.
double window_t1_error(int N) {
  Fixture f(N, 4, 4.0);
  CornerWindowCall c = f.medium(1);
  const int w = f.w(), cn = f.corners.node(2);
  const WindowPiece p{cn - f.m, cn + f.m, cn - f.m, cn + f.m};
  std::vector<cplx> bV(w * w), bD(w * w), bT(w * w);
  EXPECT_EQ(FILECK3(c, p, bV.data(), bD.data(), bT.data()), 0);
  double err = 0;
  for (int i = p.r1; i <= p.r2; ++i) {
    if (i == cn) continue;
    for (int j = p.c1; j <= p.c2; ++j) {
      const cplx got = bT[static_cast<std::size_t>((i - p.r1) + (j - p.c1) * w)];
      err = std::max(err, std::abs(got - t1_reference(f, c, i, j)));
    }
  }
  return err;
}

// The entries are O(1); near the corner the rule's two-point panels across
// the corner leave some 1e-3 at N = 320, which falls to about 1e-8 by 1280.
TEST(CornerWindowT1, EntriesNextToACornerAgainstAdaptiveIntegrals) {
  const double coarse = window_t1_error(320), fine = window_t1_error(1280);
  std::printf("T1 window entries next to the corner: N 320 %.2e, N 1280 %.2e\n", coarse, fine);
  EXPECT_LT(coarse, 3e-3);
  EXPECT_LT(fine, 1e-7);
}

// Sum of the cardinal T1 entries of row i over all columns: the principal
// value of the kernel against the constant density, a smooth function of
// the row's position.
cplx t1_row_sum(Fixture& f, const CornerWindowCall& c, int i) {
  const int w = f.w();
  std::vector<cplx> bV(w * w), bD(w * w), bT(w * w);
  EXPECT_EQ(FILECK3(c, WindowPiece{i, i, 1, f.N}, bV.data(), bD.data(), bT.data()), 0);
  cplx sum = 0;
  for (int j = 1; j <= f.N; ++j) sum += bT[static_cast<std::size_t>(j - 1) * w];
  return sum;
}

// The rows on either side of a corner agree with one another as N grows.
TEST(CornerWindowT1, RowSumsNextToACornerAgree) {
  for (int N : {320, 640}) {
    Fixture f(N, N / 2, 4.0);  // one window over the whole matrix
    CornerWindowCall c = f.medium(1);
    const int cn = f.corners.node(2);
    const cplx before = t1_row_sum(f, c, cn - 1), after = t1_row_sum(f, c, cn + 1);
    std::printf("N %d: T1 row sums next to the corner %.3e apart\n", N, std::abs(before - after));
    EXPECT_LT(std::abs(before - after), 5e-5) << N;
  }
}

// The corner row's sum against the mean of its neighbours'. It strayed by
// 3e-5, 1.4e-4 and 4.5e-4 at N = 320, 640, 1280 while the curve's tangent
// next to the end of a segment was formed from 1 - s: its relative error
// grew like 1e-16/(t_c - tau) on the incoming leg, and the corner row's
// remainder K5 - 2q/d like 1/d^2 there. Now 2.6e-6, 1.2e-7, 3.3e-9.
TEST(CornerWindowT1, CornerRowSumAgreesWithItsNeighbours) {
  const double bound[] = {1e-5, 1e-6, 3e-8};  // falling with N
  int level = 0;
  for (int N : {320, 640, 1280}) {
    Fixture f(N, N / 2, 4.0);
    CornerWindowCall c = f.medium(1);
    const int cn = f.corners.node(2);
    const cplx corner = t1_row_sum(f, c, cn);
    const cplx mean = 0.5 * (t1_row_sum(f, c, cn - 1) + t1_row_sum(f, c, cn + 1));
    std::printf("N %d: corner row sum off its neighbours by %.3e\n", N, std::abs(corner - mean));
    EXPECT_LT(std::abs(corner - mean), bound[level++]) << N;
  }
}

}  // namespace
}  // namespace grating
