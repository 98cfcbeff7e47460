// quelmara's results writer (the shared writer in quelmara's form) and the
// sweep frame's adapters of the absorbed energy.
#include "coupled/frame/quel_results.hpp"

#include "coupled/solver/vector_scratch.hpp"
#include "solver/results.hpp"

namespace grating::coupled {

void OUTRESULTS(ResultsCall& call) { write_results(quelmara_traits().results, call); }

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
