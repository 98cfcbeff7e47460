// The drivers of curved graded-mesh profiles against the blocks of the slot
// fills combined by plain loops: the final system of the top profile
// c (.) (V B40) - W B39 with W = [[K + I, -c3 T], [c4 T, K + I]], the
// inverse of that system for the profile below a layer, and the blocks of
// the lowest profile; classical mounting forms only quarters 11 and 22 and
// leaves the cross quarters as they were.
#include "coupled/solver/graded_drivers.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <vector>

#include "frame/level_memory.hpp"

#include "tests/assembly/graded_fixture.hpp"
#include "tests/coupled/solver/scratch_unit.hpp"

namespace grating::coupled {
namespace {

using testing_graded::Media;
using testing_graded::sine_table;
using testing_graded::Weights;
using Mat = std::vector<cplx>;
using testing::ScratchOpen;

const cplx kMark(9, -9);

struct Rig {
  ScratchOpen scratch;
  int n = 14;
  Media m{4.7, cplx(2.3, 0.4), 0.29};
  std::vector<double> table = sine_table(n, 0.4);
  Weights w{n};
  CornerTable smooth{};
  GradedProfile p{n, n, 1, table.data(), &smooth};
  GradedMedia media{{m.k1, m.k2, m.t1.data(), m.t2.data()}, &m.kc, &m.ew1, &m.ew2, w.wlog.data(), w.wcot.data(),
                    m.eps};
  Coupling c{cplx(1.2, 0.1), cplx(0.8, -0.2), cplx(0.3, 0.1), cplx(-0.2, 0.4)};
  Mat B39, B40;
  Rig() : B39(4 * n * n), B40(4 * n * n) {
    for (int k = 0; k < 4 * n * n; ++k) {
      B39[k] = cplx(std::sin(0.7 * k + 0.1), std::cos(1.3 * k));
      B40[k] = cplx(std::cos(0.37 * k), std::sin(0.91 * k + 0.4)) + (k % (2 * n + 1) == 0 ? 3.0 : 0.0);
    }
  }
  // The fills' V (n x n), G = K + I and T as 2n-row arrays.
  void blocks(bool top, Mat& V, Mat& G, Mat& T) const {
    V.assign(n * n, 0);
    G.assign(2 * n * n, 0);
    T.assign(2 * n * n, 0);
    const GradedFillSetup s{m.kc, smooth, m.eps};
    const int32_t st =
        top ? QUELFILMATRIX3(1, n, NodeView{table.data(), n, 1}, w.wlog.data(), w.wcot.data(),
                             {m.k1, m.k2, m.t1.data(), m.t2.data()}, {V.data(), G.data(), T.data()}, m.ew1, s)
            : QUELFILVKHDOWN3(n, NodeView{table.data(), n, 1}, w.wlog.data(), w.wcot.data(), m.k2, m.t2.data(),
                              {V.data(), G.data(), T.data()}, m.ew2, s);
    ASSERT_EQ(st, 0);
    for (int i = 0; i < n; ++i) G[i + i * 2 * n] += 1.0;
  }
  // R = c (.) (V B40) - W B39 (2n x 2n) by plain loops; classical: W
  // without its cross quarters.
  Mat system(bool classical, const Mat& V, const Mat& G, const Mat& T) const {
    const int l = 2 * n;
    auto W = [&](int r, int s) -> cplx {
      const int rq = r / n, sq = s / n, ri = r % n, si = s % n;
      if (rq == sq) return G[ri + si * l];
      if (classical) return 0.0;
      return rq == 0 ? -c.c3 * T[ri + si * l] : c.c4 * T[ri + si * l];
    };
    Mat R(l * l);
    for (int r = 0; r < l; ++r)
      for (int s = 0; s < l; ++s) {
        cplx vb = 0, wb = 0;
        for (int k = 0; k < n; ++k) vb += V[r % n + k * n] * B40[(r / n) * n + k + s * l];
        for (int k = 0; k < l; ++k) wb += W(r, k) * B39[k + s * l];
        R[r + s * l] = (r < n ? c.c1 : c.c2) * vb - wb;
      }
    return R;
  }
};

bool diagonal_quarter(int r, int s, int n) { return r / n == s / n; }

TEST(GradedDrivers, TopProfileSystemIsTheCombinationOfItsBlocks) {
  Rig g;
  const int n = g.n, l = 2 * n;
  Mat V, G, T;
  g.blocks(true, V, G, T);
  for (bool classical : {false, true}) {
    SCOPED_TRACE(classical);
    // The cross quarters of the classical system are not formed.
    Mat R = g.system(classical, V, G, T);
    if (classical)
      for (int r = 0; r < l; ++r)
        for (int s = 0; s < l; ++s)
          if (!diagonal_quarter(r, s, n)) R[r + s * l] = kMark;
    Mat B38(l * l, kMark), B41(n * n), B42(l * l);
    int status = -1;
    TWOPROFOP(classical, g.p, g.media, g.c, {B38.data(), g.B39.data(), g.B40.data(), B41.data(), B42.data()}, status);
    ASSERT_EQ(status, 0);
    for (int k = 0; k < l * l; ++k) ASSERT_NEAR(std::abs(B38[k] - R[k]), 0.0, 1e-12 * (1 + std::abs(R[k]))) << k;
  }
}

TEST(GradedDrivers, ProfileBelowALayerGivesTheInverseOfItsSystem) {
  Rig g;
  const int n = g.n, l = 2 * n;
  Mat V, G, T;
  g.blocks(false, V, G, T);
  for (bool classical : {false, true}) {
    SCOPED_TRACE(classical);
    const Mat R = g.system(classical, V, G, T);
    Mat B38(l * l), B41(n * n), B42(l * l, kMark);
    std::vector<int> ipiv(l);
    int info = -1, status = -1;
    HDOWNOP(classical, g.p, g.media, g.c, {B38.data(), g.B39.data(), g.B40.data(), B41.data(), B42.data()}, ipiv.data(),
            info, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(info, 0);
    // H R = I over the whole system (conical) or per diagonal quarter.
    for (int r = 0; r < l; ++r)
      for (int s = 0; s < l; ++s) {
        if (classical && !diagonal_quarter(r, s, n)) continue;
        cplx hr = 0;
        for (int k = 0; k < l; ++k)
          if (!classical || diagonal_quarter(r, k, n)) hr += B42[r + k * l] * R[k + s * l];
        ASSERT_NEAR(std::abs(hr - (r == s ? 1.0 : 0.0)), 0.0, 1e-10) << r << " " << s;
      }
  }
}

TEST(GradedDrivers, LowestProfileBlocksCarryVAndTheAdjointBlockMinusI) {
  Rig g;
  const int n = g.n, l = 2 * n;
  Mat V(n * n), K(2 * n * n);
  ASSERT_EQ(QUELFILMATRIX3(2, n, NodeView{g.table.data(), n, 1}, g.w.wlog.data(), g.w.wcot.data(),
                           {g.m.k1, g.m.k2, g.m.t1.data(), g.m.t2.data()}, {V.data(), K.data(), nullptr}, g.m.ew2,
                           GradedFillSetup{g.m.kc, g.smooth, g.m.eps}),
            0);
  for (bool classical : {false, true}) {
    SCOPED_TRACE(classical);
    Mat B39(l * l, kMark), B40(l * l, kMark), B41(n * n), B42(l * l);
    int status = -1;
    LAYEROP(classical, g.p, g.media, B39.data(), B40.data(), B41.data(), B42.data(), status);
    ASSERT_EQ(status, 0);
    for (int r = 0; r < l; ++r)
      for (int s = 0; s < l; ++s) {
        const bool diag = diagonal_quarter(r, s, n);
        const cplx v = diag ? V[r % n + (s % n) * n] : (classical ? kMark : 0.0);
        const cplx k = diag ? K[r % n + (s % n) * l] - (r == s ? 1.0 : 0.0) : (classical ? kMark : 0.0);
        ASSERT_EQ(B39[r + s * l], v) << r << " " << s;
        ASSERT_EQ(B40[r + s * l], k) << r << " " << s;
      }
  }
}

// SINGLELAYEROP: V (B40 + 2 I) = (K + I) (B39 + V) on the blocks of FILVK
// (quarters 11 and 22, row blocks in conical mounting), checked by plain
// products without inverting.
TEST(GradedDrivers, LayerBelowAProfileMapsByTheInverseSingleLayer) {
  Rig g;
  const int n = g.n, l = 2 * n;
  Mat V(n * n), E(n * n);
  ASSERT_EQ(FILVK(n, NodeView{g.table.data(), n, 1}, g.w.wlog.data(), g.m.k2, g.m.t2.data(), V.data(), E.data(),
                  g.m.ew2, GradedFillSetup{g.m.kc, g.smooth, g.m.eps}),
            0);
  for (int i = 0; i < n; ++i) E[i + i * n] += 1.0;
  for (bool classical : {false, true}) {
    SCOPED_TRACE(classical);
    Mat B39 = g.B39, B40(l * l, kMark), B41(n * n), B42(2 * n * n);
    std::vector<int> ipiv(n);
    int info = -1, status = -1;
    SINGLELAYEROP(classical, g.p, g.media, B39.data(), B40.data(), B41.data(), B42.data(), ipiv.data(), info, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(info, 0);
    for (int r = 0; r < l; ++r)
      for (int s = 0; s < l; ++s) {
        const bool diag = diagonal_quarter(r, s, n);
        const cplx added = diag ? V[r % n + (s % n) * n] : 0.0;
        ASSERT_EQ(B39[r + s * l], g.B39[r + s * l] + added);
        if (classical && !diag) {
          ASSERT_EQ(B40[r + s * l], kMark);
          continue;
        }
        const int q = r / n;  // row block
        cplx lhs = 0, rhs = 0;
        for (int k = 0; k < n; ++k) {
          lhs += V[r % n + k * n] * (B40[q * n + k + s * l] + (q * n + k == s ? 2.0 : 0.0));
          rhs += E[r % n + k * n] * B39[q * n + k + s * l];
        }
        ASSERT_NEAR(std::abs(lhs - rhs), 0.0, 1e-11 * (1 + std::abs(rhs))) << r << " " << s;
      }
  }
}

// PQOP on two curved profiles: X = -2 H Q^T with Q the single layer from a
// to b (A of FILPQMATRIX3), R kept in the pool slot and back in B42, P in
// B41.
TEST(GradedDrivers, CouplingOfTwoCurvedProfilesFormsXFromHAndTheSingleLayer) {
  Rig g;
  const int nb = g.n, na = 10, lb = 2 * nb, la = 2 * na;
  const auto ta = sine_table(na, 0.25, 1.3);
  const GradedProfile a{na, na, 1, ta.data(), &g.smooth};
  Mat A(na * nb), B(la * nb), T(la * nb);
  ASSERT_EQ(
      FILPQMATRIX3(true, true,
                   {.np = nb, .nq = na, .p = NodeView{g.table.data(), nb, 1}, .q = NodeView{ta.data(), na, 1}}, g.m.k2,
                   g.m.t2.data(), {A.data(), B.data(), T.data()}, g.m.ew2, GradedFillSetup{g.m.kc, g.smooth, g.m.eps}),
      0);
  Mat H(lb * lb);
  for (int k = 0; k < lb * lb; ++k) H[k] = cplx(std::cos(0.3 * k), std::sin(0.17 * k));
  for (bool classical : {false, true}) {
    SCOPED_TRACE(classical);
    VectorPool pool(3);
    Mat B38(lb * la), B41(na * nb), B42 = H;
    int status = -1;
    PQOP(classical, g.p, a, 2, pool, g.media, {.B38 = B38.data(), .B41 = B41.data(), .B42 = B42.data()}, status);
    ASSERT_EQ(status, 0);
    for (int r = 0; r < lb; ++r)
      for (int s = 0; s < la; ++s) {
        // Column block s / na of X takes column block s / na of H;
        // classical: only the diagonal quarters.
        cplx x = 0;
        if (!classical || r / nb == s / na)
          for (int k = 0; k < nb; ++k) x += -2.0 * H[r + ((s / na) * nb + k) * lb] * A[s % na + k * na];
        ASSERT_NEAR(std::abs(B38[r + s * lb] - x), 0.0, 1e-12 * (1 + std::abs(x))) << r << " " << s;
      }
    for (int j = 0; j < nb; ++j)
      for (int i = 0; i < na; ++i) {
        ASSERT_EQ(B41[i + j * na], B[na + i + j * la]);  // P
        ASSERT_EQ(B42[i + j * la], B[i + j * la]);        // G
        ASSERT_EQ(B42[i + (nb + j) * la], T[i + j * la]);  // Y
      }
  }
}

// With the scratch unit closed (a cancellation) every curved driver stops
// at its poll behind the fill with 300; PQOP then keeps nothing in the
// pool.
TEST(GradedDrivers, EveryDriverReportsACancellation) {
  Rig g;
  const int n = g.n, l = 2 * n;
  Mat B38(l * l), B39 = g.B39, B40 = g.B40, B41(n * n), B42(l * l);
  std::vector<int> ipiv(l);
  VectorPool pool(3);
  units().close(15, CloseStatus::Delete);
  const std::function<int()> drivers[] = {
      [&] {
        int st = 0;
        LAYEROP(false, g.p, g.media, B39.data(), B40.data(), B41.data(), B42.data(), st);
        return st;
      },
      [&] {
        int st = 0;
        TWOPROFOP(false, g.p, g.media, g.c, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()}, st);
        return st;
      },
      [&] {
        int st = 0, info = 0;
        HDOWNOP(false, g.p, g.media, g.c, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()}, ipiv.data(),
                info, st);
        return st;
      },
      [&] {
        int st = 0, info = 0;
        SINGLELAYEROP(false, g.p, g.media, B39.data(), B40.data(), B41.data(), B42.data(), ipiv.data(), info, st);
        return st;
      },
      [&] {
        int st = 0;
        PQOP(false, g.p, g.p, 2, pool, g.media, {.B38 = B38.data(), .B41 = B41.data(), .B42 = B42.data()}, st);
        return st;
      },
  };
  for (std::size_t d = 0; d < std::size(drivers); ++d) EXPECT_EQ(drivers[d](), 300) << d;
  EXPECT_EQ(pool.slot(2).size, 0);
}

}  // namespace
}  // namespace grating::coupled
