// COMBRAYL and OUTRESULTS: from the solver's two elementary responses per
// side to the coefficients of the actual incident wave, and from those to
// the results file, the console and the host's arrays.
#include "solver/results.hpp"

#include <cmath>
#include <complex>
#include <string>

#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "input/sweeps.hpp"
#include "solver/host_records.hpp"
#include "solver/order_tables.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

constexpr int kCombineNaN = -16;
const char* const kDashes = "------------------------------------";

// ---- COMBRAYL --------------------------------------------------------------

bool is_nan(cplx z) { return std::isnan(z.real()) || std::isnan(z.imag()); }

cplx at(const double* a, long long k) { return {a[2 * k], a[2 * k + 1]}; }
void put(double* a, long long k, cplx z) {
  a[2 * k] = z.real();
  a[2 * k + 1] = z.imag();
}

// One side: `block` is 2M x 2 complex with leading dimension 2M, `vec` 2M
// complex. Returns false at the first value that is not a number.
bool combine_side(bool classical, long long m, const double* block, double* vec, cplx a1, cplx a2) {
  if (m <= 0 || block == nullptr || vec == nullptr) return true;
  const long long ld = 2 * m;
  if (classical) {
    // TE and TM decouple: E_z answers the E_z field (column 1, first half),
    // B_z the B_z field (column 2, second half). Only these are read.
    for (long long r = 0; r < m; ++r) {
      const cplx b = at(block, r);
      if (is_nan(b)) return false;
      put(vec, r, b);
    }
    for (long long r = m; r < 2 * m; ++r) {
      const cplx b = at(block, ld + r);
      if (is_nan(b)) return false;
      put(vec, r, b);
    }
    return true;
  }
  for (long long r = 0; r < 2 * m; ++r) {
    const cplx b1 = at(block, r), b2 = at(block, ld + r);
    if (is_nan(b1) || is_nan(b2)) return false;
    const cplx v = b1 * a1 + b2 * a2;
    // Finite responses can still combine to NaN (inf - inf, inf * 0, a NaN
    // amplitude); such a value must not reach the tables or the host.
    if (is_nan(v)) return false;
    put(vec, r, v);
  }
  return true;
}

long long side_rows(int n1, int n2, int nscat) {
  return static_cast<long long>(n2) - n1 + 1 + 2LL * nscat;
}

// ---- OUTRESULTS ------------------------------------------------------------

void console_line(const std::string& text) { units().write_record(unit_table().console.load(), text); }
void results_line(const std::string& text) { units().write_record(unit_table().results.load(), text); }
void console_free(const char* text) { console_line(fmt::ListRecord() << text); }

// Section k (1..4) of the efficiency store, or none when the tables must
// not touch it.
struct StoreSection {
  double* p = nullptr;
  int len = 0;
};

StoreSection section(const ResultsCall& c, int k) {
  if (!c.single_polarisation || c.zfeldj == nullptr || c.window <= 0) return {};
  return {c.zfeldj + static_cast<long long>(k - 1) * c.window, c.window};
}

OrderTableSide top_side(const ResultsCall& c, int k) {
  const StoreSection s = section(c, k);
  return {c.single_polarisation, c.lo_t, c.hi_t, c.wlo_t, c.whi_t, c.nscat, c.zfeldk1, s.p, s.len};
}

OrderTableSide bottom_side(const ResultsCall& c, int k) {
  const StoreSection s = section(c, k);
  return {c.single_polarisation, c.lo_b, c.hi_b, c.wlo_b, c.whi_b, c.nscat, c.zfeldv1, s.p, s.len};
}

// " GCO: "-style line: R, T, R + T and, when comparing, "  |" and L1.
void balance_line(const char* code, double r, double t, bool compares, double l1) {
  fmt::Record rec;
  rec.A(code).F(r, 12, 5).F(t, 12, 5).F(r + t, 12, 5);
  if (compares) rec.X(2).A("|").F(l1, 15, 8);
  results_line(rec);
}

// " ACO: "-style line; the 26 blanks put the bar where a balance line has it.
void reflection_line(const char* code, double r, bool compares, double l1) {
  fmt::Record rec;
  rec.A(code).F(r, 12, 5);
  if (compares) rec.X(26).A("|").F(l1, 15, 8);
  results_line(rec);
}

void console_balance(const char* label, double r, double t) {
  console_line(fmt::Record()
                   .X(1).A(label).X(2)
                   .A("refl:").F(r, 8, 4)
                   .A("  tran:").F(t, 8, 4)
                   .A("  total:").F(r + t, 10, 5));
}

void console_reflection(double r) {
  console_line(fmt::Record().X(1).A("Sum of reflexion efficiencies ").X(2).F(r, 10, 5));
}

void host_records(const ResultsCall& c) {
  RecordWave w = record_incidence(c);
  w.a1 = c.A;
  w.a2 = c.B;
  w.eps_c = c.eps_t;
  w.mu_c = c.mu_t;
  w.sigma = energy_scale(c.venergy);
  w.y = c.y0;
  w.k2 = c.k2_t;
  MODERECTOP({c.lo_t, c.hi_t, c.nscat, c.zfeldk1, c.orders_top, c.coef_top, c.evan_top,
              c.evan_coef_top},
             w);
  if (!c.transmission) return;
  w.y = c.shift;
  w.k2 = c.k2_b;
  w.n_s = c.n_b;
  w.eps_s = c.eps_b;
  w.mu_s = c.mu_b;
  MODERECBOTTOM({c.lo_b, c.hi_b, c.nscat, c.zfeldv1, c.orders_bottom, c.coef_bottom, c.evan_bottom,
                 c.evan_coef_bottom},
                w);
}

