// The near-singular rule of one collocation node: its panel layout, the
// order profile of the windows, the statuses, and its accuracy on smooth and
// on log- and 1/r-near-singular integrands over set-up profiles, against
// closed forms and adaptive Gauss-Kronrod references.
#include "assembly/near_quadrature.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "geometry/profile_curve.hpp"
#include "tests/assembly/quadrature_reference.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating {
namespace {

using namespace grating::testing;
constexpr double kTwoPi = 2 * kFixturePi;

// A rule with its own storage; entries past `used` keep a sentinel.
struct OwnedRule {
  static constexpr double kSentinel = -777.0;
  std::vector<double> tau, wV, wD;
  std::vector<std::int32_t> panel;
  int count = 0, status = 99;
  explicit OwnedRule(int M, int slack = 0)
      : tau(M + slack, kSentinel), wV(M + slack, kSentinel), wD(M + slack, kSentinel),
        panel(M + slack, -7) {}
  NearRule rule(int M) { return NearRule(M, tau.data(), wV.data(), panel.data(), wD.data()); }
  int mode(int p) const {
    const double v = wV[p - 1], d = wD[p - 1];
    return v != 0 && d != 0 ? kModeShared : v != 0 ? kModeGraded : kModePlain;
  }
  // Sum of w * f(tau) over one column.
  long double apply(bool graded_column, const std::function<long double(double)>& f) const {
    long double s = 0;
    for (int p = 1; p <= count; ++p) {
      const double w = graded_column ? wV[p - 1] : wD[p - 1];
      if (w != 0) s += w * f(tau[p - 1]);
    }
    return s;
  }
};

OwnedRule near_rule(SetUpProfile& prof, int N, int j) {
  OwnedRule r(16 * N);
  r.status = NEARQUAD(*prof.rec, *prof.spline, N, j, r.rule(16 * N), r.count);
  return r;
}


// A profile for the rule tests; `node` picks a collocation node of N.
struct ProfileCase {
  const char* name;
  std::function<SetUpProfile(int)> make;
};
const std::vector<ProfileCase>& profile_cases() {
  static const std::vector<ProfileCase> cases = {
      {"sine", [](int N) { return sinusoid(N); }},
      {"ellipse", [](int N) { return ellipse(N, 0.2, 0.3); }},
      {"open polygon q=2", [](int N) { return open_polygon(N, N, 2.0); }},
      {"closed polygon q=3", [](int N) { return closed_polygon(N, N, 3.0); }},
  };
  return cases;
}
double exponent(SetUpProfile& p) { return p.c().count > 0 ? p.c().refinement(1) : 1.0; }
// The collocation node of corner k of a profile set up with N intervals.
int corner_node(SetUpProfile& p, int k) { return (p.c().node(k) - 1) / (p.n / p.N) + 1; }

// Both columns cover every mesh interval exactly once; the graded and the
// plain panels sit on the two intervals touching t_j only; every node lies
// in the interval it names; each column runs in ascending parameter.
TEST(NearQuad, EachColumnCoversEveryIntervalOnce) {
  for (const ProfileCase& pc : profile_cases()) {
    for (int N : {32, 64, 512}) {
      SetUpProfile prof = pc.make(N);
      ASSERT_EQ(prof.status, 0);
      std::vector<int> nodes = {1, 2, 3, N / 2 + 1, N - 1, N};
      if (prof.c().count > 0) nodes.push_back(corner_node(prof, 2));
      for (int j : nodes) {
        SCOPED_TRACE(::testing::Message() << pc.name << " N=" << N << " j=" << j);
        OwnedRule r = near_rule(prof, N, j);
        ASSERT_EQ(r.status, 0);
        const double h = kTwoPi / N;
        const int left = j == 1 ? N - 1 : j - 2, right = j - 1;
        std::vector<long double> sumV(N, 0), sumD(N, 0);
        double lastV = -1, lastD = -1;
        for (int p = 1; p <= r.count; ++p) {
          const int L = r.panel[p - 1];
          const double t = r.tau[p - 1];
          ASSERT_TRUE(L >= 0 && L < N);
          EXPECT_GE(t, L * h - 1e-13);
          EXPECT_LE(t, (L + 1) * h + 1e-13);
          if (r.mode(p) != kModeShared) {
            EXPECT_TRUE(L == left || L == right) << "panel " << L;
          }
          sumV[L] += r.wV[p - 1];
          sumD[L] += r.wD[p - 1];
          if (r.wV[p - 1] != 0) {
            EXPECT_GT(t, lastV);
            lastV = t;
          }
          if (r.wD[p - 1] != 0) {
            EXPECT_GT(t, lastD);
            lastD = t;
          }
        }
        // The remainder next to t_j is t_j minus the sub-panels before it:
        // exact up to the rounding of t_j, about eps N relative to h.
        const double tol = std::max(1e-13, 4 * N * std::numeric_limits<double>::epsilon());
        for (int L = 0; L < N; ++L) {
          EXPECT_NEAR(sumV[L] * N, 1.0, tol) << "panel " << L;
          EXPECT_NEAR(sumD[L] * N, 1.0, tol) << "panel " << L;
        }
      }
    }
  }
}

// The graded sub-panels of the left touching interval have widths
// 0.8 h 0.2^k toward t_j and a remainder h 0.2^i that ends at t_j; the right
// interval mirrors them. Each piece carries exactly its width in column 1
// (Gauss and log-endpoint weights both sum to 1 on a panel), so the sums
// over the pieces' spans check their edges. With N <= 32 on a smooth
// profile the windows are empty and the mode-2 and shared panels carry 2
// points.
TEST(NearQuad, SubPanelsShrinkByFiveTowardTheNode) {
  for (int N : {32, 128}) {
    for (int j : {7, 1}) {
      SCOPED_TRACE(::testing::Message() << "N=" << N << " j=" << j);
      SetUpProfile prof = sinusoid(N);
      OwnedRule r = near_rule(prof, N, j);
      ASSERT_EQ(r.status, 0);
      const double h = kTwoPi / N, tj = (j - 1) * h;
      int w = near_order_parameter(N, false, 1.0), i = -1;
      ASSERT_TRUE(near_level_count(ProfileNearCurve(*prof.rec, *prof.spline), N, j, 1.0, false, w, i));
      ASSERT_GE(i, 1);
      // Column-1 weight over [lo, hi) on the side of t_j given by `left`.
      auto mass = [&](double lo, double hi, bool left) {
        double s = 0;
        for (int p = 1; p <= r.count; ++p) {
          if (r.mode(p) != kModeGraded) continue;
          const double d = left ? tj - (r.tau[p - 1] - (j == 1 ? kTwoPi : 0)) : r.tau[p - 1] - tj;
          if (d > lo && d < hi) s += r.wV[p - 1];
        }
        return s * kTwoPi;
      };
      double outer = h;  // distance of the piece's far edge from t_j
      for (int k = 0; k <= i; ++k) {
        const double width = k < i ? 0.8 * h * std::pow(0.2, k) : outer;
        for (bool left : {true, false}) EXPECT_NEAR(mass(outer - width, outer, left), width, 1e-15) << k;
        outer -= width;
      }
      if (N == 32) {
        int plain = 0;
        for (int p = 1; p <= r.count; ++p) plain += r.mode(p) != kModeGraded;
        EXPECT_EQ(plain, 2 * N);
      }
    }
  }
}

// Orders per panel for N = 40 and w = 5: 3, 3, 4, 4, 3, 3 around an inner
// node, and the wrapped profiles of nodes 2 and 1 whose windows cross the
// seam.
TEST(NearQuad, OrderProfileOfTheWindows) {
  INITGAUSS();
  const int N = 40, w = 5;
  struct Case {
    int j;
    std::map<int, int> orders;  // others 2
  };
  const Case cases[] = {
      {20, {{16, 3}, {17, 3}, {18, 4}, {19, 4}, {20, 3}, {21, 3}}},
      {2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}, {39, 3}}},
      {1, {{0, 4}, {1, 3}, {2, 3}, {39, 4}, {38, 3}, {37, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    std::vector<double> tau(400), wv(400), wd(400);
    std::vector<std::int32_t> panel(400);
    NearRule rule(400, tau.data(), wv.data(), panel.data(), wd.data());
    PanelWindows win = near_windows(N, c.j, w);
    int pos = 1;
    for (int L = 0; L < N; ++L) {
      double a = L * kTwoPi / N;
      const int before = pos;
      ADDGAUSSPANEL(kModeShared, L, a, kNearBaseOrder, gauss_tables(), win, kTwoPi / N, 1.0 / N, 0, pos, rule);
      const auto it = c.orders.find(L);
      EXPECT_EQ(pos - before, it == c.orders.end() ? 2 : it->second) << "panel " << L;
      EXPECT_NEAR(a, (L + 1) * kTwoPi / N, 1e-14);
    }
  }
}

// Away from the seam the orders fall symmetrically from w - 1 on the two
// touching intervals (w - d - [d <= 1] at distance d, down to 3, then 2);
// where a window wraps, only the panels next to the seam may have one less.
TEST(NearQuad, OrdersAreSymmetricAboutTheNode) {
  INITGAUSS();
  std::vector<double> tau(2000), wv(2000), wd(2000);
  std::vector<std::int32_t> panel(2000);
  NearRule rule(2000, tau.data(), wv.data(), panel.data(), wd.data());
  for (int N : {12, 40}) {
    for (int w = 2; w <= 20 && 2 * (w - 2) <= N; ++w) {
      const int m = w - 2;
      for (int j = 1; j <= N; ++j) {
        PanelWindows win = near_windows(N, j, w);
        int pos = 1;
        for (int L = 0; L < N; ++L) {
          double a = 0;
          const int before = pos;
          ADDGAUSSPANEL(kModeShared, L, a, kNearBaseOrder, gauss_tables(), win, 0.1, 0.1, 0, pos, rule);
          // Distance from the touching intervals j-2 (left) and j-1 (right).
          const int dr = ((L - (j - 1)) % N + N) % N, dl = (((j - 2) - L) % N + N) % N;
          const int d = std::min(dr, dl);
          const int sym = d <= m - 1 ? w - d - (d <= 1 ? 1 : 0) : 2;
          const int got = pos - before;
          const bool seam = L <= 1 || L >= N - 2;
          if (seam && sym > 2)
            EXPECT_TRUE(got == sym || got == sym - 1) << "N=" << N << " w=" << w << " j=" << j << " L=" << L;
          else
            EXPECT_EQ(got, sym) << "N=" << N << " w=" << w << " j=" << j << " L=" << L;
        }
      }
    }
  }
}

// Graded sub-panels of level e take e points fewer, at least 3 down to
// level 6, and n - e + 5 (at least 1) below; panels before the window keep
// the base order whatever their level.
TEST(NearQuad, LevelLowersSubPanelOrders) {
  struct Case {
    int e, want;
  };
  // Panel 4 of the rising window (0, 5, 3, 8) has order 3 + 4 - 1 = 6.
  for (const Case c : {Case{0, 6}, Case{1, 5}, Case{3, 3}, Case{5, 3}, Case{6, 3}, Case{7, 4}, Case{9, 2}, Case{12, 1}}) {
    PanelWindows win;
    win.win = {PanelWindow{0, 5, 3, 8}, PanelWindow{40, 39, 0, 0}, PanelWindow{40, 39, 0, 0}};
    EXPECT_EQ(near_panel_order(win, 4, 2, c.e), c.want) << "e=" << c.e;
  }
  PanelWindows win;
  win.win = {PanelWindow{10, 12, 3, 5}, PanelWindow{40, 39, 0, 0}, PanelWindow{40, 39, 0, 0}};
  EXPECT_EQ(near_panel_order(win, 9, 2, 3), 2);
  // Past every window: the base order.
  win.win = {PanelWindow{0, 1, 3, 3}, PanelWindow{2, 3, 3, 3}, PanelWindow{4, 5, 3, 3}};
  EXPECT_EQ(near_panel_order(win, 8, 2, 0), 2);
}

// -20: the rule needs more entries than the arrays hold; the full count is
// reported and nothing lands beyond the capacity. -2: the curve does not
// move at all (a kind without evaluator), nothing is written.
TEST(NearQuad, Statuses) {
  const int N = 128, j = 5;
  SetUpProfile prof = open_polygon(N, N, 2.0);
  OwnedRule full = near_rule(prof, N, j);
  ASSERT_EQ(full.status, 0);
  const int M = full.count - 1;
  OwnedRule cut(M, 50);
  int count = 0;
  EXPECT_EQ(NEARQUAD(*prof.rec, *prof.spline, N, j, cut.rule(M), count), kNearQuadCapacity);
  EXPECT_EQ(count, full.count);
  for (int p = M + 1; p <= M + 50; ++p) {
    EXPECT_EQ(cut.tau[p - 1], OwnedRule::kSentinel);
    EXPECT_EQ(cut.wV[p - 1], OwnedRule::kSentinel);
    EXPECT_EQ(cut.wD[p - 1], OwnedRule::kSentinel);
    EXPECT_EQ(cut.panel[p - 1], -7);
  }
  OwnedRule exact(full.count);
  EXPECT_EQ(NEARQUAD(*prof.rec, *prof.spline, N, j, exact.rule(full.count), count), 0);
  EXPECT_EQ(exact.tau, std::vector<double>(full.tau.begin(), full.tau.begin() + full.count));

  SetUpProfile none(N, N);
  none.c().kind = kKindNodeMemory;
  OwnedRule r(16 * N);
  count = 4711;
  EXPECT_EQ(NEARQUAD(*none.rec, *none.spline, N, j, r.rule(16 * N), count), kNearQuadRegrade);
  EXPECT_EQ(count, 4711);
  EXPECT_EQ(r.tau[0], OwnedRule::kSentinel);
}

// On a circle of radius R, |x(t) - x(s)|^2 = 4 R^2 sin^2((t - s)/2): the
// log kernel has the mean log R^2, and against cos(t - t_j) the mean -1. The
// graded column resolves the singularity (error falling as N doubles, far
// below the plain column's); the plain column keeps an O(h) error.
TEST(NearQuad, LogKernelOnACircleAgainstClosedForms) {
  const double R = kFixturePi * 0.25;
  for (int j_kind = 0; j_kind < 3; ++j_kind) {
    double prev = 1.0;
    for (int N : {32, 64, 128, 256, 512}) {
      const int j = j_kind == 0 ? 1 : j_kind == 1 ? N / 4 + 1 : N;
      SCOPED_TRACE(::testing::Message() << "N=" << N << " j=" << j);
      SetUpProfile c = ellipse(N, 0.25, 0.25);
      OwnedRule r = near_rule(c, N, j);
      ASSERT_EQ(r.status, 0);
      const double tj = (j - 1) * kTwoPi / N;
      const CurvePoint o = curve_at(*c.rec, *c.spline, tj, 1.0);
      auto lg = [&](double t) -> long double {
        const CurvePoint s = curve_at(*c.rec, *c.spline, t, 1.0);
        return std::log(std::pow((long double)s.x - o.x, 2) + std::pow((long double)s.y - o.y, 2));
      };
      auto lgc = [&](double t) -> long double { return lg(t) * std::cos(t - tj); };
      const double eV = std::fabs(static_cast<double>(r.apply(true, lg) - 2 * std::log(R)));
      const double eD = std::fabs(static_cast<double>(r.apply(false, lg) - 2 * std::log(R)));
      const double eVc = std::fabs(static_cast<double>(r.apply(true, lgc) + 1));
      EXPECT_LT(eV, eD / 10);
      EXPECT_LT(eVc, 1e-2 * std::sqrt(32.0 / N));
      EXPECT_LT(eV, prev / 1.9);
      prev = eV;
      if (N == 512) {
        EXPECT_LT(eV, 1e-6);
      }
    }
  }
}

// Smooth, log- and 1/r-near-singular integrands on the sine, an ellipse and
// a graded polygon (away from its corners), against adaptive Gauss-Kronrod:
// the plain column integrates smooth periodic functions almost exactly
// (uniform panels), the graded column to high order; the log kernel needs
// the graded column; a 1/r peak at 0.02 off the curve is resolved as N
// doubles.
TEST(NearQuad, AgainstAdaptiveReference) {
  for (const ProfileCase& pc : profile_cases()) {
    std::map<std::string, double> prev;  // 1/r errors at N = 64
    for (int N : {64, 128, 256}) {
      SetUpProfile prof = pc.make(N);
      ASSERT_EQ(prof.status, 0);
      const double q = exponent(prof);
      const int j = N / 8 + 3;  // between the corners of the polygons
      SCOPED_TRACE(::testing::Message() << pc.name << " N=" << N << " j=" << j);
      OwnedRule r = near_rule(prof, N, j);
      ASSERT_EQ(r.status, 0);
      const double tj = (j - 1) * kTwoPi / N;
      const CurvePoint o = curve_at(*prof.rec, *prof.spline, tj, q);
      const double sp = std::hypot(o.xd, o.yd);
      CurvePoint z = o;  // 0.02 off the curve along the normal
      z.x += 0.02 * o.yd / sp;
      z.y -= 0.02 * o.xd / sp;
      auto at = [&](long double t) { return curve_at(*prof.rec, *prof.spline, t, q); };
      const std::function<long double(long double)> fs[3] = {
          [&](long double t) {
            const CurvePoint s = at(t);
            return std::exp(std::sin(s.x)) * (1 + s.y) * std::hypot(s.xd, s.yd);
          },
          [&](long double t) {
            const CurvePoint s = at(t);
            return periodic_log_kernel(o, s) * (1 + 0.5L * std::sin(t)) * std::hypot(s.xd, s.yd);
          },
          [&](long double t) {
            const CurvePoint s = at(t);
            return std::hypot(s.xd, s.yd) / std::sqrt(std::exp(periodic_log_kernel(z, s)));
          }};
      std::vector<long double> cuts = {tj};
      for (int k = 1; k <= prof.c().count; ++k) cuts.push_back(prof.c().t(k));
      double err[3][2];
      for (int f = 0; f < 3; ++f) {
        const long double ref = Kronrod::integrate(fs[f], 0, kTwoPiL, cuts) / kTwoPiL;
        for (int col = 0; col < 2; ++col)
          err[f][col] = std::fabs(static_cast<double>(r.apply(col == 0, [&](double t) { return fs[f](t); }) - ref));
      }
      // Polygons are graded: x' vanishes like a power at the corners, so
      // smooth integrands are only finitely smooth there.
      const double smooth_tol =
          prof.c().count > 0 ? 1e-5 * std::pow(64.0 / N, 2) : 1e-6 * std::pow(64.0 / N, 4);
      EXPECT_LT(err[0][0], smooth_tol);
      EXPECT_LT(err[0][1], smooth_tol);
      EXPECT_LT(err[1][0], err[1][1] / 10);
      EXPECT_LT(err[1][0], 1e-3 * (64.0 / N));
      // The peak is resolved once h is well below its width 0.02.
      if (N == 64) {
        prev["r0"] = err[2][0];
        prev["r1"] = err[2][1];
      } else if (N == 256) {
        EXPECT_LT(err[2][0], prev["r0"] / 10);
        EXPECT_LT(err[2][1], prev["r1"]);
        EXPECT_LT(err[2][0], 1e-5);
      }
    }
  }
}

// At a corner graded with exponent q the speed vanishes like |t - t_j|^(q-1),
// and so does the density the kernel meets: for q = 3 the integrand behaves
// like log(4 sin^2(u/2)) 4 sin^2(u/2), u = t - t_j, whose mean is 2 (the
// log has mean 0 and mean -1 against cos u). Both columns get it right; the
// graded one at least as well.
TEST(NearQuad, GradedCornerIntegrand) {
  for (int N : {64, 256}) {
    SetUpProfile prof = closed_polygon(N, N, 3.0);
    ASSERT_EQ(prof.status, 0);
    for (int k = 1; k <= prof.c().count; ++k) {
      const int j = corner_node(prof, k);
      OwnedRule r = near_rule(prof, N, j);
      ASSERT_EQ(r.status, 0) << "corner " << k;
      const double tj = (j - 1) * kTwoPi / N;
      auto f = [&](double t) -> long double {
        const long double s = std::sin((static_cast<long double>(t) - tj) / 2);
        return s == 0 ? 0 : std::log(4 * s * s) * 4 * s * s;
      };
      const double eV = std::fabs(static_cast<double>(r.apply(true, f) - 2));
      const double eD = std::fabs(static_cast<double>(r.apply(false, f) - 2));
      EXPECT_LT(eV, 1e-6 * std::pow(64.0 / N, 2)) << "N=" << N << " corner " << k;
      EXPECT_LE(eV, eD * 1.01) << "N=" << N << " corner " << k;
    }
  }
}

// A lamellar ridge graded with exponent 4 on fine meshes: next to a corner
// the curve moves by far less than 3e-10 over the first sub-panel steps,
// and over the deeper ones by less than the rounding of its coordinates.
// The rule must take those steps (a fixed 3e-10 asked for regrading here)
// and integrate the log kernel, at the offsets computed from the
// parameters, against the speed as accurately as an adaptive reference.
TEST(NearQuad, StronglyGradedCornerOnFineMeshes) {
  for (int N : {640, 1280}) {
    SetUpProfile prof = lamellar(N, N, 4.0);
    ASSERT_EQ(prof.status, 0);
    const double q = exponent(prof);
    ASSERT_EQ(q, 4.0);
    for (int k = 1; k <= prof.c().count; ++k) {
      const int j = corner_node(prof, k);
      SCOPED_TRACE(::testing::Message() << "N=" << N << " corner " << k);
      OwnedRule r = near_rule(prof, N, j);
      ASSERT_EQ(r.status, 0);
      const double tj = (j - 1) * kTwoPi / N;
      const CurvePoint o = curve_at(*prof.rec, *prof.spline, tj, q);
      auto f = [&](long double t) -> long double {
        const CurvePoint s = curve_at(*prof.rec, *prof.spline, t, q);
        // The offset from the parameters where the polygon gives it.
        double dx = 0, dy = 0;
        const double td = static_cast<double>(t);
        const long double lk = td >= 0 && td < kTwoPi && PROFOFFSET(*prof.rec, td, tj, q, dx, dy)
                                   ? periodic_log_of_offset(dx, dy)
                                   : periodic_log_kernel(o, s);
        return lk * (1 + 0.5L * std::sin(t)) * std::hypot(s.xd, s.yd);
      };
      std::vector<long double> cuts = {tj};
      for (int c = 1; c <= prof.c().count; ++c) cuts.push_back(prof.c().t(c));
      const long double ref = Kronrod::integrate(f, 0, kTwoPiL, cuts, 1e-9L) / kTwoPiL;
      const double err = std::fabs(static_cast<double>(r.apply(true, [&](double t) { return f(t); }) - ref));
      EXPECT_LT(err, 3e-9 * std::pow(640.0 / N, 4));
    }
  }
}

}  // namespace
}  // namespace grating
