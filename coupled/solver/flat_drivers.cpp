// The operator drivers of flat profiles (see flat_drivers.hpp).
#include "coupled/solver/flat_drivers.hpp"

#include <algorithm>
#include <cstdint>

#include "common/array_helpers.hpp"
#include "common/cancel_check.hpp"
#include "common/fft.hpp"
#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "coupled/solver/flat_operators.hpp"

namespace grating::coupled {
namespace {

template <class T>
T* col(T* A, int ld, int j) {
  // The column index is widened before the multiplication, so the offset into a large block cannot
  // overflow int.
  return A + static_cast<std::int64_t>(j) * ld;
}

// Applies FFTCOLUMNS to the four n x n quarters of a 2n x 2n block.
void quarters(bool forward, int n, cplx* A, cplx* work, const double* save) {
  const int ld = 2 * n;
  // Quarter (r, s) starts at row r n and column s n. Each is transformed on its own, because the
  // node index restarts with each polarisation.
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s < 2; ++s) FFTCOLUMNS(forward, n, col(A, ld, s * n) + r * n, ld, work, save);
}

// Scales row `row` (all m columns, leading dimension ld) by f.
void scale_row(cplx* A, int ld, int m, int row, cplx f) { zscal_(&m, &f, A + row, &ld); }

}  // namespace

// Classical mounting has two independent n x n systems, so only the diagonal quarters are
// inverted. A positive info other than a cancellation names the singular matrix: 1 or 2 for the
// quarter, 4 for the whole conical block.
void invert_coupling(bool classical, int n, cplx* B42, int* ipiv, cplx* work, int& info, int unit) {
  const int ld = 2 * n;
  if (!classical) {
    INVBLOCK(ld, ld, B42, ld, ipiv, work, info, unit);
    // The cancellation code is positive too, so it has to be excluded here or a cancelled run
    // would be reported as a singular matrix.
    if (info > 0 && info != status::kCancelled) info = 4;
    return;
  }
  for (int q = 0; q < 2; ++q) {
    INVBLOCK(n, n, col(B42, ld, q * n) + q * n, ld, ipiv, work, info, unit);
    if (info == status::kCancelled || info < 0) return;
    if (info > 0) {
      info = q + 1;
      return;
    }
  }
}

