// The curved perfect conductor after its assembly: the right-hand sides of
// the incident orders (RHPERF), the two decoupled solves (SOLVEPERF), the
// Rayleigh blocks from the densities (RAYLCOEF) and the NaN test (CISNAN).
//
// RAYLCOEF as matrix products. With c = -i/(2N), the outgoing amplitude of
// order p for incident column k is
//   E_z:  c [ (g_p . X2_k)/beta_p + g'_p . X1_k ]
//   B_z:  c [  g'_p . X1_k + g'_p . Xb_k ]
// (X1 = rows 1..N, X2 = rows N+1..2N of the E_z columns, Xb = rows N+1..2N
// of the B_z columns), so the rows c g/beta and c g' of a block of outgoing
// orders, multiplied by the density columns, give a whole block of U.
#include <algorithm>
#include <cmath>

#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "solver/interface_ops.hpp"

namespace grating {

namespace {

constexpr cplx kI(0.0, 1.0);

// exp(i (n x + b y)) for a complex b: the periodic part of a plane wave.
inline cplx plane_wave(double n, double x, cplx b, double y) {
  return std::exp(cplx(-b.imag() * y, n * x + b.real() * y));
}

// -exp(i(n x_j + s beta_n y_j)) in rows 1..N of columns 1..M of B.
void negated_waves(int N, const NodeView& nodes, const OrderWindow& wa, double s, const cplx* betaa,
                   cplx* B) {
  const int M = wa.count;
  const std::int64_t ld = 2 * static_cast<std::int64_t>(N);
#pragma omp parallel for schedule(static)
  for (int k = 0; k < M; ++k) {
    const double n = wa.first + k;
    const cplx b = s * betaa[k];
    cplx* col = B + k * ld;
    for (int j = 1; j <= N; ++j) col[j - 1] = -plane_wave(n, nodes.x(j), b, nodes.y(j));
  }
}

// The right-hand sides of both polarisations from -u in rows 1..N:
// rows N+1..2N of columns 1..M := E u, of columns M+1..2M := E u - 2u.
void perfect_rhs(int N, int M, const cplx* E, cplx* B) {
  const int ld = 2 * N;
  const cplx minus_one(-1.0), zero(0.0), two(2.0), one(1.0);
  const int inc = 1;
  zgemm_("N", "N", &N, &M, &N, &minus_one, E, &N, B, &ld, &zero, B + N, &ld);
  for (int k = 0; k < M; ++k) {
    const cplx* u = B + static_cast<std::int64_t>(k) * ld;  // -u
    cplx* c = B + static_cast<std::int64_t>(M + k) * ld + N;
    zcopy_(&N, u, &inc, c, &inc);
    zscal_(&N, &two, c, &inc);
    zaxpy_(&N, &one, u + N, &inc, c, &inc);
  }
}

int solve_block(bool factorise, int n, int nrhs, cplx* A, int lda, int32_t* ipiv, cplx* B, int ldb) {
  int info = 0;
  if (factorise) {
    zgesv_(&n, &nrhs, A, &lda, ipiv, B, &ldb, &info);
  } else {
    zgetrs_("N", &n, &nrhs, A, &lda, ipiv, B, &ldb, &info);
  }
  return info;
}

// Plane-wave rows of the outgoing orders p0 .. p0+np-1 (0-based), scaled by
// -i/(2N): G1 (np x N) g/beta, G2 g'. Upward g = exp(-i(nu x + beta y)),
// g' = -i (rho y' - x') g; downward h = exp(-i(nu x - beta y)),
// h' = -i (rho y' + x') h; rho = (alpha + nu)/beta.
void outgoing_rows(bool upward, int N, const NodeView& nodes, const OrderWindow& wa, double alpha,
                   const cplx* betaa, int p0, int np, cplx* G1, cplx* G2) {
  const cplx c = -kI * (0.5 / N);
  const double sy = upward ? 1.0 : -1.0;
  for (int p = 0; p < np; ++p) {
    const double nu = wa.first + p0 + p;
    const cplx beta = betaa[p0 + p];
    const cplx rho = (alpha + nu) / beta;
    for (int j = 1; j <= N; ++j) {
      const cplx g = c * plane_wave(-nu, nodes.x(j), -sy * beta, nodes.y(j));
      const std::int64_t at = p + static_cast<std::int64_t>(j - 1) * np;
      G1[at] = g / beta;
      G2[at] = -kI * (rho * nodes.yp(j) - sy * nodes.xp(j)) * g;
    }
  }
}

// One 2M x 2M block of a perfect conductor: the diagonal quarters from the
// densities, the others 0, and 1 on the diagonal when `carry`.
void conductor_block(const InterfaceOrders& o, bool upward, bool carry, const cplx* X, cplx* U, cplx* scratch,
                     std::int64_t scratch_size) {
  const int N = o.N;
  const int M = o.wa.count;
  const int ldu = 2 * M, ldx = 2 * N;
  std::fill_n(U, static_cast<std::int64_t>(ldu) * ldu, cplx(0.0));
  const cplx one(1.0), zero(0.0);
  const cplx* X1 = X;
  const cplx* X2 = X + N;
  const cplx* Xb = X + static_cast<std::int64_t>(M) * ldx + N;
  cplx* U22 = U + static_cast<std::int64_t>(M) * ldu + M;
  const int np_max = static_cast<int>(std::clamp<std::int64_t>(scratch_size / (2 * static_cast<std::int64_t>(N)), 1, M));
  for (int p0 = 0; p0 < M; p0 += np_max) {
    int np = std::min(np_max, M - p0);
    cplx* G1 = scratch;
    cplx* G2 = scratch + static_cast<std::int64_t>(np) * N;
    outgoing_rows(upward, N, o.nodes, o.wa, o.alpha, o.beta_a, p0, np, G1, G2);
    zgemm_("N", "N", &np, &M, &N, &one, G1, &np, X2, &ldx, &zero, U + p0, &ldu);
    zgemm_("N", "N", &np, &M, &N, &one, G2, &np, X1, &ldx, &one, U + p0, &ldu);
    zgemm_("N", "N", &np, &M, &N, &one, G2, &np, X1, &ldx, &zero, U22 + p0, &ldu);
    zgemm_("N", "N", &np, &M, &N, &one, G2, &np, Xb, &ldx, &one, U22 + p0, &ldu);
  }
  if (!carry) return;
  for (int k = 0; k < 2 * M; ++k) U[k + static_cast<std::int64_t>(k) * ldu] += 1.0;
}

}  // namespace

void RHPERF(const InterfaceOrders& o, bool both, cplx* B1, cplx* B2) {
  if (o.wa.count < 1 || o.N < 1) return;
  negated_waves(o.N, o.nodes, o.wa, -1.0, o.beta_a, B1);
  if (both) negated_waves(o.N, o.nodes, o.wa, 1.0, o.beta_a, B2);
}

int SOLVEPERF(bool second, bool reuse, int N, int M, int32_t* ipiv, cplx* A, const cplx* E, cplx* B1,
              cplx* B2, int scratch_unit) {
  if (N < 1 || M < 1) return 0;
  const int ld = 2 * N;
  const std::int64_t pol2 = static_cast<std::int64_t>(M) * ld + N;  // rows N+1.. of column M+1
  cplx* V = A;
  cplx* Ef = A + static_cast<std::int64_t>(N) * N;
  perfect_rhs(N, M, E, B1);
  if (second) perfect_rhs(N, M, E, B2);
  int info = 0;
  // Every failure ends the routine at once, also a failing substitution on
  // kept factors, so that no later step can report success over it.
  if ((info = solve_block(!reuse, N, M, V, N, ipiv, B1 + N, ld)) != 0) return info;
  if (CANCELCHECK(info, scratch_unit) != 0) return info;
  if (second) {
    if ((info = solve_block(false, N, M, V, N, ipiv, B2 + N, ld)) != 0) return info;
    if (CANCELCHECK(info, scratch_unit) != 0) return info;
  }
  if ((info = solve_block(!reuse, N, M, Ef, N, ipiv + N, B1 + pol2, ld)) != 0) return info;
  if (CANCELCHECK(info, scratch_unit) != 0) return info;
  if (second && (info = solve_block(false, N, M, Ef, N, ipiv + N, B2 + pol2, ld)) != 0) return info;
  return 0;
}

void RAYLCOEF(const InterfaceOrders& o, bool side, int K, int M2, const cplx* X, cplx* U, cplx* Lo, cplx* scratch,
              std::int64_t scratch_size) {
  const int M = std::max(o.wa.count, 0);
  if (M < 1 || o.N < 1) return;
  conductor_block(o, true, !side, X, U, scratch, scratch_size);
  if (K >= 2) {
    conductor_block(o, false, side, X, Lo, scratch, scratch_size);
  } else if (M2 != 0) {
    // Nothing is transmitted through a perfectly conducting lowest interface.
    std::fill_n(Lo, 4 * static_cast<std::int64_t>(M) * M2, cplx(0.0));
  }
}

bool CISNAN(cplx z) { return std::isnan(z.real()) || std::isnan(z.imag()); }

}  // namespace grating
