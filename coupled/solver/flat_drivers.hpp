// The operator drivers of quelmara's solver for flat profiles: the blocks
// of a flat lowest profile (BLOCKFILL) and the final system of a flat top
// profile against the cover (the flat branch of TWOPROFOP). On a flat
// profile the double-layer operator vanishes, so E = K + I is the identity,
// and the single-layer and tangential operators come from the mode
// coefficients of the medium (flat_operators.hpp).
#pragma once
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
void TWOPROFOP_FLAT(bool classical, int n, const FlatMedium& cover, const Coupling& c, cplx* B38, const cplx* B39,
                    const cplx* B40, cplx* B41, cplx* B42, int& status, int unit = 15);

}  // namespace grating::coupled
