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

// The first value of the energy list, which scales the host's field
// components; entry 0 holds 1e8 + count. An empty list has no value to
// read: the fields are then left unscaled. Both libraries' results use it.
std::complex<double> energy_scale(const double* venergy);

}  // namespace grating
