// The block system of quelmara's multilayer solver (see block_system.hpp).
#include "coupled/solver/block_system.hpp"

#include <algorithm>

#include "common/cancel_check.hpp"
#include "common/lapack.hpp"
#include "common/status_codes.hpp"

namespace grating::coupled {
namespace {

// C := alpha A B + beta C on sub-blocks given by their first element.
void gemm(int m, int n, int k, cplx alpha, const cplx* A, int lda, const cplx* B, int ldb, cplx beta, cplx* C,
          int ldc) {
  zgemm_("N", "N", &m, &n, &k, &alpha, A, &lda, B, &ldb, &beta, C, &ldc);
}

// Element (i, j), 0-based, of a block with leading dimension ld.
template <class T>
T* at(T* A, int ld, int i, int j) {
  return A + static_cast<std::int64_t>(j) * ld + i;
}

// Copies the m x n block `from` (leading dimension ldf) into `to` (ldt),
// scaled by s.
void copy_block(int m, int n, const cplx* from, int ldf, cplx* to, int ldt, cplx s) {
  const int one = 1;
  for (int j = 0; j < n; ++j) {
    zcopy_(&m, at(from, ldf, 0, j), &one, at(to, ldt, 0, j), &one);
    if (s != cplx(1, 0)) zscal_(&m, &s, at(to, ldt, 0, j), &one);
  }
}

}  // namespace

void SETPMIDENT(int n, cplx* B39, cplx* B40) {
  const int n2 = 2 * n;
  std::fill_n(B39, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  std::fill_n(B40, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  for (int k = 0; k < n; ++k) {
    *at(B40, n2, k, k) = -1.0;
    *at(B39, n2, n + k, n + k) = 1.0;
  }
}

void BLOCKSTORE(VectorPool& pool, int n, cplx* B41, const cplx* B40, int& status) {
  const std::int64_t doubles = 2LL * n * n;
  int s = 0;
  pool_alloc_put(1, pool, doubles, B41, s);
  if (s != 0) {
    status = status::kQuelSolverNoMemory;
    return;
  }
  copy_block(n, n, B40, 2 * n, B41, n, cplx(1, 0));
  pool_alloc_put(2, pool, doubles, B41, s);
  if (s != 0) status = status::kQuelSolverNoMemory;
}

void BLOCKELIM(bool classical, int nb, int na, int& status, const Coupling& c, cplx* Buf, const cplx* B39,
               const cplx* B40, const cplx* B41, cplx* B42, int unit) {
  const int lb = 2 * nb, la = 2 * na;
  const cplx zero(0, 0), one(1, 0), minus(-1, 0);
  // Quarter (r, s) of a block: rows r n.., columns s n.. (0-based r, s).
  auto qb = [&](const cplx* A, int r, int s) { return at(A, lb, r * nb, s * nb); };
  auto qa = [&](cplx* A, int r, int s) { return at(A, la, r * na, s * nb); };
  gemm(na, nb, nb, c.c1, B41, na, qb(B40, 0, 0), lb, zero, qa(Buf, 0, 0), la);
  if (!classical) {
    if (CANCELCHECK(status, unit) != 0) return;
    gemm(na, nb, nb, c.c1, B41, na, qb(B40, 0, 1), lb, zero, qa(Buf, 0, 1), la);
    if (CANCELCHECK(status, unit) != 0) return;
    gemm(na, nb, nb, c.c2, B41, na, qb(B40, 1, 0), lb, zero, qa(Buf, 1, 0), la);
  }
  if (CANCELCHECK(status, unit) != 0) return;
  gemm(na, nb, nb, c.c2, B41, na, qb(B40, 1, 1), lb, zero, qa(Buf, 1, 1), la);
  if (CANCELCHECK(status, unit) != 0) return;
  if (classical) {
    // One G serves both polarisations.
    gemm(na, nb, nb, minus, qa(B42, 0, 0), la, qb(B39, 0, 0), lb, one, qa(Buf, 0, 0), la);
    gemm(na, nb, nb, minus, qa(B42, 0, 0), la, qb(B39, 1, 1), lb, one, qa(Buf, 1, 1), la);
    return;
  }
  // W' from G and Y: Y moves to quarter 21 as c4 Y, stays in quarter 12 as
  // -c3 Y, and G is copied to quarter 22.
  copy_block(na, nb, qa(B42, 0, 1), la, qa(B42, 1, 0), la, c.c4);
  copy_block(na, nb, qa(B42, 0, 1), la, qa(B42, 0, 1), la, -c.c3);
  copy_block(na, nb, qa(B42, 0, 0), la, qa(B42, 1, 1), la, one);
  gemm(la, lb, lb, minus, B42, la, B39, lb, one, Buf, la);
}

int BLOCKUPDATE(bool classical, int nb, int na, int slot, VectorPool& pool, const cplx* Buf, cplx* B39,
                cplx* B40) {
  const std::int64_t doubles = 8LL * nb * na;
  if (slot < 1 || slot > pool.slots() || pool.slot(slot).size < doubles) return status::kQuelSolverNoMemory;
  pool_get(slot, pool, doubles, B40);
  const int lb = 2 * nb, la = 2 * na;
  const cplx half(0.5, 0), zero(0, 0);
  if (!classical) {
    gemm(la, la, lb, half, Buf, la, B40, lb, zero, B39, la);
    return 0;
  }
  gemm(na, na, nb, half, Buf, la, B40, lb, zero, B39, la);
  gemm(na, na, nb, half, at(Buf, la, na, nb), la, at(B40, lb, nb, na), lb, zero, at(B39, la, na, na), la);
  return 0;
}

void EXPCOLUMN(int n, int ntab, int stride, double b, const double* table, cplx* rhs) {
  const double* y = table + ntab;  // column 2
  for (int j = 0; j < n; ++j) rhs[j] = -2.0 * std::exp(cplx(0, -b * y[static_cast<std::int64_t>(j) * stride]));
  std::fill_n(rhs + n, 2 * n, cplx(0, 0));
  std::copy_n(rhs, n, rhs + 3 * n);
}

void SOLVEPAIR(bool classical, int n, int* ipiv, cplx* A, cplx* rhs, int& info) {
  const int n2 = 2 * n, one = 1, two = 2;
  if (!classical) {
    zgesv_(&n2, &two, A, &n2, ipiv, rhs, &n2, &info);
    return;
  }
  zgesv_(&n, &one, A, &n2, ipiv, rhs, &n2, &info);
  if (info != 0) return;
  zgesv_(&n, &one, at(A, n2, n, n), &n2, ipiv, rhs + 3 * n, &n2, &info);
}

void INVBLOCK(int m, int n, cplx* A, int lda, int* ipiv, cplx* work, int& info, int unit) {
  zgetrf_(&n, &n, A, &lda, ipiv, &info);
  int cancelled = 0;
  if (CANCELCHECK(cancelled, unit) != 0) {
    info = cancelled;
    return;
  }
  if (info != 0) return;
  const int lwork = m * m;
  zgetri_(&n, A, &lda, ipiv, work, &lwork, &info);
  if (CANCELCHECK(cancelled, unit) != 0) info = cancelled;
}

}  // namespace grating::coupled
