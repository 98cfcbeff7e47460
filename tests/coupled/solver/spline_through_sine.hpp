// A spline profile through points of a sinusoid, for the quelma runs that
// compare it with the sinusoid and that watch its storage.
#pragma once
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>

namespace grating::testing_host {

// A spline profile (SPL) through m + 1 points of the sinusoid "SIN h": y =
// h/2 sin(2 pi x) in periods, the last point one period after the first.
// `window`: the corner window of the profile line (none: the graded mesh).
inline std::string spline_through_sine(int m, double h, const char* window = "") {
  std::ostringstream g;
  g.precision(17);
  g << "SPL " << m + 1 << (*window ? window : " 0") << "\n";
  for (int i = 0; i <= m; ++i) {
    const double x = static_cast<double>(i) / m;
    g << x << " " << 0.5 * h * std::sin(2 * std::numbers::pi * x) << "\n";
  }
  return g.str();
}

}  // namespace grating::testing_host
