// quelmara's graded-mesh fills on ostrelin's: the fills of one profile
// rescale and place ostrelin's blocks; the coupling of two profiles runs
// one kernel call per pair of nodes, both directions of the coupling from
// one call.
#include "coupled/solver/slot_fills.hpp"

#include <atomic>
#include <vector>

namespace grating::coupled {
namespace {

// Fills the operator blocks of the layer system. For one profile, ostrelin's routines write n x n
// blocks, which are then negated in place or copied with a sign into the taller arrays; where the
// second medium is wanted from a routine reading the first, second_as_first swaps the kernels
// beforehand. The coupling of two profiles evaluates its kernels directly, pair by pair. All
// indexing is one-based and column-major, and a failing status is returned before any sign or
// layout step.
std::size_t at(int32_t row, int32_t col, int32_t ld) {
  return static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(ld);
}

}  // namespace

// Source and target differ in leading dimension: for n = 3 and ld = 6, entry (2, 3) moves from
// src[7] to dst[13]. Threads write separate columns, and rows beyond n keep their contents.
void place_block(int32_t n, double sign, const cplx* src, int32_t ld, cplx* dst) {
#pragma omp parallel for schedule(static)
  for (int32_t i = 1; i <= n; ++i)
    for (int32_t j = 1; j <= n; ++j) dst[at(j, i, ld)] = sign * src[at(j, i, n)];
}

void negate_block(int32_t n, cplx* A) {
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  for (std::size_t k = 0; k < nn; ++k) A[k] = -A[k];
}

// Only the upper entries change; the lower ones stay, so both places then describe the second
// medium.
KernelCommon second_as_first(const KernelCommon& kc) {
  KernelCommon s = kc;
  s.upper = kc.lower;
  s.upperConstants = kc.lowerConstants;
  return s;
}

int32_t FILVK(int32_t n, const NodeView& nodes, const double* W, cplx kappa2, const double* rayleigh2, cplx* V,
              cplx* K, const EwaldRecords& ew, const GradedFillSetup& setup) {
  if (n < 1) return 0;
  const KernelCommon kc = second_as_first(setup.kernels);
  const GradedFillSetup s{kc, setup.corners, setup.eps};
  // Mode 1 reads the first medium, hence the swapped kernels and the second medium's kappa2 and
  // table in both positions.
  const int32_t st = FILMATRIX1(1, n, nodes, W, {kappa2, kappa2, rayleigh2, rayleigh2}, V, K, ew, s);
  if (st != 0) return st;
  negate_block(n, V);
  negate_block(n, K);
  return 0;
}

int32_t QUELFILMATRIX3(int32_t medium, int32_t n, const NodeView& nodes, const double* W, const cplx* Ct,
                       const FillMedia& media, const FillBlocks& b, const EwaldRecords& ew,
                       const GradedFillSetup& setup) {
  if (n < 1) return 0;
  cplx *V = b.V, *K = b.K, *T = b.T;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  // Scratch is needed because the fill writes n x n with leading dimension n, while K has 2n rows.
  std::vector<cplx> k(nn);
  int32_t st = 0;
  if (medium == 2) {
    st = FILMATRIX1(2, n, nodes, W, media, V, k.data(), ew, setup);
    if (st != 0) return st;
    negate_block(n, V);
    // The adjoint block keeps its sign; only V is negated in this branch.
    place_block(n, 1.0, k.data(), 2 * n, K);
    return 0;
  }
  std::vector<cplx> t(nn);
  st = FILMATRIX3(1, n, nodes, W, Ct, media, V, k.data(), t.data(), ew, setup);
  if (st != 0) return st;
  negate_block(n, V);
  // The double layer changes sign here, the tangential block below does not.
  place_block(n, -1.0, k.data(), 2 * n, K);
  place_block(n, 1.0, t.data(), 2 * n, T);
  return 0;
}

int32_t QUELFILVKHDOWN3(int32_t n, const NodeView& nodes, const double* W, const cplx* Ct, cplx kappa2,
                        const double* rayleigh2, const FillBlocks& b, const EwaldRecords& ew,
                        const GradedFillSetup& setup) {
  const KernelCommon kc = second_as_first(setup.kernels);
  // Medium 1 selects the branch that forms T as well; after the swap it means the second medium.
  return QUELFILMATRIX3(1, n, nodes, W, Ct, {kappa2, kappa2, rayleigh2, rayleigh2}, b, ew,
                        GradedFillSetup{kc, setup.corners, setup.eps});
}

int32_t FILPQMATRIX3(bool fill_pq, bool fill_qp, const ProfilePair& pair, cplx kappa2, const double* rayleigh2,
                     const FillBlocks& blocks, const EwaldRecords& ew, const GradedFillSetup& setup) {
  const int32_t np = pair.np, nq = pair.nq;
  if ((!fill_pq && !fill_qp) || np < 1 || nq < 1) return 0;
  const NodeView p = pair.p, q = pair.q;
  cplx *A = blocks.V, *B = blocks.K, *Tpq = blocks.T;
  const MediumKernels kernels = medium_kernels(setup, 2, kappa2, rayleigh2, ew);
  // Each weight belongs to the source profile: A integrates over q, B and Tpq over p. The guard
  // above rules out a zero divisor.
  const double sq = -1.0 / nq, sp = 1.0 / np;
  std::atomic<int32_t> failed{0};
  // A thread owns whole columns i (the nodes of p) of every block.
#pragma omp parallel for schedule(static)
  for (int32_t i = 1; i <= np; ++i) {
    for (int32_t j = 1; j <= nq; ++j) {
      // A worksharing loop cannot be left early, so this leaves only the inner loop; later columns
      // see the flag at their first node and end at once.
      if (failed.load(std::memory_order_relaxed) != 0) break;
      KernelValues6 v;
      const int32_t st = pair_kernel6(kernels, q, j, p, i, 0, v);
      if (st != 0) {
        int32_t none = 0;
        // The exchange succeeds only while the flag is 0, so one failure is kept and later ones do
        // not overwrite it.
        failed.compare_exchange_strong(none, st, std::memory_order_relaxed);
        break;
      }
      if (fill_qp) A[at(j, i, nq)] = sq * v(3);
      if (fill_pq) {
        B[at(j, i, 2 * nq)] = -sp * v(2);
        // The single layer goes below the double layer: for nq = 4, node j = 2 lands in row 6 of
        // 8.
        B[at(nq + j, i, 2 * nq)] = -sp * v(1);
        Tpq[at(j, i, 2 * nq)] = sp * v(5);
      }
    }
  }
  return failed.load();
}

}  // namespace grating::coupled
