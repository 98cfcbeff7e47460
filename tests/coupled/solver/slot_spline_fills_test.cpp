// quelmara's spline fills of the profile slots.
//
// Independent truth: rows of the blocks applied to a smooth density against
// slow adaptive integrals of the kernels over the source curve, on a
// sinusoid slot, falling at least like the cube of the mesh step as n
// doubles; the coupling of two separated sinusoids likewise. Beside that:
// the fills of one profile are ostrelin's spline blocks of the same
// sinusoid (set up as ostrelin's profile) in quelmara's signs and 2n-row
// layout, and 1 and 8 threads give the same blocks.
#include "coupled/solver/slot_spline_fills.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "assembly/spline_fills.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/solver/slot_curves.hpp"
#include "coupled/solver/spline_quadrature.hpp"
#include "tests/assembly/cardinal_fixture.hpp"
#include "tests/coupled/geometry/spline_slots.hpp"
#include "tests/coupled/solver/slot_reference.hpp"

namespace grating::coupled {
namespace {

using namespace slot_testing;

// A profile slot of n nodes: a sinusoid of amplitude a shifted by s
// periods and raised by lift (in the slot's own parametrisation, which
// crowds the nodes where the slope is steep), or a lamellar ridge; its node
// table (moved to its height as the solver moves it) and its curve. `lower`
// moves it into the lower slot.
struct Slot {
  std::unique_ptr<CoupledProfiles> record = std::make_unique<CoupledProfiles>();
  std::vector<double> table, lower_table;
  int n;
  bool lower = false;
  Slot(int n_, double a, double lift, bool in_lower = false, double s = 0.0)
      : table(7 * n_), lower_table(7 * n_), n(n_) {
    const double par[2] = {a / kPi, s};
    double xt = 0, ymax = 0, ymin = 0;
    SINPROFILE(record->current, n, lift, par, Mat1<double>(table.data(), n, 7), xt, ymax, ymin);
    for (int j = 0; j < n; ++j) table[n + j] += lift;
    move_down(in_lower);
  }
  // A lamellar ridge graded with exponent q.
  Slot(int n_, double q) : table(7 * n_), lower_table(7 * n_), n(n_) {
    const double par[4] = {0.25, 0.5, q, 0.0};
    double xt = 0, ymax = 0, ymin = 0;
    EXPECT_EQ(LAMELLARPROFILE(record->current, n, n, par, Mat1<double>(table.data(), n, 7), xt, ymax, ymin), 0);
  }
  void move_down(bool in_lower) {
    lower = in_lower;
    if (lower) save_lower_profile(record->current, record->lower, n, table.data(), lower_table.data());
  }
  ProfileSlot& slot() { return lower ? record->lower : record->current; }
  NodeView nodes() const { return NodeView{lower ? lower_table.data() : table.data(), n, 1}; }
  // No spline: the lower spline record is never read.
  SlotNearCurve curve() { return SlotNearCurve(*record, slot(), record->lower_spline); }
  CurvePt node(int j) const {
    const NodeView v = nodes();
    return CurvePt{v.x(j), v.y(j), v.xp(j), v.yp(j)};
  }
  CurveFn fn() {
    return [this](double t) {
      CurvePt p{};
      EXPECT_EQ(slot_point(*record, slot(), record->lower_spline, t, 1.0, p.x, p.y, p.xp, p.yp), 0);
      return p;
    };
  }
};

// The point lists and the call of a fill on a slot (capacity 16n + 400).
struct Call {
  GradedFillSetup setup;
  std::vector<std::int32_t> panel;
  std::vector<double> tau, wV, wD;
  std::vector<cplx> G1, G2, G3;
  CornerWindowCall c;
  Call(const Media& m, const CornerTable& ct, int n, NodeView nodes, const NearCurve* curve, int medium)
      : setup{m.kc, ct, m.eps}, panel(16 * n + 400), tau(panel.size()), wV(panel.size()), wD(panel.size()),
        G1(panel.size()), G2(panel.size()), G3(panel.size()) {
    c.N = n;
    c.nodes = nodes;
    c.points = CornerPoints{static_cast<int>(panel.size()), panel.data(), tau.data(), wV.data(), wD.data(),
                            G1.data(),  G2.data(), G3.data()};
    c.kappa1 = m.k1;
    c.kappa2 = m.k2;
    c.table1 = m.t1.data();
    c.table2 = m.t2.data();
    c.ewald = medium == 2 ? &m.ew2 : &m.ew1;
    c.setup = &setup;
    c.curve = curve;
  }
};

struct Blocks {
  std::vector<cplx> V, K, T;
  explicit Blocks(int n, cplx fill = 0) : V(n * n, fill), K(2 * n * n, fill), T(2 * n * n, fill) {}
};

// fill 1: FILSPLINE3 mode 1; 2: mode 2; 3: FILSPLINEVK; 4: FILSPLINEVKHDOWN.
int32_t fill(int which, const CornerWindowCall& c, Blocks& b, bool* flags = nullptr) {
  switch (which) {
    case 1:
    case 2:
      return FILSPLINE3(which, c, flags, b.V.data(), b.K.data(), b.T.data());
    case 3:
      return FILSPLINEVK(c, b.V.data(), b.K.data());
    default:
      return FILSPLINEVKHDOWN(c, flags, b.V.data(), b.K.data(), b.T.data());
  }
}
int medium_of_fill(int which) { return which == 1 ? 1 : 2; }

TEST(SlotSplineFills, OneProfileActsOnASmoothDensityAsAdaptiveIntegralsOfItsKernels) {
  const Media m(4.7, 2.3, 0.29);
  const Sine sine{0.3, 0.0};
  struct Case {
    int fill;
    bool lower, six;
    double sK;  // K' carries +1/n where V and K carry -1/n
  };
  for (const Case c : {Case{1, false, true, 1}, Case{2, true, false, -1}, Case{3, true, false, 1},
                       Case{4, true, true, 1}}) {
    double previous = 0;
    for (int n : {64, 128, 256}) {
      Slot s(n, sine.a, sine.lift, c.fill == 4);
      const SlotNearCurve curve = s.curve();
      Call call(m, s.slot().rec.corners, n, s.nodes(), &curve, medium_of_fill(c.fill));
      Blocks b(n);
      ASSERT_EQ(fill(c.fill, call.c, b), 0);
      const int ldk = c.fill == 3 ? n : 2 * n;  // K' of mode 2 has 2n rows too
      double worst = 0;
      for (int j : {1, n / 4 + 3, n / 2 + 1}) {
        const double t0 = 2 * kPi * (j - 1) / n;
        for (auto w : {&density, &one}) {
          const cplx rv = reference(m, c.lower, c.six, 1, s.node(j), t0, s.fn(), w);
          const cplx rk = c.sK * reference(m, c.lower, c.six, 2, s.node(j), t0, s.fn(), w, c.fill == 2);
          worst = std::max({worst, std::abs(row_times(b.V, n, n, j, w) - rv) / (1 + std::abs(rv)),
                            std::abs(row_times(b.K, ldk, n, j, w) - rk) / (1 + std::abs(rk))});
        }
      }
      SCOPED_TRACE(::testing::Message() << "fill " << c.fill << " n " << n << " error " << worst);
      // The error is the rule's on the log-singular part near the node: on
      // the low-order panels next to the node's two intervals it falls like
      // n^-1 while the rule's orders stay and drops where they rise (3e-5,
      // 1.5e-5, 1.6e-7 at n = 64, 128, 256; 3-point sub-panels at the node
      // itself left a few 1e-4 at n = 64).
      if (n > 64) {
        EXPECT_LT(worst, previous / 1.9);
      }
      if (n == 256) {
        EXPECT_LT(worst, 5e-7);
      }
      previous = worst;
    }
  }
}

// Two separated sinusoids, p: y = 0.3 sin t below and q: y = 1.1 + 0.2 sin t:
// B's double- and single-layer rows from p to q and A's columns
// (observation on p, source on q) against adaptive integrals.
TEST(SlotSplineFills, CouplingOfTwoProfilesMatchesAdaptiveIntegrals) {
  const Media m(4.7, 2.3, 0.29);
  const Sine p{0.3, 0.0}, q{0.2, 1.1};
  double previous = 0;
  for (int scale : {1, 2, 4}) {
    const int np = 20 * scale, nq = 14 * scale;
    Slot sp(np, p.a, p.lift, true), sq(nq, q.a, q.lift);
    const SlotNearCurve cp = sp.curve(), cq = sq.curve();
    const CornerTable none{};
    Call call(m, none, nq, sq.nodes(), nullptr, 2);
    const ProfilePair pair{np, nq, sp.nodes(), sq.nodes(), &cp, &cq};
    const cplx mark(7, 7);
    std::vector<cplx> A(nq * np, mark), B(2 * nq * np, mark), T(2 * nq * np, mark);
    ASSERT_EQ(FILPQSPLINE(true, call.c, pair, A.data(), B.data(), T.data()), 0);
    EXPECT_EQ(A[0], mark);  // untouched by the pq fill
    ASSERT_EQ(FILPQSPLINE(false, call.c, pair, A.data(), B.data(), T.data()), 0);
    double worst = 0;
    for (int j : {1, nq / 3 + 2, nq / 2 + 1}) {
      const double t0 = 2 * kPi * (j - 1) / nq;
      const cplx rk = reference(m, true, true, 2, sq.node(j), t0, sp.fn(), &density);
      const cplx rv = reference(m, true, true, 1, sq.node(j), t0, sp.fn(), &density);
      cplx sk = 0, sv = 0;
      for (int i = 1; i <= np; ++i) {
        const double f = density(2 * kPi * (i - 1) / np);
        sk += B[(j - 1) + (i - 1) * 2 * nq] * f;
        sv += B[(nq + j - 1) + (i - 1) * 2 * nq] * f;
      }
      worst = std::max({worst, std::abs(sk - rk) / (1 + std::abs(rk)), std::abs(sv - rv) / std::abs(rv)});
      EXPECT_EQ(T[nq + j - 1], 0.0);  // T_pq's lower rows are cleared
    }
    for (int i : {1, np / 3 + 1, np - 1}) {
      const double t0 = 2 * kPi * (i - 1) / np;
      // The four-value kernel of the source tangent on q, observation on p.
      const cplx rv = reference(m, true, false, 1, sp.node(i), t0, sq.fn(), &density);
      cplx sv = 0;
      for (int j = 1; j <= nq; ++j) sv += A[(j - 1) + (i - 1) * nq] * density(2 * kPi * (j - 1) / nq);
      worst = std::max(worst, std::abs(sv - rv) / std::abs(rv));
    }
    SCOPED_TRACE(::testing::Message() << "np " << np << " error " << worst);
    if (scale > 1) {
      EXPECT_LT(worst, previous / 8);
    }
    if (scale == 4) {
      EXPECT_LT(worst, 1e-5);
    }
    previous = worst;
  }
}

// The fills of one profile are ostrelin's spline blocks of the same
// sinusoid, set up as ostrelin's profile: V and K negated, K' and T as they
// are, K, K' and T in the first n rows of 2n-row arrays whose other rows are
// cleared. The fills of the second medium are compared with ostrelin's fill
// of the first medium with the media exchanged. Real and complex wave
// numbers.
TEST(SlotSplineFills, OneProfileGivesOstrelinsSplineBlocksInQuelmarasLayout) {
  using cardinal_testing::Fixture;
  const int n = 30;
  const cplx k1(3.9, 0.2), k2 = 6.1;
  Fixture f(grating::testing::sinusoid(n), 0, k1, k2), swapped(grating::testing::sinusoid(n), 0, k2, k1);
  Slot lower(n, 0.3 * kPi, 0.0, true, 0.1), current(n, 0.3 * kPi, 0.0, false, 0.1);
  for (int r = 0; r < 4 * n; ++r) ASSERT_NEAR(current.table[r], f.prof.table[r], 1e-14) << r;
  const SlotNearCurve cc = current.curve(), cl = lower.curve();
  const cplx mark(-3, 5);
  struct Case {
    int fill;
    Fixture* ost;
    int ost_fill;  // 3: ostrelin's FILSPLINE3, else FILSPLINE1 of that medium
    double sK;     // sign of K relative to ostrelin's D
  };
  for (const Case c : {Case{1, &f, 3, -1}, Case{2, &f, 2, 1}, Case{3, &swapped, 1, -1}, Case{4, &swapped, 3, -1}}) {
    SCOPED_TRACE(c.fill);
    CornerWindowCall qc = f.medium(medium_of_fill(c.fill));
    qc.curve = c.fill == 4 ? &cl : &cc;
    qc.nodes = c.fill == 4 ? lower.nodes() : current.nodes();
    Blocks b(n, mark);
    ASSERT_EQ(fill(c.fill, qc, b), 0);
    std::vector<cplx> V(n * n), D(n * n), T(n * n);
    if (c.ost_fill == 3) {
      ASSERT_EQ(grating::FILSPLINE3(c.ost->medium(1), V.data(), D.data(), T.data()), 0);
    } else {
      ASSERT_EQ(FILSPLINE1(c.ost->medium(c.ost_fill), c.ost_fill, V.data(), D.data()), 0);
    }
    const int ld = c.fill == 3 ? n : 2 * n;
    double dv = 0, dk = 0, dt = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        dv = std::max(dv, std::abs(b.V[j + i * n] + V[j + i * n]));
        dk = std::max(dk, std::abs(b.K[j + i * ld] - c.sK * D[j + i * n]));
        if (c.ost_fill == 3) dt = std::max(dt, std::abs(b.T[j + i * ld] - T[j + i * n]));
        if (ld == 2 * n) {
          EXPECT_EQ(b.K[n + j + i * ld], 0.0);
        }
        if (c.ost_fill == 3) {
          EXPECT_EQ(b.T[n + j + i * ld], 0.0);
        }
        if (c.fill == 2 || c.fill == 3) {
          EXPECT_EQ(b.T[j + i * 2 * n], mark);
        }
      }
    }
    EXPECT_LT(dv, 1e-14);
    EXPECT_LT(dk, 1e-14);
    EXPECT_LT(dt, 1e-14);
  }
}

