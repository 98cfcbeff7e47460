// Order counting.
#include "kernels/orders.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"

namespace grating {

namespace {

// Truncation toward zero that saturates instead of overflowing: a NaN or an
// absurd ratio of period to wavelength must not be converted to int
// unchecked. 2^30 keeps sums of two such values inside int.
int trunc_sat(double x) {
  constexpr double cap = 1073741824.0;
  if (std::isnan(x)) return 0;
  if (x >= cap) return static_cast<int>(cap);
  if (x <= -cap) return -static_cast<int>(cap);
  return static_cast<int>(x);
}
// A floor, except that a negative integer x gives x - 1.
int floor_strict(double x) { return x < 0 ? trunc_sat(x - 1.0) : trunc_sat(x); }
// A ceiling, except that a positive integer y gives y + 1.
int ceil_strict(double y) { return y > 0 ? trunc_sat(1.0 + y) : trunc_sat(y); }
// A count of orders: at most int's range.
int count_sat(int hi, int lo) { return static_cast<int>(std::min<long long>(static_cast<long long>(hi) - lo + 1, 2147483647LL)); }

using math::kDegreesPerRadian;

}  // namespace

void COUNTORD(const double& period, const double& lambda, const double& theta, const double& phi,
              const double& eps_top, const double& mu_top, const double& eps_bot_re,
              const double& eps_bot_im, const double& mu_bot_re, const double& mu_bot_im,
              int& n_top, int& n_bottom) {
  if (!(period > 0)) { n_top = -1; return; }
  if (!(lambda > 0)) { n_top = -2; return; }
  if (!(eps_top > 0)) { n_top = -3; return; }
  if (!(mu_top > 0)) { n_top = -4; return; }
  const double r = period / lambda;
  const double n = std::sqrt(eps_top * mu_top);
  const double ph = phi / kDegreesPerRadian;
  const double th = theta / kDegreesPerRadian;
  const double ns = n * std::sin(ph);
  const double a = r * std::sqrt(n * n - ns * ns);
  const double b = r * n * std::sin(th) * std::cos(ph);
  n_top = count_sat(floor_strict(a - b), ceil_strict(-(a + b)));
  const std::complex<double> q =
      std::complex<double>(eps_bot_re, eps_bot_im) * std::complex<double>(mu_bot_re, mu_bot_im) - ns * ns;
  if (q.real() <= 0 || q.imag() != 0) {
    n_bottom = 0;
  } else {
    const double a2 = r * std::sqrt(q.real());
    n_bottom = count_sat(floor_strict(a2 - b), ceil_strict(-(a2 + b)));
  }
}

void ORDRANGE(const double& f, const double& alpha, const std::complex<double>& k2, int& hi, int& lo) {
  if (k2.real() <= 0 || k2.imag() != 0) {
    hi = lo = alpha >= 0 ? trunc_sat(-(alpha + 0.5)) : trunc_sat(-(alpha - 0.5));
    return;
  }
  const double s = std::sqrt(k2.real() * f);
  hi = floor_strict(s - alpha);
  lo = ceil_strict(-(s + alpha));
}

void ORDWINDOW(const int& n, const int& nlow, const int& nhigh, int& lo, int& hi) {
  const int w = static_cast<int>((3LL * n) / 8);
  if (nlow + nhigh > 0) {
    lo = std::max(-w, nlow);
    hi = std::min(lo + 2 * w, nhigh);
  } else {
    hi = std::min(w, nhigh);
    lo = std::max(hi - 2 * w, nlow);
  }
}

void RAYLEIGHTEST(const std::complex<double>& k2, const double& alpha, int& status) {
  // The single-precision constant 1e-13, as the tolerance has always been.
  constexpr double eps = 9.9999998245167e-14;
  status = 0;
  if (k2.imag() != 0 || k2.real() < 0) return;
  const double s = std::sqrt(k2.real());
  int m;
  const double x = std::fabs(alpha + s);
  m = trunc_sat(x + eps);
  bool hit = x - m <= eps;
  if (!hit) {
    const double y = std::fabs(s - alpha);
    m = trunc_sat(y + eps);
    hit = y - m <= eps;
  }
  if (hit) status = m == 0 ? 130 : 120;
}

}  // namespace grating
