// The curve dispatcher: for every kind with an evaluator it reproduces the
// point and derivative columns of the node table its set-up built; kinds
// without one are left alone; cornered kinds read the grading state without
// writing it, also from many threads at once.
#include "geometry/profile_curve.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "tests/geometry/profile_fixtures.hpp"

namespace grating {
namespace {

using namespace grating::testing;
constexpr double kTwoPi = 2 * kFixturePi;

struct KindCase {
  const char* name;
  int kind;
  std::function<SetUpProfile()> make;
};

const std::vector<KindCase>& kind_cases() {
  static const std::vector<KindCase> cases = {
      {"sinusoid", kKindSinusoidal, [] { return sinusoid(64); }},
      {"lamellar q=2", kKindLamellar, [] { return lamellar(32, 64, 2.0); }},
      {"lamellar q=1", kKindLamellar, [] { return lamellar(32, 64, 1.0); }},
      {"triangle q=3", kKindTriangular, [] { return triangle(30, 60, 3.0); }},
      {"polygon q=2", kKindPolygonal, [] { return open_polygon(40, 80, 2.0); }},
      {"polygon q=1", kKindPolygonal, [] { return open_polygon(40, 40, 1.0); }},
      {"fourier", kKindFourier, [] { return fourier(48); }},
      {"spline q=2", kKindSpline, [] { return open_spline(32, 64, 2.0); }},
      {"spline ungraded", kKindSpline, [] { return open_spline(32, 64, 0.0); }},
      {"ellipse", kKindEllipse, [] { return ellipse(64, 0.2, 0.3); }},
      {"circle", kKindCircle, [] { return ellipse(64, 0.25, 0.25); }},
      {"rectangle q=2", kKindRectangle, [] { return rectangle(32, 64, 2.0); }},
      {"included polygon q=3", kKindIncludedPolygon, [] { return closed_polygon(40, 80, 3.0); }},
      {"included spline q=2", kKindIncludedSpline, [] { return closed_spline(32, 64, 2.0); }},
  };
  return cases;
}

TEST(ProfileCurve, ReproducesTheNodeTableOfEveryKind) {
  for (const KindCase& k : kind_cases()) {
    SCOPED_TRACE(k.name);
    SetUpProfile p = k.make();
    ASSERT_EQ(p.status, 0);
    ASSERT_EQ(p.c().kind, k.kind);
    const double q = p.c().count > 0 ? p.c().refinement(1) : 1.0;
    // An ungraded spline turns with finite speed on both sides of a corner:
    // its corner rows hold the means of the one-sided derivatives.
    const bool one_sided = (k.kind == kKindSpline || k.kind == kKindIncludedSpline) && q < 1.0;
    std::vector<bool> corner_row(static_cast<std::size_t>(p.n) + 1, false);
    for (int i = 1; i <= p.c().count; ++i) corner_row[static_cast<std::size_t>(p.c().node(i))] = true;
    for (int j = 1; j <= p.n; ++j) {
      double t = node_parameter(j, p.n);
      double x, y, xd, yd;
      ASSERT_EQ(PROFCURVE(*p.rec, *p.spline, t, q, x, y, xd, yd), 0) << j;
      if (one_sided && corner_row[static_cast<std::size_t>(j)]) {
        double tl = t - 1e-9, tr = t + 1e-9, xl, yl, xdl, ydl, xr, yr, xdr, ydr;
        ASSERT_EQ(PROFCURVE(*p.rec, *p.spline, tl, q, xl, yl, xdl, ydl), 0);
        ASSERT_EQ(PROFCURVE(*p.rec, *p.spline, tr, q, xr, yr, xdr, ydr), 0);
        xd = 0.5 * (xdl + xdr);
        yd = 0.5 * (ydl + ydr);
        EXPECT_NEAR(xd, p.T(j, 3), 1e-7) << "corner row " << j;
        EXPECT_NEAR(yd, p.T(j, 4), 1e-7) << "corner row " << j;
        EXPECT_NEAR(x, p.T(j, 1), 1e-12) << "corner row " << j;
        EXPECT_NEAR(y, p.T(j, 2), 1e-12) << "corner row " << j;
        continue;
      }
      // Spline corner rows are the means of evaluations 1e-13 to either side.
      const double tol = 1e-12 * std::max(1.0, std::hypot(p.T(j, 3), p.T(j, 4)));
      EXPECT_NEAR(x, p.T(j, 1), tol) << "row " << j;
      EXPECT_NEAR(y, p.T(j, 2), tol) << "row " << j;
      EXPECT_NEAR(xd, p.T(j, 3), tol) << "row " << j;
      EXPECT_NEAR(yd, p.T(j, 4), tol) << "row " << j;
    }
  }
}

TEST(ProfileCurve, KindsWithoutEvaluatorWriteNothing) {
  ProfileRecords rec;
  SplineCurve cv;
  for (int kind : {0, 7, 8, 17, 18, 21, 9, 10, 15, 19, 20, 99, -1}) {
    rec.corners.kind = kind;
    double t = 1.0, x = -3, y = -4, xd = -5, yd = -6;
    EXPECT_EQ(PROFCURVE(rec, cv, t, 2.0, x, y, xd, yd), kCurveNoEvaluator) << kind;
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -4);
    EXPECT_EQ(xd, -5);
    EXPECT_EQ(yd, -6);
  }
}

// At t = 0 an exponent-1 polygon returns its first corner with the mean of
// the one-sided derivatives, each scale/L times its segment vector.
TEST(ProfileCurve, FirstCornerOfAPolygonAveragesBothSides) {
  SetUpProfile p = polygon(false, {0.0, 0.25, 0.5}, {0.0, 0.2, 0.0}, 30, 30, 1.0);
  ASSERT_EQ(p.status, 0);
  const CornerTable& c = p.c();
  ASSERT_EQ(c.count, 3);
  const double s = p.rec->grading.scale;
  // Closing segment from corner 3 to corner 1 one period on; segment 1.
  const double ux = c.x(1) + kTwoPi - c.x(3), uy = c.y(1) - c.y(3);
  const double vx = c.x(2) - c.x(1), vy = c.y(2) - c.y(1);
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  double t = 0.0, x, y, xd, yd;
  ASSERT_EQ(PROFCURVE(*p.rec, *p.spline, t, 1.0, x, y, xd, yd), 0);
  EXPECT_EQ(x, c.x(1));
  EXPECT_EQ(y, c.y(1));
  EXPECT_NEAR(xd, 0.5 * s * (ux / lu + vx / lv), 1e-12);
  EXPECT_NEAR(yd, 0.5 * s * (uy / lu + vy / lv), 1e-12);
}

// After a set-up, evaluations on many threads give the serial values and
// leave the grading factors and the reset flag as they were.
TEST(ProfileCurve, ParallelEvaluationReadsOnly) {
  for (const KindCase& k : kind_cases()) {
    SCOPED_TRACE(k.name);
    SetUpProfile p = k.make();
    ASSERT_EQ(p.status, 0);
    ASSERT_TRUE(curve_caches_ready(*p.rec));
    const double q = p.c().count > 0 ? p.c().refinement(1) : 1.0;
    const int points = 4001;
    auto param = [&](int i) { return -0.5 + (kTwoPi + 1.0) * i / (points - 1); };
    std::vector<double> serial(4 * points), parallel(4 * points);
    for (int i = 0; i < points; ++i) {
      double t = param(i);
      double* o = &serial[4 * i];
      PROFCURVE(*p.rec, *p.spline, t, q, o[0], o[1], o[2], o[3]);
    }
    const std::vector<double> cache_before(p.rec->grading.cache.data(),
                                           p.rec->grading.cache.data() + kMaxCorners);
    const double scale_before = p.rec->grading.scale;
    std::vector<std::thread> threads;
    for (int th = 0; th < 8; ++th)
      threads.emplace_back([&, th] {
        for (int i = th; i < points; i += 8) {
          double t = param(i);
          double* o = &parallel[4 * i];
          PROFCURVE(*p.rec, *p.spline, t, q, o[0], o[1], o[2], o[3]);
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(parallel, serial);
    EXPECT_EQ(std::vector<double>(p.rec->grading.cache.data(), p.rec->grading.cache.data() + kMaxCorners),
              cache_before);
    EXPECT_EQ(p.rec->grading.scale, scale_before);
    EXPECT_FALSE(p.rec->grading.reset);
  }
}

TEST(ProfileCurve, CachesNotReadyWhileAResetIsPendingOrAFactorIsMissing) {
  SetUpProfile p = open_polygon(40, 80, 2.0);
  ASSERT_EQ(p.status, 0);
  EXPECT_TRUE(curve_caches_ready(*p.rec));
  p.rec->grading.cache(2) = 0.0;
  EXPECT_FALSE(curve_caches_ready(*p.rec));
  start_grading(p.rec->grading, 2.0);
  EXPECT_FALSE(curve_caches_ready(*p.rec));
  // Kinds without grading are always ready.
  SetUpProfile s = sinusoid(16);
  EXPECT_TRUE(curve_caches_ready(*s.rec));
  SetUpProfile u = open_spline(32, 32, 0.0);
  ASSERT_EQ(u.status, 0);
  EXPECT_TRUE(curve_caches_ready(*u.rec));
}

}  // namespace
}  // namespace grating