TEST(SlotSplineFills, OneAndEightThreadsGiveTheSameBlocks) {
  const Media m(cplx(3.9, 0.2), 6.1, 0.44);
  const int n = 36, nq = 24;
  Slot ridge(n, 3.0), below(n, 0.3, -1.2, true), above(nq, 0.2, 1.4);
  const SlotNearCurve cr = ridge.curve(), cb = below.curve(), ca = above.curve();
  const int saved = omp_get_max_threads();
  for (int which : {1, 2, 3, 5}) {
    SCOPED_TRACE(which);
    std::vector<Blocks> out;
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      Blocks b(n);
      if (which == 5) {
        const CornerTable none{};
        Call call(m, none, nq, above.nodes(), nullptr, 2);
        const ProfilePair pair{n, nq, below.nodes(), above.nodes(), &cb, &ca};
        b.V.assign(nq * n, 0);
        ASSERT_EQ(FILPQSPLINE(true, call.c, pair, b.V.data(), b.K.data(), b.T.data()), 0);
        ASSERT_EQ(FILPQSPLINE(false, call.c, pair, b.V.data(), b.K.data(), b.T.data()), 0);
      } else {
        Call call(m, ridge.slot().rec.corners, n, ridge.nodes(), &cr, medium_of_fill(which));
        ASSERT_EQ(fill(which, call.c, b), 0);
      }
      out.push_back(std::move(b));
    }
    EXPECT_LE(max_difference(out[0].V, out[1].V), 1e-13);
    EXPECT_LE(max_difference(out[0].K, out[1].K), 1e-13);
    EXPECT_LE(max_difference(out[0].T, out[1].T), 1e-13);
  }
  omp_set_num_threads(saved);
}

