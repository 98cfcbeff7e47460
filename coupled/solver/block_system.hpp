// The block system of quelmara's multilayer solver: the blocks of the
// lowest profile on a perfect conductor, keeping blocks in the block pool,
// the elimination of the profile below into the current profile, the
// incident right-hand side, the final solve and the in-place inverse the
// operator drivers use.
//
// All blocks are double-complex and column-major. A 2n x 2n block splits
// into four n x n quarters: quarter 11 (rows 1..n, columns 1..n) belongs
// to the first polarisation, quarter 22 to the second; quarters 12 and 21
// are the cross terms of conical mounting, never touched in classical
// mounting. With n_b the node count of the profile below and n_a that of
// the current profile:
//   B39, B40  2n x 2n blocks of one profile (leading dimension 2n)
//   B41       the coupling block P, n_a x n_b (leading dimension n_a)
//   B42       the layer block: G (quarter 11) and Y (quarter 12), n_a x n_b
//             each, leading dimension 2n_a; 2n_a x 2n_b in conical mounting
//   Buf       2n_a x 2n_b (leading dimension 2n_a)
// Every product is one zgemm over a whole quarter or block.
#pragma once
#include <complex>
#include <cstdint>

#include "common/units.hpp"
#include "common/vector_pool.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The coupling coefficients c1..c4 of a profile (c3 = c4 = 0 in classical
// mounting).
struct Coupling {
  cplx c1{1, 0}, c2{1, 0}, c3{0, 0}, c4{0, 0};
};

// The solver's blocks as an operator driver receives them (layout above).
// The drivers only read B39 and B40; each says which of the others it
// fills and which it uses as work.
struct SolverBlocks {
  cplx* B38 = nullptr;
  const cplx* B39 = nullptr;
  const cplx* B40 = nullptr;
  cplx* B41 = nullptr;
  cplx* B42 = nullptr;
};

// SETPMIDENT: the blocks of a lowest profile on a perfect conductor. Clears
// both 2n x 2n blocks; then B40(k, k) = -1 and B39(n + k, n + k) = +1 for
// k = 1..n. Quarter 11 of B39 and quarter 22 of B40 stay zero.
void SETPMIDENT(int n, cplx* B39, cplx* B40);

// BLOCKSTORE: keeps the two n x n blocks of the lowest profile: slot 1 a
// copy of the n x n block at B41 (leading dimension n), slot 2 a copy of
// quarter 11 of B40, which goes through B41 as a compact n x n matrix (B41
// is scratch afterwards). status 110 when an allocation fails (a failure of
// the first leaves everything as it was).
void BLOCKSTORE(VectorPool& pool, int n, cplx* B41, const cplx* B40, int& status);

// BLOCKELIM: Buf := c (.) (P B40) - W' B39, the rows of the first
// polarisation scaled by c1 and those of the second by c2, W' = G on the
// diagonal quarters and, in conical mounting, -c3 Y (quarter 12) and c4 Y
// (quarter 21); B39, B40 are the blocks of the profile below (2n_b x 2n_b).
// In conical mounting B42 is completed to the 2n_a x 2n_b matrix W' on the
// way. Polls `unit` for cancellation between the products; a cancelled poll
// sets status 300 and returns with Buf half-formed.
void BLOCKELIM(bool classical, int nb, int na, int& status, const Coupling& c, cplx* Buf, const cplx* B39,
               const cplx* B40, const cplx* B41, cplx* B42, int unit = kScratchUnit);

// BLOCKUPDATE: fetches the block X of the current profile (2n_b x 2n_a,
// leading dimension 2n_b) from pool slot `slot` into B40 and forms
// B39 := 1/2 Buf X (2n_a x 2n_a; classical: the two diagonal quarters
// only). Returns 0, or 110 when the slot holds fewer than 8 n_b n_a doubles
// (B39 and B40 are then not touched).
int BLOCKUPDATE(bool classical, int nb, int na, int slot, VectorPool& pool, const cplx* Buf, cplx* B39,
                cplx* B40);

// EXPCOLUMN: the incident right-hand side at the n nodes of a profile
// whose node table has columns of length ntab (y in column 2, node j in row
// 1 + (j - 1) stride): rhs(j) = -2 exp(-i b y_j) for j = 1..n, rhs(n+1..3n)
// = 0 and rhs(3n+1..4n) = rhs(1..n): two columns of 2n values, one for
// each polarisation.
void EXPCOLUMN(int n, int ntab, int stride, double b, const double* table, cplx* rhs);

// SOLVEPAIR: solves A x = rhs in place. Classical: quarter 11 against
// rhs(1..n), then (when that succeeded) quarter 22 against rhs(3n+1..4n);
// rhs(n+1..3n) stays untouched. Conical: the whole 2n x 2n system with the
// two columns. A is overwritten by its factors; info is LAPACK's.
void SOLVEPAIR(bool classical, int n, int* ipiv, cplx* A, cplx* rhs, int& info);

// INVBLOCK: the inverse of the n x n block A (leading dimension lda) in
// place, with work room for m m complex values (m >= n). info: LAPACK's
// (negative: an illegal argument, positive: a singular factor), or 300 when
// `unit` is found closed after the factorisation or after the inversion.
void INVBLOCK(int m, int n, cplx* A, int lda, int* ipiv, cplx* work, int& info, int unit = kScratchUnit);

}  // namespace grating::coupled
