// Right-hand sides of the incident orders at one curved interface: plane
// waves sampled at the nodes (RHPLANE) and waves arriving from below mapped
// through the operators of the medium above (RHTRANS), the latter formed for
// many orders at once by matrix products.
#include <algorithm>

#include "common/lapack.hpp"
#include "solver/interface_ops.hpp"

namespace grating {

namespace {

// exp(i (n x + b y)) for a complex b: the phase of a plane wave's periodic part.
inline cplx plane_wave(double n, double x, cplx b, double y) {
  return std::exp(cplx(-b.imag() * y, n * x + b.real() * y));
}

}  // namespace

void RHPLANE(int N, const NodeView& nodes, const OrderWindow& w, double s, const cplx* beta,
             cplx* B) {
  const int M = w.count;
  if (M < 1 || N < 1) return;
  const std::int64_t ld = 2 * static_cast<std::int64_t>(N);
  for (int k = 1; k <= M; ++k) {
    const double n = w.first + k - 1;
    const cplx b = -s * beta[k - 1];
    cplx* c1 = B + (k - 1) * ld;        // polarisation 1: E_z rows hold the wave
    cplx* c2 = B + (M + k - 1) * ld;    // polarisation 2: B_z rows hold it
    for (int j = 1; j <= N; ++j) {
      const cplx e = 2.0 * plane_wave(n, nodes.x(j), b, nodes.y(j));
      c1[j - 1] = e;
      c1[N + j - 1] = 0.0;
      c2[j - 1] = 0.0;
      c2[N + j - 1] = e;
    }
  }
}

void RHTRANS(const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V1, const cplx* D1, cplx* B2,
             cplx* scratch, std::int64_t scratch_size) {
  int N = o.N;
  const NodeView nodes = o.nodes;
  const OrderWindow wb = o.wb;
  const double alpha = o.alpha, gamma = o.gamma;
  const cplx* betab = o.beta_b;
  const int M = wb.count;
  if (M < 1 || N < 1) return;
  const bool conical = gamma != 0.0;
  const CouplingFactors f = coupling_factors(mat, gamma);
  const int ld = 2 * N;
  const int inc = 1;
  const cplx one(1.0), zero(0.0);
  // Columns of w1, w2 (and w3) for a block of nb orders side by side.
  const std::int64_t per_order = (conical ? 3 : 2) * static_cast<std::int64_t>(N);
  const int nb_max = static_cast<int>(std::clamp<std::int64_t>(scratch_size / per_order, 1, M));
  cplx* W1 = scratch;
  cplx* W2 = W1 + static_cast<std::int64_t>(N) * nb_max;
  cplx* W3 = W2 + static_cast<std::int64_t>(N) * nb_max;

  for (int k0 = 1; k0 <= M; k0 += nb_max) {
    const int nb = std::min(nb_max, M - k0 + 1);
    for (int b = 0; b < nb; ++b) {
      const int k = k0 + b;
      const double n = wb.first + k - 1;
      const cplx beta = betab[k - 1];
      for (int j = 1; j <= N; ++j) {
        const cplx w1 = plane_wave(n, nodes.x(j), beta, nodes.y(j));
        const std::int64_t at = static_cast<std::int64_t>(b) * N + j - 1;
        W1[at] = w1;
        W2[at] = cplx(0.0, 1.0) * ((alpha + n) * nodes.yp(j) - beta * nodes.xp(j)) * w1;
        if (conical) W3[at] = cplx(0.0, 1.0) * ((alpha + n) * nodes.xp(j) + beta * nodes.yp(j)) * w1;
      }
    }
    cplx* top = B2 + static_cast<std::int64_t>(k0 - 1) * ld;          // rows 1..N of columns k
    cplx* bottom = B2 + static_cast<std::int64_t>(M + k0 - 1) * ld + N;  // rows N+1..2N of columns M+k
    // D1 w1 in both diagonal quarters, then the single-layer terms.
    zgemm_("N", "N", &N, &nb, &N, &one, D1, &N, W1, &N, &zero, top, &ld);
    for (int b = 0; b < nb; ++b) zcopy_(&N, top + b * ld, &inc, bottom + b * ld, &inc);
    zgemm_("N", "N", &N, &nb, &N, &one, V1, &N, W2, &N, &zero, W1, &N);
    const cplx m2 = -f.f2, m1 = -f.f1;
    for (int b = 0; b < nb; ++b) {
      zaxpy_(&N, &m2, W1 + static_cast<std::int64_t>(b) * N, &inc, top + b * ld, &inc);
      zaxpy_(&N, &m1, W1 + static_cast<std::int64_t>(b) * N, &inc, bottom + b * ld, &inc);
    }
    // Off-diagonal quarters: the conical coupling, or exact zeros.
    cplx* top_off = B2 + static_cast<std::int64_t>(M + k0 - 1) * ld;   // rows 1..N of columns M+k
    cplx* bottom_off = B2 + static_cast<std::int64_t>(k0 - 1) * ld + N;  // rows N+1..2N of columns k
    if (conical) {
      // One product V1 w3, written twice with the two factors.
      zgemm_("N", "N", &N, &nb, &N, &one, V1, &N, W3, &N, &zero, W1, &N);
      for (int b = 0; b < nb; ++b) {
        const cplx* v = W1 + static_cast<std::int64_t>(b) * N;
        zcopy_(&N, v, &inc, bottom_off + b * ld, &inc);
        zscal_(&N, &f.f3, bottom_off + b * ld, &inc);
        zcopy_(&N, v, &inc, top_off + b * ld, &inc);
        zscal_(&N, &f.f4, top_off + b * ld, &inc);
      }
    } else {
      for (int b = 0; b < nb; ++b) {
        std::fill_n(bottom_off + b * ld, N, zero);
        std::fill_n(top_off + b * ld, N, zero);
      }
    }
  }
}

}  // namespace grating
