// quelmara's graded-mesh fills of the profile slots.
//
// Independent truth: the single- and double-layer blocks applied to a smooth
// density against slow adaptive integrals of the kernels over the source
// curve (split at the observation point, where the single-layer kernel is
// log-singular); the coupling of two separated profiles likewise. Beside
// that: the fills of one profile are ostrelin's blocks for the same profile
// in quelmara's signs and 2n-row layout (with the medium roles swapped for
// the fills of the second medium, through a kernel set-up built with the
// media exchanged), and 1 and 8 threads give the same blocks.
#include "coupled/solver/slot_fills.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <vector>

#include "kernels/green.hpp"
#include "tests/assembly/graded_fixture.hpp"
#include "tests/assembly/quadrature_reference.hpp"
#include "tests/coupled/solver/slot_reference.hpp"

namespace grating::coupled {
namespace {

using testing_graded::kPi;
using testing_graded::Media;
using testing_graded::sine_table;
using testing_graded::Weights;
using namespace slot_testing;

struct SlotBlocks {
  int n;
  std::vector<cplx> V, K, T;
  explicit SlotBlocks(int nn, cplx fill = 0) : n(nn), V(nn * nn, fill), K(2 * nn * nn, fill), T(2 * nn * nn, fill) {}
};

const CornerTable kSmooth{};

// fill 0: FILVK; 1: QUELFILMATRIX3 medium 1; 2: medium 2; 3: QUELFILVKHDOWN3.
int32_t fill_slot(int which, const Media& m, const std::vector<double>& table, int n, const CornerTable& ct,
                  SlotBlocks& b) {
  const Weights w(n);
  const GradedFillSetup setup{m.kc, ct, m.eps};
  switch (which) {
    case 0:
      return FILVK(n, NodeView{table.data(), n, 1}, w.wlog.data(), m.k2, m.t2.data(), b.V.data(), b.K.data(), m.ew2,
                   setup);
    case 1:
    case 2:
      return QUELFILMATRIX3(which, n, NodeView{table.data(), n, 1}, w.wlog.data(), w.wcot.data(),
                            {m.k1, m.k2, m.t1.data(), m.t2.data()}, {b.V.data(), b.K.data(), b.T.data()},
                            which == 2 ? m.ew2 : m.ew1, setup);
    default:
      return QUELFILVKHDOWN3(n, NodeView{table.data(), n, 1}, w.wlog.data(), w.wcot.data(), m.k2, m.t2.data(),
                             {b.V.data(), b.K.data(), b.T.data()}, m.ew2, setup);
  }
}

TEST(SlotFills, OneProfileActsOnASmoothDensityAsAdaptiveIntegralsOfItsKernels) {
  const Media m(4.7, 2.3, 0.29);
  const Sine sine{0.3, 0.0};
  struct Case {
    int fill;
    bool lower, six;
  };
  for (const Case c : {Case{0, true, false}, Case{1, false, true}, Case{3, true, true}}) {
    for (int n : {32, 64, 128}) {
      SlotBlocks b(n);
      ASSERT_EQ(fill_slot(c.fill, m, sine_table(n, sine.a), n, kSmooth, b), 0);
      const int ldk = c.fill == 0 ? n : 2 * n;
      for (int j : {1, n / 4 + 3, n / 2 + 1}) {
        const double t0 = 2 * kPi * (j - 1) / n;
        for (auto w : {&density, &one}) {
          SCOPED_TRACE(::testing::Message() << "fill " << c.fill << " n " << n << " row " << j);
          const cplx rv = reference(m, c.lower, c.six, 1, sine, t0, sine, w);
          const cplx rk = reference(m, c.lower, c.six, 2, sine, t0, sine, w);
          // The rule gains about a factor 100 per doubling here (the log
          // weights carry the kernel's own log factor).
          const double tol = n == 32 ? 5e-6 : n == 64 ? 2e-7 : 1e-9;
          EXPECT_LT(std::abs(row_times(b.V, n, n, j, w) - rv), tol * (1 + std::abs(rv))) << rv;
          EXPECT_LT(std::abs(row_times(b.K, ldk, n, j, w) - rk), tol * (1 + std::abs(rk))) << rk;
        }
      }
    }
  }
}

// Two separated profiles, p: y = 0.3 sin t (source) and q: y = 1.1 + 0.2 sin t
// above it: B's double- and single-layer rows from p to q and A's columns
// (observation on p, source on q) against adaptive integrals; with both
// logicals false nothing is written.
TEST(SlotFills, CouplingOfTwoProfilesMatchesAdaptiveIntegrals) {
  const Media m(4.7, 2.3, 0.29);
  const Sine p{0.3, 0.0}, q{0.2, 1.1};
  const int np = 40, nq = 28;
  const auto tp = sine_table(np, p.a, p.lift), tq = sine_table(nq, q.a, q.lift);
  const GradedFillSetup setup{m.kc, kSmooth, m.eps};
  const cplx mark(7, 7);
  std::vector<cplx> A(nq * np, mark), B(2 * nq * np, mark), T(2 * nq * np, mark);
  ASSERT_EQ(
      FILPQMATRIX3(false, false, {.np = np, .nq = nq, .p = NodeView{tp.data(), np, 1}, .q = NodeView{tq.data(), nq, 1}},
                   m.k2, m.t2.data(), {A.data(), B.data(), T.data()}, m.ew2, setup),
      0);
  for (const auto* blk : {&A, &B, &T})
    for (const cplx v : *blk) ASSERT_EQ(v, mark);
  ASSERT_EQ(
      FILPQMATRIX3(true, true, {.np = np, .nq = nq, .p = NodeView{tp.data(), np, 1}, .q = NodeView{tq.data(), nq, 1}},
                   m.k2, m.t2.data(), {A.data(), B.data(), T.data()}, m.ew2, setup),
      0);
  for (int j : {1, 9, 20}) {
    const double t0 = 2 * kPi * (j - 1) / nq;
    for (auto w : {&density, &one}) {
      SCOPED_TRACE(::testing::Message() << "row " << j);
      const cplx rk = reference(m, true, true, 2, q, t0, p, w), rv = reference(m, true, true, 1, q, t0, p, w);
      cplx sk = 0, sv = 0;
      for (int i = 1; i <= np; ++i) {
        const double f = w(2 * kPi * (i - 1) / np);
        sk += B[(j - 1) + (i - 1) * 2 * nq] * f;
        sv += B[(nq + j - 1) + (i - 1) * 2 * nq] * f;
      }
      EXPECT_LT(std::abs(sk - rk), 1e-10 * (1 + std::abs(rk))) << rk;
      EXPECT_LT(std::abs(sv - rv), 1e-10 * std::abs(rv)) << rv;
      // T_pq keeps the lower rows of its 2n_q-row array.
      EXPECT_EQ(T[(nq + j - 1)], mark);
    }
  }
  // A: observation at node i of p, source over q.
  for (int i : {1, 13, 31}) {
    const double t0 = 2 * kPi * (i - 1) / np;
    const cplx rv = reference(m, true, true, 1, p, t0, q, &density);
    cplx sv = 0;
    for (int j = 1; j <= nq; ++j) sv += A[(j - 1) + (i - 1) * nq] * density(2 * kPi * (j - 1) / nq);
    EXPECT_LT(std::abs(sv - rv), 1e-10 * std::abs(rv)) << "column " << i << " " << rv;
  }
}

// The fills of one profile are ostrelin's blocks in quelmara's convention:
// V and K (double layer) negated, K' and T as they are, K/K'/T in the first
// n rows of 2n-row arrays whose other rows keep what they held. The fills of
// the second medium are compared with ostrelin's fill of the first medium of
// a set-up built with the media exchanged. Complex and real wave numbers,
// with corners (piece test and corner terms).
TEST(SlotFills, OneProfileGivesOstrelinsBlocksInQuelmarasLayout) {
  const CornerTable ct = testing_graded::corner_table(4, {{1, -0.4}, {15, 0.3}});
  const cplx k1(3.9, 0.2), k2 = 6.1;
  const Media m(k1, k2, 0.44), swapped(k2, k1, 0.44);
  const int n = 27;
  const auto table = sine_table(n, 0.5);
  const Weights w(n);
  const cplx mark(-3, 5);
  struct Case {
    int fill;
    const Media* ost;  // the set-up of ostrelin's fill
    int medium;        // ostrelin's: 3 for the six-value fill
    double sK;         // sign of K relative to ostrelin's D
  };
  for (const Case c : {Case{0, &swapped, 1, -1}, Case{1, &m, 3, -1}, Case{2, &m, 2, 1}, Case{3, &swapped, 3, -1}}) {
    SCOPED_TRACE(c.fill);
    SlotBlocks b(n, mark);
    ASSERT_EQ(fill_slot(c.fill, m, table, n, ct, b), 0);
    std::vector<cplx> V(n * n), D(n * n), T(n * n);
    const Media& o = *c.ost;
    const GradedFillSetup os{o.kc, ct, o.eps};
    if (c.medium == 3) {
      ASSERT_EQ(FILMATRIX3(1, n, NodeView{table.data(), n, 1}, w.wlog.data(), w.wcot.data(),
                           {o.k1, o.k2, o.t1.data(), o.t2.data()}, V.data(), D.data(), T.data(), o.ew1, os),
                0);
    } else {
      ASSERT_EQ(FILMATRIX1(c.medium, n, NodeView{table.data(), n, 1}, w.wlog.data(),
                           {o.k1, o.k2, o.t1.data(), o.t2.data()}, V.data(), D.data(), c.medium == 2 ? o.ew2 : o.ew1,
                           os),
                0);
    }
    const int ld = c.fill == 0 ? n : 2 * n;
    double dv = 0, dk = 0, dt = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        dv = std::max(dv, std::abs(b.V[j + i * n] + V[j + i * n]));
        dk = std::max(dk, std::abs(b.K[j + i * ld] - c.sK * D[j + i * n]));
        if (c.medium == 3 && c.fill != 0) dt = std::max(dt, std::abs(b.T[j + i * ld] - T[j + i * n]));
        if (ld == 2 * n) {
          EXPECT_EQ(b.K[n + j + i * ld], mark);
        }
        if (c.fill == 2 || c.fill == 0) {
          EXPECT_EQ(b.T[j + i * 2 * n], mark);
        }
      }
    }
    EXPECT_LT(dv, 1e-14);
    EXPECT_LT(dk, 1e-14);
    EXPECT_LT(dt, 1e-14);
  }
}

