// quelmara's results writer: the order tables of one configuration, level
// and polarisation pair (the shared table writers of solver/), the sums with
// the absorbed energy, the difference to the previous level and, at the last
// level, the host's records (the shared record writers). Also the sweep
// frame's adapters of the absorbed energy.
#include "coupled/frame/quel_results.hpp"

#include <algorithm>
#include <string>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "coupled/solver/vector_scratch.hpp"
#include "solver/host_records.hpp"
#include "solver/order_tables.hpp"
#include "solver/results.hpp"

namespace grating::coupled {
namespace {

const char* const kDashes = "------------------------------------";

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }
void results(const std::string& text) { units().write_record(unit_table().results, text); }
void console_free(const char* text) { console(fmt::ListRecord() << text); }

// Complex values per block of a side's coefficient array.
int block_length(int lo, int hi, int nscat) { return hi - lo + 1 + 2 * nscat; }

// A side's table over the block pair that starts at `first_block` (1-based):
// the table reads its first component there and its second one block on.
OrderTableSide side(const ResultsCall& c, bool top, int first_block, int segment) {
  const int lo = top ? c.lo_t : c.lo_b, hi = top ? c.hi_t : c.hi_b;
  const double* coef = (top ? c.zfeldk1 : c.zfeldv1) + 2LL * (first_block - 1) * block_length(lo, hi, c.nscat);
  double* store = c.zfeldj == nullptr ? nullptr : c.zfeldj + static_cast<std::int64_t>(segment) * c.window;
  return {c.single_polarisation, lo, hi, top ? c.wlo_t : c.wlo_b, top ? c.whi_t : c.whi_b, c.nscat, coef, store, c.window};
}

// The sums line of one table pair: console and results, with the absorbed
// energy when there is absorption and the '|' column when comparing.
struct Sums {
  const char* console_label;
  const char* code;
  double r, t, a, diff;
  bool trans, absorb, compare;
};

void sums_lines(const Sums& s) {
  fmt::Record con, res;
  con.X(1).A(s.console_label);
  res.A(s.code);
  if (s.trans && s.absorb) {
    const double total = s.a + s.r + s.t;
    con.X(1).A("refl:").F(s.r, 8, 4).A(" tran:").F(s.t, 8, 4).A(" absor:").F(s.a, 8, 4).A("  total:").F(total, 10, 5);
    res.F(s.r, 12, 5).F(s.t, 12, 5).F(s.a, 12, 5).F(total, 12, 5);
  } else if (s.trans) {
    con.X(2).A("refl:").F(s.r, 8, 4).A("  tran:").F(s.t, 8, 4).A("  total:").F(s.r + s.t, 10, 5);
    res.F(s.r, 12, 5).F(s.t, 12, 5).F(s.r + s.t, 12, 5);
  } else {
    con.X(2).A("refl:").F(s.r, 8, 4).A(" absor:").F(s.a, 8, 4).A("  total:").F(s.r + s.a, 10, 5);
    res.F(s.r, 12, 5).F(s.a, 12, 5).F(s.r + s.a, 12, 5);
  }
  if (s.compare) res.X(2).A("|").F(s.diff, 15, 8);
  console(con);
  results(res);
}

void conical(const ResultsCall& c, bool compare) {
  ConicalWave w = conical_incidence(c);
  w.k2_c = c.k2_t;
  w.k2_s = c.k2_b;
  w.n_s = c.eps_b;
  w.eps_c = c.eps_t;
  w.mu_c = c.mu_t;
  w.eps_s = c.eps_b;
  w.mu_s = c.mu_b;
  console_free("   Reflection modes");
  const TableSums r = OUTTCO(side(c, true, 1, 0), w);
  TableSums t;
  if (c.transmission) {
    console_free("   Transmission modes");
    t = OUTBCO(side(c, false, 1, 1), w);
  }
  console_free(kDashes);
  const double diff = r.diff + t.diff;
  if (c.transmission && !c.lossless)
    sums_lines({"Energy balance ", " TAC: ", r.sum, t.sum, c.absorbed[0], diff, true, true, compare});
  else if (c.transmission)
    sums_lines({"Sum of efficiencies ", " GCO: ", r.sum, t.sum, 0, diff, true, false, compare});
  else
    sums_lines({"Energy balance ", " ACO: ", r.sum, 0, c.absorbed[0], diff, false, true, compare});
  check_energy_balance(c, c.lossless, r.sum + t.sum);
  if (compare) console(fmt::Record().X(1).A("Difference to previous efficiencies").X(2).F(diff, 13, 8));
}

// One polarisation of classical mounting; returns its difference.
double classical_polarisation(const ResultsCall& c, const ClassicalWave& w, bool tm, bool compare) {
  console_free(tm ? "   Reflection modes    TM" : "   Reflection modes    TE");
  // TE reads block 1; TM block 4, as the second component of the pair 3, 4.
  const int block = tm ? 3 : 1;
  const TableSums r = tm ? OUTTTM(side(c, true, block, 2), w) : OUTTTE(side(c, true, block, 0), w);
  TableSums t;
  if (c.transmission) {
    console_free(tm ? "   Transmission modes  TM" : "   Transmission modes  TE");
    t = tm ? OUTBTM(side(c, false, block, 3), w) : OUTBTE(side(c, false, block, 1), w);
  }
  console_free(kDashes);
  const double a = c.absorbed[tm ? 1 : 0], diff = r.diff + t.diff;
  if (!c.transmission)
    sums_lines({tm ? "Energy balance TM " : "Energy balance TE  ", tm ? " ATM: " : " ATE: ", r.sum, 0, a, diff,
                false, true, compare});
  else if (!c.lossless)
    sums_lines({tm ? "TM balance " : "TE balance ", tm ? " TAM: " : " TAE: ", r.sum, t.sum, a, diff, true, true,
                compare});
  else
    sums_lines({tm ? "Energy balance TM " : "Energy balance TE ", tm ? " GTM: " : " GTE: ", r.sum, t.sum, 0, diff,
                true, false, compare});
  check_energy_balance(c, c.lossless, r.sum + t.sum);
  return diff;
}

void classical(const ResultsCall& c, bool compare) {
  ClassicalWave w = classical_incidence(c);
  w.y = 0;
  w.e0 = 1.0;
  // The tables' medium factors from the working cover pair and the
  // substrate's pair; the exponents from Re k of each medium.
  w.re_nc = c.n_t.real();
  w.n_s = c.n_b.real();
  w.eps_c = c.eps_t;
  w.mu_c = c.mu_t;
  w.eps_s = c.eps_b;
  w.mu_s = c.mu_b;
  const double te = classical_polarisation(c, w, false, compare);
  const double tm = classical_polarisation(c, w, true, compare);
  if (compare)
    console(fmt::Record()
                .X(1).A("Difference to previous efficiencies  TE:").X(1).F(te, 10, 6)
                .X(1).A("   TM:").X(1).F(tm, 10, 6));
}

void host_side(ResultsCall& c, bool top) {
  const int lo = top ? c.lo_t : c.lo_b, hi = top ? c.hi_t : c.hi_b;
  double* coef = top ? c.zfeldk1 : c.zfeldv1;
  const std::int64_t b = 2LL * block_length(lo, hi, c.nscat);  // doubles per block
  // Classical mounting: the TM block 4 moves next to the TE block 1.
  if (c.sin_phi == 0.0) std::copy_n(coef + 3 * b, b, coef + b);
  RecordWave w = record_incidence(c);
  w.y = 0;
  w.a1 = c.A;
  w.a2 = c.B;
  w.eps_c = c.eps_t;
  w.mu_c = c.mu_t;
  w.sigma = energy_scale(c.venergy);
  if (top) {
    w.k2 = c.k2_t;
    MODERECTOP({lo, hi, c.nscat, coef, c.orders_top, c.coef_top, c.evan_top, c.evan_coef_top}, w);
  } else {
    w.k2 = c.k2_b;
    w.n_s = c.eps_b;
    w.eps_s = c.eps_b;
    w.mu_s = c.mu_b;
    MODERECBOTTOM({lo, hi, c.nscat, coef, c.orders_bottom, c.coef_bottom, c.evan_bottom, c.evan_coef_bottom}, w);
  }
}

}  // namespace

void OUTRESULTS(ResultsCall& call) {
  if (call.lossless) call.absorbed[0] = call.absorbed[1] = 0;
  const bool compare = call.single_polarisation && call.n < call.n_level;
  if (call.sin_phi != 0.0)
    conical(call, compare);
  else
    classical(call, compare);
  if (call.n_level != call.nmax && call.n_level + call.n <= call.nmax) return;
  host_side(call, true);
  if (call.transmission) host_side(call, false);
}

void load_vectors(bool transmission, int& n, int& n1, double* vectors) { LOADVECTORS(transmission, n, n1, vectors); }

void energy_balance(EnergyCall& call) {
  EnergyInput in;
  in.n = call.c1;
  in.n1 = call.c2;
  in.beta0 = call.beta0;
  in.sin_phi = call.sin_phi;
  in.n_c = call.eps_t;
  in.n_s = call.eps_b;
  in.m_c = call.mu_t;
  in.m_s = call.mu_b;
  in.K_t = call.k2_t;
  in.K_b = call.k2_b;
  in.A1 = call.A;
  in.A2 = call.B;
  in.vectors = call.vectors;
  in.work = call.second;
  ENERGYBALANCE(in, call.absorbed[0], call.absorbed[1]);
}

}  // namespace grating::coupled
