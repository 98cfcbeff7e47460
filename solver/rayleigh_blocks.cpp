// Rayleigh-coefficient blocks of one interface: from the densities of a
// periodic profile (PROFRAYCOEF), of a flat interface per order
// (PLANERAYCOEF) and of a flat perfect conductor (IDENTRAYCOEF).
//
// PROFRAYCOEF as matrix products. With the densities of a block of incident
// columns viewed as an N x 2c matrix Xv (X has leading dimension 2N, so
// column 2i of the view is the E_z half of density column i and column 2i+1
// its B_z half), the operator products are D2 Xv and V2 Xv. The outgoing
// amplitudes above are
//   first component:  i/(2N) [ g.(f2 D2 Xa)/beta + g'.(V2 Xa) - f4 g''.(V2 Xb) ]
//   second component: i/(2N) [ g.(f1 D2 Xb)/beta + g'.(V2 Xb) - f3 g''.(V2 Xa) ]
// so one product of the stacked plane-wave rows [g/beta  g'  g''] (scaled by
// i/(2N)) with the stacked columns [f D2 Xv; V2 Xv; swapped, scaled V2 Xv]
// gives them all. The receiving block, viewed with leading dimension Ma
// instead of 2Ma, has the same interleaved column layout, so the product is
// written straight into it.
#include <algorithm>
#include <cmath>

#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "solver/interface_ops.hpp"