TEST(SlotFills, OneAndEightThreadsGiveTheSameBlocks) {
  const CornerTable ct = testing_graded::corner_table(4, {{1, 0.35}});
  const Media m(cplx(3.9, 0.2), 6.1, 0.44);
  const int n = 37, nq = 23;
  const auto table = sine_table(n, 0.5), tq = sine_table(nq, 0.2, 1.4);
  const int saved = omp_get_max_threads();
  for (int which : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(which);
    std::vector<SlotBlocks> out;
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      SlotBlocks b(n);
      if (which == 4) {
        b.V.assign(nq * n, 0);
        ASSERT_EQ(FILPQMATRIX3(true, true,
                               {.np = n, .nq = nq, .p = NodeView{table.data(), n, 1}, .q = NodeView{tq.data(), nq, 1}},
                               m.k2, m.t2.data(), {b.V.data(), b.K.data(), b.T.data()}, m.ew2,
                               GradedFillSetup{m.kc, kSmooth, m.eps}),
                  0);
      } else {
        ASSERT_EQ(fill_slot(which, m, table, n, ct, b), 0);
      }
      out.push_back(std::move(b));
    }
    EXPECT_LE(max_difference(out[0].V, out[1].V), 1e-13);
    EXPECT_LE(max_difference(out[0].K, out[1].K), 1e-13);
    EXPECT_LE(max_difference(out[0].T, out[1].T), 1e-13);
  }
  omp_set_num_threads(saved);
}

}  // namespace
}  // namespace grating::coupled
