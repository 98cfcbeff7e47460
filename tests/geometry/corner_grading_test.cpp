// Grading functions against quadrature references, and the graded segment
// map against its defining identities and finite differences.
#include "geometry/corner_grading.hpp"

#include <gtest/gtest.h>
#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace grating {
namespace {

struct GradingRef {
  double s, q, G, J;
};
const GradingRef kRef[] = {
#include "../data/grading_reference.inc"
};

TEST(GradingFunctions, MatchQuadratureReference) {
  for (const auto& r : kRef) {
    SCOPED_TRACE(testing::Message() << "s=" << r.s << " q=" << r.q);
    EXPECT_NEAR(GRADEMESH(r.s, r.q), r.G, 4e-16 * std::max(1.0, std::fabs(r.G)) + 1e-300);
    EXPECT_NEAR(GRADEMESH4(r.s), r.J, 2e-16);
    // The double forms lose digits to cancellation near s = 1, which is why
    // the evaluators use the binary128 ones.
    EXPECT_NEAR(grade_poly(r.s, r.q), r.G, 1e-11);
    EXPECT_NEAR(grade_poly4(r.s), r.J, 1e-13);
  }
}

TEST(GradingFunctions, ClosedValuesAndDomainEnds) {
  EXPECT_NEAR(GRADEMESH(1.0, 1.0), 187.0 / 630.0, 1e-16);
  EXPECT_DOUBLE_EQ(GRADEMESH4(1.0), 128.0 / 315.0);
  EXPECT_NEAR(GRADEMESH4(0.5), 64.0 / 315.0, 1e-17);
  EXPECT_EQ(GRADEMESH(0.0, 2.0), 0.0);
  EXPECT_EQ(GRADEMESH(-0.5, 2.0), 0.0);
  EXPECT_EQ(GRADEMESH(1.7, 2.0), GRADEMESH(1.0, 2.0));
  // The closed form at s = 1 agrees with the series just below it.
  for (double q : {1.0, 1.5, 2.0, 6.0}) EXPECT_NEAR(GRADEMESH(1.0 - 1e-15, q), GRADEMESH(1.0, q), 1e-14);
}

TEST(GradingFunctions, AlternatingExponentsRecomputeCoefficients) {
  // The per-exponent coefficient memo must follow q in both directions.
  const GradingRef* a = nullptr;
  const GradingRef* b = nullptr;
  for (const auto& r : kRef) {
    if (r.q == 1.5 && r.s == 0.7) a = &r;
    if (r.q == 6 && r.s == 0.7) b = &r;
  }
  ASSERT_TRUE(a && b);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(GRADEMESH(0.7, 1.5), a->G, 1e-15);
    EXPECT_NEAR(GRADEMESH(0.7, 6.0), b->G, 1e-15);
  }
}

// One straight segment from A at ta to B at tb, graded with exponent q.
struct Segment {
  double q, ta, tb, xa, ya, xb, yb;
};

class SegmentMap : public testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    g = std::make_unique<CornerGrading>();
    start_grading(*g, GetParam());
    seg = {GetParam(), 0.5, 1.3, 0.3, -0.2, 1.1, 0.5};
    // Settle the scale as a set-up does: repeat while the blend test fails.
    std::uint8_t err = kSegmentRegrade;
    double x, y, xd, yd;
    for (int k = 0; k < 60 && err == kSegmentRegrade; ++k) eval1(seg.ta + 0.1, err, x, y, xd, yd);
    ASSERT_EQ(err, kSegmentOk);
  }
  SegmentEnds ends() const { return {seg.ta, seg.tb, seg.xa, seg.ya, seg.xb, seg.yb}; }
  void eval1(double t, std::uint8_t& err, double& x, double& y, double& xd, double& yd) {
    GradedPoint p;
    SEGCURVE1(*g, 3, seg.q, ends(), t, err, p);
    x = p.x, y = p.y, xd = p.xd, yd = p.yd;
  }
  void eval2(double t, std::uint8_t& err, double* out) {
    GradedPoint p;
    SEGCURVE2(*g, 3, seg.q, ends(), t, err, p);
    out[0] = p.x, out[1] = p.y, out[2] = p.xd, out[3] = p.yd, out[4] = p.xdd, out[5] = p.ydd;
  }
  // Graded fraction at s, read off the x coordinate.
  double f(double s) {
    std::uint8_t err;
    double x, y, xd, yd;
    eval1(seg.ta + s * (seg.tb - seg.ta), err, x, y, xd, yd);
    EXPECT_EQ(err, kSegmentOk);
    return (x - seg.xa) / (seg.xb - seg.xa);
  }
  std::unique_ptr<CornerGrading> g;
  Segment seg{};
};

