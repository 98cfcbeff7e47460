// The classical (TE/TM) and conical order tables. Each table walks the
// propagating orders of one side in increasing order, writes a console row
// and a results row per order, and sums the efficiencies of the order
// window, comparing them with the previous level when asked. The four
// classical tables are one routine driven by a per-table record; the two
// conical ones share the walk and differ in a per-side record.
#include "solver/order_tables.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/math_constants.hpp"
#include "common/units.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

constexpr double kDeg = math::kDegreesPerRadian;

void console_line(const std::string& text) { units().write_record(unit_table().console.load(), text); }
void results_line(const std::string& text) { units().write_record(unit_table().results.load(), text); }

// The E_z (component 0) or B_z (component 1) coefficient of order n.
cplx coefficient(const OrderTableSide& s, int n, int component) {
  const long long m = static_cast<long long>(s.n2) - s.n1 + 1 + 2LL * s.nscat;
  const long long k = static_cast<long long>(n) - (s.n1 - s.nscat) + component * m;
  return {s.coef[2 * k], s.coef[2 * k + 1]};
}

// Rayleigh exponent of a propagating order. The propagating range comes
// from a separate test of the same quantities; when the two disagree in the
// last bit the order is taken as grazing (beta 0) rather than giving NaN.
double beta_of(double k, double alpha_n) {
  const double g = k - alpha_n * alpha_n;
  return g > 0 ? std::sqrt(g) : 0.0;
}

// Angle of emergence in degrees; a grazing order (beta at most `grazing`)
// leaves at -90 or +90 by the side of alpha_n.
double theta_deg(double alpha_n, double beta, double grazing) {
  if (!(beta > grazing)) return alpha_n < 0 ? -90.0 : 90.0;
  return std::atan2(alpha_n, beta) * kDeg;
}

// Sums an order of the window and compares it with the previous level.
void account(const OrderTableSide& s, int n, double e, TableSums& sums) {
  if (n < s.lo || n > s.hi) return;
  sums.sum += e;
  if (!s.compare || s.store == nullptr) return;
  const long long pos = static_cast<long long>(n) - s.lo;
  if (pos < 0 || pos >= s.store_len) return;  // the store was sized for a narrower window
  sums.diff += std::fabs(e - s.store[pos]);
  s.store[pos] = e;
}

bool no_orders(const OrderTableSide& s) { return s.n2 < s.n1 || s.coef == nullptr || s.nscat < 0; }

// ---- Classical tables ------------------------------------------------------

// What distinguishes the four classical tables.
struct ClassicalTable {
  const char* code;     // results line code
  const char* label;    // console coefficient label
  bool bottom;          // substrate side (transmitted orders)
  int component;        // 0: E_z (TE), 1: B_z (TM)
  double sign_at;       // s = +1 when alpha >= this, else -1
  double negate_below;  // printed coefficient negated when theta_n < this
};

constexpr ClassicalTable kTTE{" TTE:", " (E,s)=(", false, 0, -1e-15, -1e-15};
constexpr ClassicalTable kBTE{" BTE:", " (E,s)=(", true, 0, -1e-15, -1e-15};
constexpr ClassicalTable kTTM{" TTM:", " (E,p)=(", false, 1, +1e-15, -1e-15};
constexpr ClassicalTable kBTM{" BTM:", " (E,p)=(", true, 1, +1e-15, +1e-15};

// The medium's values of one classical table: K of the Rayleigh exponent,
// the efficiency factor F and the printed-coefficient factor P.
struct ClassicalFactors {
  double k, f, p;
};

ClassicalFactors classical_factors(const ClassicalTable& t, const ClassicalWave& w) {
  if (!t.bottom) return {w.kappa2 * w.re_nc * w.re_nc, 1.0, 1.0};
  if (t.component == 0) {
    const cplx r = w.mu_c / w.mu_s;
    return {w.kappa2 * (w.n_s * w.n_s).real(), (r * r).real(), 1.0};
  }
  const double re_ns = w.n_s.real();
  const double f = std::pow(w.eps_c.real() / w.eps_s.real(), 2);
  const double p = (w.eps_c.real() * w.mu_s.real()) / (w.eps_s.real() * w.mu_c.real());
  return {w.kappa2 * re_ns * re_ns, f, p};
}

TableSums classical_table(const ClassicalTable& t, const OrderTableSide& s, const ClassicalWave& w) {
  TableSums sums;
  if (no_orders(s)) return sums;
  const ClassicalFactors m = classical_factors(t, w);
  const double sign = w.alpha >= t.sign_at ? 1.0 : -1.0;
  // exp(-i beta y_T) above the grating, exp(+i beta y_B) below it.
  const double phase_sign = t.bottom ? 1.0 : -1.0;
  for (int n = s.n1; n <= s.n2; ++n) {
    const double alpha_n = w.alpha + n;
    const double beta = beta_of(m.k, alpha_n);
    const cplx c = coefficient(s, n, t.component) * sign * w.e0 *
                   std::exp(cplx(0, phase_sign * beta * w.y));
    const double e = 100.0 * beta * std::norm(c) / w.beta0 * m.f;
    cplx p = c * m.p;
    const double theta = theta_deg(alpha_n, beta, 1e-15);
    if (theta < t.negate_below) p = -p;
    const double omega = std::atan2(p.imag(), p.real()) * kDeg;
    console_line(fmt::Record()
                     .A(" i=").I(n, 4)
                     .A(" theta=").F(theta, 7, 2)
                     .A(t.label).F(p.real(), 6, 3).A(",").F(p.imag(), 6, 3).A(")")
                     .A(" phase=").F(omega, 7, 2)
                     .A(" eff=").F(e, 8, 4));
    results_line(fmt::Record()
                     .A(t.code).I(n, 6)
                     .F(theta, 10, 3)
                     .A("   (").F(p.real(), 6, 3).A(",").F(p.imag(), 6, 3).A(") ")
                     .F(omega, 8, 2)
                     .F(e, 10, 4));
    account(s, n, e, sums);
  }
  return sums;
}

