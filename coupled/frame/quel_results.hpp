// quelmara's results writer and the sweep frame's entries of the absorbed
// energy (on the boundary data the solver kept, coupled/solver/vector_scratch).
#pragma once
#include "coupled/frame/quel_records.hpp"

namespace grating::coupled {

// The shared results writer in quelmara's form (solver/results.hpp): the
// absorbed energy in the sums lines, the classical TM coefficients in
// blocks 3 and 4 (block 4 moves over block 2 at the last level for the
// host's records), the last level the last multiple of N not above Nmax.
void OUTRESULTS(ResultsCall& call);

void load_vectors(bool transmission, int& n, int& n1, double* vectors);
void energy_balance(EnergyCall& call);

}  // namespace grating::coupled
