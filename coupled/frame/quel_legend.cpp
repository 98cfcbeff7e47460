// quelmara's legend and material lines (see quel_legend.hpp).
#include "coupled/frame/quel_legend.hpp"

#include <iterator>

#include "coupled/frame/quel_records.hpp"
#include "solver/results_legend.hpp"

namespace grating::coupled {
namespace {

// quelmara's own line codes (no NSC line, the absorption codes TAE, TAM,
// TAC): a fixed text apart from ostrelin's, written by the shared writer.
const char* const kLegend[] = {
    "POL - polarization angles of incoming wave",
    "RHS - values of E_z, B_z",
    "PHI - value of phi in degree",
    "THE - value of theta in degree",
    "WAL - wave length in nm",
    "MAT - material coeffients",
    "DIS - number of unknowns for one density",
    "TTE - classical TE polarisation - top modes",
    "      mode, angle theta, (E,s), arg (E,s), efficiency",
    "BTE - classical TE polarisation - bottom modes",
    "      mode, angle theta, (E,s), arg (E,s), efficiency",
    "GTE - classical TE polarisation, transparent grating",
    "      total reflected and transmitted energy, their sum ",
    "      (| L_1 difference of efficiencies)",
    "ATE - classical TE polarisation, absorbing grating",
    "      total reflected and absorbed energy, their sum ",
    "      (| L_1 difference of efficiencies)",
    "TAE - classical TE polarisation, transparent grating with absorption",
    "      total reflected, transmitted and  absorbed energy, their sum ",
    "      (| L_1 difference of efficiencies)",
    "TTM - classical TM polarisation - top modes",
    "      mode, angle theta, (E,p), arg (E,p), efficiency",
    "BTM, GTM, ATM, TAM - analog for classical TM polarisation",
    "TCO - conical diffraction - top modes",
    "      mode, angles theta, phi, Rayleigh coefficents, polarisation angles, efficiency",
    "BCO - conical diffraction - bottom modes",
    "      mode, angles theta, phi, Rayleigh coefficents, polarisation angles, efficiency",
    "GCO - conical diffraction, transparent grating",
    "      total reflected and transmitted energy, their sum ",
    "      (| L_1 difference of efficiencies)",
    "ACO - conical diffraction, absorbing grating",
    "      total reflected and absorbed energy, their sum ",
    "      (| L_1 difference of efficiencies)",
    "TAC - conical diffraction, transparent grating with absorption",
    "      total reflected, transmitted and  absorbed energy, their sum ",
    "      (| L_1 difference of efficiencies)",
};

}  // namespace

void OUTLEGEND(bool single, double delta, double psi) {
  write_legend(kLegend, static_cast<int>(std::size(kLegend)), single, delta, psi);
}

void OUTMAT(bool top, int conductor, int k, std::complex<double> n, std::complex<double> m) {
  static const MaterialLineForm kForm = {true, " "};
  material_line(kForm, quelmara_record().lower.switchWord == 1, top, conductor, k, n, m);
}

}  // namespace grating::coupled