int BLOCKFILL(int n, const FlatMedium& lower, cplx* B39, cplx* B40, cplx* B41, cplx* B42) {
  const int st = FLATFFTOP1(n, lower.q, lower.alpha, lower.m, lower.record, B41, reinterpret_cast<double*>(B42));
  if (st != 0) return st;
  const int n2 = 2 * n;
  std::fill_n(B39, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  std::fill_n(B40, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  for (int j = 0; j < n; ++j) {
    std::copy_n(B41 + static_cast<std::int64_t>(j) * n, n, B39 + static_cast<std::int64_t>(j) * n2);
    std::copy_n(B41 + static_cast<std::int64_t>(j) * n, n, B39 + static_cast<std::int64_t>(n + j) * n2 + n);
  }
  // B40 was cleared above, so this leaves it equal to -I, while B39 holds V on both diagonal
  // quarters.
  ADDIDENT(n2, n2, -1.0, B40);
  return 0;
}

void TWOPROFOP_FLAT(bool classical, int n, const FlatMedium& cover, const Coupling& c, const SolverBlocks& k,
                    int& status, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42;
  status = 0;
  const int n2 = 2 * n;
  // K = 0: the first n columns of B42 are cleared, so G = K + I = I.
  std::fill_n(B42, static_cast<std::int64_t>(n) * n2, cplx(0, 0));
  const int st = FLATFFTOP2(true, n, cover.q, cover.alpha, cover.m, cover.record, B41,
                            B42 + static_cast<std::int64_t>(n) * n2, reinterpret_cast<double*>(B38));
  if (st != 0) {
    status = st;
    return;
  }
  if (CANCELCHECK(status, unit) != 0) return;
  // Only quarter 11 receives the identity; in conical mounting BLOCKELIM copies it to quarter 22
  // itself.
  ADDIDENT(n, n2, 1.0, B42);
  BLOCKELIM(classical, n, n, status, c, B38, k.B39, k.B40, B41, B42, unit);
}

void FLATOP(bool classical, int nb, const FlatMedium& layer, const Coupling& c, const SolverBlocks& k,
            const VectorWork& x, int* ipiv, int& info, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42, *X1 = x.X1, *X2 = x.X2;
  const cplx *B39 = k.B39, *B40 = k.B40;
  info = 0;
  const int ld = 2 * nb;
  const std::int64_t all = static_cast<std::int64_t>(ld) * ld;
  cplx *v = X2, *w = X2 + nb;
  // The generating vectors of V and T; their forward transforms are the
  // mode values (FLATFFTOP2 puts its own save area behind 2n_b values of
  // its work, here B38).
  int st = FLATFFTOP2(false, nb, layer.q, layer.alpha, layer.m, layer.record, v, w, reinterpret_cast<double*>(B38));
  // B41 serves as the transform's save area from here on and must stay untouched until the
  // backward transform below has run.
  double* save = reinterpret_cast<double*>(B41);
  if (st == 0) st = fft_init(nb, save);
  if (st != 0) {
    // Set-up failures leave with their sign turned, unlike in the other drivers here, which pass
    // the status on as it is.
    info = -st;
    return;
  }
  fft_forward(nb, v, save);
  fft_forward(nb, w, save);
  // A forward and a backward transform over both rows and columns gain n_b each way, which this
  // divides out: 64 for n_b = 8.
  const double n2 = static_cast<double>(nb) * nb;
  std::copy_n(B40, all, B42);
  quarters(true, nb, B42, X1, save);
  for (int i = 0; i < nb; ++i) {
    // V is diagonal in the modes, so the product V B40 becomes a scaling of rows by V's mode
    // values, with c1 for the first polarisation and c2 for the second.
    scale_row(B42, ld, ld, i, c.c1 * v[i] / n2);
    scale_row(B42, ld, ld, nb + i, c.c2 * v[i] / n2);
  }
  if (!classical) {
    for (int j = 0; j < ld; ++j) {
      // The two row halves of B39 change places, since the cross terms feed each polarisation from
      // the other one. The copy also keeps B39 itself unchanged.
      std::copy_n(col(B39, ld, j) + nb, nb, col(B38, ld, j));
      std::copy_n(col(B39, ld, j), nb, col(B38, ld, j) + nb);
    }
    quarters(true, nb, B38, X1, save);
    for (int i = 0; i < nb; ++i) {
      // The mode n_b/2 of an even count has no tangential partner: its rows
      // are left out.
      const bool nyquist = nb % 2 == 0 && i == nb / 2;
      scale_row(B38, ld, ld, i, nyquist ? cplx(0, 0) : -c.c3 * w[i] / n2);
      scale_row(B38, ld, ld, nb + i, nyquist ? cplx(0, 0) : c.c4 * w[i] / n2);
    }
    for (std::int64_t k = 0; k < all; ++k) B42[k] -= B38[k];
  }
  quarters(false, nb, B42, X1, save);
  // G is the identity on a flat profile, so its product with B39 is B39 itself and can be
  // subtracted after the return to nodal form.
  for (std::int64_t k = 0; k < all; ++k) B42[k] -= B39[k];
  if (CANCELCHECK(info, unit) != 0) return;
  // B38 is free again by now and gives the inversion its work room, up to 2n_b x 2n_b values in
  // conical mounting.
  invert_coupling(classical, nb, B42, ipiv, B38, info, unit);
}

void couple_pair(bool classical, int nb, int na, int slot, VectorPool& pool, cplx* B38, cplx* B41, cplx* B42,
                 int& status) {
  const int la = 2 * na, lb = 2 * nb;
  const std::int64_t doubles = 8LL * na * nb;
  int ps = 0;
  // Slot 1 must already be large enough, whereas other slots are allocated here. The layer block
  // is parked because X is about to overwrite B38, while B42 still holds the inverse H that X
  // needs.
  if (slot == 1) {
    if (pool.slots() < 1 || pool.slot(1).size < doubles) ps = -1;
    else pool_put(1, pool, doubles, B38);
  } else {
    pool_alloc_put(slot, pool, doubles, B38, ps);
  }
  if (ps != 0) {
    status = status::kQuelSolverNoMemory;
    return;
  }
  // X := -2 H Q^T, Q = B41 (n_a x n_b) the single layer from a to b.
  const cplx m2(-2, 0), zero(0, 0);
  if (classical) {
    // The products below fill only the diagonal quarters, so without this the cross quarters of X
    // would keep remains of the layer block.
    std::fill_n(B38, static_cast<std::int64_t>(lb) * la, zero);
    zgemm_("N", "T", &nb, &na, &nb, &m2, B42, &lb, B41, &na, &zero, B38, &lb);
    zgemm_("N", "T", &nb, &na, &nb, &m2, col(B42, lb, nb) + nb, &lb, B41, &na, &zero, col(B38, lb, na) + nb, &lb);
  } else {
    // Q acts on each polarisation separately, so the conical product splits into two column
    // halves, each using n_b full columns of H.
    zgemm_("N", "T", &lb, &na, &nb, &m2, B42, &lb, B41, &na, &zero, B38, &lb);
    zgemm_("N", "T", &lb, &na, &nb, &m2, col(B42, lb, nb), &lb, B41, &na, &zero, col(B38, lb, na), &lb);
  }
  // Only now are H and Q used up: the parked layer block replaces H in B42, and its quarter 21
  // then replaces Q in B41 as a compact n_a x n_b matrix.
  pool_get(slot, pool, doubles, B42);
  for (int j = 0; j < nb; ++j) std::copy_n(col(B42, la, j) + na, na, col(B41, na, j));
}

void PQOP_FLAT(bool classical, const FlatPair& pair, int slot, VectorPool& pool, const FlatMedium& layer,
               const SolverBlocks& k, const VectorWork& x, int& status, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42, *W1 = x.X1, *W2 = x.X2;
  const int nb = pair.nb, na = pair.na;
  const double yb = pair.yb, ya = pair.ya;
  status = 0;
  const int la = 2 * na;
  const cplx kappa2 = layer.q * layer.m;
  const double s = layer.record.u + layer.alpha;
  // Profile b is the source profile p, a the observation profile q.
  const int st = FLATFFTOPPQ(nb, na, kappa2, s, ya - yb, B41, B38, col(B38, la, nb), W1, W2);
  if (st != 0) {
    status = st;
    return;
  }
  if (CANCELCHECK(status, unit) != 0) return;
  couple_pair(classical, nb, na, slot, pool, B38, B41, B42, status);
}

void add_to_diagonal_quarters(int n, const cplx* V, cplx* B39) {
  const int ld = 2 * n;
  for (int q = 0; q < 2; ++q)
    for (int j = 0; j < n; ++j) {
      cplx* b = col(B39, ld, q * n + j) + q * n;
      const cplx* v = col(V, n, j);
      for (int i = 0; i < n; ++i) b[i] += v[i];
    }
}

void layer_map(bool classical, int n, const cplx* M, const cplx* B39, cplx* B40) {
  const int ld = 2 * n;
  const cplx one(1, 0), zero(0, 0);
  if (classical) {
    for (int q = 0; q < 2; ++q)
      zgemm_("N", "N", &n, &n, &n, &one, M, &n, col(B39, ld, q * n) + q * n, &ld, &zero,
             col(B40, ld, q * n) + q * n, &ld);
  } else {
    // M acts on each row half across all 2n columns, so the cross quarters are mapped along with
    // the diagonal ones.
    for (int q = 0; q < 2; ++q) zgemm_("N", "N", &n, &ld, &n, &one, M, &n, B39 + q * n, &ld, &zero, B40 + q * n, &ld);
  }
  ADDIDENT(ld, ld, -2.0, B40);
}

void SINGLELAYEROP_FLAT(bool classical, int n, const FlatMedium& layer, cplx* B39, cplx* B40, cplx* B41,
                        cplx* B42, int& status, int unit) {
  status = 0;
  const std::int64_t nn = static_cast<std::int64_t>(n) * n;
  int st = FLATFFTOP1(n, layer.q, layer.alpha, layer.m, layer.record, B41, reinterpret_cast<double*>(B42));
  if (st != 0) {
    status = st;
    return;
  }
  if (CANCELCHECK(status, unit) != 0) return;
  add_to_diagonal_quarters(n, B41, B39);
  // M = V^-1 from the mode values of V's generating vector (its first
  // column), diagonal in modes; FFTCOLUMNS brings it to nodal form.
  double* save = reinterpret_cast<double*>(B42 + nn);
  st = fft_init(n, save);
  if (st != 0) {
    status = st;
    return;
  }
  fft_forward(n, B41, save);
  std::fill_n(B42, nn, cplx(0, 0));
  // One factor 1/n suffices, because the diagonal is written directly in modes and only the
  // backward transform follows.
  for (int k = 0; k < n; ++k) B42[static_cast<std::int64_t>(k) * n + k] = (1.0 / n) / B41[k];
  // The mode values in B41 are used up, so it can serve as work space.
  FFTCOLUMNS(false, n, B42, n, B41, save);
  if (CANCELCHECK(status, unit) != 0) return;
  layer_map(classical, n, B42, B39, B40);
}

}  // namespace grating::coupled
