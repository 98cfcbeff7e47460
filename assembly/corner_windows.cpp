// Corner-window loops (FILECK1ALL, FILECK3ALL) and the corrections of one
// window piece (FILECK1, FILECK3).
//
// Per row: the near-corner rule (serial), the kernel values at its points
// (one parallel loop over the points, each point writing its own slots),
// then the accumulation into the window blocks on the calling thread. The
// corner diagonal terms and the sub-point extrapolation are applied
// serially too: two corners may share a collocation node, and a sum whose
// order depended on the team size would make runs with different thread
// counts differ.
#include "assembly/corner_windows.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "assembly/body_fills.hpp"
#include "assembly/cardinal_rows.hpp"
#include "assembly/corner_quadrature.hpp"
#include "assembly/curve_offsets.hpp"
#include "assembly/graded_gauss.hpp"
#include "assembly/lagrange3.hpp"
#include "assembly/log_weights.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/green.hpp"

namespace grating {

using cplx = std::complex<double>;

// C_F = -(1/pi) PV int_{-2}^{2} L(b)/(F - b) db (tending to -1/(pi F)).
const double kCauchyCorrection[15] = {0.0,
                                      -0.5162542096536328,
                                      -0.14133916291198498,
                                      -0.10538922329822378,
                                      -0.07943762442669255,
                                      -0.0636195965477328,
                                      -0.053035286700227766,
                                      -0.04546544730992428,
                                      -0.03978500004399575,
                                      -0.035365713054823146,
                                      -0.03182978560695608,
                                      -0.02893651936333427,
                                      -0.02652534487879984,
                                      -0.024485055866316274,
                                      -0.022736200075364334};

using namespace cardinal;

namespace {

std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld);
}

bool in_piece(int n, const WindowPiece& p) { return n >= p.r1 && n <= p.r2 && n >= p.c1 && n <= p.c2; }

// The near-corner rule of row i for columns c1..c2. When the columns with
// the support of their cardinal functions would reach round more than one
// period, the rule is asked for one period centred on the row instead, so
// that no mesh interval is counted twice; the accumulation still takes
// only the piece's columns.
//
// NEARQUADECK places columns that do not hold the row before it when they
// lie above it in 1..N and after it when they lie below (the seam pieces of
// a window). Columns beyond a window lie on a known side instead
// (kColumnsAfter / kColumnsBefore): they are handed over one period away
// where needed so that its unwrapping puts them on that side, and the
// panels next to the row, which their cardinal functions may reach, are
// graded as the row's own.
int row_rule(const CornerWindowCall& c, int i, const WindowPiece& p, int side, int& n) {
  const CornerPoints& P = c.points;
  const NearRule rule(P.M, P.tau, P.wV, P.panel, P.wD);
  int a = p.c1, b = p.c2;
  if (side == kColumnsAfter && a > i) {
    a -= c.N;
    b -= c.N;
  } else if (side == kColumnsBefore && b < i) {
    a += c.N;
    b += c.N;
  } else if (b - a + 4 > c.N) {
    a = i - c.N / 2 + 3;
    b = a + c.N - 4;
  }
  if (c.row_rule != nullptr) return c.row_rule->rule(c.N, i, a, b, rule, n);
  return c.curve != nullptr ? NEARQUADECK(*c.curve, c.N, i, a, b, rule, n) : NEARQUADECK(c.N, i, a, b, rule, n);
}

// Calls f(j) for every column j in c1..c2 whose cardinal function can be
// nonzero on mesh interval nu: nu..nu+3 taken cyclically.
template <class F>
void for_columns(int N, int nu, const WindowPiece& p, F&& f) {
  for (int j = std::max({1, nu, p.c1}); j <= std::min({nu + 3, N, p.c2}); ++j) f(j);
  if (nu == 0 && N <= p.c2) f(N);
  if (nu + 3 > N)
    for (int j = p.c1; j <= std::min(nu + 3 - N, p.c2); ++j) f(j);
}

void clear_block(int w, const WindowPiece& p, cplx* B) {
  for (int j = 1; j <= p.c2 - p.c1 + 1; ++j)
    for (int i = 1; i <= p.r2 - p.r1 + 1; ++i) B[at(i, j, w)] = 0.0;
}

}  // namespace

