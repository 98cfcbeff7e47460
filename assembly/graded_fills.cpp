// Graded-mesh fills of the single-layer, double-layer and conical-coupling
// blocks of one medium (FILMATRIX3, FILMATRIX1).
//
// Each unordered pair of distinct nodes costs one kernel call, which returns
// the values for both orders of the pair, stored with the rule's weight
// 1/N. The pair loop is one parallel region over the columns B (rows
// i < B): a thread writes only the entries (i, B) and (B, i) of its own
// columns, so no lock is needed. The diagonal and weight loops own whole
// columns. Nothing is allocated inside a region.
//
// A kernel that fails hands back a status, never an exception: the first
// status of the team is kept in an atomic, the remaining pairs are skipped,
// and the fill returns it after the join, before any later step.
#include "assembly/graded_fills.hpp"

#include <atomic>

#include "assembly/log_factors.hpp"
#include "assembly/pair_loop.hpp"
#include "common/array_helpers.hpp"
#include "kernels/green.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;


std::size_t idx(int32_t i, int32_t j, int32_t N) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(N);
}

// The series constants c1, c2 in the layout of the medium's wave number.
void series_constants(const KernelMedium& m, const KernelConstants& k, cplx& c1, cplx& c2) {
  const int o = m.complexFlag == 1 ? 4 : 2;
  c1 = cplx(k.c[o], k.c[o + 1]);
  c2 = cplx(k.c[o + 2], k.c[o + 3]);
}

int32_t piece_flag(const CornerTable& ct, int32_t i, int32_t B, int32_t ND) {
  if (ct.count <= 0) return 0;
  int32_t flag = 0;
  CORNERBETWEEN(flag, i, B, ND, ct.count, ct.node.data());
  return flag;
}

// Re D(j,j) += sign * term for every corner of the table (collocation node
// j of the corner's node row).
void corner_terms(const CornerTable& ct, int32_t ND, int32_t N, double sign, cplx* D) {
  for (int32_t c = 1; c <= ct.count; ++c) {
    const int32_t j = (ct.node(c) - 1) / ND + 1;
    if (j >= 1 && j <= N) D[idx(j, j, N)] += sign * ct.term(c);
  }
}

// Corrections on the periodic curves of d nodes each (d = N: one curve;
// d = N/2: two circles, only their diagonal blocks corrected) with the log
// weights Wlog_k of d points, k = (j - i) mod d, and their factors
// (assembly/log_factors.hpp): V(j,i) += w Wlog_k fV and
// D(j,i) += w Wlog_k fD (D's tangent at the observation node when
// `adjoint`, else at the source), and when T is given
// T(j,i) += w Wlog_k fT - Wcot_k. The log weight carries w = d/N because
// the fill scaled by 1/N where the weights assume 1/d.
void weights_blocks(int32_t N, int32_t d, const NodeView& g, const LogFactors& f, bool adjoint, const double* Wlog,
                    const cplx* Wcot, cplx* V, cplx* D, cplx* T) {
  const double w = d == N ? 1.0 : 0.5;
#pragma omp parallel for schedule(static)
  for (int32_t i = 1; i <= N; ++i) {
    const int32_t first = i <= d ? 1 : d + 1;
    for (int32_t j = first; j < first + d; ++j) {
      const int32_t k = ((j - i) % d + d) % d;
      const int32_t t = adjoint ? j : i;
      WeightFactors wf;
      log_weight_factors(f, g, j, i, g.xp(t), g.yp(t), wf);
      const double wk = w * Wlog[k];
      V[idx(j, i, N)] += wk * wf.V;
      D[idx(j, i, N)] += wk * wf.D;
      if (T != nullptr) T[idx(j, i, N)] += wk * wf.T - Wcot[k];
    }
  }
}

// Clears the coupling blocks between the two circles.
void clear_coupling(int32_t N, cplx* A) {
  const int32_t d = N / 2;
  for (int32_t i = 1; i <= N; ++i) {
    const int32_t first = i <= d ? d + 1 : 1;
    SETNULL(2 * d, reinterpret_cast<double*>(A + idx(first, i, N)));
  }
}

}  // namespace

MediumKernels medium_kernels(const GradedFillSetup& setup, int medium, cplx kappa, const double* table,
                             const EwaldRecords& ew) {
  const bool lower = medium == 2;
  const KernelCommon& kc = setup.kernels;
  const KernelMedium& km = lower ? kc.lower : kc.upper;
  const KernelConstants& kk = lower ? kc.lowerConstants : kc.upperConstants;
  return MediumKernels{KernelSetupR{kappa, kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, setup.eps},
                       KernelSetupC{kappa, kc.alpha, km, reinterpret_cast<const cplx*>(table), kk, ew.complex,
                                    ew.counts, ew.coeffsComplex, setup.eps},
                       km.complexFlag == 1};
}

int32_t pair_kernel6(const MediumKernels& k, const NodeView& obs, int32_t j, const NodeView& src, int32_t i,
                     int32_t piece, KernelValues6& v) {
  const double dx = obs.x(j) - src.x(i), dy = obs.y(j) - src.y(i);
  const double sg = dy >= 0.0 ? 1.0 : -1.0;
  const double xs = src.xp(i), xo = obs.xp(j), ys = src.yp(i), yo = obs.yp(j);
  const KernelPair6 p{piece, dx, dy, sg * dy, sg * xs, sg * xo, xs, xo, ys, yo};
  return k.complexPath ? GREEN3C(k.complex, p, v) : GREENMAT3R(k.real, p, v);
}

