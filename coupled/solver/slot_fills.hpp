// Graded-mesh fills of quelmara's profile slots: the operator blocks of one
// profile in one medium, and the coupling blocks between two profiles
// through the layer medium between them.
//
// quelmara's blocks are ostrelin's graded-mesh blocks in another sign and
// layout convention: V and the double-layer block K carry -1/n where
// ostrelin's carry +1/n (so their weights are subtracted), the adjoint
// block K' and the tangential block T keep +1/n, and K, K' and T fill the
// first n rows of arrays of 2n rows (the other rows are left as they are).
// The fills of one profile therefore run ostrelin's fills, with the
// kernels, the log weights and their factors and the corner terms of the
// slot, and place the result; only the coupling of two profiles has a loop
// of its own.
//
// Every fill returns 0 or the status of the first kernel call that failed
// (the blocks are then incomplete); nothing throws. The lower medium of
// `kernels` is the second medium, the upper one the first.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/graded_fills.hpp"

namespace grating {
class NearCurve;
}  // namespace grating

namespace grating::coupled {

using cplx = std::complex<double>;

// The two profiles of a coupling: p below (nodes, curve) and q the current
// one, n_p and n_q nodes.
struct ProfilePair {
  int32_t np = 0, nq = 0;
  NodeView p, q;
  const NearCurve* curve_p = nullptr;
  const NearCurve* curve_q = nullptr;
};

// The three blocks one fill (or its corner correction) writes: the single
// layer V, the double layer K and the tangential block T; a null block is
// one the call does not form.
struct FillBlocks {
  cplx* V = nullptr;
  cplx* K = nullptr;
  cplx* T = nullptr;
};

// The kernel set-up with the second medium in the first medium's place, for
// ostrelin's fills and corner windows, which read the first medium.
KernelCommon second_as_first(const KernelCommon& kc);

// V and the double-layer block K (tangent of the source node) of one
// profile in the second medium, both n x n with leading dimension n.
// nodes: the node table (LD rows x 7, node j at row (j-1)*ND+1); W the log
// weights of n points; kappa2 and rayleigh2 the second medium's.
[[nodiscard]] int32_t FILVK(int32_t n, const NodeView& nodes, const double* W, cplx kappa2, const double* rayleigh2,
                            cplx* V, cplx* K, const EwaldRecords& ew, const GradedFillSetup& setup);

// medium 2: V and the adjoint block K' of the second medium (T untouched);
// any other value: V, K and T of the first medium. K/K' and T: 2n rows.
// nodes: the node table (LD rows x 7, node j at row (j-1)*ND+1); W and Ct
// the log and cotangent weights of n points; media both media's kappa^2
// and Rayleigh tables.
[[nodiscard]] int32_t QUELFILMATRIX3(int32_t medium, int32_t n, const NodeView& nodes, const double* W, const cplx* Ct,
                                     const FillMedia& media, const FillBlocks& b, const EwaldRecords& ew,
                                     const GradedFillSetup& setup);

// V, K and T of the profile below the layer in the second medium (six-value
// kernels); setup.corners are the lower profile's.
[[nodiscard]] int32_t QUELFILVKHDOWN3(int32_t n, const NodeView& nodes, const double* W, const cplx* Ct, cplx kappa2,
                                      const double* rayleigh2, const FillBlocks& b, const EwaldRecords& ew,
                                      const GradedFillSetup& setup);

// The coupling of profile p (source, pair.p) and profile q (pair.q)
// through the second medium; the curves of the pair are not read. The
// blocks are A = blocks.V, B = blocks.K, T_pq = blocks.T. fill_qp: A (n_q x n_p, leading dimension n_q) the
// single-layer block with observation on p and source on q, stored transposed: A(j, i) for node j of q and node i of p,
// scaled -1/n_q. fill_pq: B (2n_q x n_p) the double-layer block from p to q above the single-layer block from p to q,
// scaled -1/n_p, and T_pq (n_q x n_p in rows 1..n_q of 2n_q) the tangential block from p to q, scaled +1/n_p. The
// profiles must not touch (no singular weights are applied); setup.corners is not read.
[[nodiscard]] int32_t FILPQMATRIX3(bool fill_pq, bool fill_qp, const ProfilePair& pair, cplx kappa2,
                                   const double* rayleigh2, const FillBlocks& blocks, const EwaldRecords& ew,
                                   const GradedFillSetup& setup);

// Layout steps shared with the spline fills of the slots: dst(1..n, 1..n)
// of leading dimension ld := sign * src (n x n, leading dimension n), in
// parallel over the columns; A := -A over n x n entries; the kernel set-up
// with the second medium in the first medium's place, for ostrelin's fills
// that read the first medium.
void place_block(int32_t n, double sign, const cplx* src, int32_t ld, cplx* dst);
void negate_block(int32_t n, cplx* A);
KernelCommon second_as_first(const KernelCommon& kc);

}  // namespace grating::coupled
