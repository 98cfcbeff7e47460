// quelmara's corner quadrature on a lamellar slot: every point list covers
// the intervals of its window's cardinal functions once in each weight
// column (a window across the period seam unwrapped next to its target, a
// window as wide as the period taken once round it) and integrates smooth
// and log-singular functions as adaptive Gauss-Kronrod does; the statuses
// with their console line and nothing stored; CORNERQUAD over the windows
// of the slot's corners; the process-wide entries read their slots.
#include "coupled/solver/corner_quadrature.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "common/fortran_format.hpp"
#include "tests/coupled/solver/corner_slot_fixture.hpp"
#include "tests/input/console_capture.hpp"

namespace grating::coupled {
namespace {

using namespace corner_testing;

struct List {
  std::vector<double> t, wref, wplain;
  std::vector<std::int32_t> interval;
  int count = 0;
  explicit List(int M) : t(M, -7.0), wref(M, -7.0), wplain(M, -7.0), interval(M, -7) {}
  QuadPointList view() {
    return QuadPointList(static_cast<int>(t.size()), t.data(), wref.data(), interval.data(), wplain.data());
  }
  bool untouched() const {
    for (std::size_t p = 0; p < t.size(); ++p)
      if (t[p] != -7.0 || wref[p] != -7.0 || wplain[p] != -7.0 || interval[p] != -7) return false;
    return true;
  }
};

// The intervals a window's trial functions cover: lo - 3 .. hi, or the
// whole period when that reaches round it.
std::set<int> covered(int n, int lo, int hi) {
  std::set<int> s;
  if (hi - lo + 4 > n) {
    for (int m = 0; m < n; ++m) s.insert(m);
  } else {
    for (int m = lo - 3; m <= hi; ++m) s.insert(((m % n) + n) % n);
  }
  return s;
}

// (1/2 pi) times the adaptive integral of f over the given intervals.
double adaptive_over(const std::set<int>& intervals, int n, const std::function<double(double)>& f,
                     std::vector<long double> cuts = {}) {
  const double h = kTwoPi / n;
  long double s = 0;
  for (int m : intervals)
    s += Kronrod::integrate([&](long double t) { return static_cast<long double>(f(static_cast<double>(t))); },
                            m * h, (m + 1) * h, cuts);
  return static_cast<double>(s / grating::testing::kTwoPiL);
}

TEST(CornerQuadrature, ListsCoverTheirIntervalsOnceAndIntegrateAsAdaptiveGaussKronrod) {
  const int n = 64;
  CornerSlot f(n, 3, 3.0);
  const int g = f.corner(2);
  struct Case {
    const char* what;
    int j, lo, hi;
  };
  const Case cases[] = {
      {"corner row", g, g - 3, g + 3},
      {"next to the corner", g + 1, g - 3, g + 3},
      {"across the seam", 1, n - 2, n},
      {"seam, other side", n, 1, 3},
      {"whole period", g, 1, n},
  };
  const auto smooth = [](double t) { return std::exp(std::sin(t)) * std::cos(3 * t); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    List l(8 * n);
    ASSERT_EQ(f.curve->rule(n, c.j, c.lo, c.hi, l.view(), l.count), 0);
    ASSERT_LE(l.count, 8 * n);
    const std::set<int> expect = covered(n, c.lo, c.hi);
    std::map<int, long double> ref, plain;
    double sref = 0, splain = 0;
    for (int p = 0; p < l.count; ++p) {
      ref[l.interval[p]] += l.wref[p];
      plain[l.interval[p]] += l.wplain[p];
      // Every point lies in its interval, the seam's panels folded into the period.
      const double h = kTwoPi / n, a = l.interval[p] * h;
      EXPECT_GE(l.t[p], a - 1e-12);
      EXPECT_LE(l.t[p], a + h + 1e-12);
      sref += l.wref[p] * smooth(l.t[p]);
      splain += l.wplain[p] * smooth(l.t[p]);
    }
    EXPECT_EQ(ref.size(), expect.size());
    for (int m : expect) {
      EXPECT_NEAR(static_cast<double>(ref[m]) * n, 1.0, 1e-13) << m;
      EXPECT_NEAR(static_cast<double>(plain[m]) * n, 1.0, 1e-13) << m;
    }
    // Two-point panels away from the target: about 1e-7 at this mesh.
    const double truth = adaptive_over(expect, n, smooth);
    EXPECT_NEAR(sref, truth, 1e-6);
    EXPECT_NEAR(splain, truth, 1e-6);
  }

  // A log singularity at the target on the two intervals touching it, as
  // the mesh doubles: log (t - t_j)^2 next to the corner; at the corner
  // row, where the curve's speed vanishes like |t - t_j|^(q-1) and r^2 goes
  // like |t - t_j|^(2q), the single layer's |t - t_j|^(q-1) log (t - t_j)^2.
  // The refined column resolves both far better than the plain one, and
  // converges.
  double previous[2] = {1, 1};
  for (int nn : {64, 128, 256}) {
    CornerSlot s(nn, 3, 3.0);
    for (int side = 0; side < 2; ++side) {
      const int j = s.corner(2) + side;
      List l(8 * nn);
      ASSERT_EQ(s.curve->rule(nn, j, j - 3, j + 3, l.view(), l.count), 0);
      const double h = kTwoPi / nn, tj = (j - 1) * h;
      const double power = side ? 0.0 : s.q() - 1;
      const auto logk = [&](double t) {
        return t == tj ? 0.0 : std::pow(std::fabs(t - tj), power) * std::log((t - tj) * (t - tj)) * std::cos(t);
      };
      double sref = 0, splain = 0;
      for (int p = 0; p < l.count; ++p)
        if (l.interval[p] == j - 2 || l.interval[p] == j - 1) {
          sref += l.wref[p] * logk(l.t[p]);
          splain += l.wplain[p] * logk(l.t[p]);
        }
      const double truth = adaptive_over({j - 2, j - 1}, nn, logk, {tj});
      const double eref = std::fabs(sref - truth), eplain = std::fabs(splain - truth);
      std::printf("log kernel, n %d row %s: refined %.2e plain %.2e\n", nn, side ? "next" : "corner", eref, eplain);
      EXPECT_LT(eref, eplain / 20);
      EXPECT_LT(eref, previous[side] / 3);
      previous[side] = eref;
    }
  }
}

TEST(CornerQuadrature, StatusesStoreNothingAndSayWhy) {
  const int n = 64;
  CornerSlot f(n, 3, 3.0);
  const int g = f.corner(2);
  List full(8 * n);
  ASSERT_EQ(f.curve->rule(n, g, g - 3, g + 3, full.view(), full.count), 0);

  // One point short: nothing stored, the line with both numbers, -10 on the
  // current slot and -40 on the lower one.
  for (const SlotWindowCurve* c : {f.curve.get(), f.down.get()}) {
    testing_support::ConsoleCapture console("corner_quadrature_status");
    List cut(full.count - 1);
    int count = 0;
    EXPECT_EQ(c->rule(n, g, g - 3, g + 3, cut.view(), count), c == f.down.get() ? kQuadCapacityDown : kQuadCapacity);
    EXPECT_EQ(count, full.count);
    EXPECT_TRUE(cut.untouched());
    const std::vector<std::string> lines = console.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Problems with quelquadrature - stop"), std::string::npos);
    const std::string numbers = (fmt::ListRecord() << full.count << full.count - 1).str();
    EXPECT_NE(lines[0].find(numbers), std::string::npos) << lines[0];
  }

  // Ungraded and coarse: order 2 throughout, both columns equal.
  {
    CornerSlot u(32, 2, 1.0);
    List l(8 * 32);
    ASSERT_EQ(u.curve->rule(32, u.corner(2), u.corner(2) - 2, u.corner(2) + 2, l.view(), l.count), 0);
    EXPECT_EQ(l.count, 2 * 8);
    for (int p = 0; p < l.count; ++p) EXPECT_EQ(l.wref[p], l.wplain[p]);
  }

  // A slot without an evaluator never moves: no step can be found (-1),
  // nothing written, the count kept.
  {
    testing_support::ConsoleCapture console("corner_quadrature_unknown");
    CornerSlot u(n, 3, 2.0);
    u.record->current.rec.corners.kind = kKindNodeFile;
    List l(8 * n);
    l.count = 4711;
    EXPECT_EQ(u.curve->rule(n, g, g - 3, g + 3, l.view(), l.count), kQuadRegrade);
    EXPECT_EQ(l.count, 4711);
    EXPECT_TRUE(l.untouched());
    take_point_fault(*u.record);
  }
}

TEST(CornerQuadrature, CornerquadRunsEveryWindowRowOfTheSlot) {
  struct Case {
    const char* what;
    int n, m;
    double q;
    int capacity, ncall;
    int expect;
  };
  const Case cases[] = {
      {"windows fit", 64, 3, 3.0, 8 * 64, 64, 0},
      {"window as wide as the period", 12, 6, 2.0, 8 * 12, 12, 0},
      {"half width 0", 64, 0, 3.0, 10, 64, 0},
      {"too small a capacity", 64, 3, 3.0, 40, 64, kQuadCapacity},
      {"too coarse a mesh", 64, 3, 3.0, 8 * 64, 5, kCornerMeshTooCoarse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::ConsoleCapture console("cornerquad");
    CornerSlot f(c.n, c.m, c.q);
    List l(c.capacity);
    EXPECT_EQ(CORNERQUAD(*f.curve, f.corners(), c.ncall, 1, c.m, l.view()), c.expect);
    if (c.expect != 0) {
      EXPECT_TRUE(l.untouched());
    }
  }
  // A slot without corners has nothing to check.
  CornerSlot f(64, 3, 3.0);
  CornerTable none = f.corners();
  none.count = 0;
  List l(8);
  EXPECT_EQ(CORNERQUAD(*f.curve, none, 64, 1, 3, l.view()), 0);
  EXPECT_TRUE(l.untouched());
}

// QUELQUADRATURE, QUELQUADRATUREDOWN and CORNERQUAD of the process-wide
// record read the current and the lower slot.
TEST(CornerQuadrature, ProcessWideEntriesReadTheirSlots) {
  const int n = 64;
  CornerSlot f(n, 3, 3.0);
  CornerSlot smooth(n, 3, 1.0);  // another grading: other lists
  CoupledProfiles& r = coupled_profiles();
  const ProfileSlot saved_current = r.current, saved_lower = r.lower;
  r.current = f.record->current;
  r.lower = smooth.record->current;
  const int g = f.corner(2);
  List a(8 * n), b(8 * n), c(8 * n), d(8 * n);
  ASSERT_EQ(QUELQUADRATURE(n, g, g - 3, g + 3, a.view(), a.count), 0);
  ASSERT_EQ(f.curve->rule(n, g, g - 3, g + 3, b.view(), b.count), 0);
  ASSERT_EQ(QUELQUADRATUREDOWN(n, g, g - 3, g + 3, c.view(), c.count), 0);
  ASSERT_EQ(smooth.curve->rule(n, g, g - 3, g + 3, d.view(), d.count), 0);
  EXPECT_EQ(a.t, b.t);
  EXPECT_EQ(a.wref, b.wref);
  EXPECT_EQ(c.t, d.t);
  EXPECT_EQ(c.wplain, d.wplain);
  EXPECT_NE(a.count, c.count);
  {
    testing_support::ConsoleCapture console("cornerquad_process");
    List small(40);
    EXPECT_EQ(CORNERQUAD(n, 1, 3, small.view()), kQuadCapacity);
    EXPECT_EQ(QUELQUADRATUREDOWN(n, g, g - 3, g + 3, small.view(), small.count), kQuadCapacityDown);
  }
  EXPECT_EQ(CORNERQUAD(n, 1, 3, a.view()), 0);
  r.current = saved_current;
  r.lower = saved_lower;
}

}  // namespace
}  // namespace grating::coupled
