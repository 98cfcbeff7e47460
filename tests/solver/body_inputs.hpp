// Grating input lines of included bodies that tests and benchmarks share.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

namespace grating::testing_host {

// The circle of "ELL 0.4 0.4" (radius 0.2 period about (0.5, 0)) as a spline
// body (kind 16) through m of its points, clockwise, the first repeated at
// the end; w the corner parameter (-1: the spline discretisation). The
// spline needs N >= 3 (m + 1) nodes. No newline at the end.
inline std::string spline_circle(int m, int w) {
  std::string g = "SPL " + std::to_string(m + 1) + " 0 0 4096 " + std::to_string(w);
  char buf[80];
  for (int i = 0; i <= m; ++i) {
    const double t = 2 * std::numbers::pi * (i % m) / m;
    std::snprintf(buf, sizeof buf, "\n%.17g %.17g", 0.5 + 0.2 * std::cos(t), -0.2 * std::sin(t));
    g += buf;
  }
  return g;
}

}  // namespace grating::testing_host
