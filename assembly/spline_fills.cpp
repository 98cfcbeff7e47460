// Spline-collocation fills FILSPLINE3 and FILSPLINE1: one row per
// collocation node with the near-singular rule of the node, the kernel at
// every point of the rule (parallel over the points), and the accumulation
// of each point into the up to four columns whose cardinal functions are
// nonzero there (serial: about 32N operations a row against 8N kernel
// calls, and a fixed summation order for every team size).
#include "assembly/spline_fills.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "assembly/body_fills.hpp"
#include "assembly/cardinal_rows.hpp"
#include "assembly/curve_offsets.hpp"
#include "assembly/lagrange3.hpp"
#include "assembly/near_quadrature.hpp"
#include "common/lapack.hpp"
#include "kernels/green.hpp"

namespace grating {

using namespace cardinal;

namespace {

std::size_t at(int i, int j, int N) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(N);
}

void clear(int N, cplx* A) { std::fill_n(A, static_cast<std::size_t>(N) * static_cast<std::size_t>(N), cplx(0.0)); }

// The nodes whose cardinal functions are nonzero on mesh interval m
// (0..N-1, between nodes m+1 and m+2): m, m+1, m+2, m+3 taken cyclically in
// 1..N, node 0 standing for node N. Requires N >= 4.
template <class F>
void for_stencil(int N, int m, F&& f) {
  for (int s = 0; s < 4; ++s) {
    int k = m + s;
    if (k < 1) k += N;
    if (k > N) k -= N;
    f(k);
  }
}

// Every row j = 1..N in order: its geometry (one-sided tangents in a corner
// row), the rule of node j, `at_point`(row, p, curve point) for every point
// in one parallel loop (it stores the kernel values of point p and returns
// the kernel's status), then `accumulate`(row, count) on the calling thread.
// Only rows 1..rows are filled when `rows` is given.
template <class AtPoint, class Accumulate>
int spline_rows(const CornerWindowCall& c, double q, bool* flags, const AtPoint& at_point,
                const Accumulate& accumulate, int rows = -1) {
  const CornerPoints& P = c.points;
  const NearRule rule(P.M, P.tau, P.wV, P.panel, P.wD);
  CornerWalk corners(c.setup->corners, c.nodes.ND, c.N, 1);
  const int last = rows < 0 ? c.N : rows;
  for (int j = 1; j <= last; ++j) {
    Row row;
    const bool corner = corners.take(j);
    if (flags != nullptr) flags[j - 1] = corner;
    if (!row_geometry(c, j, corner, q, row)) return kNearQuadRegrade;
    int n = 0;
    const int st = c.curve != nullptr ? NEARQUAD(*c.curve, c.N, j, rule, n) : NEARQUAD(c.N, j, rule, n);
    if (st < 0) return st;

    FirstStatus failed;
#pragma omp parallel for schedule(static)
    for (int p = 0; p < n; ++p) {
      if (failed.failed()) continue;
      Point s;
      if (!curve_at(c, P.tau[p], q, s)) {
        failed.set(kNearQuadRegrade);
        continue;
      }
      const int kst = at_point(row, p, s);
      if (kst != 0) failed.set(kst);
    }
    if (failed.failed()) return failed.get();
    accumulate(row, n);
  }
  return 0;
}

// The exponent of the corner rows: the call's curve's, else corner 1's.
double grading_exponent(const CornerWindowCall& c) {
  const CornerTable& ct = c.setup->corners;
  if (ct.count < 1) return 1.0;
  return c.curve != nullptr ? c.curve->q1() : ct.refinement(1);
}

int piece_of(const CornerTable& ct, double t, double tau) {
  int32_t piece = 0;
  SAMEPIECE(piece, t, tau, ct.count, ct.t.data());
  return piece;
}

// Two circles of N/2 nodes each: the interiors do not interact.
void decouple_circles(int N, cplx* A) {
  const int M = N / 2;
  for (int k = 1; k <= N; ++k) {
    const int first = k <= M ? M + 1 : 1;
    std::fill_n(A + at(first, k, N), static_cast<std::size_t>(M), cplx(0.0));
  }
}

// Rows 1..rows of V and D of a medium with the four-value kernels:
// `kernel`(row, observation tangent, curve point, G1, G2) gives the single
// and the double layer of one point pair and returns its status.
template <class Kernel>
int spline_pair_rows(const CornerWindowCall& c, double q, const Kernel& kernel, cplx* V, cplx* D, int rows = -1) {
  const int N = c.N;
  const CornerPoints& P = c.points;
  return spline_rows(
      c, q, nullptr,
      [&](const Row& row, int p, const Point& s) {
        return kernel(row, row.tangent(near_offset(row.t, P.tau[p])), s, P.tau[p], P.G1[p], P.G2[p]);
      },
      [&](const Row& row, int n) {
        for (int p = 0; p < n; ++p) {
          const double tau = P.tau[p], wV = P.wV[p], wD = P.wD[p];
          const cplx g1 = P.G1[p], g2 = P.G2[p];
          for_stencil(N, P.panel[p], [&](int k) {
            const double l = LAGRANGE3(N, k, tau);
            const std::size_t e = at(row.i, k, N);
            if (wV != 0.0) V[e] += (wV * l) * g1;
            if (wD != 0.0) D[e] += (wD * l) * g2;
          });
        }
      },
      rows);
}

// Rows 2..N of a circulant block from its first row: X(r, k) = X(1, k - r + 1)
// taken cyclically, as two strided copies per row.
void complete_circulant(int N, cplx* X) {
  for (int r = 2; r <= N; ++r) {
    const int head = r - 1, tail = N - r + 1;
    zcopy_(&head, X + at(1, N - r + 2, N), &N, X + at(r, 1, N), &N);
    zcopy_(&tail, X, &N, X + at(r, r, N), &N);
  }
}

}  // namespace