bool corner_points_in(cplx* work, std::int64_t size, int N, CornerPoints& p) {
  const std::int64_t n = N;
  if (work == nullptr || size < 38 * n) return false;
  p.M = 8 * N;
  p.panel = reinterpret_cast<std::int32_t*>(work);
  p.tau = reinterpret_cast<double*>(work + 2 * n);
  p.wV = reinterpret_cast<double*>(work + 6 * n);
  p.wD = reinterpret_cast<double*>(work + 10 * n);
  p.G1 = work + 14 * n;
  p.G2 = work + 22 * n;
  p.G5 = work + 30 * n;
  return true;
}

void window_call_fields(CornerWindowCall& c, int N, const NodeView& nodes, int m, cplx* zmod, cplx kappa1,
                        cplx kappa2, const double* table1, const double* table2, const EwaldRecords& ew,
                        const GradedFillSetup& setup) {
  c.N = N;
  c.nodes = nodes;
  c.m = m;
  c.zmod = zmod;
  c.kappa1 = kappa1;
  c.kappa2 = kappa2;
  c.table1 = table1;
  c.table2 = table2;
  c.ewald = &ew;
  c.setup = &setup;
  c.curve = nullptr;  // ostrelin's profile; quelmara's fills set their slot's curve afterwards
  c.row_rule = nullptr;
}

bool cardinal_call(cplx* work, std::int64_t size, int N, const NodeView& nodes, int m, cplx* zmod, cplx kappa1,
                   cplx kappa2, const double* table1, const double* table2, const EwaldRecords& ew,
                   const GradedFillSetup& setup, CornerWindowCall& c) {
  if (!corner_points_in(work, size, N, c.points)) return false;
  window_call_fields(c, N, nodes, m, zmod, kappa1, kappa2, table1, table2, ew, setup);
  return true;
}

int window_pieces(int N, int m, int c, WindowPiece out[4]) {
  const int w = 2 * m + 1;
  if (N <= w) {
    out[0] = WindowPiece{1, N, 1, N};
    return 1;
  }
  const int lo = c - m, hi = c + m;
  if (lo >= 1 && hi <= N) {
    out[0] = WindowPiece{lo, hi, lo, hi};
    return 1;
  }
  const int a1 = 1, b1 = lo <= 0 ? hi : hi - N;  // R1 holds node 1
  const int a2 = lo <= 0 ? lo + N : lo, b2 = N;
  out[0] = WindowPiece{a1, b1, a1, b1};
  out[1] = WindowPiece{a1, b1, a2, b2};
  out[2] = WindowPiece{a2, b2, a1, b1};
  out[3] = WindowPiece{a2, b2, a2, b2};
  return 4;
}

// The rows i = r1 .. r2 of one window piece: the row's geometry and its
// quadrature points (row_rule), then `at_point`(row, k, curve point) for
// every point in one parallel loop (it stores the kernel values of point k
// and returns the kernel's status), then `accumulate`(row, i, n) on the
// calling thread. Returns 0, the first failing status of the team, or the
// row rule's or the curve's failure.
template <class AtPoint, class Accumulate>
int window_rows(const CornerWindowCall& c, WindowPiece p, int side, double q, const AtPoint& at_point,
                const Accumulate& accumulate) {
  const CornerPoints& P = c.points;
  CornerWalk corners(c.setup->corners, c.nodes.ND, c.N, p.r1);
  for (int i = p.r1; i <= p.r2; ++i) {
    Row row;
    if (!row_geometry(c, i, corners.take(i), q, row)) return kNearCornerRegrade;
    int n = 0;
    const int st = row_rule(c, i, p, side, n);
    if (st < 0) return st;

    FirstStatus failed;
#pragma omp parallel for schedule(static)
    for (int k = 0; k < n; ++k) {
      if (failed.failed()) continue;
      Point s;
      double tau = P.tau[k];
      if (!curve_at(c, tau, q, s)) {
        failed.set(kNearCornerRegrade);
        continue;
      }
      const int kst = at_point(row, k, s);
      if (kst != 0) failed.set(kst);
    }
    if (failed.failed()) return failed.get();
    accumulate(row, i, n);
  }
  return 0;
}

