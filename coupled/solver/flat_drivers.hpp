// The operator drivers of quelmara's solver for flat profiles: the blocks
// of a flat lowest profile (BLOCKFILL) and the final system of a flat top
// profile against the cover (the flat branch of TWOPROFOP). On a flat
// profile the double-layer operator vanishes, so E = K + I is the identity,
// and the single-layer and tangential operators come from the mode
// coefficients of the medium (flat_operators.hpp).
#pragma once
#include "common/units.hpp"
#include "coupled/solver/block_system.hpp"
#include "kernels/kernel_records.hpp"

namespace grating::coupled {

// A medium as the flat operators see it: kappa^2 = q m, Bloch shift
// record.u + alpha.
struct FlatMedium {
  double q = 0;
  cplx m;
  double alpha = 0;
  KernelMedium record;
};

// BLOCKFILL: the blocks of a flat lowest profile of n nodes over the medium
// below it: B41 := V (n x n, leading dimension n), B39 := [[V, 0], [0, V]]
// and B40 := -I (2n x 2n). B42 is work (at least 8 n^2 doubles, n >= 2).
// Returns the FFT wrapper's status (0).
int BLOCKFILL(int n, const FlatMedium& lower, cplx* B39, cplx* B40, cplx* B41, cplx* B42);

// The flat top profile against the cover: V (B41) and T (quarter 12 of
// B42) of the cover, K = 0, and the final system of the combination
// pattern R := c (.) (V B40) - W B39, W = [[I, -c3 T], [c4 T, I]] (classical:
// the diagonal quarters), into B38, for SOLVEPAIR. B39, B40 are the blocks
// the profile below left for the top profile. status: 0, 300 on a
// cancelled poll of `unit`, or the FFT wrapper's status.
void TWOPROFOP_FLAT(bool classical, int n, const FlatMedium& cover, const Coupling& c, const SolverBlocks& k,
                    int& status, int unit = kScratchUnit);

}  // namespace grating::coupled

namespace grating::coupled {

// The inversion that ends HDOWNOP and FLATOP: H := R^-1 in place in B42
// (2n x 2n; classical: quarters 11 and 22 apart), work room 4 n^2 complex
// values. info: 0; 1 or 2 for a singular quarter 11 or 22 (classical, the
// second not tried after the first), 4 for a singular system (conical);
// 300 on cancellation; a negative LAPACK info unchanged.
void invert_coupling(bool classical, int n, cplx* B42, int* ipiv, cplx* work, int& info, int unit = kScratchUnit);

// The end of PQOP: the raw block R in B38 (2n_a x 2n_b) is kept in pool
// slot `slot` (slot 1 overwritten, any other allocated; status 110 when it
// cannot be had), X := -2 H Q^T (H in B42, Q = B41 n_a x n_b) is left in
// B38, R comes back into B42 and its single-layer block P into B41.
void couple_pair(bool classical, int nb, int na, int slot, VectorPool& pool, cplx* B38, cplx* B41, cplx* B42,
                 int& status);

// The steps of SINGLELAYEROP around the inverse: B39 += V on quarters 11
// and 22 (V n x n), and B40 := M B39 - 2 I row-blockwise (classical: the
// diagonal quarters of M B39).
void add_to_diagonal_quarters(int n, const cplx* V, cplx* B39);
void layer_map(bool classical, int n, const cplx* M, const cplx* B39, cplx* B40);

// Two complex work vectors of a driver (the solver's X49 and X50).
struct VectorWork {
  cplx* X1 = nullptr;
  cplx* X2 = nullptr;
};

// FLATOP: the flat profile b (n_b nodes) seen from the layer above it (the
// medium `layer`): R := c (.) (V B40) - W B39 with V and T of the layer on
// profile b and W = [[I, -c3 T], [c4 T, I]] (classical: the diagonal
// quarters), formed on mode coefficients, where V and T are diagonal; then
// B42 := H = R^-1 (classical: the two diagonal quarters apart). c is the
// coupling of profile b, B39 and B40 its blocks. Work: B38 (4 n_b^2), B41
// (n_b^2), X1 (2 n_b), X2 (2 n_b) complex values. info: 0; 1 or 2 when the
// first or the second quarter is singular (classical), 4 when the system
// is (conical); 300 on cancellation; a negative LAPACK info unchanged.
void FLATOP(bool classical, int nb, const FlatMedium& layer, const Coupling& c, const SolverBlocks& k,
            const VectorWork& x, int* ipiv, int& info, int unit = kScratchUnit);

// Two flat profiles joined through the layer between them: b below (nb
// nodes at height yb) and a above it (na nodes at height ya).
struct FlatPair {
  int nb, na;
  double yb, ya;
};

// The coupling of two flat profiles b (below, n_b nodes, height yb) and a
// (n_a nodes, height ya) through the layer between them, after FLATOP left
// H in B42: the raw block R (G and Y in quarters 11 and 12, the
// single-layer block P in rows n_a+1..2n_a of the first n_b columns;
// 2n_a x 2n_b) is kept in pool slot `slot` (slot 1 overwritten, any other
// allocated), X := -2 H Q^T (2n_b x 2n_a, Q the single-layer block from a
// to b) is left in B38, R comes back into B42 and P into B41 (n_a x n_b).
// status: 0, 110 when the slot cannot be had, 300 on cancellation, or the
// FFT wrapper's status. Work: W1 = x.X1 3 max(n_a, n_b), W2 = x.X2 3 n_b
// complex values. B39 and B40 of `k` are not used.
void PQOP_FLAT(bool classical, const FlatPair& pair, int slot, VectorPool& pool, const FlatMedium& layer,
               const SolverBlocks& k, const VectorWork& x, int& status, int unit = kScratchUnit);

// SINGLELAYEROP on a flat profile of n nodes over the layer below it: V of
// the layer on the profile is added to the diagonal quarters of B39, its
// inverse M = V^-1 is formed from the mode values alone, and B40 := M B39
// - 2 I (classical: the diagonal quarters of M B39). B41 is work (it keeps
// V's mode values), B42 holds the FFT save area behind M. status: 0, 300
// on cancellation, or the FFT wrapper's status.
void SINGLELAYEROP_FLAT(bool classical, int n, const FlatMedium& layer, cplx* B39, cplx* B40, cplx* B41,
                        cplx* B42, int& status, int unit = kScratchUnit);

}  // namespace grating::coupled
