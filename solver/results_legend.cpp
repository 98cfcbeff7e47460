// The method line, the legend of line codes and the material lines of the
// results file.
#include "solver/results_legend.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "solver/solver_state.hpp"

namespace grating {
namespace {

// Puts the explanatory head of the results file and its one-line media records into text. A
// constant table holds the legend; a ResultsForm selects the lines that apply, so two libraries
// share one table and one pair of writers. OUTDESC and OUTMAT are thin entries that supply
// ostrelin's form, and OUTMAT also the substrate switch from the solver state, before handing over
// to write_legend and material_line. Text for the results file goes through the helper below,
// while console records are written directly to their unit.
void results(const std::string& text) { units().write_record(unit_table().results, text); }

// Which results files a legend line stands in (see ResultsForm).
enum class LegendFor { kBoth, kNscLine, kReflectedAlone, kAbsorbedEnergy };

// Table order is output order, so a heading and its indented continuation lines must stay
// adjacent.
struct LegendLine {
  // Stored without the leading blank, which write_legend puts in front of each line.
  const char* text;
  LegendFor in;
};

// The legend of line codes, both libraries' lines in one list: the NSC line
// where the frame writes NSC lines, and the sums lines in the form the
// writer prints them (the reflected sum alone, or with the absorbed energy).
const LegendLine kLegend[] = {
    {"POL - polarization angles of incoming wave", LegendFor::kBoth},
    {"RHS - values of E_z, B_z", LegendFor::kBoth},
    {"PHI - value of phi in degree", LegendFor::kBoth},
    {"THE - value of theta in degree", LegendFor::kBoth},
    {"WAL - wave length in nm", LegendFor::kBoth},
    {"MAT - material coeffients", LegendFor::kBoth},
    {"DIS - number of unknowns for one density", LegendFor::kBoth},
    {"NSC - number additional modes and dimension of the scattering matrices", LegendFor::kNscLine},
    {"TTE - classical TE polarisation - top modes", LegendFor::kBoth},
    {"      mode, angle theta, (E,s), arg (E,s), efficiency", LegendFor::kBoth},
    {"BTE - classical TE polarisation - bottom modes", LegendFor::kBoth},
    {"      mode, angle theta, (E,s), arg (E,s), efficiency", LegendFor::kBoth},
    {"GTE - classical TE polarisation, transparent grating", LegendFor::kBoth},
    {"      total reflected and transmitted energy, their sum ", LegendFor::kBoth},
    {"      (| L_1 difference of efficiencies)", LegendFor::kBoth},
    {"ATE - classical TE polarisation, absorbing grating", LegendFor::kBoth},
    {"      total reflected energy ", LegendFor::kReflectedAlone},
    {"      total reflected and absorbed energy, their sum ", LegendFor::kAbsorbedEnergy},
    {"      (| L_1 difference of efficiencies)", LegendFor::kBoth},
    {"TAE - classical TE polarisation, transparent grating with absorption", LegendFor::kAbsorbedEnergy},
    {"      total reflected, transmitted and  absorbed energy, their sum ", LegendFor::kAbsorbedEnergy},
    {"      (| L_1 difference of efficiencies)", LegendFor::kAbsorbedEnergy},
    {"TTM - classical TM polarisation - top modes", LegendFor::kBoth},
    {"      mode, angle theta, (E,p), arg (E,p), efficiency", LegendFor::kBoth},
    {"BTM, GTM, ATM - analog for classical TM polarisation", LegendFor::kReflectedAlone},
    {"BTM, GTM, ATM, TAM - analog for classical TM polarisation", LegendFor::kAbsorbedEnergy},
    {"TCO - conical diffraction - top modes", LegendFor::kBoth},
    {"      mode, angles theta, phi, Rayleigh coefficents, polarisation angles, efficiency", LegendFor::kBoth},
    {"BCO - conical diffraction - bottom modes", LegendFor::kBoth},
    {"      mode, angles theta, phi, Rayleigh coefficents, polarisation angles, efficiency", LegendFor::kBoth},
    {"GCO - conical diffraction, transparent grating", LegendFor::kBoth},
    {"      total reflected and transmitted energy, their sum ", LegendFor::kBoth},
    {"      (| L_1 difference of efficiencies)", LegendFor::kBoth},
    {"ACO - conical diffraction, absorbing grating", LegendFor::kBoth},
    {"      total reflected energy ", LegendFor::kReflectedAlone},
    {"      total reflected and absorbed energy, their sum ", LegendFor::kAbsorbedEnergy},
    {"      (| L_1 difference of efficiencies)", LegendFor::kBoth},
    {"TAC - conical diffraction, transparent grating with absorption", LegendFor::kAbsorbedEnergy},
    {"      total reflected, transmitted and  absorbed energy, their sum ", LegendFor::kAbsorbedEnergy},
    {"      (| L_1 difference of efficiencies)", LegendFor::kAbsorbedEnergy},
};

// kReflectedAlone and kAbsorbedEnergy are complements: a form gets exactly one of the two. Under
// the ATE heading, for example, either "total reflected energy" or "total reflected and absorbed
// energy, their sum" appears.
bool in_legend(const ResultsForm& form, LegendFor in) {
  switch (in) {
    case LegendFor::kBoth:
      return true;
    case LegendFor::kNscLine:
      return form.nsc_line;
    case LegendFor::kReflectedAlone:
      return !form.absorbed_energy;
    case LegendFor::kAbsorbedEnergy:
      return form.absorbed_energy;
  }
  // Reached only by a value without a case above; a new LegendFor entry lacking its case would
  // silently drop its lines from the legend.
  return false;
}

// A material value: fixed, 11 columns, 5 decimals.
std::string num(double x) { return fmt::F(x, 11, 5); }
// A complex material value: re "+" im "*i" (or " *i").
std::string cnum(std::complex<double> z, const char* i_mark = "*i") {
  // The plus is fixed and a negative imaginary part keeps its own sign: 2.25 - 0.5i becomes "
  // 2.25000+   -0.50000*i".
  return num(z.real()) + "+" + num(z.imag()) + i_mark;
}

}  // namespace

void write_legend(const ResultsForm& form, bool single_polarisation, double delta, double psi) {
  results("");
  // The console receives only this empty record here; the legend itself goes to the results file
  // alone.
  units().write_record(UnitRegistry::kConsole, "");
  results(" Output description");
  for (const LegendLine& l : kLegend)
    if (in_legend(form, l.in)) results(std::string(" ") + l.text);
  results("");
  // delta and psi are read only in this branch.
  if (single_polarisation) {
    results(fmt::Record().A(" POL:   ").F(delta, 8, 5).X(2).F(psi, 9, 5));
    // The console line shows the angles with 4 decimals, the results line with 5.
    units().write_record(UnitRegistry::kConsole,
                         fmt::Record()
                             .A(" Polarization angles of incoming wave : delta=")
                             .F(delta, 8, 4)
                             .A(" psi=")
                             .F(psi, 9, 4)
                             .str());
    units().write_record(UnitRegistry::kConsole, "");
  }
}

void OUTDESC(bool single_polarisation, bool with_hankel, double delta, double psi) {
  // Must come first: write_legend starts with the empty record that separates the method lines
  // from the legend.
  WRITEMETHOD(with_hankel, unit_table().results);
  write_legend(ostrelin_traits().results, single_polarisation, delta, psi);
}

// The tests run in the order k == 0, is_cover, layer, so is_cover has no effect for the substrate
// and perfect_layer counts only for an inner layer.
void material_line(const ResultsForm& form, bool bottom_conductor, bool is_cover, int perfect_layer, int k,
                   std::complex<double> a, std::complex<double> b) {
  // The index is the product of the given roots, not a new square root of eps * mu, so its sign
  // follows the branch chosen for a and b.
  const std::complex<double> eps = a * a, mu = b * b, n = a * b;
  // "Zero" means exactly zero; NaN counts as non-zero.
  const bool eps_real = eps.imag() == 0.0, mu_real = mu.imag() == 0.0, n_real = n.imag() == 0.0;
  const std::string bar = " | ";
  std::string line = " MAT:  ";
  if (k == 0) {
    // A perfectly conducting substrate has no finite values to print; a and b are ignored and the
    // record ends here.
    if (bottom_conductor) {
      results(line + "bottom " + "     Inf");
      return;
    }
    line += "bottom  ";
    // With eps and mu both real, n is either real or purely imaginary, so one number is enough.
    // For a = 2i, b = 1 the line shows -4.00000, 1.00000 and "2.00000 *i".
    if (mu_real && eps_real)
      line += num(eps.real()) + bar + num(mu.real()) + bar +
              (n_real ? num(n.real()) : num(n.imag()) + " *i");
    else
      line += (eps_real ? num(eps.real()) : cnum(eps)) + bar +
              (mu_real ? num(mu.real()) : cnum(mu)) + bar + cnum(n);
  } else if (is_cover) {
    // The cover's line carries real parts only; imaginary parts do not appear in it.
    line += "top     " + num(eps.real()) + bar + num(mu.real()) + bar + num(n.real());
  } else {
    line += "layer" + fmt::I(k, 3);
    // Only the value 1 prints "Inf". Otherwise the wording depends on which of eps and mu is
    // complex: both give " *i" marks, eps alone uses the form's separator in place of the plus, mu
    // alone uses "*i". When both are real and layer_index_real_part is set, the real part of n is
    // printed even if n is imaginary, so a = 2i, b = 1 shows 0.00000.
    if (perfect_layer == 1)
      line += "    Inf";
    else if (eps_real && mu_real)
      line += num(eps.real()) + bar + num(mu.real()) + bar +
              (n_real || form.layer_index_real_part ? num(n.real()) : num(n.imag()) + " *i");
    else if (!eps_real && !mu_real)
      line += cnum(eps, " *i") + bar + cnum(mu, " *i") + bar + cnum(n, " *i");
    else if (!eps_real)
      line += num(eps.real()) + form.layer_eps_separator + num(eps.imag()) + "*i" + bar + num(mu.real()) + bar +
              cnum(n);
    else
      line += num(eps.real()) + bar + cnum(mu) + bar + cnum(n);
  }
  results(line);
}

// The substrate's switch is read from the solver state at the time of the call, so it must be set
// before the k = 0 line is written; for other k it has no influence.
void OUTMAT(bool is_cover, int perfect_layer, int k, std::complex<double> a,
            std::complex<double> b) {
  material_line(ostrelin_traits().results, solver_state().pc_switch_bottom == 1, is_cover, perfect_layer, k, a, b);
}

}  // namespace grating