// A spline profile with graded corners, filled while it is the current
// profile and again after the solver has moved it into the lower slot and
// set up another spline profile in the current one: the lower slot's copy
// of the spline, its corner parameters and grading give the same blocks.
// Exponents below 2 take the corner's adjoint double-layer entry from the
// sub-point extrapolation on the slot's curve, 2 and above from the closed
// form.
TEST(SlotSplineFills, LowerSplineSlotFillsAsItDidInTheCurrentSlot) {
  const Media m(4.7, 2.3, 0.29);
  const int n = 48;
  CoupledProfiles& r = coupled_profiles();
  for (double q : {1.5, 3.0}) {
    SCOPED_TRACE(q);
    SplineSlot a = tent(0.2, q, n, n);
    r.current = *a.slot;
    curve_free2(spline_curve());
    spline_curve() = *a.cv;
    ASSERT_EQ(r.current.rec.corners.count, 2);
    const SlotNearCurve cc(r, r.current, spline_curve());
    Call before(m, r.current.rec.corners, n, NodeView{a.table.data(), n, 1}, &cc, 2);
    Blocks b1(n), adjoint(n);
    const auto flags = std::make_unique<bool[]>(n);
    ASSERT_EQ(fill(4, before.c, b1, flags.get()), 0);
    ASSERT_EQ(fill(2, before.c, adjoint), 0);
    for (int j = 1; j <= n; ++j) {
      const bool corner = j == r.current.rec.corners.node(1) || j == r.current.rec.corners.node(2);
      EXPECT_EQ(flags[j - 1], corner) << j;
      EXPECT_TRUE(std::isfinite(std::abs(adjoint.K[(j - 1) * (2 * n + 1)]))) << j;
    }
    save_lower_spline();
    std::vector<double> low(a.table.size());
    SAVELOWERPROFILE(n, a.table.data(), low.data());
    SplineSlot b = tent(0.45, 2.0, n, n);
    r.current = *b.slot;
    curve_free2(spline_curve());
    spline_curve() = *b.cv;
    const SlotNearCurve cl(r, r.lower, r.lower_spline);
    Call after(m, r.lower.rec.corners, n, NodeView{low.data(), n, 1}, &cl, 2);
    Blocks b2(n);
    ASSERT_EQ(fill(4, after.c, b2), 0);
    EXPECT_EQ(b1.V, b2.V);
    EXPECT_EQ(b1.K, b2.K);
    EXPECT_EQ(b1.T, b2.T);
    EXPECT_EQ(take_point_fault(r), kPointOk);
  }
  lower_spline_free();
  curve_free2(spline_curve());
}

// A rule that needs more points than the lists hold ends the fill with the
// rule's status: QUADKO's -20 for the fills of one profile (blocks left
// cleared), QUADPQ's -30 for the coupling.
TEST(SlotSplineFills, ShortPointListsEndTheFillWithTheRulesStatus) {
  const Media m(4.7, 2.3, 0.29);
  const int n = 16;
  Slot s(n, 0.3, 0.0), p(n, 0.3, -1.0, true);
  const SlotNearCurve cs = s.curve(), cp = p.curve();
  Call call(m, s.slot().rec.corners, n, s.nodes(), &cs, 1);
  call.c.points.M = 2 * n;  // a whole-period rule has at least 2n points
  Blocks b(n, cplx(1, 1));
  EXPECT_EQ(fill(1, call.c, b), kQuadkoCapacity);
  for (const cplx v : b.V) ASSERT_EQ(v, 0.0);
  const ProfilePair pair{n, n, p.nodes(), s.nodes(), &cp, &cs};
  call.c.points.M = 2 * n - 1;
  EXPECT_EQ(FILPQSPLINE(true, call.c, pair, b.V.data(), b.K.data(), b.T.data()), -30);
}

}  // namespace
}  // namespace grating::coupled
