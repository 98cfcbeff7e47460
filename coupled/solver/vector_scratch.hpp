// The boundary data behind the absorbed energy: the solver keeps the top
// profile's densities and normal derivatives (SAVEVECTORS) and, with
// transmission, the lowest profile's products with its two stored blocks
// (SAVEPRODUCTS); the sweep frame reads them back once per level
// (LOADVECTORS) and turns them into absorbed energies once per pair of
// polarisation angles (ENERGYBALANCE).
//
// The data stay in memory, private to the library, exactly as computed;
// LOADVECTORS empties the store.
#pragma once
#include <complex>
#include <vector>

#include "coupled/solver/block_system.hpp"

namespace grating::coupled {

// The store itself: the kept values in the order they were appended, with
// the node counts of the top (n) and lowest (n1) profile. One per library
// (part of its state record).
struct VectorScratch {
  std::vector<std::complex<double>> data;
  int n = 0, n1 = 0;
};
VectorScratch& vector_scratch();

// D: the 8n values RAYCOEF1 left (eight n-segments D1..D8), changed: D1,
// D2, D5, D6 become the normal data N1, N2, N3, N4 (c1 D1 and c2 D6;
// conical: the tangential derivatives of D3, D4, D7, D8 along the profile
// and the cross terms). T: node table with ld rows (x, y, x', y'). W: 4n
// values of work.
void SAVEVECTORS(bool classical, int n, const Coupling& c, double alpha, const double* T, int ld, cplx* D, cplx* W);

// Appends G1 F and G2 F (n' x 4 each) with G1, G2 the lowest profile's
// blocks in pool slots 1 and 2. G: n'^2 and Y: 4n' values of work.
void SAVEPRODUCTS(int n1, VectorPool& pool, cplx* G, const cplx* F, cplx* Y);

// Reads the store into `buffer` (complex values as interleaved doubles):
// U1..U4, N1..N4 (8n values), then with transmission P1, P2 (8n' values);
// n' := 0 without. Empties the store. n = 0 when nothing was kept.
void LOADVECTORS(bool transmission, int& n, int& n1, double* buffer);

// The inputs of ENERGYBALANCE; `vectors` is the buffer of LOADVECTORS and
// `work` 4 max(n, n') complex values.
// The media by the roots of eps and mu of the cover (its own pair) and the
// substrate, k2_t and k2_b = n^2 - gamma^2, A and B the incident amplitudes.
struct EnergyInput {
  int n = 0, n1 = 0;
  double beta0 = 1, sin_phi = 0;
  cplx eps_t, eps_b, mu_t, mu_b, k2_t, k2_b, A, B;
  const double* vectors = nullptr;
  double* work = nullptr;
};

// Absorbed energies in percent: a1 (conical, or TE) and a2 (TM; 0 in
// conical mounting).
void ENERGYBALANCE(const EnergyInput& in, double& a1, double& a2);

}  // namespace grating::coupled