int FILSPLINE3(const CornerWindowCall& c, cplx* V, cplx* D, cplx* T, bool* corner_flags) {
  const int N = c.N;
  const double h = kTwoPi / N;
  const CornerTable& ct = c.setup->corners;
  const double q = grading_exponent(c);
  const Medium m = medium_of(c, 1);
  const CornerPoints& P = c.points;
  clear(N, V);
  clear(N, D);
  clear(N, T);

  const int st = spline_rows(
      c, q, corner_flags,
      [&](const Row& row, int p, const Point& s) {
        const Point& o = row.tangent(near_offset(row.t, P.tau[p]));
        double dx = 0.0, dy = 0.0;
        if (!row_offset(c, q, row, P.tau[p], s, dx, dy)) return kNearQuadRegrade;
        KernelValues6 v;
        const int kst = kernel6(m, piece_of(ct, row.t, P.tau[p]), dx, dy, s.xp, s.yp, o.xp, o.yp, v);
        P.G1[p] = v(1);
        P.G2[p] = v(2);
        P.G5[p] = v(5);
        return kst;
      },
      [&](const Row& row, int n) {
        // The Cauchy part of value 5 (cauchy_part, Z times it) is left out
        // of the sum within kCauchyReach nodes of the diagonal and added back
        // exactly below, its offset from the image of node k nearest to the
        // row also when the direct range and the range across the seam meet
        // (N <= 28).
        const int j = row.i;
        const double Z = row.corner ? q : 1.0;
        const double shift = (j - 1) * h - row.t;  // a corner row's rounding from its node
        for (int p = 0; p < n; ++p) {
          const double tau = P.tau[p], wV = P.wV[p], wD = P.wD[p];
          const cplx g1 = P.G1[p], g2 = P.G2[p], g5 = P.G5[p];
          for_stencil(N, P.panel[p], [&](int k) {
            const double l = LAGRANGE3(N, k, tau);
            const std::size_t e = at(j, k, N);
            if (wD != 0.0) D[e] += (wD * l) * g2;
            if (wV == 0.0) return;
            V[e] += (wV * l) * g1;
            T[e] += (wV * l) * (g5 - Z * cauchy_part(N, j, k, tau, shift));
          });
        }
        for (int k = 1; k <= N; ++k) T[at(j, k, N)] -= Z * cauchy_correction(N, j, k);
      });
  if (st != 0) return st;

  for (int e = 1; e <= ct.count; ++e) {
    const int cn = corner_node(ct, e, c.nodes.ND);
    D[at(cn, cn, N)] += ct.term(e);
    double jump = 0.0;
    if (!corner_scale_jump(c, cn, q, jump)) return kNearQuadRegrade;
    T[at(cn, cn, N)] -= jump;
  }
  return 0;
}

