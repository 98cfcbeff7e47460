// The log-weight factors of the kernels (see the header): J0 and J1 of
// kappa r by their power series, switched off smoothly away from the
// diagonal.
#include "assembly/log_factors.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;

// J0(z) and J1(z)/z by their power series (|z| <= 10 here, where about 30
// terms reach 1e-17 of the largest; the cap only bounds the loop).
template <class T>
void bessel01(T z, T& j0, T& j1z) {
  const T w = -z * z / 4.0;
  T t0 = 1.0, t1 = 0.5;
  j0 = t0;
  j1z = t1;
  constexpr int kCap = 60;
  for (int m = 1; m < kCap; ++m) {
    t0 *= w / static_cast<double>(m * m);
    t1 *= w / static_cast<double>(m * (m + 1));
    j0 += t0;
    j1z += t1;
    if (std::abs(t0) < 1e-17 && std::abs(t1) < 1e-17) break;
  }
}

// Smooth switch: 1 for r <= r_in, 0 for r >= r_out, infinitely
// differentiable in between.
double switch_off(double r, double r_in, double r_out) {
  if (r <= r_in) return 1.0;
  if (r >= r_out) return 0.0;
  const double s = (r - r_in) / (r_out - r_in);
  const double a = std::exp(-1.0 / (1.0 - s)), b = std::exp(-1.0 / s);
  return a / (a + b);
}

}  // namespace

LogFactors log_factors(cplx kappa2, double bloch, bool periodic) {
  LogFactors f;
  f.kappa2 = kappa2;
  f.kappa = std::sqrt(kappa2);
  f.real = kappa2.imag() == 0.0 && kappa2.real() >= 0.0;
  f.bloch = bloch;
  f.periodic = periodic;
  // |kappa| r_out <= 10 keeps the power series of J0 and J1 accurate to
  // about 1e-13 (largest term below 3e3); r_out < pi keeps the switch inside
  // one period, where the nearest image is unique.
  const double k = std::abs(f.kappa);
  f.r_out = 10.0 / std::max(k, 1e-300);
  if (periodic) f.r_out = std::min(2.0, f.r_out);
  f.r_in = 0.5 * f.r_out;
  // In an absorbing medium J0(kappa r) grows like e^{|Im kappa| r} while the
  // kernel decays: switched off from r_out/2 on, the factor rose to 135
  // (a metal, eps = (0.22 + 6.71i)^2 at 632.8 nm and period 1000 nm:
  // |Im kappa| r_out = 10) just where the switch falls steeply, a bump that
  // the mesh in the middle of a ridge's sides (a few nodes per
  // 1/|Im kappa|) did not resolve; its aliasing held such a ridge 1e-6 to
  // 1e-4 off its limit up to N = 480, erratic in N. The switch therefore
  // starts where J0 has barely grown (|Im kappa| r = 1): spread over the
  // whole range, the factor peaks near 31 and varies more slowly. It is
  // still exact to all orders at the diagonal.
  const double decay = std::fabs(f.kappa.imag());
  if (decay > 0.0) f.r_in = std::min(f.r_in, 1.0 / decay);
  return f;
}

void log_weight_factors(const LogFactors& f, const NodeView& g, int32_t j, int32_t i, double tx, double ty,
                        WeightFactors& w) {
  using math::kTwoPi;
  double dx = g.x(j) - g.x(i);
  if (f.periodic) dx -= kTwoPi * std::nearbyint(dx / kTwoPi);  // the nearest image carries the singularity
  const double dy = g.y(j) - g.y(i);
  // Most of the N^2 pairs lie beyond the switch: they are told apart before
  // any root, and the root is a plain one (offsets are within a few periods,
  // far from overflow; hypot cost a fifth of this loop).
  const double r2 = dx * dx + dy * dy;
  const double r = r2 < f.r_out * f.r_out ? std::sqrt(r2) : f.r_out;
  const double chi = switch_off(r, f.r_in, f.r_out);
  if (chi == 0.0) {
    w.V = w.D = w.T = 0.0;
    return;
  }
  cplx j0, j1z;
  if (f.real) {
    double a = 0, b = 0;
    bessel01(f.kappa.real() * r, a, b);
    j0 = a;
    j1z = b;
  } else {
    bessel01(f.kappa * r, j0, j1z);
  }
  const double ph = -f.bloch * dx;
  const cplx e = chi * cplx(std::cos(ph), std::sin(ph));
  const cplx g1 = -e * f.kappa2 * j1z;
  w.V = e * j0;
  w.D = g1 * (tx * dy - ty * dx);
  w.T = g1 * (g.xp(i) * dx + g.yp(i) * dy);
}

}  // namespace grating