namespace grating {

namespace {

constexpr cplx kI(0.0, 1.0);

inline cplx plane_wave(double n, double x, cplx b, double y) {
  return std::exp(cplx(-b.imag() * y, n * x + b.real() * y));
}

// The stacked operator columns of incident columns c0 .. c0+nc-1 (0-based
// over all 2W columns of X): rows 1..N f D2 Xv (f2 on E_z halves, f1 on B_z
// halves), rows N+1..2N V2 Xv, and in conical mounting rows 2N+1..3N the
// swapped halves -f4 V2 Xb (on E_z columns) and -f3 V2 Xa (on B_z columns).
// A wave arriving from below (W = o.wb.count incident orders) adds its own
// traces to its own polarisation.
struct OperatorColumns {
  int N, K;  // K = 2N or 3N rows
  cplx* H;   // K x 2nc
  cplx* col(int v, int block) const { return H + static_cast<std::int64_t>(v) * K + block * N; }
};

void operator_columns(bool side, const InterfaceOrders& o, bool conical, const CouplingFactors& f, const cplx* V2,
                      const cplx* D2, const cplx* X, int c0, int nc, const OperatorColumns& oc) {
  int N = o.N;
  const NodeView nodes = o.nodes;
  const OrderWindow wb = o.wb;
  const int W = wb.count;
  const double alpha = o.alpha;
  const cplx* betab = o.beta_b;
  const int K = oc.K;
  const int nv = 2 * nc;
  const cplx one(1.0), zero(0.0);
  const cplx* Xv = X + static_cast<std::int64_t>(c0) * 2 * N;
  zgemm_("N", "N", &N, &nv, &N, &one, D2, &N, Xv, &N, &zero, oc.col(0, 0), &K);
  zgemm_("N", "N", &N, &nv, &N, &one, V2, &N, Xv, &N, &zero, oc.col(0, 1), &K);
  if (!side) {
    for (int c = c0; c < c0 + nc; ++c) {
      const int k = c % W;  // 0-based incident order index
      const int half = c < W ? 0 : 1;
      const double n = wb.first + k;
      const cplx beta = betab[k];
      cplx* d = oc.col(2 * (c - c0) + half, 0);
      cplx* v = oc.col(2 * (c - c0) + half, 1);
      for (int j = 1; j <= N; ++j) {
        const cplx e = plane_wave(n, nodes.x(j), beta, nodes.y(j));
        d[j - 1] += kI * ((alpha + n) * nodes.yp(j) - beta * nodes.xp(j)) * e;
        v[j - 1] -= e;
      }
    }
  }
  const int inc = 1;
  for (int c = 0; c < nc; ++c) {
    zscal_(&N, &f.f2, oc.col(2 * c, 0), &inc);
    zscal_(&N, &f.f1, oc.col(2 * c + 1, 0), &inc);
    if (conical) {
      const cplx a = -f.f4, b = -f.f3;
      zcopy_(&N, oc.col(2 * c + 1, 1), &inc, oc.col(2 * c, 2), &inc);
      zscal_(&N, &a, oc.col(2 * c, 2), &inc);
      zcopy_(&N, oc.col(2 * c, 1), &inc, oc.col(2 * c + 1, 2), &inc);
      zscal_(&N, &b, oc.col(2 * c + 1, 2), &inc);
    }
  }
}

// Plane-wave rows of the outgoing orders p0 .. p0+np-1 above (0-based),
// scaled by i/(2N): columns 1..N g/beta, N+1..2N g', 2N+1..3N g'' (conical).
// With sb = -1 the rows of the same orders going down in the same medium
// (beta -> -beta, and the whole row negated: h/beta, h', h'').
void upward_rows(const InterfaceOrders& o, bool conical, int p0, int np, cplx* G, double sb = 1.0) {
  const int N = o.N;
  const NodeView nodes = o.nodes;
  const OrderWindow wa = o.wa;
  const double alpha = o.alpha;
  const cplx* betaa = o.beta_a;
  const double scale = 0.5 / N;
  for (int p = 0; p < np; ++p) {
    const double nu = wa.first + p0 + p;
    const cplx beta = sb * betaa[p0 + p];
    const cplx rho = (alpha + nu) / beta;
    for (int j = 1; j <= N; ++j) {
      const cplx g = sb * kI * scale * plane_wave(-nu, nodes.x(j), -beta, nodes.y(j));
      const std::int64_t at = p + static_cast<std::int64_t>(j - 1) * np;
      G[at] = g / beta;
      G[at + static_cast<std::int64_t>(N) * np] = -kI * (rho * nodes.yp(j) - nodes.xp(j)) * g;
      if (conical)
        G[at + 2 * static_cast<std::int64_t>(N) * np] = -kI * (rho * nodes.xp(j) + nodes.yp(j)) * g;
    }
  }
}

// Plane-wave rows of the outgoing orders below, scaled by i/(N beta).
void downward_rows(const InterfaceOrders& o, int p0, int np, cplx* G) {
  const int N = o.N;
  const NodeView nodes = o.nodes;
  const OrderWindow wb = o.wb;
  const cplx* betab = o.beta_b;
  for (int p = 0; p < np; ++p) {
    const double nu = wb.first + p0 + p;
    const cplx beta = betab[p0 + p];
    const cplx s = kI / (static_cast<double>(N) * beta);
    for (int j = 1; j <= N; ++j)
      G[p + static_cast<std::int64_t>(j - 1) * np] = s * plane_wave(-nu, nodes.x(j), beta, nodes.y(j));
  }
}

}  // namespace

void PROFRAYCOEF(bool side, const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V2,
                 const cplx* D2, const cplx* X, cplx* U, cplx* Lo, const RayleighScratch& scratch) {
  int N = o.N;
  const OrderWindow wa = o.wa, wb = o.wb;
  const double gamma = o.gamma;
  const int W = side ? wa.count : wb.count;
  const int Ma = std::max(wa.count, 0), Mb = std::max(wb.count, 0);
  if (W < 1 || N < 1) return;
  const bool conical = gamma != 0.0;
  const CouplingFactors f = coupling_factors(mat, gamma);
  const int K = (conical ? 3 : 2) * N;
  const cplx one(1.0), zero(0.0);

  // Incident columns per block (H holds K x 2nc), outgoing orders per block.
  const int total = 2 * W;
  const int nc = static_cast<int>(std::clamp<std::int64_t>(scratch.H_size / (2 * static_cast<std::int64_t>(K)), 1, total));
  const int npa = static_cast<int>(std::clamp<std::int64_t>(scratch.G_size / K, 1, std::max(Ma, 1)));
  const int npb = static_cast<int>(std::clamp<std::int64_t>(scratch.G_size / N, 1, std::max(Mb, 1)));
  const OperatorColumns oc{N, K, scratch.H};
  int rows_built = -1;  // first order of the plane-wave rows now in G, -1 none

  for (int c0 = 0; c0 < total; c0 += nc) {
    const int ncb = std::min(nc, total - c0);
    const int nv = 2 * ncb;
    if (Ma > 0) {
      operator_columns(side, o, conical, f, V2, D2, X, c0, ncb, oc);
      for (int p0 = 0; p0 < Ma; p0 += npa) {
        const int np = std::min(npa, Ma - p0);
        if (rows_built != p0) upward_rows(o, conical, p0, np, scratch.G);
        rows_built = p0;
        zgemm_("N", "N", &np, &nv, &K, &one, scratch.G, &np, scratch.H, &K, &zero,
               U + static_cast<std::int64_t>(c0) * 2 * Ma + p0, &Ma);
      }
    }
  }
  if (Mb < 1) return;
  // Downward amplitudes read the densities alone: Lo viewed as Mb x 4W.
  const int nv = 2 * total;
  const int ldx = N;
  for (int p0 = 0; p0 < Mb; p0 += npb) {
    const int np = std::min(npb, Mb - p0);
    downward_rows(o, p0, np, scratch.G);
    zgemm_("N", "N", &np, &nv, &N, &one, scratch.G, &np, X, &ldx, &zero, Lo + p0, &Mb);
  }
}

void INCLRAYCOEF(bool side, const InterfaceOrders& o, const InterfaceMaterials& mat, const cplx* V2,
                 const cplx* D2, const cplx* X, cplx* U, cplx* Lo, const RayleighScratch& scratch) {
  const int N = o.N;
  const OrderWindow wa = o.wa;
  const double gamma = o.gamma;
  const int Ma = wa.count;
  if (Ma < 1 || N < 1) return;
  const bool conical = gamma != 0.0;
  const CouplingFactors f = coupling_factors(mat, gamma);
  const int K = (conical ? 3 : 2) * N;
  const cplx one(1.0), zero(0.0);
  const int total = 2 * Ma;
  const int nc = static_cast<int>(std::clamp<std::int64_t>(scratch.H_size / (2 * static_cast<std::int64_t>(K)), 1, total));
  // G holds the rows of both directions side by side, so that neither is
  // rebuilt for every block of incident columns when both fit.
  const std::int64_t half = scratch.G_size / 2;
  const int np_max = static_cast<int>(std::clamp<std::int64_t>(half / K, 1, Ma));
  cplx* G[2] = {scratch.G, scratch.G + std::max<std::int64_t>(half, static_cast<std::int64_t>(K))};
  if (half < K) G[1] = scratch.G;  // too small to split: rows rebuilt per use
  cplx* out[2] = {U, Lo};
  int built[2] = {-1, -1};
  const OperatorColumns oc{N, K, scratch.H};
  for (int c0 = 0; c0 < total; c0 += nc) {
    const int ncb = std::min(nc, total - c0);
    const int nv = 2 * ncb;
    // The incident wave passes the body unchanged: no traces are added.
    operator_columns(true, o, conical, f, V2, D2, X, c0, ncb, oc);
    for (int d = 0; d < 2; ++d) {
      for (int p0 = 0; p0 < Ma; p0 += np_max) {
        const int np = std::min(np_max, Ma - p0);
        if (G[0] == G[1] || built[d] != p0) {
          upward_rows(o, conical, p0, np, G[d], d == 0 ? 1.0 : -1.0);
          built[d] = p0;
        }
        zgemm_("N", "N", &np, &nv, &K, &one, G[d], &np, scratch.H, &K, &zero,
               out[d] + static_cast<std::int64_t>(c0) * 2 * Ma + p0, &Ma);
      }
    }
  }
  // The incident wave itself, in its own direction.
  cplx* through = side ? Lo : U;
  const std::int64_t ld = 2 * static_cast<std::int64_t>(Ma);
  for (int p = 0; p < 2 * Ma; ++p) through[p + p * ld] += 1.0;
}

int PLANERAYCOEF(bool side, const InterfaceOrders& o, double q, const InterfaceMaterials& mat, cplx* U, cplx* Lo) {
  const OrderWindow &wa = o.wa, &wb = o.wb;
  const double alpha = o.alpha, gamma = o.gamma;
  const cplx *betaa = o.beta_a, *betab = o.beta_b;
  const int Ma = std::max(wa.count, 0), Mb = std::max(wb.count, 0);
  const int W = side ? Ma : Mb;
  std::fill_n(U, 4 * static_cast<std::int64_t>(Ma) * W, cplx(0.0));
  std::fill_n(Lo, 4 * static_cast<std::int64_t>(Mb) * W, cplx(0.0));
  const cplx delta = 1.0 / mat.m1 - 1.0 / mat.m2;
  const cplx ea = mat.e1 * mat.e1 / mat.m1, ha = mat.h1 * mat.h1 / mat.m1;
  const cplx eb = mat.e2 * mat.e2 / mat.m2, hb = mat.h2 * mat.h2 / mat.m2;
  const std::int64_t lda = 2 * static_cast<std::int64_t>(Ma), ldb = 2 * static_cast<std::int64_t>(Mb);
  auto at = [](cplx* B, std::int64_t ld, int row, int col) -> cplx& { return B[(row - 1) + (col - 1) * ld]; };

  for (int k = 1; k <= W; ++k) {
    const int n = (side ? wa.first : wb.first) + k - 1;
    const int ka = n - wa.first + 1, kb = n - wb.first + 1;
    const bool in_a = ka >= 1 && ka <= Ma, in_b = kb >= 1 && kb <= Mb;
    // An order missing from the other window still needs that medium's exponent.
    const cplx ba = in_a ? betaa[ka - 1] : std::sqrt(q * mat.m1 - (alpha + n) * (alpha + n));
    const cplx bb = in_b ? betab[kb - 1] : std::sqrt(q * mat.m2 - (alpha + n) * (alpha + n));
    const cplx ce = delta * gamma * (alpha + n) * mat.ec * mat.ec;
    const cplx ch = delta * gamma * (alpha + n) * mat.hc * mat.hc;
    // Unknowns: side true (r1, r2, t1, t2), side false (t1, t2, r1, r2);
    // continuity of both components and of their normal derivatives.
    cplx A[16] = {};
    cplx b[8] = {};
    auto a = [&A](int i, int j) -> cplx& { return A[(i - 1) + (j - 1) * 4]; };
    if (side) {
      a(1, 1) = 1.0, a(1, 3) = -1.0, a(2, 2) = 1.0, a(2, 4) = -1.0;
      a(3, 1) = ba * ea, a(3, 3) = bb * eb, a(3, 4) = -ce;
      a(4, 2) = ba * ha, a(4, 3) = ch, a(4, 4) = bb * hb;
      b[0] = -1.0, b[2] = ba * ea, b[5] = -1.0, b[7] = ba * ha;
    } else {
      a(1, 1) = 1.0, a(1, 3) = -1.0, a(2, 2) = 1.0, a(2, 4) = -1.0;
      a(3, 1) = ba * ea, a(3, 2) = -ce, a(3, 3) = bb * eb;
      a(4, 1) = ch, a(4, 2) = ba * ha, a(4, 4) = bb * hb;
      b[0] = 1.0, b[2] = bb * eb, b[5] = 1.0, b[7] = bb * hb;
    }
    const int four = 4, two = 2;
    int ipiv[4], info = 0;
    zgesv_(&four, &two, A, &four, ipiv, b, &four, &info);
    // An exactly singular system is a surface-wave pole of the two media;
    // a non-finite solution (overflow next to one) is refused as well.
    if (info != 0) return status::kSolveSingular;
    for (const cplx& v : b)
      if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) return status::kSolveSingular;
    const cplx* x = b;
    const cplx* y = b + 4;
    if (side) {
      at(U, lda, ka, k) = x[0], at(U, lda, Ma + ka, k) = x[1];
      at(U, lda, ka, Ma + k) = y[0], at(U, lda, Ma + ka, Ma + k) = y[1];
      if (in_b) {
        at(Lo, ldb, kb, k) = x[2], at(Lo, ldb, Mb + kb, k) = x[3];
        at(Lo, ldb, kb, Ma + k) = y[2], at(Lo, ldb, Mb + kb, Ma + k) = y[3];
      }
    } else {
      if (in_a) {
        at(U, lda, ka, k) = x[0], at(U, lda, Ma + ka, k) = x[1];
        at(U, lda, ka, Mb + k) = y[0], at(U, lda, Ma + ka, Mb + k) = y[1];
      }
      at(Lo, ldb, kb, k) = x[2], at(Lo, ldb, Mb + kb, k) = x[3];
      at(Lo, ldb, kb, Mb + k) = y[2], at(Lo, ldb, Mb + kb, Mb + k) = y[3];
    }
  }
  return 0;
}

void IDENTRAYCOEF(int M, int M2, cplx* U, cplx* Lo) {
  const std::int64_t ld = 2 * static_cast<std::int64_t>(std::max(M, 0));
  std::fill_n(U, ld * ld, cplx(0.0));
  for (int k = 0; k < M; ++k) {
    U[k + k * ld] = -1.0;                     // E_z reflected with -1
    U[(M + k) + (M + k) * ld] = 1.0;          // B_z with +1
  }
  if (M2 != 0) std::fill_n(Lo, 4 * static_cast<std::int64_t>(std::max(M, 0)) * M2, cplx(0.0));
}

}  // namespace grating