int FILSPLINE1(const CornerWindowCall& c, int medium, cplx* V, cplx* D) {
  const int N = c.N;
  const CornerTable& ct = c.setup->corners;
  const double q = grading_exponent(c);
  const Medium m = medium_of(c, medium);
  const bool lower = medium == 2;
  clear(N, V);
  clear(N, D);

  const int st = spline_pair_rows(
      c, q,
      [&](const Row& row, const Point& o, const Point& s, double tau, cplx& g1, cplx& g2) {
        // Medium 1 takes the normal at the source, medium 2 at the observation node.
        const Point& u = lower ? o : s;
        const Point& w = lower ? s : o;
        double dx = 0.0, dy = 0.0;
        if (!row_offset(c, q, row, tau, s, dx, dy)) return kNearQuadRegrade;
        KernelValues4 v;
        const int kst = kernel4(m, piece_of(ct, row.t, tau), dx, dy, u.xp, u.yp, w.xp, w.yp, v);
        g1 = v(1);
        g2 = v(2);
        return kst;
      },
      V, D);
  if (st != 0) return st;

  // One corner after another: two corners may share a node.
  for (int e = 1; e <= ct.count; ++e) {
    const int cn = corner_node(ct, e, c.nodes.ND);
    const int cst = corner_diagonal(c, m, lower, e, cn, q, D[at(cn, cn, N)]);
    if (cst != 0) return cst;
  }
  if (lower && ct.kind == kKindTwoCircles) {
    decouple_circles(N, V);
    decouple_circles(N, D);
  }
  return 0;
}

int FILHANKSPLINE1(const CornerWindowCall& c, cplx kappa2, cplx* V, cplx* D) {
  const int N = c.N;
  const CornerTable& ct = c.setup->corners;
  const double q = grading_exponent(c);
  const cplx k = interior_wave_number(kappa2);
  clear(N, V);
  clear(N, D);
  // A circle's nodes are equally spaced in its angle: every row is the
  // first one shifted, so one row of quadrature serves all.
  const bool circle = ct.kind == kKindCircle && N >= 2;
  const int st = spline_pair_rows(
      c, q,
      [&](const Row& row, const Point& o, const Point& s, double, cplx& g1, cplx& g2) {
        return free_space_kernels(k, row.node.x - s.x, row.node.y - s.y, o.xp, o.yp, g1, g2);
      },
      V, D, circle ? 1 : N);
  if (st != 0) return st;
  if (circle) {
    complete_circulant(N, V);
    complete_circulant(N, D);
    return 0;
  }

  const SubpointKernel double_layer = [k](const Point& s, const Point& pt, double, double, cplx& value) {
    cplx single;
    return free_space_kernels(k, s.x - pt.x, s.y - pt.y, s.xp, s.yp, single, value);
  };
  for (int e = 1; e <= ct.count; ++e) {
    const int cn = corner_node(ct, e, c.nodes.ND);
    const int cst = corner_diagonal(c, double_layer, true, e, cn, q, D[at(cn, cn, N)]);
    if (cst != 0) return cst;
  }
  return 0;
}

}  // namespace grating
