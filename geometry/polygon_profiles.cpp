// Polygonal profiles and included polygons: corner clean-up, corner terms,
// the distribution of base intervals and the graded node table.
#include "geometry/polygon_profiles.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/polygon_curves.hpp"

namespace grating {

namespace {

using math::kTwoPi;
// Corners whose cross product of neighbouring segments is below this are
// collinear with their neighbours and are dropped.
constexpr double kCollinearTol = 2e-13;
// One-sided evaluations at a corner for exponent 1 sit this far from it,
// outside the evaluators' corner window of 1e-13.
constexpr double kOneSidedOffset = 2e-13;
// A node-table pass restarts each time the grading scale is halved. The
// scale starts at 10 and the blend test passes once scale * c1 * T^q / L
// < 0.3 on every segment; 200 halvings reach below any ratio T^q/L that a
// double can hold.
constexpr int kMaxTablePasses = 200;

enum class Chain { Open, Closed };

struct Setup {
  ProfileRecords& rec;
  const PolygonArgs& a;
  PolygonExtent& ext;
  Chain chain;
  GradeFunction G = GRADEMESH;
  int m = 0;
  double q = 1.0;

  CornerTable& c() { return rec.corners; }
  Mat1<double>& w() { return const_cast<Mat1<double>&>(a.work); }
};

// Step 1: kind and a fresh grading state.
void start(Setup& s) {
  s.q = s.a.param[2];
  s.c().kind = s.chain == Chain::Open ? kKindPolygonal : kKindIncludedPolygon;
  start_grading(s.rec.grading, s.q, s.G);
}

// Step 2: copy the corners into the work array, dropping every corner that
// repeats one already kept. False when the list does not fit.
bool keep_distinct_corners(Setup& s) {
  const int m0 = s.c().count;
  if (m0 < 1 || m0 > s.a.N || m0 > kMaxCorners) {
    s.m = 0;
    return false;
  }
  const double* xs = s.a.table.data();
  const double* ys = xs + m0;
  auto& w = s.w();
  int m = 0;
  for (int j = 1; j <= m0; ++j) {
    const double x = xs[j - 1], y = ys[j - 1];
    bool repeated = false;
    for (int k = 1; k <= m && !repeated; ++k) repeated = w(k, 1) == x && w(k, 2) == y;
    if (!repeated) {
      ++m;
      w(m, 1) = x;
      w(m, 2) = y;
    }
  }
  s.m = m;
  return true;
}

void remove_corner(Setup& s, int k) {
  auto& w = s.w();
  for (int i = k; i < s.m; ++i) {
    w(i, 1) = w(i + 1, 1);
    w(i, 2) = w(i + 1, 2);
  }
  --s.m;
}

// Step 3.1 and 3.2: scaled corners, extents and segment vectors.
void scale_corners(Setup& s) {
  auto& c = s.c();
  auto& w = s.w();
  const int m = s.m;
  const double shift = kTwoPi * s.a.param[3];
  s.ext.ymax = -1e10;
  s.ext.ymin = 1e10;
  for (int i = 1; i <= m; ++i) {
    c.x(i) = kTwoPi * w(i, 1) + shift;
    c.y(i) = kTwoPi * w(i, 2);
    if (c.y(i) > s.ext.ymax) {
      s.ext.ymax = c.y(i);
      s.ext.xtop = c.x(i);
    }
    s.ext.ymin = std::min(s.ext.ymin, c.y(i));
  }
  for (int i = 1; i < m; ++i) {
    w(i, 3) = c.x(i + 1) - c.x(i);
    w(i, 4) = c.y(i + 1) - c.y(i);
  }
  const double period = s.chain == Chain::Open ? kTwoPi : 0.0;
  w(m, 3) = c.x(1) + period - c.x(m);
  w(m, 4) = c.y(1) - c.y(m);
}

// Step 3: drop corners collinear with their neighbours until none is left.
// The count is tested before corner 1 is looked at, so that a list that
// shrinks below two corners ends the loop instead of indexing before the
// first corner. Returns false when fewer than two corners remain.
bool remove_collinear_corners(Setup& s) {
  auto& w = s.w();
  for (;;) {
    if (s.m < 2) {
      s.c().count = s.m;
      if (s.m == 1) scale_corners(s);
      return false;
    }
    scale_corners(s);
    const int m = s.m;
    const double cross1 = w(m, 3) * w(1, 4) - w(m, 4) * w(1, 3);
    w(1, 6) = cross1;
    if (std::fabs(cross1) < kCollinearTol) {
      remove_corner(s, 1);
      continue;
    }
    s.c().count = m;
    int removed = 0;
    for (int k = 2; k <= m && !removed; ++k) {
      const double cross = w(k - 1, 3) * w(k, 4) - w(k - 1, 4) * w(k, 3);
      w(k, 6) = cross;
      if (std::fabs(cross) < kCollinearTol) removed = k;
    }
    if (!removed) return true;
    remove_corner(s, removed);
  }
}

// Steps 4 and 5: segment lengths and the signed turning term of each corner.
void corner_terms(Setup& s) {
  auto& c = s.c();
  auto& w = s.w();
  const int m = s.m;
  for (int i = 1; i <= m; ++i) w(i, 5) = std::sqrt(w(i, 3) * w(i, 3) + w(i, 4) * w(i, 4));
  for (int k = 1; k <= m; ++k) {
    const int u = k == 1 ? m : k - 1;  // arriving segment; k is the leaving one
    const double ux = w(u, 3), uy = w(u, 4), vx = w(k, 3), vy = w(k, 4);
    // Rounding can push the cosine just outside [-1, 1] for nearly straight
    // or nearly reversed corners; acos would give NaN there.
    const double cosine = std::clamp(-(ux * vx + uy * vy) / (w(u, 5) * w(k, 5)), -1.0, 1.0);
    const double a = std::acos(cosine) / M_PI - 1.0;
    c.term(k) = (ux * vy - uy * vx) > 0.0 ? -a : a;
  }
}

void set_refinement(Setup& s) {
  for (int i = 1; i <= s.m; ++i) s.c().refinement(i) = s.q;
}

// Step 7 on the segment lengths of the work array.
void spread_intervals(Setup& s) { distribute_intervals(s.w().col(5), s.m, s.a.N, s.a.intervals); }

// Step 8: corner parameters and node indices.
void corner_parameters(Setup& s) {
  auto& c = s.c();
  const int m = s.m, N = s.a.N, r = s.a.n / s.a.N;
  long long sum = 0;
  c.t(1) = 0.0;
  c.node(1) = 1;
  for (int i = 1; i <= m; ++i) {
    sum += s.a.intervals[i - 1];
    c.t(i + 1) = kTwoPi * static_cast<double>(sum) / N;
    if (i < m) c.node(i + 1) = static_cast<std::int32_t>(1 + r * sum);
  }
}

using Derivs = GradedPoint;

std::uint8_t curve2(Setup& s, double t, Derivs& d) {
  auto& g = s.rec.grading;
  return s.chain == Chain::Open ? POLYCURVE2(s.c(), g, t, s.q, d, s.G) : CLOSEDCURVE2(s.c(), g, t, s.q, d, s.G);
}

// log of the squared speed and the stretch (x'x'' + y'y'')/D; 0 where the
// speed vanishes (at the corners for q > 1).
void speed_columns(const Derivs& d, double& logD, double& stretch) {
  const double D = d.xd * d.xd + d.yd * d.yd;
  if (D <= kNodeSpeedFloor) {
    logD = 0.0;
    stretch = 0.0;
  } else {
    logD = std::log(D);
    stretch = (d.xd * d.xdd + d.yd * d.ydd) / D;
  }
}

// One pass over the nodes: kSegmentOk, or the first failing outcome.
std::uint8_t table_pass(Setup& s) {
  auto& T = const_cast<Mat1<double>&>(s.a.table);
  const int n = s.a.n;
  for (int j = 1; j <= n; ++j) {
    Derivs d{};
    const std::uint8_t err = curve2(s, node_parameter(j, n), d);
    if (err != kSegmentOk) return err;
    T(j, 1) = d.x;
    T(j, 2) = d.y;
    T(j, 3) = d.xd;
    T(j, 4) = d.yd;
    T(j, 5) = 0.0;
    speed_columns(d, T(j, 6), T(j, 7));
  }
  // With q = 1 the speed jumps at a corner: its row holds the mean of the
  // one-sided values instead of the value of the averaged derivative.
  if (s.q == 1.0) {
    for (int i = 1; i <= s.m; ++i) {
      Derivs lo{}, hi{};
      std::uint8_t err = curve2(s, s.c().t(i) - kOneSidedOffset, lo);
      if (err == kSegmentOk) err = curve2(s, s.c().t(i) + kOneSidedOffset, hi);
      if (err != kSegmentOk) return err;
      double l6, l7, h6, h7;
      speed_columns(lo, l6, l7);
      speed_columns(hi, h6, h7);
      T(s.c().node(i), 6) = 0.5 * (l6 + h6);
      T(s.c().node(i), 7) = 0.5 * (l7 + h7);
    }
  }
  return kSegmentOk;
}

// Steps 9 and 10, restarted while the grading scale is being lowered.
int build_table(Setup& s) {
  for (int pass = 0; pass < kMaxTablePasses; ++pass) {
    const std::uint8_t err = table_pass(s);
    if (err == kSegmentOk) return 0;
    if (err != kSegmentRegrade) return kPolygonDegenerate;
  }
  return kPolygonDegenerate;
}

// Steps 1 to 3 of every set-up; false for a list that cannot be built.
bool clean_corners(Setup& s) {
  start(s);
  if (!keep_distinct_corners(s)) {
    s.c().count = 0;
    return false;
  }
  return remove_collinear_corners(s);
}

int finish(Setup& s) {
  spread_intervals(s);
  corner_parameters(s);
  return build_table(s);
}

int profile(ProfileRecords& rec, const PolygonArgs& a, PolygonExtent& ext, Chain chain,
            GradeFunction G) {
  Setup s{rec, a, ext, chain, G};
  if (!clean_corners(s)) return kPolygonDegenerate;
  corner_terms(s);
  set_refinement(s);
  return finish(s);
}

}  // namespace

void distribute_intervals(const double* L, int m, int N, std::int32_t* k) {
  double S = 0.0;
  for (int i = 0; i < m; ++i) S += L[i];
  // sum k_i > M - m, so M = N + m always suffices.
  long long K = 0;
  for (int M = N; M <= N + m && K < N; ++M) {
    K = 0;
    for (int i = 0; i < m; ++i) {
      k[i] = static_cast<std::int32_t>((L[i] * M) / S);
      K += k[i];
    }
  }
  auto largest = [&] { return static_cast<int>(std::max_element(k, k + m) - k); };
  // The excess comes off the longest (a shortfall, which the cap on M rules
  // out, would go to it).
  k[largest()] -= static_cast<std::int32_t>(K - N);
  for (int i = 0; i < m; ++i) {
    if (k[i] <= 0) {
      const int j = largest();
      k[j] -= 1 - k[i];
      k[i] = 1;
    }
  }
}

int POLYGONPROFILE(ProfileRecords& rec, const PolygonArgs& a, PolygonExtent& ext,
                   GradeFunction G) {
  return profile(rec, a, ext, Chain::Open, G);
}

int INCLUSIONPROFILE(ProfileRecords& rec, const PolygonArgs& a, PolygonExtent& ext) {
  return profile(rec, a, ext, Chain::Closed, GRADEMESH);
}

int POLYGONPROFILE2(ProfileRecords& rec, bool build, const PolygonArgs& a, PolygonExtent& ext,
                    GradeFunction G) {
  Setup s{rec, a, ext, Chain::Open, G};
  if (!clean_corners(s)) return kPolygonDegenerate;
  corner_terms(s);
  set_refinement(s);
  const int status = POLYCROSS(s.c().kind, s.c().count, s.c().x.data(), s.c().y.data());
  if (!build) return status;
  const int built = finish(s);
  return status != 0 ? status : built;
}

int INCLUSIONPROFILE2(ProfileRecords& rec, bool build, const PolygonArgs& a, PolygonExtent& ext) {
  Setup s{rec, a, ext, Chain::Closed};
  if (!clean_corners(s)) return kPolygonDegenerate;
  int status = POLYCROSS(s.c().kind, s.c().count, s.c().x.data(), s.c().y.data());
  corner_terms(s);
  double turning = 0.0;
  for (int i = 1; i <= s.m; ++i) turning += s.c().term(i);
  if (!(turning < 0.0) && status == 0) status = kPolygonCounterClockwise;
  if (!build) return status;
  set_refinement(s);
  const int built = finish(s);
  return status != 0 ? status : built;
}

}  // namespace grating
