// The numerical steps of one interface of the stack, between the media
// set-up and the layer recursion: the right-hand sides of the
// incident orders (RHPLANE, RHTRANS), the dense solves (SOLVESYS), the
// Rayleigh-coefficient blocks of a periodic profile (PROFRAYCOEF), of a flat
// interface (PLANERAYCOEF) and of a flat perfect conductor (IDENTRAYCOEF),
// the right-hand sides, solves and Rayleigh blocks of a curved perfect
// conductor (RHPERF, SOLVEPERF, RAYLCOEF) with the NaN test CISNAN,
// the layer recursion step (LAYERPHASE, INVERTMAT, compose_layer) and the
// solver's small checks (DISCRCHECK, SAMELAYER).
//
// Conventions. Complex matrices are column-major, 1-based in the comments.
// N collocation nodes; node j is row (j-1)*ND+1 of the node table (LD rows,
// 7 columns, column-major). Stored fields are periodic parts: a plane wave
// of order n is exp(i(n x +- beta_n y)); derivatives carry alpha + n.
// Field component 1 is E_z, component 2 is B_z; a RayleighBlock of P
// outgoing and Q incident orders is 2P x 2Q (rows 1..P component 1, P+1..2P
// component 2; columns 1..Q polarisation 1, Q+1..2Q polarisation 2).
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/system_assembly.hpp"
#include "common/cancel_check.hpp"