TEST_P(SegmentMap, EndsSymmetryAndMonotonicity) {
  EXPECT_EQ(f(0.0), 0.0);
  EXPECT_EQ(f(1.0), 1.0);
  double prev = 0.0;
  for (int k = 1; k <= 400; ++k) {
    const double s = k / 400.0;
    const double fs = f(s);
    EXPECT_GE(fs, prev) << "s=" << s;
    prev = fs;
    EXPECT_NEAR(fs + f(1.0 - s), 1.0, 2e-15) << "s=" << s;
  }
  // The two formulas meet at the middle.
  EXPECT_NEAR(f(0.5), f(0.5 + 1e-15), 1e-14);
  EXPECT_NEAR(f(0.5), 0.5, 1e-15);
}

TEST_P(SegmentMap, DerivativesAgreeWithCentralDifferences) {
  const double h = 1e-5;
  const double T = seg.tb - seg.ta;
  for (int k = 1; k < 20; ++k) {
    const double t = seg.ta + T * (0.02 + 0.96 * k / 20.0);
    std::uint8_t err;
    double c[6], p[6], m[6];
    eval2(t, err, c);
    ASSERT_EQ(err, kSegmentOk);
    eval2(t + h, err, p);
    eval2(t - h, err, m);
    for (int d = 0; d < 2; ++d) {
      const double fd1 = (p[d] - m[d]) / (2 * h);
      const double fd2 = (p[d + 2] - m[d + 2]) / (2 * h);
      EXPECT_NEAR(c[d + 2], fd1, 1e-8 * (1 + std::fabs(fd1))) << "t=" << t;
      EXPECT_NEAR(c[d + 4], fd2, 1e-6 * (1 + std::fabs(fd2))) << "t=" << t;
    }
    // The first-derivative form agrees with the second-derivative form.
    double x, y, xd, yd;
    eval1(t, err, x, y, xd, yd);
    EXPECT_DOUBLE_EQ(x, c[0]);
    EXPECT_DOUBLE_EQ(xd, c[2]);
    EXPECT_DOUBLE_EQ(yd, c[3]);
  }
}

TEST_P(SegmentMap, ExactEndRules) {
  const double q = GetParam();
  const double dx = seg.xb - seg.xa, dy = seg.yb - seg.ya;
  const double L = std::hypot(dx, dy);
  std::uint8_t err;
  double o[6];
  for (double t : {seg.ta, seg.tb}) {
    eval2(t, err, o);
    ASSERT_EQ(err, kSegmentOk);
    EXPECT_EQ(o[0], t == seg.ta ? seg.xa : seg.xb);
    EXPECT_EQ(o[1], t == seg.ta ? seg.ya : seg.yb);
    const double speed = q == 1.0 ? g->scale / L : 0.0;
    EXPECT_DOUBLE_EQ(o[2], dx * speed);
    EXPECT_DOUBLE_EQ(o[3], dy * speed);
    EXPECT_EQ(o[4], 0.0);
    EXPECT_EQ(o[5], 0.0);
  }
  // Within 1e-13 (in s) of an end the point is the corner itself.
  double x, y, xd, yd;
  const double T = seg.tb - seg.ta;
  eval1(seg.ta + 0.5e-13 * T, err, x, y, xd, yd);
  EXPECT_EQ(x, seg.xa);
  EXPECT_EQ(y, seg.ya);
  eval1(seg.tb - 0.5e-13 * T, err, x, y, xd, yd);
  EXPECT_DOUBLE_EQ(x, seg.xb);  // A + 1*(B - A)
  EXPECT_DOUBLE_EQ(y, seg.yb);
  // Near an end the point leaves the corner like (sigma T^q / L) s^q / q
  // (for larger q the J term, of order s^5, takes over).
  if (q <= 2.0) {
    const double s = 1e-3;
    const double expect = g->scale * std::pow(T, q) / L * std::pow(s, q) / q;
    EXPECT_NEAR(f(s), expect, 1e-3 * expect);
  }
}