int32_t FILMATRIX3(int32_t /*medium*/, int32_t N, const NodeView& nodes, const double* Wlog, const cplx* Wcot,
                   const FillMedia& media, cplx* V, cplx* D, cplx* T, const EwaldRecords& ew,
                   const GradedFillSetup& setup) {
  if (N < 1) return 0;
  const NodeView g = nodes;
  const int32_t ND = g.ND;
  const cplx kappa1 = media.kappa1;
  const double* table1 = media.table1;
  const KernelMedium& km = setup.kernels.upper;
  const KernelConstants& kk = setup.kernels.upperConstants;
  const double alpha = setup.kernels.alpha;
  const CornerTable& ct = setup.corners;
  cplx c1, c2;
  series_constants(km, kk, c1, c2);
  const double sT = c2.imag() + 2.0 * (km.u + alpha);
  const MediumKernels kernels = medium_kernels(setup, 1, kappa1, table1, ew);

  // Every entry carries the rule's weight 1/N, applied as it is stored (a
  // pass over the blocks afterwards ran on one thread).
  const double h = 1.0 / N;
  const int32_t failed = pair_loop(N, [&](int32_t i, int32_t B) {
    KernelValues6 v;
    const int32_t st = pair_kernel6(kernels, g, i, g, B, piece_flag(ct, i, B, ND), v);
    V[idx(i, B, N)] = v(1) * h;
    D[idx(i, B, N)] = v(2) * h;
    V[idx(B, i, N)] = v(3) * h;
    D[idx(B, i, N)] = v(4) * h;
    T[idx(i, B, N)] = v(5) * h;
    T[idx(B, i, N)] = v(6) * h;
    return st;
  });
  if (failed != 0) return failed;

#pragma omp parallel for schedule(static)
  for (int32_t p = 1; p <= N; ++p) {
    V[idx(p, p, N)] = (g.logSpeed2(p) + c1) * h;
    D[idx(p, p, N)] = (c2 * g.yp(p) + g.curvature(p)) * h;
    T[idx(p, p, N)] = cplx(-(c2.real() * g.xp(p) + g.stretch(p)), -sT * g.xp(p)) * h;
  }

  const LogFactors lf = log_factors(kappa1, km.u + alpha, true);
  if (ct.kind == kKindTwoCircles) {
    weights_blocks(N, N / 2, g, lf, false, Wlog, Wcot, V, D, T);
  } else if (ct.kind <= 20) {
    corner_terms(ct, ND, N, 1.0, D);
    weights_blocks(N, N, g, lf, false, Wlog, Wcot, V, D, T);
  }
  return 0;
}

int32_t FILMATRIX1(int32_t medium, int32_t N, const NodeView& nodes, const double* Wlog, const FillMedia& media,
                   cplx* V, cplx* D, const EwaldRecords& ew, const GradedFillSetup& setup) {
  if (N < 1) return 0;
  const bool lower = medium == 2;
  const NodeView g = nodes;
  const int32_t ND = g.ND;
  const KernelMedium& km = lower ? setup.kernels.lower : setup.kernels.upper;
  const KernelConstants& kk = lower ? setup.kernels.lowerConstants : setup.kernels.upperConstants;
  const cplx kappa = lower ? media.kappa2 : media.kappa1;
  const double* table = lower ? media.table2 : media.table1;
  const double alpha = setup.kernels.alpha;
  const CornerTable& ct = setup.corners;
  cplx c1, c2;
  series_constants(km, kk, c1, c2);
  const MediumKernels kernels = medium_kernels(setup, medium, kappa, table, ew);

  const double h = 1.0 / N;  // the rule's weight, applied as the entries are stored
  const int32_t failed = pair_loop(N, [&](int32_t i, int32_t B) {
    const double dx = g.x(i) - g.x(B), dy = g.y(i) - g.y(B);
    const double sg = dy >= 0.0 ? 1.0 : -1.0;
    const int32_t piece = piece_flag(ct, i, B, ND);
    // Medium 1: normal at the source (double layer); medium 2: the tangents
    // swap places, giving the adjoint form (normal at the observation node).
    const int32_t a = lower ? i : B, b = lower ? B : i;
    const double xa = g.xp(a), ya = g.yp(a), xb = g.xp(b), yb = g.yp(b);
    KernelValues4 v;
    const KernelPair4 p{piece, dx, sg * dy, sg * xa, sg * xb, ya, yb};
    const int32_t st = kernels.complexPath ? GREEN1C(kernels.complex, p, v) : GREENMAT1R(kernels.real, p, v);
    V[idx(i, B, N)] = v(1) * h;
    D[idx(i, B, N)] = v(2) * h;
    V[idx(B, i, N)] = v(3) * h;
    D[idx(B, i, N)] = v(4) * h;
    return st;
  });
  if (failed != 0) return failed;

  const double sign = lower ? -1.0 : 1.0;
  const LogFactors lf = log_factors(kappa, km.u + alpha, true);
#pragma omp parallel for schedule(static)
  for (int32_t p = 1; p <= N; ++p) {
    V[idx(p, p, N)] = (g.logSpeed2(p) + c1) * h;
    D[idx(p, p, N)] = (c2 * g.yp(p) + sign * g.curvature(p)) * h;
  }

  if (ct.kind == kKindTwoCircles) {
    if (lower) {
      clear_coupling(N, V);
      clear_coupling(N, D);
    }
    weights_blocks(N, N / 2, g, lf, lower, Wlog, nullptr, V, D, nullptr);
  } else if (ct.kind <= 20) {
    corner_terms(ct, ND, N, sign, D);
    weights_blocks(N, N, g, lf, lower, Wlog, nullptr, V, D, nullptr);
  }
  return 0;
}

}  // namespace grating
