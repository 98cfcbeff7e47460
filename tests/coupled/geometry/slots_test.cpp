// quelmara's profile slots: the grading function against an independent
// quadrature, the dispatchers against closed forms and node tables, the copy
// into the lower slot, the worked set-ups, regrading and thread safety.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "geometry/corner_grading.hpp"

namespace grating::coupled {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// One expected value G of the grading function at argument s and exponent q; the included table
// supplies rows in this field order.
struct GradeRef {
  double s, q, G;
};
constexpr GradeRef kGradeRef[] = {
#include "../../data/coupled_grading_reference.inc"
};

TEST(CoupledGrading, MatchesQuadratureReference) {
  // The tolerance is absolute up to |G| = 1 and relative above it: 4e-16 for G = 0.5, 1.2e-15 for
  // G = 3. That is only about two units of double rounding, so a change in the order of operations
  // inside GRADEMESH can already show here.
  for (const GradeRef& r : kGradeRef)
    EXPECT_NEAR(GRADEMESH(r.s, r.q), r.G, 4e-16 * std::max(1.0, std::fabs(r.G)))
        << "s=" << r.s << " q=" << r.q;
}

TEST(CoupledGrading, EndValues) {
  for (double q : {1.0, 2.0, 3.5}) {
    // Unqualified, GRADEMESH is the one in grating::coupled; the call with the grating:: prefix
    // below reaches the other implementation. Dropping that prefix would compare the function with
    // itself.
    EXPECT_EQ(GRADEMESH(0.0, q), 0.0);
    // G(1, q) by ostrelin's closed form N(q)/D(q), a second method.
    EXPECT_NEAR(GRADEMESH(1.0, q), grating::GRADEMESH(1.0, q), 1e-15) << q;
  }
}

// A slot and its table, owned on the heap (a slot holds 8096-entry arrays).
struct Slot {
  std::unique_ptr<ProfileSlot> s = std::make_unique<ProfileSlot>();
  int N;
  std::vector<double> table;
  // Seven columns of N rows stored column by column, the layout view() hands to the set-ups.
  // Moving a Slot keeps the buffer, so the helpers below can return one by value.
  explicit Slot(int rows) : N(rows), table(static_cast<std::size_t>(7 * rows)) {}
  Mat1<double> view() { return Mat1<double>(table.data(), N, 7); }
  // Row and column count from 1: with N = 8, T(3, 2) reads element 1 * 8 + 2 = 10.
  double T(int j, int c) const { return table[static_cast<std::size_t>((c - 1) * N + j - 1)]; }
};

Slot lamellar(int n, int N, double h, double w, double q, double p) {
  Slot sl(N);
  // The set-up expects height, width, exponent and position in this order, which differs from
  // nothing in the helper's signature but is easy to break. n counts the parameter intervals
  // shared out among the sides, N the rows of the node table.
  const double par[4] = {h, w, q, p};
  double xt, yh, yl;
  EXPECT_EQ(LAMELLARPROFILE(*sl.s, n, N, par, sl.view(), xt, yh, yl), 0);
  return sl;
}

Slot polygon(const std::vector<double>& x, const std::vector<double>& y, int n, int N, double q) {
  Slot sl(N);
  const int c = static_cast<int>(x.size());
  // The corner count and the table are input as well as output: the set-up reads the corners from
  // them, then fills the table with nodes and may lower the count when corners repeat.
  sl.s->rec.corners.count = c;
  // The corners are packed with c, not N, as column length: for 4 corners and N = 120 the y values
  // start at element 4, not 120.
  for (int i = 0; i < c; ++i) {
    sl.table[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    sl.table[static_cast<std::size_t>(c + i)] = y[static_cast<std::size_t>(i)];
  }
  // The work arrays are shared by all calls and cleared at each one, so two calls must not run at
  // the same time.
  static std::vector<double> work;
  static std::vector<std::int32_t> counts;
  work.assign(static_cast<std::size_t>(6 * n), 0.0);
  counts.assign(static_cast<std::size_t>(n), 0);
  const double par[4] = {0, 0, q, 0.0};
  PolygonArgs a{n, N, par, sl.view(), Mat1<double>(work.data(), n, 6), counts.data()};
  PolygonExtent e;
  EXPECT_EQ(POLYGONPROFILE(*sl.s, a, e), 0);
  return sl;
}

struct P4 {
  double x, y, xd, yd;
};
// Evaluates one point and expects success. The spline handed over is empty, so the helper suits
// only kinds that take nothing from a spline.
P4 at(CoupledProfiles& r, ProfileSlot& s, double t, double q) {
  P4 p{};
  EXPECT_EQ(slot_point(r, s, SplineCurve{}, t, q, p.x, p.y, p.xd, p.yd), kPointOk) << t;
  return p;
}

TEST(CoupledSlots, PlaneInEitherSlotWhateverQ) {
  auto r = std::make_unique<CoupledProfiles>();
  Slot sl(8);
  double xt, yh, yl;
  PLAPROFILE(r->current, 8, 1.25, sl.view(), xt, yh, yl);
  EXPECT_EQ(sl.T(3, 2), 0.0);  // y0 is the caller's to add
  // Source and target table are the same array here, so only the slot's own state is under test.
  save_lower_profile(r->current, r->lower, 8, sl.table.data(), sl.table.data());
  for (ProfileSlot* s : {&r->current, &r->lower})
    for (double q : {0.0, 1.0, 3.0}) {
      const P4 p = at(*r, *s, 0.7, q);
      EXPECT_EQ(p.x, 0.7);
      EXPECT_EQ(p.y, 1.25);
      EXPECT_EQ(p.xd, 1.0);
      EXPECT_EQ(p.yd, 0.0);
    }
}

TEST(CoupledSlots, KindsWithoutEvaluatorAreAFaultNotAPoint) {
  auto r = std::make_unique<CoupledProfiles>();
  for (int kind : {-1, 7, 8, 11, 99}) {
    r->current.rec.corners.kind = kind;
    // Starting from 1 shows that the NaN values checked below were written by the call and not
    // left over.
    double x = 1, y = 1, xd = 1, yd = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(slot_point(*r, r->current, SplineCurve{}, 0.5, 1.0, x, y, xd, yd), kPointUnknownKind);
    // The second failing call must stay silent: the captured output holds the message exactly once
    // for each kind.
    EXPECT_EQ(slot_point(*r, r->current, SplineCurve{}, 0.6, 1.0, x, y, xd, yd), kPointUnknownKind);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  unknown profile !!\n") << kind;
    EXPECT_TRUE(std::isnan(x) && std::isnan(y) && std::isnan(xd) && std::isnan(yd));
    EXPECT_EQ(take_point_fault(*r), kPointUnknownKind);
    // Reading the fault also clears it, so the second read finds none and the next kind starts
    // afresh.
    EXPECT_EQ(take_point_fault(*r), kPointOk);
  }
}

TEST(CoupledSlots, SineEvaluatorClosedFormAndTable) {
  auto r = std::make_unique<CoupledProfiles>();
  for (double h : {0.0, 0.3}) {
    Slot sl(64);
    const double par[2] = {h, 0.9};
    double xt, yh, yl;
    SINPROFILE(r->current, 64, 0.5, par, sl.view(), xt, yh, yl);
    EXPECT_EQ(r->current.rec.corners.kind, kKindSinusoidal);
    EXPECT_EQ(r->current.q, 1.0);
    // The crest lies a quarter period after the start: 0.9 + 0.25 = 1.15 periods, wrapped to 0.15.
    // A flat profile has no crest and reports 0.
    if (h > 0) EXPECT_NEAR(xt, 0.15 * kTwoPi, 1e-14);
    else EXPECT_EQ(xt, 0.0);
    const double A = std::numbers::pi * h, x0 = kTwoPi * 0.9;
    // For h = 0.3, A is about 0.942, w about 1.374 and rr about 0.158. For h = 0, rr is 0 and the
    // parameter is not shifted at all.
    const double w = std::sqrt(A * A + 1), rr = (w - 1) / (w + 1);
    for (int j = 1; j <= 64; j += 7) {
      const double t = (j - 1) * kTwoPi / 64;
      // The shift has the factor sin 2t, so it vanishes at every multiple of a quarter period:
      // crest, trough and zero crossings keep their parameters.
      const double tau = t - rr * std::sin(2 * t) * (5.0 / 12 - std::cos(2 * t) / 6);
      const P4 p = at(*r, r->current, t, 1.0);
      EXPECT_NEAR(p.x, x0 + tau, 1e-14);
      EXPECT_NEAR(p.y, A * std::sin(tau) + 0.5, 1e-14);
      // The table's y column leaves out the offset 0.5 that the evaluator adds, hence the
      // subtraction for column 2.
      for (int c = 1; c <= 4; ++c)
        EXPECT_NEAR((c == 1 ? p.x : c == 2 ? p.y - 0.5 : c == 3 ? p.xd : p.yd), sl.T(j, c), 1e-13);
    }
  }
}

// Fourier terms put into a slot by hand: y = 0.3 cos 2t - 0.1 sin 5t.
void fourier_slot(ProfileSlot& s, double y0) {
  // With no corners the evaluation needs no grading. The second shape value shifts x and the third
  // is added to y.
  s.rec.corners.kind = kKindFourier;
  s.rec.corners.count = 0;
  s.rec.shape(1) = 2;
  s.rec.shape(2) = 0.25;
  s.rec.shape(3) = y0;
  s.rec.fourier.count = 2;
  s.rec.fourier(1) = {'C', 2, 0.3};
  s.rec.fourier(2) = {'S', 5, -0.1};
}

TEST(CoupledSlots, FourierCopyTakesExactlyItsTermsAndEvaluatesAlike) {
  auto r = std::make_unique<CoupledProfiles>();
  fourier_slot(r->current, -2.0);
  r->current.rec.fourier(3) = {'C', 7, 9.0};  // beyond m: must not travel
  r->lower.rec.fourier(3) = {'S', 1, 4.0};
  r->lower.q = 3.0;
  r->lower.rec.grading.scale = 2.5;
  const double t = 1.1;
  const P4 p = at(*r, r->current, t, 1.0);
  EXPECT_NEAR(p.y, 0.3 * std::cos(2 * t) - 0.1 * std::sin(5 * t) - 2.0, 1e-15);
  EXPECT_NEAR(p.yd, -0.6 * std::sin(2 * t) - 0.5 * std::cos(5 * t), 1e-15);
  EXPECT_EQ(p.x, 0.25 + t);
  std::vector<double> tab(14, 1.0), low(14, 0.0);
  save_lower_profile(r->current, r->lower, 2, tab.data(), low.data());
  EXPECT_EQ(low, tab);
  // The lower slot's own third term is still there, so the copy stopped after the two terms in
  // use.
  EXPECT_EQ(r->lower.rec.fourier(3).order, 1);
  // No corners: the lower exponent and grading state stay as they were.
  EXPECT_EQ(r->lower.q, 3.0);
  EXPECT_EQ(r->lower.rec.grading.scale, 2.5);
  // Changing the offset and a coefficient of the current slot after the copy shows that the lower
  // slot keeps values of its own.
  fourier_slot(r->current, 7.0);
  r->current.rec.fourier(1).coef = 5.0;
  const P4 q = at(*r, r->lower, t, 1.0);
  EXPECT_EQ(q.x, p.x);
  EXPECT_EQ(q.y, p.y);
  EXPECT_EQ(q.yd, p.yd);
}

TEST(CoupledSlots, LamellarWorkedIntervalsAndSquareWaveCorners) {
  auto r = std::make_unique<CoupledProfiles>();
  Slot sl = lamellar(100, 200, 0.25, 0.5, 1.0, 0.0);
  const CornerTable& c = sl.s->rec.corners;
  // Walls 16 intervals, top 34, bottom 34.
  EXPECT_NEAR(c.t(2), 16 * kTwoPi / 100, 1e-15);
  EXPECT_NEAR(c.t(3), 50 * kTwoPi / 100, 1e-15);
  EXPECT_NEAR(c.t(4), 66 * kTwoPi / 100, 1e-15);
  // Nodes count from 1 and there are two per interval: 16 * 200 / 100 + 1 = 33, and 66 * 2 + 1 =
  // 133 for the fourth corner.
  EXPECT_EQ(c.node(2), 33);
  EXPECT_EQ(c.node(4), 133);
  EXPECT_EQ(sl.s->q, 1.0);
  // With q = 1 the corner derivative is the mean of the vertical and the
  // horizontal one-sided derivatives.
  const P4 p = at(*r, *sl.s, c.t(2), 1.0);
  const P4 below = at(*r, *sl.s, c.t(2) - 1e-9, 1.0);
  const P4 above = at(*r, *sl.s, c.t(2) + 1e-9, 1.0);
  EXPECT_EQ(p.x, c.x(2));
  EXPECT_EQ(p.y, c.y(2));
  EXPECT_NEAR(p.xd, 0.5 * (below.xd + above.xd), 1e-6);
  EXPECT_NEAR(p.yd, 0.5 * (below.yd + above.yd), 1e-6);
  EXPECT_NEAR(below.xd, 0.0, 1e-12);
  EXPECT_GT(below.yd, 0.0);
  EXPECT_NEAR(above.yd, 0.0, 1e-12);
  EXPECT_GT(above.xd, 0.0);
}

TEST(CoupledSlots, GradedCornerDerivativeVanishesAboveQOne) {
  auto r = std::make_unique<CoupledProfiles>();
  Slot sl = lamellar(60, 60, 0.2, 0.4, 2.5, 0.1);
  for (int i = 1; i <= 4; ++i) {
    const P4 p = at(*r, *sl.s, sl.s->rec.corners.t(i), 2.5);
    EXPECT_EQ(p.xd, 0.0);
    EXPECT_EQ(p.yd, 0.0);
  }
}

// Table columns 1 to 4 against the evaluator and its central differences.
void expect_table_matches_evaluator(CoupledProfiles& r, ProfileSlot& s, const Slot& sl) {
  const double h = 1e-6;
  for (int j = 2; j <= sl.N; ++j) {
    const double t = (j - 1) * kTwoPi / sl.N;
    bool corner = false;
    // Within 2h of a corner the points t - h and t + h could lie on different sides, where a
    // central difference gives no one-sided derivative. Such nodes still have their position
    // checked, only the derivatives are skipped.
    for (int i = 1; i <= s.rec.corners.count; ++i) corner |= std::fabs(t - s.rec.corners.t(i)) < 2 * h;
    const P4 p = at(r, s, t, s.q);
    EXPECT_NEAR(p.x, sl.T(j, 1), 1e-13);
    EXPECT_NEAR(p.y, sl.T(j, 2), 1e-13);
    if (corner) continue;
    const P4 a = at(r, s, t + h, s.q), b = at(r, s, t - h, s.q);
    const double scale = 1.0 + std::fabs(sl.T(j, 3)) + std::fabs(sl.T(j, 4));
    EXPECT_NEAR((a.x - b.x) / (2 * h), sl.T(j, 3), 2e-6 * scale) << j;
    EXPECT_NEAR((a.y - b.y) / (2 * h), sl.T(j, 4), 2e-6 * scale) << j;
  }
}

TEST(CoupledSlots, PolygonWorkedExampleAndTableAgainstDifferences) {
  auto r = std::make_unique<CoupledProfiles>();
  // Segments (0, a), (2a, 0) and the closing (1 - 2a, -a) of length 3a:
  // lengths 1 : 2 : 3 when 4a^2 + 4a - 1 = 0.
  const double a = (std::sqrt(2.0) - 1.0) / 2.0;
  // The repeated second corner must not count.
  Slot sl = polygon({0.0, 0.0, 0.0, 2 * a}, {0.0, a, a, a}, 60, 120, 2.0);
  const CornerTable& c = sl.s->rec.corners;
  ASSERT_EQ(c.count, 3);
  EXPECT_NEAR(c.t(2), kTwoPi / 6, 1e-15);
  EXPECT_NEAR(c.t(3), std::numbers::pi, 1e-15);
  EXPECT_EQ(c.node(3), 61);
  EXPECT_EQ(sl.s->q, 2.0);
  expect_table_matches_evaluator(*r, *sl.s, sl);
  // Just below t(1) + 2 pi: the first corner of the next period.
  const P4 p = at(*r, *sl.s, kTwoPi - 5e-14, 2.0);
  EXPECT_NEAR(p.x, c.x(1) + kTwoPi, 1e-12);
  EXPECT_NEAR(p.y, c.y(1), 1e-12);
}

TEST(CoupledSlots, LowerSlotReproducesTheCurrentOneExactly) {
  auto r = std::make_unique<CoupledProfiles>();
  Slot sl = lamellar(40, 80, 0.3, 0.35, 2.0, 0.2);
  r->current = *sl.s;
  std::vector<double> low(sl.table.size());
  save_lower_profile(r->current, r->lower, sl.N, sl.table.data(), low.data());
  EXPECT_EQ(low, sl.table);
  // The corner windows of the profile below read its exponent per corner.
  for (int i = 1; i <= r->current.rec.corners.count; ++i)
    EXPECT_EQ(r->lower.rec.corners.refinement(i), 2.0) << i;
  std::vector<P4> before;
  // 997 shares no factor with the 80 nodes, so apart from t = 0 the samples fall between nodes and
  // test the evaluator rather than stored rows.
  for (int k = 0; k < 997; ++k) before.push_back(at(*r, r->current, k * kTwoPi / 997, 2.0));
  // Overwrite the current slot with another cornered profile.
  Slot other = lamellar(40, 80, 0.1, 0.6, 3.0, 0.0);
  r->current = *other.s;
  for (int k = 0; k < 997; ++k) {
    // The exponent comes from the lower slot: it must still be 2 although the current slot now
    // holds 3.
    const P4 q = at(*r, r->lower, k * kTwoPi / 997, r->lower.q);
    EXPECT_EQ(q.x, before[static_cast<std::size_t>(k)].x) << k;
    EXPECT_EQ(q.y, before[static_cast<std::size_t>(k)].y) << k;
    EXPECT_EQ(q.xd, before[static_cast<std::size_t>(k)].xd) << k;
    EXPECT_EQ(q.yd, before[static_cast<std::size_t>(k)].yd) << k;
  }
}

TEST(CoupledSlots, RegradingLowersTheExponentAndRebuildsAsAFreshSetUp) {
  const struct {
    double q, lowered;
  } cases[] = {{1.0, 1.0}, {1.5, 1.0}, {2.0, 1.5}, {5.0, 4.0}, {4.0, 3.5}};
  for (const auto& k : cases) {
    Slot sl = lamellar(40, 80, 0.3, 0.35, k.q, 0.2);
    ASSERT_EQ(PROFNODETAB(*sl.s, SplineCurve{}, sl.N, sl.view()), 0);
    EXPECT_EQ(sl.s->q, k.lowered);
    const Slot fresh = lamellar(40, 80, 0.3, 0.35, k.lowered, 0.2);
    for (std::size_t i = 0; i < sl.table.size(); ++i)
      EXPECT_NEAR(sl.table[i], fresh.table[i], 1e-13) << k.q << " " << i;
  }
}

TEST(CoupledSlots, SegmentFailingItsBlendTestRestartsWithHalfTheScale) {
  // A very flat ridge: short walls with long parameter intervals fail the
  // blend test at scale 10; the build halves the scale until all pass.
  Slot sl = lamellar(12, 12, 0.002, 0.5, 2.0, 0.0);
  EXPECT_LT(sl.s->rec.grading.scale, 10.0);
  EXPECT_FALSE(sl.s->rec.grading.reset);
  const double scale = sl.s->rec.grading.scale;
  auto r = std::make_unique<CoupledProfiles>();
  expect_table_matches_evaluator(*r, *sl.s, sl);
  // Evaluating points must leave the scale found by the build unchanged, since the table was
  // computed with it.
  EXPECT_EQ(sl.s->rec.grading.scale, scale);
}

TEST(CoupledSlots, ParallelEvaluationEqualsSerial) {
  CoupledProfiles& r = coupled_profiles();
  Slot sl = lamellar(40, 80, 0.3, 0.35, 2.0, 0.2);
  r.current = *sl.s;
  std::vector<double> low(sl.table.size());
  SAVELOWERPROFILE(sl.N, sl.table.data(), low.data());
  Slot top = polygon({0.0, 0.3, 0.6}, {0.0, 0.2, 0.05}, 60, 120, 3.0);
  // The lower slot was saved before this assignment, so the two slots now hold different shapes
  // with exponents 3 and 2, and mixing them up would change the results.
  r.current = *top.s;
  const int M = 20000;
  auto run = [&](int threads, std::vector<double>& out) {
    out.assign(static_cast<std::size_t>(8 * M), 0.0);
#pragma omp parallel for schedule(static) num_threads(threads)
    // Each pass writes only its own eight values, four per slot, into a vector sized beforehand.
    // The threads therefore share just the profile state, and the results can be compared bit for
    // bit.
    for (int k = 0; k < M; ++k) {
      const double t = k * kTwoPi / M;
      double* o = out.data() + 8 * k;
      PROFPOINT(t, r.current.q, o[0], o[1], o[2], o[3]);
      PROFQPOINT(t, r.lower.q, o[4], o[5], o[6], o[7]);
    }
  };
  std::vector<double> serial, parallel;
  run(1, serial);
  run(8, parallel);
  EXPECT_EQ(serial, parallel);
  EXPECT_EQ(take_point_fault(), kPointOk);
}

}  // namespace
}  // namespace grating::coupled