namespace grating {

// The diffraction orders carried for one medium: first .. last, count =
// last - first + 1 (0 or less: no orders).
struct OrderWindow {
  int first = 0;
  int last = -1;
  int count = 0;
};

// The orders of one interface as its Rayleigh blocks read them: the N
// collocation nodes and their table, the Bloch parameter alpha, gamma =
// sin(phi) (0 classical mounting), and the order windows of the media above
// (wa) and below (wb) with the exponents beta of their orders.
struct InterfaceOrders {
  int N = 0;
  NodeView nodes;
  double alpha = 0;
  double gamma = 0;
  OrderWindow wa, wb;
  const cplx* beta_a = nullptr;
  const cplx* beta_b = nullptr;
};

// ------------------------------------------------------- right-hand sides

// B (2N x 2M, leading dimension 2N) := [2E 0; 0 2E], E(j,k) = exp(i(n x_j -
// s beta_n y_j)), n = w.first + k - 1. s = +1 waves from above, -1 from
// below. Nothing is done for w.count < 1.
void RHPLANE(int N, const NodeView& nodes, const OrderWindow& w, double s, const cplx* beta,
             cplx* B);

// Waves from below at a periodic profile (the orders o.wb with exponents
// o.beta_b), mapped through the operators of the medium above: column k of B2 := [D1 w1 - f2 V1 w2; f3 V1 w3], column
// M + k := [f4 V1 w3; D1 w1 - f1 V1 w2] (classical: the off-diagonal
// quarters exactly 0), with w1 = exp(i(n x + beta y)), w2 = i((alpha+n) y' -
// beta x') w1, w3 = i((alpha+n) x' + beta y') w1. V1, D1: N x N (D1 holds
// D - I). scratch: at least 3N complex values; with more the orders are
// done in blocks by matrix products.
void RHTRANS(const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V1, const cplx* D1, cplx* B2,
             cplx* scratch, std::int64_t scratch_size);

// ----------------------------------------------------------------- solves

// LU solves in place of the SystemMatrix S (2N x 2N). Classical mounting
// (gamma == 0): the diagonal blocks S11, S22 are factorised separately
// (pivots 1..N, N+1..2N); conical: one 2N system. B1 has 2 M1 columns, B2
// (used only when `second`) 2 M2 columns, both leading dimension 2N. reuse:
// solve on the factors and pivots kept from the previous call. Returns
// LAPACK's info of the first failing step (< 0 illegal argument, > 0
// singular; no later step runs), status::kCancelled when the scratch unit
// was closed between solves, 0.
int SOLVESYS(bool second, bool reuse, int N, int M1, int M2, int32_t* ipiv, double gamma, cplx* S,
             cplx* B1, cplx* B2, int scratch_unit);

// ------------------------------------------------------ Rayleigh blocks

// The scratch PROFRAYCOEF may use: two arrays of the given complex sizes,
// H at least 8N and G at least 3N; larger ones let it work on many incident
// columns (H: 4N, conical 6N, per column) and outgoing orders (G: 2N,
// conical 3N, per order above; N per order below) per matrix product.
struct RayleighScratch {
  cplx* H = nullptr;
  std::int64_t H_size = 0;
  cplx* G = nullptr;
  std::int64_t G_size = 0;
};

// The Rayleigh blocks of a periodic profile with the orders o from the
// densities X (2N x 2W, W = o.wa.count when side, o.wb.count otherwise): U
// (2 Ma x 2W, the medium above: R or T'), Lo (2 Mb x 2W, below: T or R').
// V2, D2: the operators of the medium below (D2 - I). Empty windows leave
// their block untouched.
void PROFRAYCOEF(bool side, const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V2,
                 const cplx* D2, const cplx* X, cplx* U, cplx* Lo, const RayleighScratch& scratch);

// The four blocks of a layer that holds an included body, from the
// densities X of its system (waves from above for side true, from below for
// side false; 2N x 2Ma, leading dimension 2N): upward U (R, or T') and
// downward Lo (T, or R'), all 2Ma x 2Ma over the layer medium's window
// o.wa (o.wb and o.beta_b are not read). V2, D2: the body's interior blocks
// (D2 - I, row phases applied). The wave passing the layer in its own
// direction adds the identity to Lo (side true) or U (side false). Scratch
// as PROFRAYCOEF's.
void INCLRAYCOEF(bool side, const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V2,
                 const cplx* D2, const cplx* X, cplx* U, cplx* Lo, const RayleighScratch& scratch);

// The four blocks of a flat interface (q the wave-number scale; of the
// orders o, the windows, alpha, gamma and the exponents are read, not the
// nodes): side true R (U) and T (Lo), side false T' (U) and R' (Lo); per
// order a 4 x 4 system.
// Returns 0, or status::kSolveSingular when the system of some order is
// exactly singular or its solution not finite (a surface-wave pole of the
// two media); the blocks are then cleared up to that order and must not be
// used.
int PLANERAYCOEF(bool side, const InterfaceOrders& o, double q, const InterfaceMaterials& mat, cplx* U, cplx* Lo);

// A flat perfect conductor: U (2M x 2M) := diag(-1 .. -1, +1 .. +1); when
// M2 != 0, Lo (4 M M2 values) := 0.
void IDENTRAYCOEF(int M, int M2, cplx* U, cplx* Lo);

// ------------------------------------------------------ perfect conductor
// A curved profile over a perfect conductor: E_z vanishes on it and the
// normal derivative of B_z, so the two field components decouple in
// classical and conical mounting alike. The right-hand sides hold -u, the
// negated plane-wave values; the densities are V^-1 E u (E_z) and
// E^-1 (E u - 2u) (B_z), E = D - I of the medium above. The routines read
// N, the nodes, alpha, the window wa and its exponents beta_a of the
// interface's orders (gamma, wb and beta_b are not read).

// B1 (2N x 2M, leading dimension 2N): rows 1..N of column k := -exp(i(n x_j
// - beta_n y_j)), n = wa.first + k - 1; when `both`, B2 the same with
// +beta_n y_j (waves from below). Rows N+1..2N and columns M+1..2M are not
// touched. One parallel loop over the orders per block; nothing is done
// for an empty window.
void RHPERF(const InterfaceOrders& o, bool both, cplx* B1, cplx* B2);

// The two decoupled solves of a perfect conductor. A: N x 2N, [V | E] with
// leading dimension N, factorised in place (pivots 1..N for V, N+1..2N for
// E); E: a separate N x N copy of D - I, only read. B1 (and B2 when
// `second`), 2N x 2M with -u in rows 1..N of columns 1..M, receive the
// right-hand sides E u and E u - 2u in rows N+1..2N of columns 1..M and
// M+1..2M, and then the densities in their place. reuse: solve on the
// factors and pivots kept from the previous call. Returns LAPACK's info of
// the first failing step (no later step runs), status::kCancelled when the
// scratch unit was closed between solves, 0.
int SOLVEPERF(bool second, bool reuse, int N, int M, int32_t* ipiv, cplx* A, const cplx* E, cplx* B1,
              cplx* B2, int scratch_unit);

// The Rayleigh blocks of a perfect conductor from the densities X left by
// SOLVEPERF (2N x 2M, M = wa.count; rows 1..N of columns M+1..2M not read),
// all in the window of the medium above: U (2M x 2M, R for side, T'
// otherwise) and Lo (T for side, R' otherwise). The off-diagonal quarters
// are exactly 0. K = 1 (the lowest interface): Lo, 4 M M2 values, is
// cleared when M2 != 0 and nothing else is written to it; K >= 2: Lo is
// formed like U with the downward plane waves. The incident wave is carried
// on (1 added on the diagonal) in U for side false and in Lo for side true.
// scratch: at least 2N complex values; with more, many outgoing orders are
// done per matrix product.
void RAYLCOEF(const InterfaceOrders& o, bool side, int K, int M2, const cplx* X, cplx* U, cplx* Lo, cplx* scratch,
              std::int64_t scratch_size);

// True when the real or the imaginary part of z is not a number (infinities
// are numbers).
bool CISNAN(cplx z);

// ------------------------------------------------------- layer recursion

// Multiplies rows j and P + j of A (2P x 2Q) by exp(i h beta_j); classical
// mounting (s == 0) only the diagonal quarters.
void LAYERPHASE(int P, int Q, double s, double h, const cplx* beta, cplx* A);

// In-place inverse of the m x m matrix A (ZGETRF, ZGETRI with a work of n^2
// values). Returns LAPACK's info.
int INVERTMAT(int n, int m, cplx* A, int32_t* ipiv, cplx* work);

// The blocks one recursion step reads and writes: the interface's R, T, T'
// (Tp), R' (Rp) and the accumulated Racc, Tacc of the interfaces below.
struct LayerBlocks {
  cplx* R;
  const cplx* T;
  const cplx* Tp;
  cplx* Rp;
  cplx* Racc;
  cplx* Tacc;
};

// The step's scratch: X, Y of (2Lmax)^2 values each, ipiv of 2P.
struct LayerScratch {
  cplx* X;
  cplx* Y;
  int32_t* ipiv;
};

// One recursion step at interface K >= 2 (L the window above, P the layer's,
// M the substrate's). R (2L x 2L) in: the interface's reflection; out: the
// new accumulated reflection, also copied into Racc. T (2P x 2L), Tp
// (T', 2L x 2P), Rp (R', 2P x 2P); Racc (2P x 2P in, 2L x 2L out), Tacc
// (2M x 2P in, 2M x 2L out; untouched for M = 0). Returns 0,
// status::kLayerIllegalArgument, status::kLayerSingular or
// status::kCancelled.
int compose_layer(int L, int P, int M, double s, double h, const cplx* beta, const LayerBlocks& b,
                  const LayerScratch& w, int scratch_unit);

// ------------------------------------------------------------------ checks

// 0, -1 (the medium above is too coarsely resolved by n nodes) or -2 (the
// medium below); a medium whose perfect-conductor word is 1 is not tested.
int DISCRCHECK(int n, double kappa2, double alpha, cplx q_upper, cplx q_lower, int pc_upper,
               int pc_lower);

// An included body equal to the previous one up to a translation: T1 the
// new node table, T2 the saved x, y columns of the previous one (n rows
// each), (a1, b1) and (a2, b2) material pairs compared with tolerance tol.
bool SAMELAYER(bool& identical, int n, const double* T1, const double* T2, cplx a1, cplx b1,
               cplx a2, cplx b2, double tol);

}  // namespace grating