// ---- Conical tables --------------------------------------------------------

// What distinguishes the cover table from the substrate table.
struct ConicalSide {
  const char* code;
  double k;           // kappa^2 Re k^2 of the medium
  double phase_sign;  // -1: exp(-i beta y_T), +1: exp(+i beta y_B)
  double l_ratio;     // factor of the B_z coefficient
  double sin_phi;     // out-of-plane sine in the medium
  double q;           // divides the normalisation O
  double cross;       // sign of the cross terms of A
  double g;           // efficiency factor
  double phi_deg;     // out-of-plane angle printed in the rows
};

TableSums conical_table(const ConicalSide& c, const OrderTableSide& s, const ConicalWave& w) {
  TableSums sums;
  if (no_orders(s)) return sums;
  for (int n = s.n1; n <= s.n2; ++n) {
    const double alpha_n = w.alpha + n;
    const double beta = beta_of(c.k, alpha_n);
    const cplx en = std::exp(cplx(0, c.phase_sign * beta * w.y));
    const cplx u = en * coefficient(s, n, 0);
    const cplx v = c.l_ratio * en * coefficient(s, n, 1);
    const double theta = theta_deg(alpha_n, beta, 1e-16);
    const double st = std::sin(theta / kDeg), ct = std::cos(theta / kDeg);
    const double p = ct * c.sin_phi;
    const double o = std::sqrt(st * st + ct * ct * c.sin_phi * c.sin_phi) * c.q;
    const cplx a = (st * u + c.cross * p * v) / o;
    const cplx b = (st * v - c.cross * p * u) / o;
    const double e = 100.0 * beta * (std::norm(a) + std::norm(b)) / w.beta0 * c.g;
    const double abs_a = std::abs(a), abs_b = std::abs(b);
    const double delta = std::atan2(abs_a, abs_b) * kDeg;
    const double psi = (abs_a <= 1e-16 || abs_b <= 1e-16) ? 0.0 : std::arg(b / a) * kDeg;
    console_line(fmt::Record()
                     .A(" i=").I(n, 4)
                     .A("  theta=").F(theta, 6, 2)
                     .A(" phi=").F(c.phi_deg, 6, 2)
                     .A("  delta=").F(delta, 6, 2)
                     .A(" psi=").F(psi, 7, 2)
                     .A("  eff=").F(e, 8, 4));
    results_line(fmt::Record()
                     .A(c.code).I(n, 4)
                     .F(theta, 9, 3)
                     .F(c.phi_deg, 8, 3)
                     .A(" (").F(a.real(), 6, 3).A(",").F(a.imag(), 6, 3).A(")")
                     .A(" (").F(b.real(), 6, 3).A(",").F(b.imag(), 6, 3).A(") ")
                     .F(delta, 6, 2)
                     .F(psi, 8, 2)
                     .F(e, 9, 4));
    account(s, n, e, sums);
  }
  return sums;
}

}  // namespace

TableSums OUTTTE(const OrderTableSide& side, const ClassicalWave& wave) {
  return classical_table(kTTE, side, wave);
}
TableSums OUTBTE(const OrderTableSide& side, const ClassicalWave& wave) {
  return classical_table(kBTE, side, wave);
}
TableSums OUTTTM(const OrderTableSide& side, const ClassicalWave& wave) {
  return classical_table(kTTM, side, wave);
}
TableSums OUTBTM(const OrderTableSide& side, const ClassicalWave& wave) {
  return classical_table(kBTM, side, wave);
}

TableSums OUTTCO(const OrderTableSide& side, const ConicalWave& w) {
  const ConicalSide c{" TCO:", w.kappa2 * w.k2_c.real(), -1.0, 1.0, std::sin(w.phi_deg / kDeg),
                      1.0, 1.0, 1.0, w.phi_deg};
  return conical_table(c, side, w);
}

TableSums OUTBCO(const OrderTableSide& side, const ConicalWave& w) {
  // The out-of-plane angle in the substrate, from the conserved tangential
  // wave number; its sine and cosine are taken again from the degree value
  // that the rows print.
  const double sin_phi_s = w.eps_c.real() * w.mu_c.real() * w.sin_phi / w.n_s.real();
  const double phi_s = std::asin(sin_phi_s) * kDeg;
  const double q = std::cos(phi_s / kDeg) / std::cos(w.phi_deg / kDeg);
  const double l_ratio = (w.mu_s.real() * w.eps_c.real()) / (w.eps_s.real() * w.mu_c.real());
  const double g = std::pow(w.mu_c.real() / w.mu_s.real(), 2);
  const ConicalSide c{" BCO:", w.kappa2 * w.k2_s.real(), +1.0, l_ratio, std::sin(phi_s / kDeg),
                      q, -1.0, g, phi_s};
  return conical_table(c, side, w);
}

}  // namespace grating
