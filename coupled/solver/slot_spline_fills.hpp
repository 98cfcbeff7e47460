// Spline-collocation fills of quelmara's profile slots: the operator blocks
// of one profile in one medium, and the coupling blocks between the profile
// below (p) and the current profile (q) through the layer between them.
//
// The density on a profile of n nodes is a combination of the cubic
// cardinal functions L_i of the uniform grid, collocated at the nodes:
// entry (j, i) is (1/2 pi) times the integral over one period of the kernel
// between node j (observation) and the curve (source) times L_i.
//
// The blocks of one profile are ostrelin's spline fills (FILSPLINE3,
// FILSPLINE1 of assembly/) run on the slot's curve and placed in quelmara's
// signs and layout: V and the double-layer block K negated, the adjoint
// block K' and the tangential block T as they are; K, K' and T in the first
// n rows of arrays of 2n rows whose lower n rows are cleared. Only the
// coupling of two profiles, whose target lies off the integrated profile,
// has a loop of its own (on QUADPQ).
//
// The call record is the one of the cardinal-function fills
// (CornerWindowCall): the node table of the slot (c.nodes, c.N = n), the
// point lists (capacity c.points.M; G5 holds the third kernel value), both
// media's kappa^2 and Rayleigh tables, the Ewald records of the medium
// being filled, the kernel set-up with the slot's corner table
// (c.setup->corners: the current slot's, or the lower slot's for the fills
// of the profile below) and the slot's curve (c.curve, required).
//
// Every fill returns 0, a negative status of the rules (QUADKO -2 or -20,
// QUADPQ -30 or -31; also -1 from the corner extrapolation of FILSPLINE3
// mode 2, -2 when a curve point cannot be evaluated) or the positive status
// of a failing kernel; the blocks are then incomplete (only cleared, for
// the fills of one profile). Nothing throws.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/corner_windows.hpp"
#include "coupled/solver/slot_fills.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// Blocks of the current profile: mode 2 the second medium, V (n x n) and
// K' (2n rows) with the four-value kernels; any other mode the first
// medium, V, K and T (2n rows) with the six-value kernels. corner_flags,
// when given, receives n flags: true at the corner nodes.
[[nodiscard]] int32_t FILSPLINE3(int32_t mode, const CornerWindowCall& c, bool* corner_flags, cplx* V, cplx* K,
                                 cplx* T);

// V and K (source tangent) of the current profile in the second medium, both
// n x n with leading dimension n.
[[nodiscard]] int32_t FILSPLINEVK(const CornerWindowCall& c, cplx* V, cplx* K);

// V (n x n), K and T (2n rows) of the profile below in the second medium
// (six-value kernels): c describes the lower slot.
[[nodiscard]] int32_t FILSPLINEVKHDOWN(const CornerWindowCall& c, bool* corner_flags, cplx* V, cplx* K, cplx* T);

// The coupling through the second medium (c.kappa2, c.table2, the lower
// kernel records, c.ewald the second medium's; c.nodes and c.curve are not
// read). pq false: A (n_q x n_p), the single-layer block from q to the
// nodes of p, stored transposed: A(i, j) for the cardinal function i of q
// and the node j of p, scaled -1. pq true: B (2n_q x n_p) the double-layer
// block from p to the nodes of q above the single-layer block, scaled -1,
// and T_pq (2n_q x n_p, rows 1..n_q) the tangential block, scaled +1. The
// blocks a call forms are cleared first. The profiles must not touch.
[[nodiscard]] int32_t FILPQSPLINE(bool pq, const CornerWindowCall& c, const ProfilePair& pair, cplx* A, cplx* B,
                                  cplx* Tpq);

}  // namespace grating::coupled
