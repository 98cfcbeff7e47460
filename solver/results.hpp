// The results side of one computation: the combination of the solver's two
// elementary responses per polarisation pair (COMBRAYL) and the report of
// the combined coefficients (OUTRESULTS): order tables, sums, energy
// balance, level-to-level differences and, at the last level, the host's
// records. The run frame reaches both through SolverEntries.
#pragma once
#include "solver/scatsolv.hpp"

namespace grating {

// Combines the ReflectionColumns (zfeldv2) into the top vector (zfeldk1)
// and, with the transmission flag, the TransmissionColumns (zfeldl2) into
// the bottom vector (zfeldv1). Classical mounting (sin_phi == 0, also -0.0)
// copies the TE response of E_z and the TM response of B_z; conical mounting
// weights the two responses with the amplitudes A and B. status 0, or -16 as
// soon as a value it would read or write is not a number; entries written
// before stay, the rest keep their content. Allocates nothing.
void COMBRAYL(CombineCall& call);

// Writes the order tables and sums of one computation to the results and
// console units, compares with the previous level through the efficiency
// store zfeldj (4 W doubles, touched only with single_polarisation and never
// beyond 4 W), and at the last level (n_level >= nmax) fills the host
// arrays. Returns nothing and checks nothing beyond the bounds it relies on.
void OUTRESULTS(ResultsCall& call);

// The energy balance check of a lossless computation (no medium absorbs):
// reflected plus transmitted efficiency, in percent of the incident power,
// must come to 100. When it is off by more than kEnergyBalanceTolerance
// percent, the line "Warning: energy balance off by" amount "% on level" N
// goes to the log, the console and the results file; the status is kept,
// since hosts act on the status table and the results may still be of use.
// 1 % lies far above the defect of a resolved structure at the coarsest
// levels in use (some 0.01 to 0.1 %), and far below what an unresolved one
// gives (tens to thousands of percent). A total that is not a number is off
// as well. Both libraries' results writers call it.
constexpr double kEnergyBalanceTolerance = 1.0;
void energy_balance_check(double total_percent, int level);

// The sums cover the order windows only; the balance is judged only when
// the windows hold every propagating order (a coarse level may report a
// narrower window, whose sum rightly falls short of 100 %). Both libraries'
// results calls carry these fields under the same names.
template <class Call>
bool window_holds_all_orders(const Call& c) {
  const bool top = c.wlo_t <= c.lo_t && c.whi_t >= c.hi_t;
  return top && (!c.transmission || (c.wlo_b <= c.lo_b && c.whi_b >= c.hi_b));
}

// The level's number, 1 for the base node count.
template <class Call>
int level_of(const Call& c) {
  return c.n > 0 ? c.n_level / c.n : 1;
}

// The balance check as the results writers call it: only for a lossless
// computation whose windows hold every propagating order.
template <class Call>
void check_energy_balance(const Call& c, bool lossless, double total_percent) {
  if (lossless && window_holds_all_orders(c)) energy_balance_check(total_percent, level_of(c));
}

// The first value of the energy list, which scales the host's field
// components; entry 0 holds 1e8 + count. An empty list has no value to
// read: the fields are then left unscaled. Both libraries' results use it.
std::complex<double> energy_scale(const double* venergy);

}  // namespace grating