void conical(const ResultsCall& c, bool compares) {
  ConicalWave w = conical_incidence(c);
  w.k2_c = c.k2_t;
  w.k2_s = c.k2_b;
  w.n_s = c.n_b;
  w.eps_c = c.eps_t;
  w.mu_c = c.mu_t;
  w.eps_s = c.eps_b;
  w.mu_s = c.mu_b;

  console_free("   Reflection modes");
  w.y = c.y0;
  const TableSums r = OUTTCO(top_side(c, 1), w);
  if (c.transmission) {
    console_free("   Transmission modes");
    w.y = c.shift;
    const TableSums t = OUTBCO(bottom_side(c, 2), w);
    console_free(kDashes);
    console_balance("Sum of efficiencies ", r.sum, t.sum);
    balance_line(" GCO: ", r.sum, t.sum, compares, r.diff + t.diff);
    check_energy_balance(c, c.lossless, r.sum + t.sum);
    if (compares)
      console_line(fmt::Record().X(1).A("Difference to previous efficiencies").X(2).F(r.diff + t.diff, 13, 8));
  } else {
    console_free(kDashes);
    console_reflection(r.sum);
    reflection_line(" ACO: ", r.sum, compares, r.diff);
    check_energy_balance(c, c.lossless, r.sum);
    if (compares)
      console_line(fmt::Record().X(1).A("Difference to previous efficiencies").X(2).F(r.diff, 13, 8));
  }
}

// One polarisation of classical mounting; returns its L1 difference.
double classical_polarisation(const ResultsCall& c, const ClassicalWave& top,
                              const ClassicalWave& bottom, bool tm, bool compares) {
  console_free(tm ? "   Reflection modes    TM" : "   Reflection modes    TE");
  const TableSums r = tm ? OUTTTM(top_side(c, 3), top) : OUTTTE(top_side(c, 1), top);
  if (!c.transmission) {
    console_free(kDashes);
    console_reflection(r.sum);
    reflection_line(tm ? " ATM: " : " ATE: ", r.sum, compares, r.diff);
    check_energy_balance(c, c.lossless, r.sum);
    return r.diff;
  }
  console_free(tm ? "   Transmission modes  TM" : "   Transmission modes  TE");
  const TableSums t = tm ? OUTBTM(bottom_side(c, 4), bottom) : OUTBTE(bottom_side(c, 2), bottom);
  console_free(kDashes);
  console_balance(tm ? "Energy balance TM " : "Energy balance TE ", r.sum, t.sum);
  balance_line(tm ? " GTM: " : " GTE: ", r.sum, t.sum, compares, r.diff + t.diff);
  check_energy_balance(c, c.lossless, r.sum + t.sum);
  return r.diff + t.diff;
}

void classical(const ResultsCall& c, bool compares) {
  ClassicalWave top = classical_incidence(c);
  top.e0 = c.phase;
  top.re_nc = c.n_t.real();
  top.eps_c = c.eps_t;
  top.mu_c = c.mu_t;
  top.n_s = c.n_b;
  top.eps_s = c.eps_b;
  top.mu_s = c.mu_b;
  ClassicalWave bottom = top;
  top.y = c.y0;
  bottom.y = c.shift;

  const double te = classical_polarisation(c, top, bottom, false, compares);
  const double tm = classical_polarisation(c, top, bottom, true, compares);
  if (compares)
    console_line(fmt::Record()
                     .X(1).A("Difference to previous efficiencies  TE:").X(1).F(te, 10, 6)
                     .X(1).A("   TM:").X(1).F(tm, 10, 6));
}

}  // namespace

void energy_balance_check(double total_percent, int level) {
  const double off = std::fabs(total_percent - 100.0);
  if (off <= kEnergyBalanceTolerance) return;
  const std::string line =
      fmt::Record().A("Warning: energy balance off by").F(off, 10, 3).A("% on level").I(level, 3).str();
  log_append(line.c_str());
  console_line(" " + line);
  results_line(" " + line);
}

cplx energy_scale(const double* venergy) {
  if (venergy == nullptr || sweep_list_count(venergy[0]) < 1) return {1.0, 0.0};
  return {venergy[2], venergy[3]};
}

void COMBRAYL(CombineCall& call) {
  const bool classical = call.sin_phi == 0.0;  // also -0.0; NaN is conical
  call.status = 0;
  if (!combine_side(classical, side_rows(call.lo_t, call.hi_t, call.nscat), call.zfeldv2,
                    call.zfeldk1, call.A, call.B)) {
    call.status = kCombineNaN;
    return;
  }
  if (call.transmission &&
      !combine_side(classical, side_rows(call.lo_b, call.hi_b, call.nscat), call.zfeldl2,
                    call.zfeldv1, call.A, call.B))
    call.status = kCombineNaN;
}

void OUTRESULTS(ResultsCall& call) {
  // A previous level exists from the second level on.
  const bool compares = call.single_polarisation && call.n_level > call.n;
  if (call.sin_phi != 0.0)
    conical(call, compares);
  else
    classical(call, compares);
  // The levels stop at the first node count that reaches nmax: that level is
  // the last, and its records are the ones the host keeps.
  if (call.n_level >= call.nmax) host_records(call);
}

}  // namespace grating