// The map is symmetric, f'(s) = f'(1 - s), so the speed at ta + d and at
// tb - d agree; next to a corner the speed goes like d^e (e = q - 1, or 4
// for q > 5, where the far end's factor, vanishing like s^4, leads), and
// each side's must keep its relative accuracy however small d is (the
// tangential kernel of a corner row divides by offsets of that size).
TEST_P(SegmentMap, SpeedsMirrorNextToBothCorners) {
  const double T = seg.tb - seg.ta, e = std::min(seg.q - 1.0, 4.0);
  for (double rel : {1e-4, 1e-7, 1e-10, 1e-12}) {
    const double ta = seg.ta + rel * T, tb = seg.tb - rel * T;
    const double da = ta - seg.ta, db = seg.tb - tb;  // exact differences
    std::uint8_t err;
    double x, y, xa, ya, xb, yb;
    eval1(ta, err, x, y, xa, ya);
    ASSERT_EQ(err, kSegmentOk);
    eval1(tb, err, x, y, xb, yb);
    ASSERT_EQ(err, kSegmentOk);
    const double va = std::hypot(xa, ya) / std::pow(da, e), vb = std::hypot(xb, yb) / std::pow(db, e);
    EXPECT_NEAR(vb / va, 1.0, 1e-12) << "d/T " << rel;
  }
}

INSTANTIATE_TEST_SUITE_P(Exponents, SegmentMap, testing::Values(1.0, 1.5, 2.0, 6.0));

TEST(SegmentGrading, BlendFailureHalvesScaleAndLeavesOutputs) {
  auto g = std::make_unique<CornerGrading>();
  const double q = 2.0;
  start_grading(*g, q);
  // sigma c1 T^q / L >= 0.3 at scale 10: T = 1, L = 1.
  const double c1 = GRADEMESH(1.0, q);
  std::uint8_t err = 0;
  const SegmentEnds unit{0.0, 1.0, 0.0, 0.0, 1.0, 0.0};
  GradedPoint p{-7, -7, -7, -7};
  SEGCURVE1(*g, 1, q, unit, 0.25, err, p);
  EXPECT_EQ(err, kSegmentRegrade);
  EXPECT_EQ(g->scale, 5.0);
  EXPECT_TRUE(g->reset);
  EXPECT_EQ(p.x, -7.0);
  EXPECT_EQ(p.xd, -7.0);
  // Retrying settles at the first scale 10*2^-k with 1 - 2 scale c1 > 0.4.
  int tries = 1;
  while (err == kSegmentRegrade && tries < 60) {
    SEGCURVE1(*g, 1, q, unit, 0.25, err, p);
    ++tries;
  }
  ASSERT_EQ(err, kSegmentOk);
  double expect = 10.0;
  while (1.0 - 2.0 * expect * c1 <= 0.4) expect *= 0.5;
  EXPECT_EQ(g->scale, expect);
  EXPECT_FALSE(g->reset);
  EXPECT_GT(g->cache(1), 0.0);
}

TEST(SegmentGrading, DegenerateSegmentsGiveStatusNotNaN) {
  auto g = std::make_unique<CornerGrading>();
  start_grading(*g, 2.0);
  struct Case {
    double ta, tb, xa, ya, xb, yb;
  };
  const Case cases[] = {
      {1.0, 1.0, 0.0, 0.0, 1.0, 0.0},  // two corners on one parameter
      {1.0, 0.5, 0.0, 0.0, 1.0, 0.0},  // reversed parameters
      {0.0, 1.0, 0.3, 0.3, 0.3, 0.3},  // one point twice
  };
  for (const auto& c : cases) {
    std::uint8_t err = 0;
    GradedPoint o{-7, -7, -7, -7, -7, -7};
    const SegmentEnds ends{c.ta, c.tb, c.xa, c.ya, c.xb, c.yb};
    SEGCURVE1(*g, 2, 2.0, ends, 1.0, err, o);
    EXPECT_EQ(err, kSegmentDegenerate);
    SEGCURVE2(*g, 2, 2.0, ends, 1.0, err, o);
    EXPECT_EQ(err, kSegmentDegenerate);
    for (double v : {o.x, o.y, o.xd, o.yd, o.xdd, o.ydd}) EXPECT_EQ(v, -7.0);
    EXPECT_EQ(g->scale, 10.0);
  }
  // A parameter outside the segment: the second-derivative form refuses it.
  std::uint8_t err = 0;
  GradedPoint o{-7, -7, -7, -7, -7, -7};
  SEGCURVE2(*g, 2, 2.0, SegmentEnds{0.0, 0.1, 0.0, 0.0, 1.0, 0.0}, 0.2, err, o);
  EXPECT_EQ(err, kSegmentDegenerate);
  for (double v : {o.x, o.y, o.xd, o.yd, o.xdd, o.ydd}) EXPECT_EQ(v, -7.0);
}