namespace {

// The single- and double-layer entries of row i from its n points:
// V(i, j) += wV L_j G1, D(i, j) += L_j wD G2 over the columns of each
// point's panel that lie in the piece.
void accumulate_vd(const CornerWindowCall& c, const WindowPiece& p, int i, int n, cplx* bV, cplx* bD) {
  const int N = c.N, w = 2 * c.m + 1;
  const CornerPoints& P = c.points;
  const int ri = i - p.r1 + 1;
  for (int k = 0; k < n; ++k) {
    const double tau = P.tau[k], wV = P.wV[k], wD = P.wD[k];
    const cplx g1 = P.G1[k], g2 = P.G2[k];
    for_columns(N, P.panel[k], p, [&](int j) {
      const double l = LAGRANGE3(N, j, tau);
      bV[at(ri, j - p.c1 + 1, w)] += (wV * l) * g1;
      bD[at(ri, j - p.c1 + 1, w)] += (l * wD) * g2;
    });
  }
}

// The corner terms of the diagonal of D in the piece, one corner after
// another (two corners may share a node); `kernel` is the double layer the
// sub-point extrapolation integrates in the adjoint (`lower`) form.
int corner_diagonals(const CornerWindowCall& c, const WindowPiece& p, const SubpointKernel& kernel, bool lower,
                     cplx* bD) {
  const int w = 2 * c.m + 1;
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  for (int k = 1; k <= ct.count; ++k) {
    const int cn = corner_node(ct, k, c.nodes.ND);
    if (!in_piece(cn, p)) continue;
    const int st = corner_diagonal(c, kernel, lower, k, cn, q, bD[at(cn - p.r1 + 1, cn - p.c1 + 1, w)]);
    if (st != 0) return st;
  }
  return 0;
}

}  // namespace

int FILECK1(const CornerWindowCall& c, int medium, WindowPiece p, cplx* bV, cplx* bD, int side) {
  const int w = 2 * c.m + 1;
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  const Medium m = medium_of(c, medium);
  const bool lower = medium == 2;
  const CornerPoints& P = c.points;
  clear_block(w, p, bV);
  clear_block(w, p, bD);

  const int st = window_rows(
      c, p, side, q,
      [&](const Row& row, int k, const Point& s) {
        const double d = near_offset(row.t, P.tau[k]);
        const Point& o = row.tangent(d);
        // Medium 1 takes the normal at the source, medium 2 at the observation node.
        const Point& Pt = lower ? o : s;
        const Point& Qt = lower ? s : o;
        int32_t piece = 0;
        SAMEPIECE(piece, row.t, P.tau[k], ct.count, ct.t.data());
        double dx = 0.0, dy = 0.0;
        if (!row_offset(c, q, row, P.tau[k], s, dx, dy)) return kNearCornerRegrade;
        KernelValues4 v;
        const int kst = kernel4(c, m, piece, dx, dy, s.y, Pt.xp, Pt.yp, Qt.xp, Qt.yp, v);
        P.G1[k] = v(1);
        P.G2[k] = v(2);
        return kst;
      },
      [&](const Row&, int i, int n) { accumulate_vd(c, p, i, n, bV, bD); });
  if (st != 0) return st;
  return corner_diagonals(c, p, medium_double_layer(c, m), lower, bD);
}

int FILINCECK1(const CornerWindowCall& c, WindowPiece p, cplx* bV, cplx* bD, int side) {
  const int w = 2 * c.m + 1;
  const double q = c.setup->corners.refinement(1);
  const cplx k = interior_wave_number(c.kappa2);
  const cplx mipk2 = cplx(0.0, -kPi) * c.kappa2;
  const CornerPoints& P = c.points;
  clear_block(w, p, bV);
  clear_block(w, p, bD);
  // -i pi kappa^2 ((x_o - x_s) n_x - (y_o - y_s) n_y) H1(k r)/(k r) with the
  // tangent (tx, ty) at the observation point.
  const auto kernels = [&](double dx, double dy, double tx, double ty, cplx& g1, cplx& g2) {
    const cplx z = k * std::hypot(dx, dy);
    cplx h0, h1;
    const int st = hankel01(z, h0, h1);
    if (st != 0) return st;
    g1 = cplx(0.0, -kPi) * h0;
    g2 = mipk2 * (dx * ty - dy * tx) * h1 / z;
    return 0;
  };
  const int st = window_rows(
      c, p, side, q,
      [&](const Row& row, int kp, const Point& s) {
        const Point& o = row.tangent(near_offset(row.t, P.tau[kp]));
        // The coordinate difference: the Hankel functions refuse arguments
        // below the rounding of 1, so a body's rules stop grading where its
        // coordinates stop resolving the steps, and no offset from the
        // parameters would be smaller.
        return kernels(row.node.x - s.x, row.node.y - s.y, o.xp, o.yp, P.G1[kp], P.G2[kp]);
      },
      [&](const Row&, int i, int n) { accumulate_vd(c, p, i, n, bV, bD); });
  if (st != 0) return st;
  const auto sub = [&](const Point& s, const Point& pt, double, double, cplx& value) {
    cplx g1;
    return kernels(s.x - pt.x, s.y - pt.y, s.xp, s.yp, g1, value);
  };
  return corner_diagonals(c, p, sub, true, bD);
}

