// The kink treatment of the single-layer density at corners: the weight
// factors of the nodes next to a kink against slow reference integrals of
// kinked integrands (with and without the density's bounded part), the exponent from the corner's angle, the window basis
// on kinked densities, which corners are treated, and the change of unknown
// on the blocks.
#include "assembly/corner_kink.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "assembly/corner_windows.hpp"
#include "common/math_constants.hpp"
#include "tests/assembly/quadrature_reference.hpp"

namespace grating {
namespace {

using testing::Kronrod;

// A smooth periodic bump on [-1/2, 1/2] (all derivatives vanish at the
// ends), so that |t|^beta G(t) has its only irregular point at t = 0. The
// two sides may carry different factors, as a corner's legs do.
long double bump(long double t) { return std::exp(-1.0L / (1.0L - 4.0L * t * t)); }
struct Kinked {
  double beta, left, right;
  long double operator()(long double t) const {
    if (std::fabs(t) >= 0.5L) return 0.0L;
    const long double side = t < 0 ? left : right;
    return std::pow(std::fabs(t), static_cast<long double>(beta)) * side * bump(t) * (1.3L + std::sin(6.0L * t));
  }
};

// The periodic trapezoid rule with M nodes, a node at 0, and the nodes next
// to it weighted by `factor`.
double trapezoid(const Kinked& f, int M, double factor) {
  const double h = 1.0 / M;
  long double s = 0.0L;
  for (int j = -M / 2; j < M / 2; ++j) s += (j == 1 || j == -1 ? factor : 1.0) * f(j * h);
  return static_cast<double>(s * h);
}

TEST(CornerKink, WeightFactorRemovesTheKinksLeadingTrapezoidError) {
  // beta: a ridge top graded with q = 3 (1) and q = 4 (5/3), a 270-degree
  // corner with q = 2 (1/3), a non-integer beyond 2; equal and unequal legs.
  const Kinked cases[] = {{1.0, 1.0, 1.0}, {5.0 / 3.0, 1.0, 1.0}, {1.0 / 3.0, 1.0, 1.0},
                          {2.5, 1.0, 1.0}, {1.0, 0.6, 1.4},       {5.0 / 3.0, 1.5, 0.5}};
  for (const Kinked& f : cases) {
    SCOPED_TRACE(::testing::Message() << "beta " << f.beta << " legs " << f.left << ", " << f.right);
    const long double exact = Kronrod::integrate(f, -0.5L, 0.5L, {0.0L}, 1e-15L);
    const double factor = kink_weight_factor(f.beta);
    double plain_before = 0.0, fixed_before = 0.0;
    for (int M = 128; M <= 2048; M *= 2) {
      const double plain = std::abs(trapezoid(f, M, 1.0) - static_cast<double>(exact));
      const double fixed = std::abs(trapezoid(f, M, factor) - static_cast<double>(exact));
      // The plain rule errs by 2 zeta(-beta) G(0) h^(beta+1), G(0) the mean
      // of the legs' factors times 1.3 bump(0).
      const double h = 1.0 / M;
      const double leading = std::abs(std::riemann_zeta(-f.beta)) * (f.left + f.right) * 1.3 * std::exp(-1.0) *
                             std::pow(h, f.beta + 1);
      if (M >= 256) {
        EXPECT_NEAR(plain / leading, 1.0, 0.05) << M;
      }
      EXPECT_LT(fixed, plain / 20) << M;
      // Rates where the errors stand above the reference's accuracy.
      if (M > 128 && fixed > 1e-14) {
        EXPECT_NEAR(std::log2(plain_before / plain), f.beta + 1, 0.1) << M;
        // At least one order more (two with equal legs).
        EXPECT_GT(std::log2(fixed_before / fixed), f.beta + 1.9) << M;
      }
      plain_before = plain;
      fixed_before = fixed;
    }
  }
}

// The density next to a corner as it is on the graded mesh: the kink
// a |t|^beta plus the bounded part of psi times the speed, c |t|^p, with
// another a and c on each leg, times a smooth even factor.
struct KinkedWithBoundedPart {
  double beta, p, a_left, a_right, c_left, c_right;
  long double operator()(long double t) const {
    if (std::fabs(t) >= 0.5L) return 0.0L;
    const long double a = t < 0 ? a_left : a_right, c = t < 0 ? c_left : c_right;
    const long double at = std::fabs(t);
    return (a * std::pow(at, static_cast<long double>(beta)) + c * std::pow(at, static_cast<long double>(p))) *
           bump(t) * (1.3L + std::cos(6.0L * t));
  }
};

// The periodic trapezoid rule with M nodes, a node at 0, and the nodes one
// and two steps from it weighted by f1 and f2.
double trapezoid(const KinkedWithBoundedPart& f, int M, double f1, double f2) {
  const double h = 1.0 / M;
  long double s = 0.0L;
  for (int j = -M / 2; j < M / 2; ++j) s += (std::abs(j) == 1 ? f1 : std::abs(j) == 2 ? f2 : 1.0) * f(j * h);
  return static_cast<double>(s * h);
}

TEST(CornerKink, WeightsLeaveTheBoundedPartAlone) {
  // The one-node factor removes the kink's h^(beta+1) but adds
  // -zeta(-beta) h^(p+1) (c_left + c_right) G(0) from the bounded part,
  // which the plain rule integrates to high order for even p: N^-3 at
  // q = 3. The two-node weights leave only higher terms. beta: a ridge top with
  // q = 3 (p = 2), a triangle's apex with q = 3, a ridge top with q = 2
  // (p = 1).
  const KinkedWithBoundedPart cases[] = {
      {1.0, 2.0, 1.0, 1.0, 0.7, 1.6}, {1.0, 2.0, 0.8, 1.2, -0.5, 1.1}, {1.35, 2.0, 1.0, 0.9, 1.4, 0.6},
      {1.0 / 3.0, 1.0, 1.0, 1.0, 0.9, 1.3}};
  for (const KinkedWithBoundedPart& f : cases) {
    SCOPED_TRACE(::testing::Message() << "beta " << f.beta << " p " << f.p);
    const long double exact = Kronrod::integrate(f, -0.5L, 0.5L, {0.0L}, 1e-16L);
    const KinkWeights w = kink_weights(f.beta, f.p);
    const double one = kink_weight_factor(f.beta);
    double one_before = 0.0, two_before = 0.0;
    for (int M = 128; M <= 2048; M *= 2) {
      const double e_one = std::abs(trapezoid(f, M, one, 1.0) - static_cast<double>(exact));
      const double e_two = std::abs(trapezoid(f, M, w.near, w.next) - static_cast<double>(exact));
      // The one-node rule's error is the bounded part's term: the plain
      // rule's own, zeta(-p) (c_left + c_right) G(0) h^(p+1) (none for
      // even p), and what the factor adds, -zeta(-beta) times the same.
      const double h = 1.0 / M;
      const double bounded = std::abs(std::riemann_zeta(-f.p) - std::riemann_zeta(-f.beta)) *
                             (f.c_left + f.c_right) * 2.3 * std::exp(-1.0) * std::pow(h, f.p + 1);
      // From M = 512 on, where the next terms (h^(beta+3): the two-node
      // weights do not fit |t|^(beta+2)) have fallen below it.
      if (M >= 512) {
        EXPECT_NEAR(e_one / bounded, 1.0, 0.1) << M;
        EXPECT_LT(e_two, e_one / 4) << M;
        EXPECT_NEAR(std::log2(one_before / e_one), f.p + 1, 0.15) << M;
        if (e_two > 1e-15) {
          EXPECT_GT(std::log2(two_before / e_two), f.p + 1.9) << M;
        }
      }
      one_before = e_one;
      two_before = e_two;
    }
  }
}

// The periodic trapezoid rule with M nodes, a node at 0, and the nodes one,
// two and three steps from it weighted by w.
double trapezoid(const Kinked& f, int M, const KinkWeights& w) {
  const double h = 1.0 / M;
  long double s = 0.0L;
  for (int j = -M / 2; j < M / 2; ++j) {
    const int a = std::abs(j);
    s += (a == 1 ? w.near : a == 2 ? w.next : a == 3 ? w.third : 1.0) * f(j * h);
  }
  return static_cast<double>(s * h);
}

TEST(CornerKink, BoundedPartCloseAboveTheKinkTakesThreeNodesOnItsSeries) {
  // The top corners of trapezoids graded with q = 3 whose sides rise by
  // 26.6 and 30 degrees (beta 1.61 and 1.57, p = 2 within 1/2 above): the
  // weights are exact on |t|^beta, |t|^(beta+1) and |t|^(beta+2).
  for (const double term : {-0.1476, -1.0 / 6.0}) {
    const double beta = corner_kink_exponent(term, 3.0);
    SCOPED_TRACE(::testing::Message() << "beta " << beta);
    const KinkWeights w = kink_weights(beta, 2.0);
    ASSERT_NE(w.third, 1.0);
    for (int k = 0; k < 3; ++k) {
      const double e = beta + k;
      EXPECT_NEAR((w.near - 1.0) + std::pow(2.0, e) * (w.next - 1.0) + std::pow(3.0, e) * (w.third - 1.0),
                  -std::riemann_zeta(-e), 1e-14);
    }
    // A kink with other factors on its legs and a kernel with an odd part
    // (terms |t|^(beta+1) G'(0)): the pair of weights exact on beta and p
    // leaves h^(beta+2); the three nodes leave h^(beta+4), from M = 128 on,
    // where the higher terms, on which the three nodes err more, have
    // fallen below.
    const double z = -std::riemann_zeta(-beta), w2 = z / (std::pow(2.0, beta) - 4.0);
    const KinkWeights pair{1.0 + z - std::pow(2.0, beta) * w2, 1.0 + w2};
    const Kinked f{beta, 0.6, 1.4};
    const long double exact = Kronrod::integrate(f, -0.5L, 0.5L, {0.0L}, 1e-17L);
    double three_before = 0.0;
    for (int M = 128; M <= 256; M *= 2) {
      const double e_pair = std::abs(trapezoid(f, M, pair) - static_cast<double>(exact));
      const double e_three = std::abs(trapezoid(f, M, w) - static_cast<double>(exact));
      EXPECT_LT(e_three, e_pair / 10) << M;
      if (M > 128) {
        EXPECT_GT(std::log2(three_before / e_three), beta + 3.5) << M;
      }
      three_before = e_three;
    }
  }
  // Where p is odd its own term -zeta(-p) is removed by the pair: a
  // 206-degree corner graded with q = 2 (beta 0.74, p = 1).
  const double beta = corner_kink_exponent(-0.1476, 2.0);
  const KinkWeights odd = kink_weights(beta, 1.0);
  EXPECT_EQ(odd.third, 1.0);
  EXPECT_NEAR((odd.near - 1.0) + std::pow(2.0, beta) * (odd.next - 1.0), -std::riemann_zeta(-beta), 1e-15);
  EXPECT_NEAR((odd.near - 1.0) + 2.0 * (odd.next - 1.0), 1.0 / 12.0, 1e-15);
}

TEST(CornerKink, ExponentAndFactorFollowTheOpeningAngle) {
  // A ridge's top corners (right turns, the region above opens by 3 pi/2).
  EXPECT_DOUBLE_EQ(corner_kink_exponent(-0.5, 3.0), 1.0);
  EXPECT_NEAR(corner_kink_exponent(-0.5, 4.0), 5.0 / 3.0, 1e-15);
  EXPECT_NEAR(kink_weight_factor(1.0), 1.0 + 1.0 / 12.0, 1e-15);
  // Its bottom corners (left turns, pi/2 above): the bounded part of the
  // density leads, with q - 1.
  EXPECT_DOUBLE_EQ(corner_kink_exponent(0.5, 3.0), 2.0);
  EXPECT_DOUBLE_EQ(corner_kink_exponent(0.5, 4.0), 3.0);
  EXPECT_NEAR(kink_weight_factor(3.0), 1.0 - 1.0 / 120.0, 1e-15);
  // Even exponents are smooth; none at or below 0; none for rounding.
  EXPECT_EQ(kink_weight_factor(2.0), 1.0);
  EXPECT_EQ(kink_weight_factor(4.0 + 1e-14), 1.0);
  EXPECT_EQ(kink_weight_factor(0.0), 1.0);
  EXPECT_EQ(kink_weight_factor(-0.3), 1.0);
  EXPECT_EQ(kink_weight_factor(std::nan("")), 1.0);
  // A non-integer exponent against the reflection formula
  // zeta(-b) = -2 (2 pi)^(-b-1) sin(pi b/2) Gamma(b + 1) zeta(b + 1).
  const double b = 5.0 / 3.0;
  const double reflected = -2.0 * std::pow(math::kTwoPi, -b - 1) * std::sin(math::kPi * b / 2) * std::tgamma(b + 1) *
                           std::riemann_zeta(b + 1);
  EXPECT_NEAR(kink_weight_factor(b), 1.0 - reflected, 1e-14);
  // Two nodes a side: 7/6 and 23/24 at a ridge top with q = 3; the one-node
  // factor where the bounded part leads or nearly (its weights would grow
  // without bound); nothing where there is nothing to remove.
  const KinkWeights top = kink_weights(1.0, 2.0);
  EXPECT_NEAR(top.near, 7.0 / 6.0, 1e-15);
  EXPECT_NEAR(top.next, 23.0 / 24.0, 1e-15);
  const KinkWeights led = kink_weights(1.5, 1.5), near_led = kink_weights(1.3, 1.5);
  EXPECT_EQ(led.near, kink_weight_factor(1.5));
  EXPECT_EQ(led.next, 1.0);
  EXPECT_EQ(near_led.near, kink_weight_factor(1.3));
  EXPECT_EQ(near_led.next, 1.0);
  // With q = 4 (p = 3) the bounded part's own term is removed too:
  // w1 + 2^beta w2 = -zeta(-beta), w1 + 8 w2 = -zeta(-3) = -1/120.
  const KinkWeights spike = kink_weights(1.2, 3.0);
  EXPECT_NEAR((spike.near - 1.0) + std::pow(2.0, 1.2) * (spike.next - 1.0), -std::riemann_zeta(-1.2), 1e-15);
  EXPECT_NEAR((spike.near - 1.0) + 8.0 * (spike.next - 1.0), -1.0 / 120.0, 1e-15);
  const KinkWeights even = kink_weights(2.0, 3.0);
  EXPECT_EQ(even.near, 1.0);
  EXPECT_EQ(even.next, 1.0);
}

// One corner at node c of an N-node mesh (ND = 1).
CornerTable one_corner(int c, double term, double q) {
  CornerTable ct;
  ct.count = 1;
  ct.node(1) = c;
  ct.term(1) = term;
  ct.refinement(1) = q;
  return ct;
}

TEST(CornerKink, BasisReproducesKinkedDensitiesNextToTheCorner) {
  const int N = 48, m = 4, c = 20;
  const double h = math::kTwoPi / N, tc = (c - 1) * h;
  // A ridge's top corner with q = 3 (beta 1: powers 1, 2, 3), an obtuse
  // one (beta 1.4, with the bounded part's 2: powers 1.4, 2, 2.4) and the
  // top of a trapezoid's side (beta 1.61: 1.61, 2, 2.61).
  for (const double term : {-0.5, -0.25, -0.148}) {
    const KinkTable t = kink_table(one_corner(c, term, 3.0), N, 1, m);
    ASSERT_EQ(t.corners.size(), 1u);
    const double beta = t.corners[0].beta;
    // The density's expansion, with other coefficients on each side (s in
    // mesh steps): |s|^beta, the bounded part s^2 and |s|^(beta + 1).
    const auto g = [beta](double s) {
      const double a = std::abs(s);
      return s > 0 ? std::pow(a, beta) * (1.0 + 0.3 * a) - 0.2 * a * a
                   : std::pow(a, beta) * (2.0 - 0.1 * a) + 0.05 * a * a;
    };
    // The four intervals [c-2, c-1] .. [c+1, c+2] (interval nu runs from
    // node nu + 1), from one side's nodes only.
    for (const int nu : {c - 3, c - 2, c - 1, c}) {
      for (const double x : {0.0, 0.1, 0.5, 0.93}) {
        const double tau = (nu + x) * h;
        KinkBasis b;
        ASSERT_TRUE(kink_basis(t, nu, tau, b));
        ASSERT_EQ(b.n, 3);
        double sum = 0.0;
        for (int k = 0; k < b.n; ++k) {
          EXPECT_EQ(b.col[k] > c, nu >= c - 1) << nu << " " << x;
          sum += b.w[k] * g(b.col[k] - c);
        }
        EXPECT_NEAR(sum, g((tau - tc) / h), 1e-12) << term << " " << nu << " " << x;
      }
    }
    // Intervals further out are not the basis's.
    KinkBasis b;
    EXPECT_FALSE(kink_basis(t, c + 1, (c + 1.5) * h, b));
    EXPECT_FALSE(kink_basis(t, c - 4, (c - 3.5) * h, b));
  }
  // A trapezoid's bottom corner, where the bounded part leads: s^2 with
  // its own factor on each side, the kink's |s|^2.52 and |s|^3.
  const KinkTable t = kink_table(one_corner(c, 0.1476, 3.0), N, 1, m);
  ASSERT_EQ(t.corners.size(), 1u);
  const double k = t.corners[0].beta;
  const auto g = [k](double s) {
    const double a = std::abs(s);
    return s > 0 ? 0.7 * a * a + std::pow(a, k) - 0.2 * a * a * a : 1.1 * a * a + std::pow(a, k) + 0.05 * a * a * a;
  };
  for (const int nu : {c - 3, c - 2, c - 1, c}) {
    for (const double x : {0.0, 0.3, 0.77}) {
      const double tau = (nu + x) * h;
      KinkBasis b;
      ASSERT_TRUE(kink_basis(t, nu, tau, b));
      double sum = 0.0;
      for (int j = 0; j < b.n; ++j) sum += b.w[j] * g(b.col[j] - c);
      EXPECT_NEAR(sum, g((tau - tc) / h), 1e-12) << nu << " " << x;
    }
  }
}

TEST(CornerKink, TableTreatsOnlyCornersItCanServe) {
  const int N = 48, m = 4;
  EXPECT_EQ(kink_table(one_corner(20, -0.5, 3.0), N, 1, m).corners.size(), 1u);
  EXPECT_EQ(kink_table(one_corner(1, -0.5, 3.0), N, 1, m).corners.size(), 1u);  // at the seam
  // No grading: nothing to treat. An exponent beyond the cap (a ridge's
  // top graded with q = 4: 5/3), one within it (an obtuse corner of 153
  // degrees graded with q = 3: 1.61). Narrow windows, a coarse mesh, or the
  // seam between the corner and the nodes the basis reads: left alone.
  EXPECT_TRUE(kink_table(one_corner(20, -0.5, 1.0), N, 1, m).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(20, -0.5, 4.0), N, 1, m).corners.empty());
  EXPECT_EQ(kink_table(one_corner(20, -0.148, 3.0), N, 1, m).corners.size(), 1u);
  // Beyond the cap, graded with q = 3, as far as the three nodes on the
  // kink's own series reach (1/4 below p = 2): a corner turning by 20
  // degrees (beta 1.70) is treated with them, one turning by 15 (1.77) is
  // not; graded with q = 5 a kink as far below p = 4 (3.51) is not either.
  const KinkTable twenty = kink_table(one_corner(20, -1.0 / 9.0, 3.0), N, 1, m);
  ASSERT_EQ(twenty.corners.size(), 1u);
  EXPECT_NEAR(twenty.corners[0].beta, 1.7, 1e-12);
  EXPECT_NE(twenty.corners[0].factor3, 1.0);
  EXPECT_TRUE(kink_table(one_corner(20, -1.0 / 12.0, 3.0), N, 1, m).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(20, -5.0 / 46.0, 5.0), N, 1, m).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(20, -0.5, 3.0), N, 1, 2).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(5, -0.5, 3.0), 15, 1, m).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(47, -0.5, 3.0), N, 1, m).corners.empty());
  // Where the bounded part leads, the basis alone (weights 1, only the
  // window's rows): a trapezoid's bottom corner graded with q = 3 (kink
  // 2.52 over p = 2). Not at a right angle (5 over 2), nor with q = 4
  // (3.69 over 3). A kinked corner's rows past the window take its entries.
  const KinkTable led = kink_table(one_corner(20, 0.1476, 3.0), N, 1, m);
  ASSERT_EQ(led.corners.size(), 1u);
  const KinkedCorner& b = led.corners[0];
  EXPECT_NEAR(b.beta, 3.0 / (1.0 - 0.1476) - 1.0, 1e-15);
  EXPECT_EQ(b.factor, 1.0);
  EXPECT_EQ(b.factor2, 1.0);
  EXPECT_EQ(b.factor3, 1.0);
  EXPECT_FALSE(has_next_rows(&led, 20));
  EXPECT_EQ(b.e[0], 2.0);
  EXPECT_EQ(b.e[1], b.beta);
  EXPECT_EQ(b.e[2], 3.0);
  EXPECT_TRUE(kink_table(one_corner(20, 0.5, 3.0), N, 1, m).corners.empty());
  EXPECT_TRUE(kink_table(one_corner(20, 0.1476, 4.0), N, 1, m).corners.empty());
  const KinkTable top = kink_table(one_corner(20, -0.1476, 3.0), N, 1, m);
  EXPECT_TRUE(has_next_rows(&top, 20));
  EXPECT_FALSE(has_next_rows(&top, 21));
  // Two corners whose windows would meet are both left alone; a third far
  // off is treated. Node rows are counted ND = 2 to a node.
  CornerTable ct;
  ct.count = 3;
  const int nodes[] = {10, 18, 34};
  for (int k = 1; k <= 3; ++k) {
    ct.node(k) = 2 * (nodes[k - 1] - 1) + 1;
    ct.term(k) = -0.5;
    ct.refinement(k) = 3.0;
  }
  const KinkTable t = kink_table(ct, N, 2, m);
  ASSERT_EQ(t.corners.size(), 1u);
  EXPECT_EQ(t.corners[0].node, 34);
}

