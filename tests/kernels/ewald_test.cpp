// Ewald set-up records and the spatial term of one image, the latter
// against the integral representation sum_{q<=N} c_q E_{q+1}(X) =
// int_0^1 exp(-X/s) sum_{q<=N} (a d s)^q/q! ds/s, by Gauss-Legendre panels.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <vector>

#include "kernels/ewald.hpp"

namespace grating {
namespace {

using lcplx = std::complex<long double>;

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's method.
void gauss_legendre(int n, std::vector<long double>& x, std::vector<long double>& w) {
  x.resize(n);
  w.resize(n);
  for (int i = 0; i < n; ++i) {
    long double z = std::cos(std::numbers::pi_v<long double> * (i + 0.75L) / (n + 0.5L)), dp = 0;
    for (int it = 0; it < 100; ++it) {
      long double p0 = 1, p1 = z;
      for (int k = 2; k <= n; ++k) {
        const long double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (z * p1 - p0) / (z * z - 1);
      const long double dz = p1 / dp;
      z -= dz;
      if (std::fabs(dz) < 1e-19L) break;
    }
    x[i] = z;
    w[i] = 2 / ((1 - z * z) * dp * dp);
  }
}

// int_0^1 f(s) ds with s = e^-t: int_0^T f(e^-t) e^-t dt on short panels;
// the integrands here vanish like exp(-X/s) as s -> 0, so T = ln(900/X).
lcplx integrate(const std::function<lcplx(long double)>& f, long double X) {
  static std::vector<long double> gx, gw;
  if (gx.empty()) gauss_legendre(12, gx, gw);
  const long double T = std::log(900.0L / X), h = 0.05L;
  lcplx sum = 0;
  for (long double a = 0; a < T; a += h) {
    for (size_t k = 0; k < gx.size(); ++k) {
      const long double t = a + h / 2 * (gx[k] + 1), s = std::exp(-t);
      sum += h / 2 * gw[k] * f(s) * s;
    }
  }
  return sum;
}

TEST(Ewald, RealSetUpWorkedExample) {
  EwaldParams p;
  EwaldCounts n;
  EwaldCoefficients c;
  EWALDINITR(5.3, 0.37, p, n, c, 1e-12);
  EXPECT_NEAR(p.d, 1.1320754717, 1e-10);
  EXPECT_NEAR(p.sqrtd, 1.0639903532, 1e-10);
  EXPECT_EQ(p.ad, 6.0);
  EXPECT_NEAR(p.e2, 0.2208333333, 1e-10);
  EXPECT_EQ(p.eps, std::ldexp(1.0, -52));
  EXPECT_EQ(n.nmin, 6);
  EXPECT_EQ(n.N, 37);
  EXPECT_NEAR(p.xmax, 30.8860359874, 1e-9);
  EXPECT_NEAR(p.cos2pis, -0.6845471059, 1e-10);
  EXPECT_NEAR(p.sin2pis, 0.7289686274, 1e-10);
  double f = 1;  // c_q = 6^q / q!
  for (int q = 1; q <= n.N; ++q) {
    f *= 6.0 / q;
    EXPECT_NEAR(c.c[q - 1], f, 1e-14 * f);
  }
  EWALDINITR(1.5, 0.0, p, n, c, 1e-12);
  EXPECT_EQ(p.d, 1.0);
  EXPECT_EQ(n.nmin, 2);
  EXPECT_EQ(p.ad, 1.5);
}

TEST(Ewald, ComplexSetUpWorkedExamples) {
  EwaldParamsComplex p;
  EwaldCounts n;
  EwaldCoefficientsComplex c;
  EWALDINITC(cplx(1.5, 2.5), 0.1, p, n, c, 1e-12);
  EXPECT_NEAR(p.d, 2.0579830, 1e-7);
  // a*d to the digits the worked example prints (it rounds d before multiplying).
  EXPECT_NEAR(p.adRe, 3.0869750, 1e-6);
  EXPECT_NEAR(p.adIm, 5.1449584, 1e-6);
  EXPECT_NEAR(std::hypot(p.adRe, p.adIm), 6.0, 1e-14);
  EXPECT_EQ(n.nmin, 6);
  const cplx h = 0.5 * std::exp(cplx(p.adRe, p.adIm));
  EXPECT_NEAR(p.halfExpAdRe, h.real(), 1e-14);
  EXPECT_NEAR(p.halfExpAdIm, h.imag(), 1e-14);
  EWALDINITC(cplx(-4.0, 0.0), 0.1, p, n, c, 1e-12);
  EXPECT_EQ(p.d, 1.5);
  EXPECT_EQ(p.adRe, -6.0);
  EXPECT_EQ(p.adIm, 0.0);
}

TEST(Ewald, ImageTermMatchesIntegralRepresentation) {
  const double eps = 1e-14;
  struct Case { cplx a; };
  for (cplx a : {cplx(5.3, 0.0), cplx(1.5, 0.0), cplx(0.05, 0.0), cplx(1.5, 2.5), cplx(-4.0, 0.0)}) {
    EwaldParamsComplex p;
    EwaldCounts n;
    EwaldCoefficientsComplex c;
    EWALDINITC(a, 0.2, p, n, c, eps);
    const lcplx ad(p.adRe, p.adIm);
    for (double X : {1e-3, 0.1, 0.7, 2.0, 5.0, 12.0, 20.0}) {
      if (X > p.xmax) continue;
      cplx value, deriv;
      int32_t stop;
      EWALDTERMC(stop, n.nmin, cplx(p.adRe, p.adIm), X, value, deriv, n.N, p.xmax, c.c);
      ASSERT_EQ(stop, 0);
      const long double LX = X;
      const int terms = n.N;  // every image keeps all N Taylor terms
      auto partial_exp = [&](long double s) {
        lcplx sum = 1, t = 1;
        for (int q = 1; q <= terms; ++q) sum += (t *= ad * s / static_cast<long double>(q));
        return sum;
      };
      const lcplx v = integrate([&](long double s) {
        return std::exp(-LX / s) * partial_exp(s) / s;
      }, LX);
      const lcplx dv = integrate([&](long double s) {  // sum c_q E_q(X), E_0 = e^-X/X included
        return std::exp(-LX / s) * partial_exp(s) / (s * s);
      }, LX);
      // The terms may cancel (negative or complex a d): measure the error
      // against the sum of their moduli, sum |c_q| E_{q+1}(X).
      const long double mad = std::abs(ad);
      const lcplx mag = integrate([&](long double s) {
        return std::exp(-LX / s + mad * s) / (s * s);
      }, LX);
      // The upward recurrence E_{i+1} = (e^-X - X E_i)/i amplifies rounding by
      // X/i per step while i < X, in all about e^X/sqrt(2 pi X).
      const double growth = 1.0 + std::exp(X) / std::sqrt(2.0 * std::numbers::pi * X);
      const double tol = 1e-15 * growth * static_cast<double>(std::abs(mag));
      const cplx rv(v.real(), v.imag()), rd(dv.real(), dv.imag());
      EXPECT_LE(std::abs(value - rv), tol) << a << " X=" << X;
      EXPECT_LE(std::abs(deriv - rd), tol) << a << " X=" << X;
    }
  }
}

TEST(Ewald, ImageCutOffAndCoincidentImage) {
  EwaldParams p;
  EwaldCounts n;
  EwaldCoefficients c;
  EWALDINITR(5.3, 0.37, p, n, c, 1e-12);
  double value = -1, deriv = -1;
  int32_t stop = 9;
  EWALDTERMR(stop, n.nmin, p.ad, p.xmax, value, deriv, n.N, p.xmax, c.c);
  EXPECT_EQ(stop, 0);  // exactly at the cut-off: summed
  value = deriv = -1;
  EWALDTERMR(stop, n.nmin, p.ad, std::nextafter(p.xmax, 100.0), value, deriv, n.N, p.xmax, c.c);
  EXPECT_EQ(stop, -1);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(deriv, -1);
  // A coincident image leaves out E_0 = e^-X/X: what remains is sum c_q E_q(X), q >= 1.
  const double X = 1e-11;
  EWALDTERMR(stop, n.nmin, p.ad, X, value, deriv, n.N, p.xmax, c.c);
  EXPECT_EQ(stop, 0);
  // E_1(X) ~ -ln X, E_q(0) = 1/(q-1) for q >= 2.
  double expected = p.ad * EXPINTE1(X), cq = p.ad;
  for (int q = 2; q <= n.N; ++q) expected += (cq *= p.ad / q) / (q - 1);
  EXPECT_NEAR(deriv, expected, 1e-8 * expected);
}

}  // namespace
}  // namespace grating
