// COMBRAYL and the results writer: from the solver's two elementary
// responses per side to the coefficients of the actual incident wave, and
// from those to the results file, the console and the host's arrays, in the
// form of either library.
#include "solver/results.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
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

// ---- The results writer ----------------------------------------------------

void console_line(const std::string& text) { units().write_record(unit_table().console.load(), text); }
void results_line(const std::string& text) { units().write_record(unit_table().results.load(), text); }
void console_free(const char* text) { console_line(fmt::ListRecord() << text); }

bool window_holds_all_orders(const ResultsCall& c) {
  const bool top = c.wlo_t <= c.lo_t && c.whi_t >= c.hi_t;
  return top && (!c.transmission || (c.wlo_b <= c.lo_b && c.whi_b >= c.hi_b));
}

// The level's number, 1 for the base node count.
int level_of(const ResultsCall& c) { return c.n > 0 ? c.n_level / c.n : 1; }

// The balance is judged only for a lossless computation whose windows hold
// every propagating order: the sums cover the order windows only, and a
// coarse level may report a narrower window, whose sum rightly falls short
// of 100 %.
void check_energy_balance(const ResultsCall& c, double total_percent) {
  if (c.lossless && window_holds_all_orders(c)) energy_balance_check(total_percent, level_of(c));
}

// Complex values per block of a side's coefficient array.
std::int64_t block_length(int lo, int hi, int nscat) { return static_cast<std::int64_t>(hi) - lo + 1 + 2LL * nscat; }

// A side's coefficients from the block pair `pair` (from 1) on: a table and
// the records read the first component there and the second one block on.
double* side_coefficients(const ResultsCall& c, bool top, int pair) {
  double* coef = top ? c.zfeldk1 : c.zfeldv1;
  if (coef == nullptr || pair == 1) return coef;
  return coef + 4LL * (pair - 1) * block_length(top ? c.lo_t : c.lo_b, top ? c.hi_t : c.hi_b, c.nscat);
}

// One table's side: section k (1..4) of the efficiency store, which the
// table touches only with single polarisation.
OrderTableSide table_side(const ResultsCall& c, bool top, int pair, int k) {
  double* store = nullptr;
  int len = 0;
  if (c.single_polarisation && c.zfeldj != nullptr && c.window > 0) {
    store = c.zfeldj + static_cast<std::int64_t>(k - 1) * c.window;
    len = c.window;
  }
  double* coef = side_coefficients(c, top, pair);
  if (top) return {c.single_polarisation, c.lo_t, c.hi_t, c.wlo_t, c.whi_t, c.nscat, coef, store, len};
  return {c.single_polarisation, c.lo_b, c.hi_b, c.wlo_b, c.whi_b, c.nscat, coef, store, len};
}

// The labels of the sums lines of one table pair: with transmission and an
// absorbed energy, with transmission alone, and without transmission (the
// console label of the absorbed-energy form; ostrelin's line of the
// reflected sum alone has one console label for all three).
struct SumsLabels {
  const char* absorbed_console;
  const char* absorbed_code;
  const char* console;
  const char* code;
  const char* reflected_console;
  const char* reflected_code;
};
constexpr SumsLabels kConicalSums{"Energy balance ", " TAC: ", "Sum of efficiencies ", " GCO: ", "Energy balance ",
                                  " ACO: "};
constexpr SumsLabels kTESums{"TE balance ", " TAE: ", "Energy balance TE ", " GTE: ", "Energy balance TE  ", " ATE: "};
constexpr SumsLabels kTMSums{"TM balance ", " TAM: ", "Energy balance TM ", " GTM: ", "Energy balance TM ", " ATM: "};

// The sums of one table pair: R, T (0 without transmission), the absorbed
// energy a and the L1 difference.
struct Sums {
  double r = 0, t = 0, a = 0, diff = 0;
};

// The sums lines on the console and the results unit, with the '|' column
// when comparing, then the balance check.
void sums_lines(const ResultsForm& f, const ResultsCall& c, const SumsLabels& l, const Sums& s, bool compare) {
  fmt::Record con, res;
  int bar_gap = 2;  // blanks before the '|' column
  con.X(1);
  if (c.transmission && f.absorbed_energy && !c.lossless) {
    const double total = s.a + s.r + s.t;
    con.A(l.absorbed_console).X(1).A("refl:").F(s.r, 8, 4).A(" tran:").F(s.t, 8, 4).A(" absor:").F(s.a, 8, 4)
        .A("  total:").F(total, 10, 5);
    res.A(l.absorbed_code).F(s.r, 12, 5).F(s.t, 12, 5).F(s.a, 12, 5).F(total, 12, 5);
  } else if (c.transmission) {
    con.A(l.console).X(2).A("refl:").F(s.r, 8, 4).A("  tran:").F(s.t, 8, 4).A("  total:").F(s.r + s.t, 10, 5);
    res.A(l.code).F(s.r, 12, 5).F(s.t, 12, 5).F(s.r + s.t, 12, 5);
  } else if (f.absorbed_energy) {
    con.A(l.reflected_console).X(2).A("refl:").F(s.r, 8, 4).A(" absor:").F(s.a, 8, 4).A("  total:")
        .F(s.r + s.a, 10, 5);
    res.A(l.reflected_code).F(s.r, 12, 5).F(s.a, 12, 5).F(s.r + s.a, 12, 5);
  } else {
    // The reflected sum alone; the 26 blanks put the bar where a balance
    // line has it.
    con.A("Sum of reflexion efficiencies ").X(2).F(s.r, 10, 5);
    res.A(l.reflected_code).F(s.r, 12, 5);
    bar_gap = 26;
  }
  if (compare) res.X(bar_gap).A("|").F(s.diff, 15, 8);
  console_line(con);
  results_line(res);
  check_energy_balance(c, s.r + s.t);
}

