// Edge crossing tests of polygons.
#include "geometry/polygon_cross.hpp"

#include <cmath>
#include <initializer_list>

#include "common/math_constants.hpp"

namespace grating {

namespace {

using math::kTwoPi;
// Below this the edges are taken as parallel (cross product of directions),
// resp. as lying on one line (normal offset relative to the overlap).
constexpr double kParallelTol = 1e-15;

struct Edge {
  double x0, y0, dx, dy;  // start and direction
};

// Whether edges A and E cross (end points included); collinear edges cross
// when they overlap.
bool edges_cross(const Edge& a, const Edge& e) {
  const double Dx = e.x0 - a.x0, Dy = e.y0 - a.y0;
  const double g = a.dx * e.dy - a.dy * e.dx;
  if (std::fabs(g) > kParallelTol) {
    const double ta = (Dx * e.dy - Dy * e.dx) / g;
    const double te = (Dx * a.dy - Dy * a.dx) / g;
    return std::fabs(ta - 0.5) <= 0.5 && std::fabs(te - 0.5) <= 0.5;
  }
  const double h = e.dx * a.dx + e.dy * a.dy;
  if (h == 0.0) return false;  // an edge of zero length: nothing to cross
  if (std::fabs((Dx * e.dy - Dy * e.dx) / h) >= kParallelTol) return false;
  const double a1x = a.x0 + a.dx, a1y = a.y0 + a.dy;
  const double t1 = -((e.x0 - a1x) * a.dx + (e.y0 - a1y) * a.dy) / h;
  const double t0 = -((e.x0 - a.x0) * a.dx + (e.y0 - a.y0) * a.dy) / h;
  return (std::fabs(t1 - 0.5) <= 0.5 && std::fabs(t0 - 0.5) <= 0.5) || t1 + (t0 - 0.5) > t0 * t1;
}

}  // namespace

int POLYCROSS(int kind, int n, const double* x, const double* y) {
  const bool open = kind < 10;
  // 1-based access, as the edges are numbered.
  auto X = [x](int i) { return x[i - 1]; };
  auto Y = [y](int i) { return y[i - 1]; };
  auto edge = [&](int j, double shift) {
    return Edge{X(j) + shift, Y(j), X(j + 1) - X(j), Y(j + 1) - Y(j)};
  };
  if (n < 2) return 0;
  const double delta = open ? kTwoPi : 0.0;
  for (double sigma : {-kTwoPi, 0.0, kTwoPi}) {
    // The closing edge against the unshifted edges it is not joined to.
    const double pnx = X(n) + sigma, p1x = X(1) + sigma + delta;
    const Edge S{pnx, Y(n), p1x - pnx, Y(1) - Y(n)};
    const int j0 = open ? (sigma == 0.0 ? 1 : 2) : (sigma == 0.0 ? 2 : 1);
    for (int j = j0; j <= n - 2; ++j)
      if (edges_cross(S, edge(j, 0.0))) return kPolygonCrossing;
    for (int j = 1; j <= n - 2; ++j) {
      const Edge A = edge(j, sigma);
      for (int i = j + 2; i <= n - 1; ++i)
        if (edges_cross(A, edge(i, 0.0))) return kPolygonCrossing;
    }
  }
  return 0;
}

void SEGCROSS(double ax0, double ax1, double ay0, double ay1, double bx0, double bx1, double by0,
              double by1, int& status) {
  const double ax = ax1 - ax0, ay = ay1 - ay0;
  const double bx = bx1 - bx0, by = by1 - by0;
  const double Dx = bx0 - ax0, Dy = by0 - ay0;
  const double g = ax * by - ay * bx;
  if (std::fabs(g) > kParallelTol) {
    const double ta = (Dx * by - Dy * bx) / g;
    const double tb = (Dx * ay - Dy * ax) / g;
    if (std::fabs(ta - 0.5) <= 0.5 && std::fabs(tb - 0.5) <= 0.5) status = -1;
    return;
  }
  const double h = bx * ax + by * ay;
  if (h == 0.0) return;  // a segment of zero length
  if (std::fabs((Dx * by - Dy * bx) / h) < kParallelTol) {
    const double d = -(ax * (bx0 - ax1) + ay * (by0 - ay1)) / h;
    const double e = -(ax * Dx + ay * Dy) / h;
    if (std::fabs(d - 0.5) <= 0.5 && std::fabs(e - 0.5) <= 0.5) status = -2;
    else if (e + (d - 0.5) > d * e) status = -3;
  }
}

}  // namespace grating