TEST(SegmentGrading, ParameterGradingOfACornerInterval) {
  auto c = std::make_unique<CornerTable>();
  auto g = std::make_unique<CornerGrading>();
  c->count = 2;
  c->t(1) = 0.0;
  c->t(2) = 2.0;
  c->t(3) = 2 * M_PI;
  start_grading(*g, 1.5);
  double tau = -1, dtau = -1;
  for (int i : {1, 2}) {
    int tries = 0;
    while (GRADESEGMENT(*c, *g, c->t(i), 1.5, i, tau, dtau) == kSegmentRegrade && ++tries < 60) {
    }
    EXPECT_EQ(g->last_error(), kSegmentOk);
    EXPECT_EQ(tau, c->t(i));
    EXPECT_EQ(dtau, 0.0);  // q > 1: the graded parameter stops at the corner
    GRADESEGMENT(*c, *g, c->t(i + 1), 1.5, i, tau, dtau);
    EXPECT_EQ(tau, c->t(i + 1));
    // Inside: tau' agrees with a central difference of tau.
    const double t = c->t(i) + 0.3 * (c->t(i + 1) - c->t(i)), h = 1e-6;
    double tp, tm, d;
    GRADESEGMENT(*c, *g, t + h, 1.5, i, tp, d);
    GRADESEGMENT(*c, *g, t - h, 1.5, i, tm, d);
    GRADESEGMENT(*c, *g, t, 1.5, i, tau, dtau);
    EXPECT_NEAR(dtau, (tp - tm) / (2 * h), 1e-8);
  }
}

// ------------------------------------------------ offsets along a segment

namespace advance_reference {

using quad = __float128;

// Polynomial product of coefficient lists (lowest power first).
std::vector<quad> times(const std::vector<quad>& a, const std::vector<quad>& b) {
  std::vector<quad> c(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t j = 0; j < b.size(); ++j) c[i + j] += a[i] * b[j];
  return c;
}

// The graded map f(s) = T v J(s) + k (G(1) + G(s) - G(1 - s)) in binary128,
// built from the definitions J' = 256 u^4 (1-u)^4, P = (1 - J') Q,
// Q = (1-u)^4 (1 + 4u + 10u^2 + 20u^3), G(s) = int_0^s u^(q-1) P(u) du,
// expanded into powers here (no table of the library's series is read).
// On the half next to the start it is summed as
// T v J(s) + k (G(s) + H(s)), H(s) = G(1) - G(1 - s) =
// int_0^s (1-r)^(q-1) P(1-r) dr from its own power series, so that nothing
// cancels; the far half follows from the symmetry of the construction.
struct Map {
  quad q, T, v, k;
  std::vector<quad> P, Jp, H;  // coefficients of P(u), J'(u), and of (1-r)^(q-1) P(1-r)
  Map(double q_, double T_, double v_, double k_) : q(q_), T(T_), v(v_), k(k_) {
    const std::vector<quad> one_minus{1, -1};
    std::vector<quad> r4{1};
    for (int i = 0; i < 4; ++i) r4 = times(r4, one_minus);
    Jp = times({0, 0, 0, 0, 1}, r4);
    for (quad& c : Jp) c *= 256;
    std::vector<quad> one_minus_jp = Jp;
    for (quad& c : one_minus_jp) c = -c;
    one_minus_jp[0] += 1;  // 1 - J'(u), symmetric under u -> 1 - u
    P = times(one_minus_jp, times(r4, {1, 4, 10, 20}));
    // Q(1 - r) = r^4 (1 + 4 (1-r) + 10 (1-r)^2 + 20 (1-r)^3) = r^4 (35 - 84 r + 70 r^2 - 20 r^3)
    const std::vector<quad> q1r = times({0, 0, 0, 0, 1}, {35, -84, 70, -20});
    std::vector<quad> binom(240);
    binom[0] = 1;
    for (std::size_t n = 0; n + 1 < binom.size(); ++n) binom[n + 1] = binom[n] * (n - (q - 1)) / (n + 1);
    H = times(times(one_minus_jp, q1r), binom);
    H.resize(binom.size());
  }
  quad G(quad s) const {
    quad sum = 0;
    for (std::size_t j = 0; j < P.size(); ++j) sum += P[j] * powq(s, j + q) / (j + q);
    return sum;
  }
  quad J(quad s) const {
    quad sum = 0;
    for (std::size_t j = 0; j < Jp.size(); ++j) sum += Jp[j] * powq(s, j + 1) / (j + 1);
    return sum;
  }
  quad Hs(quad s) const {
    quad sum = 0, p = s;
    for (std::size_t n = 0; n < H.size(); ++n, p *= s) sum += H[n] * p / (n + 1);
    return sum;
  }
  // f on the near half, s <= 1/2.
  quad near(quad s) const { return T * v * J(s) + k * (G(s) + Hs(s)); }
  // f(s1) - f(s0), 0 <= s0 <= s1 <= 1; f(s) + f(1 - s) = T v J(1) + 2 k G(1).
  quad advance(quad s0, quad s1) const {
    const quad half = 0.5Q;
    if (s1 <= half) return near(s1) - near(s0);
    if (s0 >= half) return near(1 - s0) - near(1 - s1);
    return T * v * J(1) + 2 * k * G(1) - near(1 - s1) - near(s0);
  }
};

}  // namespace advance_reference

