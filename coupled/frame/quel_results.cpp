// quelmara's results writer (the shared writer in quelmara's form) and the
// sweep frame's adapters of the absorbed energy.
#include "coupled/frame/quel_results.hpp"

#include "coupled/solver/vector_scratch.hpp"
#include "solver/results.hpp"

namespace grating::coupled {

void OUTRESULTS(ResultsCall& call) { write_results(quelmara_traits().results, call); }

void load_vectors(bool transmission, int& n, int& n1, double* vectors) { LOADVECTORS(transmission, n, n1, vectors); }

void energy_balance(EnergyCall& call) { ENERGYBALANCE(call.in, call.absorbed[0], call.absorbed[1]); }

}  // namespace grating::coupled