int FILECK3(const CornerWindowCall& c, WindowPiece p, cplx* bV, cplx* bD, cplx* bT, int side) {
  const int N = c.N, w = 2 * c.m + 1;
  const double h = kTwoPi / N;
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  const Medium m = medium_of(c, 1);
  const CornerPoints& P = c.points;
  clear_block(w, p, bV);
  clear_block(w, p, bD);
  clear_block(w, p, bT);

  const int st = window_rows(
      c, p, side, q,
      [&](const Row& row, int k, const Point& s) {
        const Point& o = row.tangent(near_offset(row.t, P.tau[k]));
        int32_t piece = 0;
        SAMEPIECE(piece, row.t, P.tau[k], ct.count, ct.t.data());
        double dx = 0.0, dy = 0.0;
        if (!row_offset(c, q, row, P.tau[k], s, dx, dy)) return kNearCornerRegrade;
        KernelValues6 v;
        const int kst = kernel6(c, m, piece, dx, dy, s.xp, s.yp, o.xp, o.yp, v);
        P.G1[k] = v(1);
        P.G2[k] = v(2);
        P.G5[k] = v(5);
        return kst;
      },
      [&](const Row& row, int i, int n) {
        // The Cauchy part E 2/(t_i - tau) of value 5 (taken q times in a corner
        // row) is left out of the sum here and added back exactly below. Its
        // offset is measured from the image of column j's node nearest to the
        // row, the image the exact value C_F refers to.
        const double E = row.corner ? q : 1.0;
        const double shift = (i - 1) * h - row.t;  // a corner row's rounding from its node
        const int ri = i - p.r1 + 1;
        for (int k = 0; k < n; ++k) {
          const double tau = P.tau[k], wV = P.wV[k], wD = P.wD[k];
          const cplx g1 = P.G1[k], g2 = P.G2[k], g5 = P.G5[k];
          for_columns(N, P.panel[k], p, [&](int j) {
            const double l = LAGRANGE3(N, j, tau);
            const std::size_t e = at(ri, j - p.c1 + 1, w);
            bV[e] += g1 * (wV * l);
            if (wD != 0.0) bD[e] += (wD * l) * g2;
            int F = 0, eta = 1;
            node_distance(N, i, j, F, eta);
            if (F <= kCauchyReach) {
              double delta = (j - 1) * h - tau;  // node of column j minus tau, nearest image
              delta -= kTwoPi * std::nearbyint(delta / kTwoPi);
              const double g = 2.0 / (eta * F * h + delta - shift);
              bT[e] += (wV * l) * (g5 - E * g);
            } else {
              bT[e] += (wV * l) * g5;
            }
          });
        }
        for (int j = p.c1; j <= p.c2; ++j) {
          int F = 0, eta = 1;
          node_distance(N, i, j, F, eta);
          if (F <= kCauchyReach) bT[at(ri, j - p.c1 + 1, w)] -= eta * E * kCauchyCorrection[F];
        }
      });
  if (st != 0) return st;

  for (int k = 1; k <= ct.count; ++k) {
    const int cn = corner_node(ct, k, c.nodes.ND);
    if (!in_piece(cn, p)) continue;
    bD[at(cn - p.r1 + 1, cn - p.c1 + 1, w)] += ct.term(k);
    double jump = 0.0;
    if (!corner_scale_jump(c, corner_row_parameter(c, cn), q, jump)) return kNearCornerRegrade;
    bT[at(cn - p.r1 + 1, cn - p.c1 + 1, w)] -= jump;
  }
  return 0;
}