void conical(const ResultsForm& f, const ResultsCall& c, bool compare) {
  ConicalWave w{.alpha = c.alpha, .beta0 = c.beta0, .kappa2 = c.kappa2, .sin_phi = c.sin_phi, .phi_deg = c.phi,
                .y = c.y0, .k2_c = c.k2_t, .k2_s = c.k2_b, .n_s = c.n_b, .eps_c = c.eps_t,
                .mu_c = c.mu_t, .eps_s = c.eps_b, .mu_s = c.mu_b};
  console_free("   Reflection modes");
  const TableSums r = OUTTCO(table_side(c, true, 1, 1), w);
  TableSums t;
  if (c.transmission) {
    console_free("   Transmission modes");
    w.y = c.shift;
    t = OUTBCO(table_side(c, false, 1, 2), w);
  }
  console_free(kDashes);
  const double diff = r.diff + t.diff;
  sums_lines(f, c, kConicalSums, {r.sum, t.sum, c.absorbed[0], diff}, compare);
  if (compare) console_line(fmt::Record().X(1).A("Difference to previous efficiencies").X(2).F(diff, 13, 8));
}

// One polarisation of classical mounting; returns its L1 difference.
double classical_polarisation(const ResultsForm& f, const ResultsCall& c, const ClassicalWave& top,
                              const ClassicalWave& bottom, bool tm, bool compare) {
  console_free(tm ? "   Reflection modes    TM" : "   Reflection modes    TE");
  const int pair = tm ? f.tm_block_pair : 1;
  const TableSums r = tm ? OUTTTM(table_side(c, true, pair, 3), top) : OUTTTE(table_side(c, true, pair, 1), top);
  TableSums t;
  if (c.transmission) {
    console_free(tm ? "   Transmission modes  TM" : "   Transmission modes  TE");
    t = tm ? OUTBTM(table_side(c, false, pair, 4), bottom) : OUTBTE(table_side(c, false, pair, 2), bottom);
  }
  console_free(kDashes);
  const double diff = r.diff + t.diff;
  sums_lines(f, c, tm ? kTMSums : kTESums, {r.sum, t.sum, c.absorbed[tm ? 1 : 0], diff}, compare);
  return diff;
}

void classical(const ResultsForm& f, const ResultsCall& c, bool compare) {
  const ClassicalWave top{.alpha = c.alpha, .beta0 = c.beta0, .kappa2 = c.kappa2, .y = c.y0, .e0 = c.phase,
                          .re_nc = c.n_t.real(), .n_s = c.n_b, .eps_c = c.eps_t, .eps_s = c.eps_b,
                          .mu_c = c.mu_t, .mu_s = c.mu_b};
  ClassicalWave bottom = top;
  bottom.y = c.shift;
  const double te = classical_polarisation(f, c, top, bottom, false, compare);
  const double tm = classical_polarisation(f, c, top, bottom, true, compare);
  if (compare)
    console_line(fmt::Record()
                     .X(1).A("Difference to previous efficiencies  TE:").X(1).F(te, 10, 6)
                     .X(1).A("   TM:").X(1).F(tm, 10, 6));
}

// The level whose records the host keeps (see ResultsForm::ladder_below_nmax).
bool last_level(const ResultsForm& f, const ResultsCall& c) {
  if (f.ladder_below_nmax) return c.n_level == c.nmax || c.n_level + c.n > c.nmax;
  return c.n_level >= c.nmax;
}

// One side's records. With the classical TM coefficients in a pair of their
// own, block 4 first moves over block 2, next to the TE block 1.
void host_side(const ResultsForm& f, ResultsCall& c, bool top) {
  double* coef = top ? c.zfeldk1 : c.zfeldv1;
  const int lo = top ? c.lo_t : c.lo_b, hi = top ? c.hi_t : c.hi_b;
  if (c.sin_phi == 0.0 && f.tm_block_pair != 1 && coef != nullptr) {
    const std::int64_t b = 2 * block_length(lo, hi, c.nscat);  // doubles per block
    std::copy_n(side_coefficients(c, top, f.tm_block_pair) + b, b, coef + b);
  }
  RecordWave w{.alpha = c.alpha, .beta0 = c.beta0, .sin_phi = c.sin_phi, .period = c.period, .phi_deg = c.phi,
               .kappa2 = c.kappa2, .y = c.y0, .k2 = c.k2_t, .a1 = c.A, .a2 = c.B, .eps_c = c.eps_t,
               .mu_c = c.mu_t, .sigma = energy_scale(c.venergy)};
  if (top) {
    MODERECTOP({lo, hi, c.nscat, coef, c.host.orders_top, c.host.coef_top, c.host.evan_top, c.host.evan_coef_top},
               w);
    return;
  }
  w.y = c.shift;
  w.k2 = c.k2_b;
  w.n_s = c.n_b;
  w.eps_s = c.eps_b;
  w.mu_s = c.mu_b;
  MODERECBOTTOM({lo, hi, c.nscat, coef, c.host.orders_bottom, c.host.coef_bottom, c.host.evan_bottom,
                 c.host.evan_coef_bottom},
                w);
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

void write_results(const ResultsForm& form, ResultsCall& call) {
  if (call.lossless) call.absorbed[0] = call.absorbed[1] = 0;
  // A previous level exists from the second level on.
  const bool compare = call.single_polarisation && call.n_level > call.n;
  if (call.sin_phi != 0.0)
    conical(form, call, compare);
  else
    classical(form, call, compare);
  if (!last_level(form, call)) return;
  host_side(form, call, true);
  if (call.transmission) host_side(form, call, false);
}

void OUTRESULTS(ResultsCall& call) { write_results(ostrelin_traits().results, call); }

}  // namespace grating
