// quelmara's results writer and the sweep frame's entries of the absorbed
// energy (on the boundary data the solver kept, coupled/solver/vector_scratch).
#pragma once
#include "coupled/frame/quel_records.hpp"

namespace grating::coupled {

// Writes the order tables, sums and energy balance of one configuration,
// level and polarisation pair, compares with the previous level through the
// efficiency buffer (single polarisation, from the second level on) and, at
// the last level, fills the host's arrays. Without absorption the absorbed
// energies are set to 0 first. In classical mounting block 2 of each
// coefficient array is overwritten at the last level (the TM block moves
// next to the TE one for the records).
void OUTRESULTS(ResultsCall& call);

void load_vectors(bool transmission, int& n, int& n1, double* vectors);
void energy_balance(EnergyCall& call);

}  // namespace grating::coupled
