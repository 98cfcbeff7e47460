// One step of the layer recursion: the interface just solved composed,
// across the homogeneous layer below it, with the accumulated operators of
// the stack underneath,
//   R_acc <- R + T' D R_acc (I - D R' D R_acc)^-1 D T,
//   T_acc <- T_acc (I - D R' D R_acc)^-1 D T,
// D = diag(exp(i h beta_j)) on both field components. Products are never
// formed in place: X, Y and the outputs take turns.
#include <algorithm>

#include "common/array_helpers.hpp"
#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "solver/interface_ops.hpp"

namespace grating {

namespace {

// C := a A B (+ C when add): A m x k, B k x n, all with leading dimension = rows.
void gemm(int m, int n, int k, cplx a, const cplx* A, const cplx* B, bool add, cplx* C) {
  const cplx c = add ? cplx(1.0) : cplx(0.0);
  zgemm_("N", "N", &m, &n, &k, &a, A, &m, B, &k, &c, C, &m);
}

}  // namespace

void LAYERPHASE(int P, int Q, double s, double h, const cplx* beta, cplx* A) {
  const int ld = 2 * P;
  for (int j = 0; j < P; ++j) {
    // exp(i h beta): an evanescent order is damped by exp(-h Im beta).
    const cplx c = std::exp(cplx(-h * beta[j].imag(), h * beta[j].real()));
    if (s != 0.0) {
      const int n = 2 * Q;
      zscal_(&n, &c, A + j, &ld);
      zscal_(&n, &c, A + P + j, &ld);
    } else {
      // Classical mounting: the off-diagonal quarters are zero; leave them.
      zscal_(&Q, &c, A + j, &ld);
      zscal_(&Q, &c, A + P + j + static_cast<std::int64_t>(Q) * ld, &ld);
    }
  }
}

int INVERTMAT(int n, int m, cplx* A, int32_t* ipiv, cplx* work) {
  if (m < 1) return 0;  // nothing to invert
  int info = 0;
  zgetrf_(&m, &m, A, &m, ipiv, &info);
  if (info != 0) return info;
  const int lwork = n * n;
  zgetri_(&m, A, &m, ipiv, work, &lwork, &info);
  return info;
}

int compose_layer(int L, int P, int M, double s, double h, const cplx* beta, const LayerBlocks& b,
                  const LayerScratch& w, int scratch_unit) {
  cplx* R = b.R;
  const cplx* T = b.T;
  const cplx* Tp = b.Tp;
  cplx* Rp = b.Rp;
  cplx* Racc = b.Racc;
  cplx* Tacc = b.Tacc;
  cplx* X = w.X;
  cplx* Y = w.Y;
  int32_t* ipiv = w.ipiv;
  const int P2 = 2 * P, L2 = 2 * L, M2 = 2 * M;
  int status = 0;
  LAYERPHASE(P, P, s, h, beta, Rp);
  LAYERPHASE(P, P, s, h, beta, Racc);
  gemm(P2, P2, P2, -1.0, Rp, Racc, false, X);
  ADDIDENT(P2, 1.0, X);
  if (CANCELCHECK(status, scratch_unit) != 0) return status;
  const int info = INVERTMAT(P2, P2, X, ipiv, Y);
  if (info < 0) return status::kLayerIllegalArgument;
  if (info > 0) return status::kLayerSingular;

  // (I - D R' D R_acc)^-1 D T: the phases of T are taken into the columns
  // of the inverse, which leaves T itself unchanged. In classical mounting
  // T's off-diagonal quarters are zero, so scaling all of its rows is the
  // same as scaling its diagonal quarters only.
  for (int j = 0; j < P; ++j) {
    const cplx c = std::exp(cplx(-h * beta[j].imag(), h * beta[j].real()));
    const int inc = 1;
    zscal_(&P2, &c, X + static_cast<std::int64_t>(j) * P2, &inc);
    zscal_(&P2, &c, X + static_cast<std::int64_t>(P + j) * P2, &inc);
  }
  gemm(P2, L2, P2, 1.0, X, T, false, Y);
  if (M > 0) {
    gemm(M2, L2, P2, 1.0, Tacc, Y, false, X);
    std::copy_n(X, static_cast<std::int64_t>(M2) * L2, Tacc);
  }
  gemm(P2, L2, P2, 1.0, Racc, Y, false, X);
  if (CANCELCHECK(status, scratch_unit) != 0) return status;
  // R + T' X: T' is 2L x 2P.
  const cplx one(1.0);
  zgemm_("N", "N", &L2, &L2, &P2, &one, Tp, &L2, X, &P2, &one, R, &L2);
  std::copy_n(R, static_cast<std::int64_t>(L2) * L2, Racc);
  return 0;
}

}  // namespace grating
