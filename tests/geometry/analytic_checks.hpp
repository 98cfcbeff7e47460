// Test helpers for node tables: columns 3 to 7 against finite differences of
// a curve given as a function of t, and the signed area of the polygon
// through the table's points (negative for a clockwise curve).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "geometry/profile_records.hpp"

namespace grating::testing {

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kTwoPi = 2.0 * kPi;

using Curve = std::function<void(double t, double& x, double& y)>;

// Compares row j of the table with the curve at t_j: columns 1 and 2 with the
// point, 3 and 4 with centred differences, 5 to 7 with the node-table
// formulas from centred first and second differences. Rows in `skip` (the
// corner rows, where the table holds averaged values) are left out. The
// tolerances are relative to the size of each quantity (at least 1).
inline void expect_columns_match_curve(const std::vector<double>& data, int n, const Curve& curve,
                                       const std::set<int>& skip = {}, double tol = 1e-6) {
  const double h = 1e-4;  // centred differences: error ~h^2, roundoff ~eps/h^2
  auto near = [&](double got, double want, double t, int col) {
    EXPECT_NEAR(got, want, tol * std::max(1.0, std::abs(want))) << "t=" << t << " column " << col;
  };
  for (int j = 1; j <= n; ++j) {
    if (skip.count(j)) continue;
    const double t = node_parameter(j, n);
    double x0, y0, xp, yp, xm, ym;
    curve(t, x0, y0);
    curve(t + h, xp, yp);
    curve(t - h, xm, ym);
    const double xd = (xp - xm) / (2 * h), yd = (yp - ym) / (2 * h);
    const double xdd = (xp - 2 * x0 + xm) / (h * h), ydd = (yp - 2 * y0 + ym) / (h * h);
    const double D = xd * xd + yd * yd;
    auto T = [&](int col) { return data[static_cast<std::size_t>((col - 1) * n + (j - 1))]; };
    near(T(1), x0, t, 1);
    near(T(2), y0, t, 2);
    near(T(3), xd, t, 3);
    near(T(4), yd, t, 4);
    near(T(5), (xd * ydd - xdd * yd) / D, t, 5);
    near(T(6), std::log(D), t, 6);
    near(T(7), (xd * xdd + yd * ydd) / D, t, 7);
  }
}

// Twice the signed area of the closed polygon through rows first..last.
inline double signed_area2(const std::vector<double>& data, int n, int first, int last) {
  double a = 0.0;
  for (int j = first; j <= last; ++j) {
    const int k = j == last ? first : j + 1;
    a += data[j - 1] * data[n + k - 1] - data[k - 1] * data[n + j - 1];
  }
  return a;
}

}  // namespace grating::testing