// graded_advance against the map evaluated in binary128 (whose own
// cancellation leaves about 1e-33 absolute): next to a corner, where the
// difference of two doubles f(s1) - f(s0) would keep no digit at all, in
// the middle, across the middle and next to the far end, and from the
// corner itself (the distance of a point from it).
TEST(GradedAdvance, MatchesTheMapInBinary128) {
  const double T = 1.3, L = 0.8;
  for (const double q : {1.0, 2.5, 4.0, 4.5, 5.0, 6.0}) {
    const double c1 = GRADEMESH(1.0, q), c2 = GRADEMESH4(1.0);
    // The graded end pieces take 30 % of the segment, as the set-ups allow.
    const double scale = 0.3 * L / (2.0 * std::pow(T, q) * c1);
    const double v = (1.0 - std::pow(T, q) * c1 * 2.0 * scale / L) / (c2 * T);
    ASSERT_GT(v, 0.0);
    const advance_reference::Map ref(q, T, v, std::pow(T, q) * scale / L);
    // (s0, s1 - s0): parameters as fractions of the segment.
    const double pairs[][2] = {{0.0, 1e-4},  {0.0, 3e-3},   {1e-3, 1e-7},  {2e-2, 1e-9},  {0.3, 1e-6},
                               {0.49, 0.03}, {0.2, 0.6},    {0.7, 1e-8},   {1 - 2e-3, 1e-3}, {1 - 1e-4, 1e-4},
                               {0.0, 1.0}};
    for (const auto& pr : pairs) {
      // Parameters as doubles, measured from either end as a caller forms
      // them (exact differences of nearby doubles).
      const double t0 = pr[0] * T, t1 = std::min(T, t0 + pr[1] * T), d = t1 - t0;
      const double got = graded_advance(q, T, L, scale, v, t0, t1, T - t0, T - t1, d);
      // The reference at the parameters the doubles name.
      const advance_reference::quad s0 = static_cast<advance_reference::quad>(t0) / T;
      const advance_reference::quad s1 = static_cast<advance_reference::quad>(t1) / T;
      const double want = static_cast<double>(ref.advance(s0, s1));
      ASSERT_GT(want, 1e-26) << q;  // far above the reference's own rounding
      EXPECT_NEAR(got, want, 2e-14 * want) << "q " << q << " s0 " << pr[0] << " ds " << pr[1];
    }
  }
}

}  // namespace
}  // namespace grating