namespace {

bool in_some_window(const CornerTable& ct, int N, int ND, int m, int j) {
  for (int k = 1; k <= ct.count; ++k) {
    const int d = ((j - corner_node(ct, k, ND)) % N + N) % N;
    if (d <= m || N - d <= m) return true;
  }
  return false;
}

}  // namespace

int beyond_count(const CornerTable& ct, int N, int ND, int m, int cn, int side, int taken) {
  const int w = 2 * m + 1;
  const int cap = std::min({w, N - w - 2, N - w - taken});
  int n = 0;
  while (n < cap && !in_some_window(ct, N, ND, m, wrap_node(N, cn + side * (m + 1 + n)))) ++n;
  return n;
}

void copy_piece(const WindowPiece& p, int w, const cplx* B, cplx* A, int ld, double sign) {
  for (int j = p.c1; j <= p.c2; ++j)
    for (int i = p.r1; i <= p.r2; ++i) A[at(i, j, ld)] = sign * B[at(i - p.r1 + 1, j - p.c1 + 1, w)];
}

int FILECK1ALL(const CornerWindowCall& c, int medium, cplx* V, cplx* D) {
  const int w = 2 * c.m + 1;
  cplx* bV = c.zmod;
  cplx* bD = c.zmod + static_cast<std::size_t>(w) * w;
  return corner_window_loop(
      c.setup->corners, c.N, c.nodes.ND, c.m, [&](const WindowPiece& p, int side) { return FILECK1(c, medium, p, bV, bD, side); },
      [&](const WindowPiece& p) {
        copy_piece(p, w, bV, V, c.N);
        copy_piece(p, w, bD, D, c.N);
      });
}

int FILINCECK1ALL(const CornerWindowCall& c, cplx* V, cplx* D) {
  const int w = 2 * c.m + 1;
  cplx* bV = c.zmod;
  cplx* bD = c.zmod + static_cast<std::size_t>(w) * w;
  return corner_window_loop(
      c.setup->corners, c.N, c.nodes.ND, c.m, [&](const WindowPiece& p, int side) { return FILINCECK1(c, p, bV, bD, side); },
      [&](const WindowPiece& p) {
        copy_piece(p, w, bV, V, c.N);
        copy_piece(p, w, bD, D, c.N);
      });
}

void window_rows_to_trapezoid(const CornerTable& ct, int N, int ND, int m, cplx* T, int ld) {
  if (ct.count < 1 || m < 1 || N < 1) return;
  std::vector<char> taken(static_cast<std::size_t>(N), 0);  // rows in two windows once
  for (int k = 1; k <= ct.count; ++k) {
    const int cn = corner_node(ct, k, ND);
    for (int d = -std::min(m, N / 2); d <= std::min(m, (N - 1) / 2); ++d) {
      const int i = wrap_node(N, cn + d);
      if (taken[static_cast<std::size_t>(i - 1)]) continue;
      taken[static_cast<std::size_t>(i - 1)] = 1;
      for (int j = 1; j <= N; ++j) T[at(i, j, ld)] += cotangent_weight(N, ((i - j) % N + N) % N);
    }
  }
}

int FILECK3ALL(const CornerWindowCall& c, cplx* V, cplx* D, cplx* T) {
  const int w = 2 * c.m + 1;
  window_rows_to_trapezoid(c.setup->corners, c.N, c.nodes.ND, c.m, T, c.N);
  const std::size_t w2 = static_cast<std::size_t>(w) * w;
  cplx* bV = c.zmod;
  cplx* bD = c.zmod + w2;
  cplx* bT = c.zmod + 2 * w2;
  return corner_window_loop(
      c.setup->corners, c.N, c.nodes.ND, c.m, [&](const WindowPiece& p, int side) { return FILECK3(c, p, bV, bD, bT, side); },
      [&](const WindowPiece& p) {
        copy_piece(p, w, bV, V, c.N);
        copy_piece(p, w, bD, D, c.N);
        copy_piece(p, w, bT, T, c.N);
      });
}

}  // namespace grating
