// The free-space operators of a circle against Graf's addition theorem:
// for the density e^{i n t} on the circle of radius rho (parameter the
// angle), the single layer -i pi H0 and the double layer (normal at the
// observation point) have the eigenvalues below, so any discretisation of
// them can be checked by applying its blocks to the nodal values.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "assembly/body_fills.hpp"

namespace grating::circle_testing {

using cplx = std::complex<double>;

// Largest |(A v)_i - lambda v_i| over the nodes for v = e^{i n t}.
inline double eigen_error(int N, const std::vector<cplx>& A, int n, cplx lambda) {
  double e = 0;
  for (int i = 0; i < N; ++i) {
    cplx s = 0;
    for (int j = 0; j < N; ++j) s += A[i + static_cast<std::size_t>(j) * N] * std::polar(1.0, 2 * std::numbers::pi * n * j / N);
    e = std::max(e, std::abs(s - lambda * std::polar(1.0, 2 * std::numbers::pi * n * i / N)));
  }
  return e;
}

// J_n(z) by its power series in long double (|z| <= 10 here).
inline cplx bessel_j(int n, cplx z) {
  using L = std::complex<long double>;
  const L w = -L(z) * L(z) / 4.0L;
  L t = 1.0L;
  for (int m = 1; m <= n; ++m) t *= L(z) / (2.0L * m);
  L s = t;
  for (int m = 1; m < 80; ++m) {
    t *= w / static_cast<long double>(m * (m + n));
    s += t;
  }
  return cplx(s);
}

// The eigenvalues of V and D on the circle of radius rho for e^{i n t}.
// Real k rho: the standard library's Bessel functions. Complex: J_n and
// J_n' by the series above, H_0 and H_1 from the Hankel routine and the
// upward recurrence (stable for H_n), H_n' = H_{n-1} - (n/z) H_n.
inline void circle_eigenvalues(int n, cplx kr, double rho, cplx& lamV, cplx& lamD) {
  cplx J, Jd, H, Hd;
  if (kr.imag() == 0.0) {
    const double x = kr.real();
    J = std::cyl_bessel_j(n, x);
    // Z_n' = (Z_{n-1} - Z_{n+1})/2, Z_{-1} = -Z_1.
    Jd = 0.5 * ((n == 0 ? -std::cyl_bessel_j(1, x) : std::cyl_bessel_j(n - 1, x)) - std::cyl_bessel_j(n + 1, x));
    H = cplx(J.real(), std::cyl_neumann(n, x));
    Hd = Jd + cplx(0, 0.5 * ((n == 0 ? -std::cyl_neumann(1, x) : std::cyl_neumann(n - 1, x)) - std::cyl_neumann(n + 1, x)));
  } else {
    J = bessel_j(n, kr);
    Jd = n == 0 ? -bessel_j(1, kr) : bessel_j(n - 1, kr) - static_cast<double>(n) / kr * J;
    cplx h0, h1;
    EXPECT_EQ(hankel01(kr, h0, h1), 0);
    cplx prev = h0, cur = h1;  // H_{m-1}, H_m
    for (int m = 1; m < n; ++m) {
      const cplx next = 2.0 * m / kr * cur - prev;
      prev = cur;
      cur = next;
    }
    H = n == 0 ? h0 : cur;
    Hd = n == 0 ? -h1 : prev - static_cast<double>(n) / kr * cur;
  }
  const cplx k = kr / rho;
  lamV = cplx(0, -std::numbers::pi) * J * H;
  lamD = cplx(0, -std::numbers::pi) * rho * (k / 2.0) * (J * Hd + Jd * H);
}

}  // namespace grating::circle_testing
