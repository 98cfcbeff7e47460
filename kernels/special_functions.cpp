// Machine constants, the exponential integral E1 and the Faddeeva function
// (the general algorithm, its Taylor grid and erfcx on the imaginary axis).
#include "kernels/special_functions.hpp"

#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace grating {

int32_t I1MACH(int32_t code) {
  // PORT's integer constants for IEEE single/double on a 32-bit int machine:
  // units 5..7, word size, characters per word, integer base and digits,
  // largest integer, then single and double base-2 digits and exponent range.
  static constexpr int32_t table[16] = {5, 6, 7, 0, 32, 4, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  if (code < 1 || code > 16) return 0;
  return table[code - 1];
}

double D1MACH(int32_t code) {
  switch (code) {
    case 1: return DBL_MIN;
    case 2: return DBL_MAX;
    case 3: return DBL_EPSILON / 2;
    case 4: return DBL_EPSILON;
    case 5: return std::log10(2.0);
    default: return 0.0;
  }
}

double EXPINTE1(double x) {
  if (x > 4.0) {
    // Asymptotic region: E1 = e^-x / x * (1 + b P(b)/Q(b)), b = 1/x.
    const double b = 1.0 / x;
    const double p =
        ((((((-14.899084997294818 * b - 2106.077371426333) * b - 6576.096987480212) * b - 6168.852100554764) * b -
           2396.0194324749054) * b - 427.53267120198853) * b - 34.40619950066849) * b - 0.9999999999999735;
    const double q =
        ((((((2378.138991021602 * b + 11149.775287109662) * b + 16324.14535577835) * b + 10337.075308584097) * b +
           3190.272374895433) * b + 494.34507020990367) * b + 36.40619950064598) * b + 1.0;
    return std::exp(-x) * b * (1.0 + b * p / q);
  }
  if (x > 1.0) {
    const double b = 1.0 / x;
    const double r =
        ((((((0.40137766494066474 * b + 8.83671808803844) * b + 42.52020347688408) * b + 69.92794512910031) * b +
           45.59306442533898) * b + 11.848310555494585) * b + 0.9999955193013903) * b + 8.677459548384438e-08;
    const double s =
        1.0 + ((((((0.09088045691888692 * b + 3.7955900376212224) * b + 31.497184917044073) * b +
                  89.73110971252898) * b + 106.64518376991388) * b + 56.44335695618032) * b + 12.848193537915664) * b;
    return std::exp(-x) * r / s;
  }
  // Small x: E1 = -gamma - ln x + x*(...), as U(x)/V(x) - ln x.
  const double u = ((((6.577393997532645e-05 * x + 0.0013208430920960937) * x + 0.024068135568397743) * x +
                     0.12984923292737324) * x + 0.7541643136630166) * x - 0.5772156649015329;
  const double v = 1.0 + ((((1.3065519582284887e-05 * x + 0.0004864271383930164) * x + 0.008302084760987717) * x +
                           0.07977947184102283) * x + 0.4258991938115898) * x;
  return u / v - std::log(x);
}

namespace {

constexpr double kTwoOverSqrtPi = 1.1283791670955126;
// Beyond this |x| or |y| the squares in the algorithm overflow.
constexpr double kMaxArgument = 5e153;
// cos/sin of larger arguments have lost every digit.
constexpr double kMaxTrigArgument = 3537118876014220.0;

// Round half away from zero, as Fortran's NINT.
inline int nint(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }

// Up to here erfc(t) is a normal number (it leaves them at 26.55) and
// exp(t^2) finite; beyond, the asymptotic series.
constexpr double kErfcxProduct = 26.0;

// The Taylor grid of FADDEEVAGRID: spacing, points per row and column
// (0 .. 65 times the spacing, so |delta| <= 0.0708 inside the box), and the
// term that ends a series (below 1e-17 of the sum twice running).
constexpr double kGridStep = 0.1;
constexpr int kGridPoints = 66;
constexpr double kGridReach = 6.5;
constexpr double kGridTail = 1e-17;
// 1/n for the Taylor recurrence (a product costs less than a quotient).
constexpr auto kReciprocals = [] {
  std::array<double, 32> r{};
  for (int n = 1; n < 32; ++n) r[n] = 1.0 / n;
  return r;
}();

// w at the grid points i h + i j h, row i contiguous. Built once, on first
// use, and read-only after (a function-local static: its initialisation is
// thread-safe).
const std::complex<double>* faddeeva_grid() {
  static const std::vector<std::complex<double>> grid = [] {
    std::vector<std::complex<double>> g(kGridPoints * kGridPoints);
    for (int i = 0; i < kGridPoints; ++i)
      for (int j = 0; j < kGridPoints; ++j) {
        double re, im;
        int32_t flag;
        FADDEEVA(i * kGridStep, j * kGridStep, re, im, flag);
        g[i * kGridPoints + j] = {re, im};
      }
    return g;
  }();
  return grid.data();
}

}  // namespace

void FADDEEVAGRID(double x, double y, double& re, double& im, int32_t& flag) {
  const double ax = std::fabs(x);
  if (!(ax < kGridReach && y >= 0.0 && y < kGridReach)) {
    FADDEEVA(x, y, re, im, flag);
    return;
  }
  using C = std::complex<double>;
  const int i = static_cast<int>(ax / kGridStep + 0.5), j = static_cast<int>(y / kGridStep + 0.5);
  const C z0(i * kGridStep, j * kGridStep);
  const C delta(ax - z0.real(), y - z0.imag());
  const C w0 = faddeeva_grid()[i * kGridPoints + j];
  // t_n = w^(n)(z0) delta^n / n!: from w^(n+1) = -2 z w^(n) - 2n w^(n-1),
  // t_{n+1} = -2 (z0 delta t_n + delta^2 t_{n-1}) / (n + 1).
  const C a = -2.0 * z0 * delta, b = -2.0 * delta * delta;
  C prev = w0;
  C cur = (-2.0 * z0 * w0 + C(0.0, kTwoOverSqrtPi)) * delta;
  C sum = prev + cur;
  // At most 30 terms: with |2 z0 delta| <= 1.33 the terms are below 1e-17
  // of |w| by the 20th; the cap only guards the loop.
  for (int n = 1; n < 30; ++n) {
    const C next = (a * cur + b * prev) * kReciprocals[n + 1];
    sum += next;
    prev = cur;
    cur = next;
    if (std::abs(cur.real()) + std::abs(cur.imag()) + std::abs(prev.real()) + std::abs(prev.imag()) <
        kGridTail * (std::abs(sum.real()) + std::abs(sum.imag())))
      break;
  }
  flag = 0;
  re = sum.real();
  im = x < 0.0 ? -sum.imag() : sum.imag();
}

double ERFCX(double t) {
  if (t < kErfcxProduct) {
    // exp(t^2) with t^2 = hi + lo exactly: rounding t^2 would cost
    // t^2 * 1.1e-16 relative, 7e-14 at t = 26.
    const double hi = t * t;
    const double lo = std::fma(t, t, -hi);
    return std::exp(hi) * (1.0 + lo) * std::erfc(t);
  }
  // erfcx(t) ~ 1/(t sqrt(pi)) sum_n (-1)^n (2n-1)!!/(2t^2)^n; at t >= 26
  // the ninth term is below 2e-19 of the first.
  const double r = 0.5 / (t * t);
  double term = 1.0, sum = 1.0;
  for (int n = 1; n <= 8; ++n) {
    term *= -(2 * n - 1) * r;
    sum += term;
  }
  return 0.5 * kTwoOverSqrtPi * sum / t;
}

void FADDEEVA(double x, double y, double& re, double& im, int32_t& flag) {
  flag = 0;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax > kMaxArgument || ay > kMaxArgument) {
    // No value can be formed: the outputs are set to NaN rather than left
    // as whatever the caller's variables held.
    flag = -1;
    re = std::numeric_limits<double>::quiet_NaN();
    im = re;
    return;
  }
  const double xs = ax / 6.3;
  const double ys = ay / 4.4;
  double q = xs * xs + ys * ys;
  double xq = ax * ax - ay * ay;
  const double yq = 2.0 * ax * ay;
  // Ellipse q < 0.085264 (radius 0.292 in the scaled variables): power series
  // of Abramowitz-Stegun 7.1.5; elsewhere the Laplace continued fraction, with
  // a Taylor expansion about a shifted point inside the unit ellipse.
  const bool series = q < 0.085264;
  double u = 0.0, v = 0.0;
  double u2 = 0.0, v2 = 0.0;
  if (series) {
    q = (1.0 - 0.85 * ys) * std::sqrt(q);
    const int n = nint(6.0 + 72.0 * q);  // terms needed for full precision
    int j = 2 * n + 1;
    double sx = 1.0 / j;
    double sy = 0.0;
    for (int i = n; i >= 1; --i) {
      j -= 2;
      const double t = (sx * xq - sy * yq) / i;
      sy = (sx * yq + sy * xq) / i;
      sx = t + 1.0 / j;
    }
    const double u1 = -kTwoOverSqrtPi * (sx * ay + sy * ax) + 1.0;
    const double v1 = kTwoOverSqrtPi * (sx * ax - sy * ay);
    const double e = std::exp(-xq);
    u2 = e * std::cos(yq);
    v2 = -e * std::sin(yq);
    u = u1 * u2 - v1 * v2;
    v = u1 * v2 + v1 * u2;
  } else {
    double h = 0.0;
    int kapn = 0;
    int nu;
    if (q > 1.0) {
      nu = static_cast<int>(3.0 + 1442.0 / (26.0 * std::sqrt(q) + 77.0));
    } else {
      const double qq = (1.0 - ys) * std::sqrt(1.0 - q);
      h = 1.88 * qq;
      kapn = nint(7.0 + 34.0 * qq);
      nu = nint(16.0 + 26.0 * qq);
    }
    const bool taylor = h > 0.0;
    const double h2 = 2.0 * h;
    double lambda = 0.0;
    if (taylor) {
      lambda = 1.0;
      for (int k = 0; k < kapn; ++k) lambda *= h2;
    }
    double rx = 0.0, ry = 0.0, sx = 0.0, sy = 0.0;
    for (int n = nu; n >= 0; --n) {
      const int np1 = n + 1;
      double tx = ay + h + np1 * rx;
      const double ty = ax - np1 * ry;
      const double c = 0.5 / (tx * tx + ty * ty);
      rx = c * tx;
      ry = c * ty;
      if (taylor && n <= kapn) {
        tx = lambda + sx;
        sx = rx * tx - ry * sy;
        sy = ry * tx + rx * sy;
        lambda /= h2;
      }
    }
    if (taylor) {
      u = kTwoOverSqrtPi * sx;
      v = kTwoOverSqrtPi * sy;
    } else {
      u = kTwoOverSqrtPi * rx;
      v = kTwoOverSqrtPi * ry;
    }
    if (ay == 0.0) u = std::exp(-ax * ax);
  }
  // Other quadrants: w(conj z) = conj w(-z), and for y < 0 the reflection
  // w(z) = 2 exp(-z^2) - w(-z).
  if (y < 0.0) {
    if (!series) {
      xq = -xq;
      const double maxExp = (I1MACH(16) - 1) * std::log(2.0);  // exp overflow threshold
      if (yq > kMaxTrigArgument || xq > maxExp) {
        flag = -1;
        re = u;
        im = v;
        return;
      }
      const double w1 = 2.0 * std::exp(xq);
      u2 = w1 * std::cos(yq);
      v2 = -w1 * std::sin(yq);
    } else {
      u2 *= 2.0;
      v2 *= 2.0;
    }
    u = u2 - u;
    v = v2 - v;
    if (x > 0.0) v = -v;
  } else if (x < 0.0) {
    v = -v;
  }
  re = u;
  im = v;
}

}  // namespace grating
