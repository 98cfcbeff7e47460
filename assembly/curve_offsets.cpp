// Offsets of near point pairs of the cardinal-function rows, integrated
// along the curve (see curve_offsets.hpp for why).
#include "assembly/curve_offsets.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "geometry/profile_curve.hpp"

namespace grating::cardinal {

namespace {

// 16-point Gauss-Legendre rule on [-1, 1] (nodes of one half, weights).
constexpr int kHalf = 8;
constexpr double kNode[kHalf] = {0.0950125098376374, 0.2816035507792589, 0.4580167776572274,
                                 0.6178762444026438, 0.7554044083550030, 0.8656312023878318,
                                 0.9445750230732326, 0.9894009349916499};
constexpr double kWeight[kHalf] = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025,
                                   0.1495959888165767, 0.1246289712555339, 0.0951585116824928,
                                   0.0622535239386479, 0.0271524594117541};

// Adds the integral of the tangent over [a, b] (a < b, no corner inside)
// with the substitution u = a + (b - a) (3 w^2 - 2 w^3), which flattens a
// tangent vanishing like a power at either end.
bool add_piece(const CornerWindowCall& c, double q, double a, double b, double& dx, double& dy) {
  const double len = b - a;
  for (int k = 0; k < kHalf; ++k) {
    for (int sgn = -1; sgn <= 1; sgn += 2) {
      const double w = 0.5 * (1.0 + sgn * kNode[k]);
      const double u = a + len * w * w * (3.0 - 2.0 * w);
      const double du = len * 6.0 * w * (1.0 - w) * 0.5 * kWeight[k];
      Point p;
      if (!curve_at(c, wrap_period(u), q, p)) return false;
      dx += du * p.xp;
      dy += du * p.yp;
    }
  }
  return true;
}

}  // namespace

bool integrated_offset(const CornerWindowCall& c, double q, double t, double tau, double& dx, double& dy) {
  double d = t - tau;
  d -= kTwoPi * std::nearbyint(d / kTwoPi);
  const double a = std::min(tau, tau + d), b = std::max(tau, tau + d);
  // Corner parameters strictly inside (a, b), in any of the images that
  // interval can reach.
  const CornerTable& ct = c.setup->corners;
  std::array<double, 8> cuts{};
  int n = 0;
  for (int k = 1; k <= ct.count && n < static_cast<int>(cuts.size()); ++k) {
    for (int img = -1; img <= 1; ++img) {
      const double tc = ct.t(k) + img * kTwoPi;
      if (tc > a && tc < b && n < static_cast<int>(cuts.size())) cuts[static_cast<std::size_t>(n++)] = tc;
    }
  }
  for (int k = 1; k < n; ++k)  // a few cuts at most: insertion sort
    for (int j = k; j > 0 && cuts[static_cast<std::size_t>(j)] < cuts[static_cast<std::size_t>(j - 1)]; --j)
      std::swap(cuts[static_cast<std::size_t>(j)], cuts[static_cast<std::size_t>(j - 1)]);
  double sx = 0.0, sy = 0.0, lo = a;
  for (int k = 0; k <= n; ++k) {
    const double hi = k < n ? cuts[static_cast<std::size_t>(k)] : b;
    if (hi > lo && !add_piece(c, q, lo, hi, sx, sy)) return false;
    lo = hi;
  }
  // The integral runs from a to b; the offset is x(t) - x(tau).
  dx = d >= 0.0 ? sx : -sx;
  dy = d >= 0.0 ? sy : -sy;
  return true;
}

namespace {

// The closed-form offset of the call's curve (ostrelin's profile when the
// call names none).
bool closed_form_offset(const CornerWindowCall& c, double q, double t, double tau, double& dx, double& dy) {
  if (c.curve != nullptr) return c.curve->offset(t, tau, q, dx, dy);
  return PROFOFFSET(profile_records(), t, tau, q, dx, dy);
}

// Whether t or tau lies within kCurvedCornerSteps mesh steps of a corner.
bool near_corner(const CornerWindowCall& c, double t, double tau) {
  const CornerTable& ct = c.setup->corners;
  const double reach = kCurvedCornerSteps * kTwoPi / c.N;
  const auto from = [&](double a, double tc) {
    const double d = std::fabs(a - tc);
    return std::min(d, kTwoPi - d);
  };
  for (int k = 1; k <= ct.count; ++k)
    if (from(t, ct.t(k)) <= reach || from(tau, ct.t(k)) <= reach) return true;
  return false;
}

}  // namespace

bool row_offset(const CornerWindowCall& c, double q, const Row& row, double tau, const Point& s, double& dx,
                double& dy) {
  dx = row.node.x - s.x;
  dy = row.node.y - s.y;
  const double image = is_included_body(c.setup->corners.kind) ? 0.0 : kTwoPi * std::nearbyint(dx / kTwoPi);
  if (std::hypot(dx - image, dy) >= kCloseOffset) return true;
  double ox = 0.0, oy = 0.0;
  if (!closed_form_offset(c, q, row.t, tau, ox, oy)) {
    if (c.setup->corners.count < 1 || !near_corner(c, row.t, tau)) return true;
    if (!integrated_offset(c, q, row.t, tau, ox, oy)) return false;
  }
  dx = ox;
  dy = oy;
  return true;
}

}  // namespace grating::cardinal
