// Records for the host. Every order n1 - nscat .. n2 + nscat of a side gets
// its plane wave's vector and electric field; the orders of the propagating
// range also get their efficiency. Axes: x along the period, y normal to the
// grating into the cover, z along the grooves.
//
// Which record an order takes is decided by the propagating range alone, so
// that the host's arrays (sized from that range and from nscat) are never
// overrun; the sign of beta^2 = K - alpha_n^2 only chooses the formulas, and
// a value of the wrong sign (a last-bit disagreement at a Rayleigh anomaly)
// is read as zero: a grazing order.
#include "solver/host_records.hpp"

#include <cmath>

#include "common/math_constants.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

using math::kTwoPi;

// z * exp(x) without forming exp(x) alone: the evanescent phase factors
// grow like exp(|beta| y) while their coefficients decay alike, and the
// product must not become inf * 0.
cplx times_exp(cplx z, double x) {
  const double r = std::abs(z);
  if (r == 0.0) return {0.0, 0.0};
  return (z / r) * std::exp(std::log(r) + x);
}

// What distinguishes the cover side from the substrate side.
struct SideForm {
  bool bottom;
  double k;         // kappa^2 Re k^2 of the medium
  double q;         // field factor q (cover) or q_s (substrate)
  double g_mu;      // (Re sqrt(mu_s) / Re sqrt(mu_c))^2, substrate
  double g_eps;     // (Re sqrt(eps_c) / Re sqrt(eps_s))^2, substrate
  double eff_tail;  // trailing factor of the substrate efficiency (1 classical)
};

struct Field {
  cplx ex, ey, ez;
};

Field field(const SideForm& f, double alpha_n, cplx beta, double sin_phi, cplx u, cplx v) {
  if (!f.bottom)
    return {-f.q * (alpha_n * sin_phi * u + beta * v), -f.q * (beta * sin_phi * u - alpha_n * v), u};
  return {-f.q * (alpha_n * sin_phi * u - f.g_mu * beta * v),
          f.q * (beta * sin_phi * u + alpha_n * f.g_mu * v), u};
}

void put_field(double* r, const Field& e, cplx sigma) {
  const cplx c[3] = {e.ex * sigma, e.ey * sigma, e.ez * sigma};
  for (int k = 0; k < 3; ++k) {
    r[2 * k] = c[k].real();
    r[2 * k + 1] = c[k].imag();
  }
}

void write_side(const SideForm& f, const HostSide& s, const RecordWave& w) {
  if (s.nscat < 0 || s.coef == nullptr || !(f.k > 0)) return;
  const bool classical = w.phi_deg == 0.0;
  const double sin_phi = classical ? 0.0 : w.sin_phi;
  const double kappa = std::sqrt(w.kappa2);
  const double scale = kTwoPi / w.period;
  const double kz = scale * w.eps_c.real() * w.mu_c.real() * kappa * sin_phi;
  const long long m = static_cast<long long>(s.n2) - s.n1 + 1 + 2LL * s.nscat;
  const int slots = 2 * s.nscat;
  int slot = 0;
  // -1: exp(-i beta y_T) above the grating, +1: exp(+i beta y_B) below it.
  const double side_sign = f.bottom ? 1.0 : -1.0;
  for (int n = s.n1 - s.nscat; n <= s.n2 + s.nscat; ++n) {
    const long long row = static_cast<long long>(n) - (s.n1 - s.nscat);
    const cplx u_n(s.coef[2 * row], s.coef[2 * row + 1]);
    const cplx v_n(s.coef[2 * (row + m)], s.coef[2 * (row + m) + 1]);
    const double alpha_n = w.alpha + n;
    const double g = f.k - alpha_n * alpha_n;
    const bool propagating = n >= s.n1 && n <= s.n2;
    cplx beta, u, v;
    if (propagating) {
      const double b = g > 0 ? std::sqrt(g) : 0.0;
      beta = b;
      const cplx e = std::exp(cplx(0, side_sign * b * w.y));
      u = e * u_n;
      v = e * v_n;
    } else {
      const double b = -g > 0 ? std::sqrt(-g) : 0.0;
      beta = cplx(0, b);
      u = times_exp(u_n, -side_sign * b * w.y);
      v = times_exp(v_n, -side_sign * b * w.y);
    }
    if (classical) {
      // The combination copied the classical responses unweighted.
      u *= w.a1;
      v *= w.a2;
    }
    const Field e = field(f, alpha_n, beta, sin_phi, u, v);
    const double kx = scale * alpha_n;
    if (propagating) {
      const double b = beta.real();
      double eff;
      if (!f.bottom)
        eff = 100.0 * std::fabs(b / w.beta0) * (std::norm(u) + std::norm(v));
      else
        eff = 100.0 * std::fabs(b / w.beta0 * (std::norm(u) / f.g_mu + f.g_eps * std::norm(v))) *
              f.eff_tail;
      const long long pos = static_cast<long long>(n) - s.n1;
      if (s.records != nullptr) {
        double* r = s.records + kRecordDoubles * pos;
        r[0] = eff;
        r[1] = kx;
        r[2] = f.bottom ? -scale * b : scale * b;
        r[3] = kz;
        put_field(r + 4, e, w.sigma);
      }
      if (s.orders != nullptr) s.orders[pos] = n;
    } else if (slot < slots) {
      const double ky = scale * std::fabs(beta.imag());
      if (s.evan_records != nullptr) {
        double* r = s.evan_records + kRecordDoubles * static_cast<long long>(slot);
        r[0] = kx;
        r[1] = kz;
        r[2] = f.bottom ? -0.0 : 0.0;
        r[3] = f.bottom ? -ky : ky;
        put_field(r + 4, e, w.sigma);
      }
      if (s.evan_orders != nullptr) s.evan_orders[slot] = n;
      ++slot;
    }
  }
}

}  // namespace

void MODERECTOP(const HostSide& side, const RecordWave& w) {
  const double re_k2 = w.k2.real();
  const double kappa = std::sqrt(w.kappa2);
  const SideForm f{false, w.kappa2 * re_k2,
                   kappa * w.eps_c.real() * w.mu_c.real() / (w.kappa2 * re_k2), 1.0, 1.0, 1.0};
  write_side(f, side, w);
}

void MODERECBOTTOM(const HostSide& side, const RecordWave& w) {
  const double re_k2 = w.k2.real();
  const double kappa = std::sqrt(w.kappa2);
  const bool classical = w.phi_deg == 0.0;
  const double re_ns = w.n_s.real();
  const double tail = classical ? 1.0 : re_ns * re_ns * (1.0 - w.sin_phi * w.sin_phi) / re_k2;
  const SideForm f{true,
                   w.kappa2 * re_k2,
                   kappa * w.eps_c.real() * w.mu_c.real() / (w.kappa2 * re_k2),
                   std::pow(w.mu_s.real() / w.mu_c.real(), 2),
                   std::pow(w.eps_c.real() / w.eps_s.real(), 2),
                   tail};
  write_side(f, side, w);
}

}  // namespace grating