TEST(CornerKink, ChangeOfUnknownTouchesTheWindowRowsOfTheNeighbourColumns) {
  const int N = 24, m = 3, c = 12;
  // A ridge's top (two nodes a side), a trapezoid's top (three nodes) and
  // its bottom (the basis alone: nothing to scale).
  for (const double term : {-0.5, -0.1476, 0.1476}) {
    SCOPED_TRACE(::testing::Message() << "term " << term);
    const KinkTable t = kink_table(one_corner(c, term, 3.0), N, 1, m);
    ASSERT_EQ(t.corners.size(), 1u);
    const KinkedCorner& k = t.corners[0];
    const int ld = 2 * N;  // a quarter of a larger block, as quelmara keeps K' - I
    std::vector<std::complex<double>> V(static_cast<std::size_t>(N) * N, 1.0),
        D(static_cast<std::size_t>(ld) * N, 1.0);
    scale_kink_columns(t, V.data(), N, D.data(), ld);
    const double f[4] = {1.0, 1.0 / k.factor, 1.0 / k.factor2, 1.0 / k.factor3};
    EXPECT_EQ(f[2] != 1.0, term < 0.0);
    EXPECT_EQ(f[3] != 1.0, term > -0.5 && term < 0.0);
    for (int j = 1; j <= N; ++j) {
      for (int i = 1; i <= N; ++i) {
        // The window rows and the rows next to it (kKinkNextRows on each
        // side), which take the window's entries as well.
        const bool row = std::abs(i - c) <= m + kKinkNextRows;
        const double want = row && std::abs(j - c) <= 3 ? f[std::abs(j - c)] : 1.0;
        EXPECT_EQ(V[(i - 1) + static_cast<std::size_t>(j - 1) * N], want) << i << " " << j;
        EXPECT_EQ(D[(i - 1) + static_cast<std::size_t>(j - 1) * ld], want) << i << " " << j;
      }
    }
    EXPECT_EQ(D[N], 1.0);  // below the quarter
  }
}

}  // namespace
}  // namespace grating
