// Corner windows of the graded-mesh blocks: after the fills, the entries of
// a square window of 2m+1 consecutive nodes (the same nodes as rows and as
// columns) around each corner node are computed afresh with the density
// expanded in the cubic cardinal functions L_j and the near-corner rule of
// each row,
//   A(i, j) = sum_p w_p L_j(tau_p) K(x_i, tau_p),
// and copied over the blocks. The rows of a window get the same cardinal
// entries for up to 2m + 1 columns on each side beyond it (not reaching into
// any window); there, seen from a point near the corner, the kernel still
// varies over a few mesh steps, and the fill's entries would keep an error
// that does not fall with N. At a corner whose kink the rules of the medium
// below treat, the first row on each side past the window gets such entries
// too (next_row_runs). Every other entry keeps the fill's value.
// A copied entry replaces the fill's whole entry, its log-weight and
// cotangent corrections included: the cardinal entry integrates the log
// part with the rule's own weights and the Cauchy part exactly, once.
//
// FILECK1ALL / FILECK1 serve V and D of one medium (four-value kernels),
// FILINCECK1ALL / FILINCECK1 serve V and D of an included body's interior
// (free-space Hankel kernels), FILECK3ALL / FILECK3 serve V1, D1 and T1 of medium 1 (six-value kernels,
// with the Cauchy part of T integrated exactly). A window that crosses the
// period seam is cut into up to four pieces; a later corner's window
// overwrites the entries it shares with an earlier one.
//
// The loops over all windows (the ...ALL routines) compute all rows of all
// pieces in one parallel region, each row (its rule, kernel values and
// sums) on one thread into blocks of its piece's own, and then, on the
// calling thread, the corner diagonal terms and the copies piece after
// piece; one piece alone (FILECK1 and the like) runs its rows in turn, each
// row's kernel values in parallel. Every entry is summed in the same order
// with any number of threads, so the results do not depend on it.
#pragma once
#include <algorithm>
#include <complex>
#include <cstdint>

#include "assembly/cardinal_rows.hpp"  // kCauchyCorrection and the rows the windows are built of
#include "assembly/corner_kink.hpp"  // kKinkNextRows
#include "assembly/corner_window_call.hpp"
#include "assembly/fill_setup.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/near_quadrature.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

// Carves the point lists (capacity 8N) out of a complex work array of
// `size` elements: panel numbers at complex offset 0, tau, wV and wD (as
// doubles) at 2N, 6N and 10N, G1, G2, G5 at 14N, 22N and 30N. False when
// the array holds fewer than 38N values (nothing is set then).
bool corner_points_in(std::complex<double>* work, std::int64_t size, int N, CornerPoints& points);

// Sets the fields of c besides its point lists, curve and row rule: both
// media's kappa^2 and Rayleigh tables, the N-node mesh, the window half
// width m and blocks zmod, the Ewald records of the medium being filled and
// the fills' set-up; ostrelin's profile as the curve.
void window_call_fields(CornerWindowCall& c, const FillMedia& media, int N, const NodeView& nodes, int m,
                        std::complex<double>* zmod, const EwaldRecords& ew, const GradedFillSetup& setup);

// Sets every field of c for an N-node mesh: the point lists carved from
// `work` (corner_points_in), both media's kappa^2 and Rayleigh tables, the
// window half width m and blocks zmod (not read by the spline fills), the
// Ewald records of the medium being filled and the fills' set-up. False
// when `work` cannot hold the point lists (nothing usable is set then).
bool cardinal_call(std::complex<double>* work, std::int64_t size, const FillMedia& media, int N,
                   const NodeView& nodes, int m, std::complex<double>* zmod, const EwaldRecords& ew,
                   const GradedFillSetup& setup, CornerWindowCall& c);

// cardinal_call on the set-up of one assembly (its mesh, window half width,
// corner work and Rayleigh tables) with the media's kappa^2, the point
// lists carved from the assembly's work matrix (`size` complex values).
// False as cardinal_call, and on the graded mesh also when the corner work
// cannot hold `blocks` window blocks (the spline fills need none).
bool cardinal_call(const FillSetup& f, std::complex<double>* work, std::int64_t size, int blocks,
                   std::complex<double> kappa1, std::complex<double> kappa2, const EwaldRecords& ew,
                   const GradedFillSetup& setup, CornerWindowCall& c);

// Rows r1..r2 by columns c1..c2 of one window (1-based, inclusive).
struct WindowPiece {
  int r1, r2, c1, c2;
};

// The pieces of the window of half width m around corner node c of an
// N-node mesh, in the order they are handled: the whole matrix when
// N <= 2m + 1; otherwise the range c-m..c+m, split at the period seam into
// R1 (holding node 1) and R2, as (R1,R1), (R1,R2), (R2,R1), (R2,R2).
// Returns the number of pieces (1 or 4).
int window_pieces(int N, int m, int c, WindowPiece out[4]);

// Runs `correct`(piece, side) on every piece of the window of half width m
// around every corner of `ct` (corner node rows counted ND to a node of the
// N-node mesh; side kWindowColumns) and, after each piece that returned 0,
// `copy`(piece). The rows of each window then get the cardinal entries of
// the columns next to it as well (side kColumnsAfter / kColumnsBefore, one
// row and at most 2m + 1 columns a piece, see beyond_count): the plain
// rule's entries there keep an error that does not fall with N (the kernel
// seen from a point near the corner varies over a few mesh steps), which
// would hold the solution off its limit. With a kink table (the blocks of
// the medium below or of a body's interior), the kKinkNextRows rows on each
// side beyond the window of each of its corners get cardinal entries too
// (next_row_runs). Nothing happens without corners or with m < 1;
// kCornerMeshTooCoarse when N < 6. Stops at the first nonzero status, whose
// piece is not copied; pieces copied before stay. When N <= 2m + 1 the
// first corner's window is the whole matrix and the loop ends after it.
template <class Correct, class Copy>
int corner_window_loop(const CornerTable& ct, int N, int ND, int m, Correct&& correct, Copy&& copy,
                       const KinkTable* kinks = nullptr);

// Copies the finished piece p of a window block B (w x w, leading dimension
// w) over the rows and columns of p in A (leading dimension ld), times
// `sign`.
void copy_piece(const WindowPiece& p, int w, const std::complex<double>* B, std::complex<double>* A, int ld,
                double sign = 1.0);

// The status of the loops besides those of NEARQUADECK (-1 regrade, -10 too
// many points): kCornerMeshTooCoarse when N < 6, where no near-corner rule
// over one period can be centred on a row (reported like -10); a positive
// status::kKernel* code when a kernel evaluation failed (the assembly
// reports it as a kernel failure). A curve evaluation that fails inside a
// window asks for regrading (-1).
constexpr int kCornerMeshTooCoarse = -10;

// Which side of its rows a piece's columns lie on. kWindowColumns: a
// window piece (the columns hold the rows, or, split at the seam, lie
// before them when above them in 1..N and after them when below).
// kColumnsAfter / kColumnsBefore: columns beyond a window, within one
// period after (before) the rows, cyclically; such a piece holds one row
// and at most 2m + 1 columns (what the w x w blocks hold), no more than
// N - 2m - 3.
constexpr int kWindowColumns = 0;
constexpr int kColumnsAfter = 1;
constexpr int kColumnsBefore = -1;

// One piece of the V and D window blocks of medium `medium` (1: kappa1,
// upper records, table1; 2: kappa2, lower records, table2, D in its adjoint
// form with the corner's own diagonal entry from the sub-point
// extrapolation when the exponent is below 2). bV and bD are w x w,
// leading dimension w. Returns 0 or a status as above; the blocks are then
// incomplete.
int FILECK1(const CornerWindowCall& c, int medium, WindowPiece p, std::complex<double>* bV,
            std::complex<double>* bD, int side = kWindowColumns);

// One piece of the V and D window blocks of the interior of an included
// body: the construction of FILECK1 for medium 2 with the free-space Hankel
// kernels of c.kappa2 (k with Im k >= 0); no Rayleigh table, Ewald record or
// piece test is read. A failed Hankel evaluation returns
// status::kKernelHankel.
int FILINCECK1(const CornerWindowCall& c, WindowPiece p, std::complex<double>* bV, std::complex<double>* bD,
               int side = kWindowColumns);

// One piece of the V1, D1 and T1 window blocks of medium 1.
int FILECK3(const CornerWindowCall& c, WindowPiece p, std::complex<double>* bV, std::complex<double>* bD,
            std::complex<double>* bT, int side = kWindowColumns);

// The windows of every corner of c.setup->corners over the N x N blocks V
// and D of `medium` (FILECK1ALL) or V, D and T of medium 1 (FILECK3ALL),
// each followed by the columns beyond it in its rows: on each side up to
// 2m + 1, stopping before a column of any window, at most N - 2m - 3 and
// together at most N - 2m - 1, so that the two sides never meet; each run
// of one row is a piece (cut at the seam). zmod is not written (the pieces
// get blocks of their own). Nothing happens
// without corners or with m < 1. Stops at the first nonzero status of a
// piece, which is then not copied; pieces copied before stay. The row rule
// and the curve (c.row_rule, c.curve) are called from several threads at
// once; c.points serves the first thread, the others get lists of their own.
// FILECK3ALL first turns the rest of every window row of T to the
// trapezoid rule (window_rows_to_trapezoid). In FILECK3 a corner's own T
// entry carries the scale jump of corner_scale_jump.
int FILECK1ALL(const CornerWindowCall& c, int medium, std::complex<double>* V, std::complex<double>* D);
int FILECK3ALL(const CornerWindowCall& c, std::complex<double>* V, std::complex<double>* D,
               std::complex<double>* T);
// The same over V2 and D2 of an included body's interior with FILINCECK1.
int FILINCECK1ALL(const CornerWindowCall& c, std::complex<double>* V, std::complex<double>* D);

// How many columns beyond the window of corner node cn on side `side` (+1
// after, -1 before) get cardinal entries: up to w = 2m + 1, the reach over
// which the kernel seen from a window row still varies on the scale of the
// mesh (cardinal entries over the whole row measured no better), and as
// many as a run of one row may hold in a w x w window block; stopping short
// of any window (another corner's entries, or this one's from the other
// side) and of the `taken` columns given to the other side; at most
// N - 2m - 3, so that the cardinal supports stay within one period of every
// window row.
int beyond_count(const CornerTable& ct, int N, int ND, int m, int cn, int side, int taken);

// Turns the rows of every corner window of a T block (leading dimension ld)
// from the fill's rule into the plain trapezoid rule of the kernel, by
// adding back the cotangent weights: T(i, j) += Wcot_{(i - j) mod N}. The
// corner loop then replaces the window's and its neighbour columns' entries
// by cardinal integrals, whose Cauchy part is exact. The cotangent weights
// belong to the trigonometric interpolant of the whole row (they alternate
// in sign from node to node); kept next to cardinal entries they miss the
// principal value by some 1e-3 per mesh step of the row from the corner, at
// every N. The trapezoid rule on the rest of the row, where the kernel is
// smooth, agrees with the cardinal integrals to the size of their
// difference from -1/(pi F) beyond the cardinal columns (1e-5 relative).
void window_rows_to_trapezoid(const CornerTable& ct, int N, int ND, int m, std::complex<double>* T, int ld);

// Node j of an N-node mesh taken cyclically into 1..N.
inline int wrap_node(int N, int j) { return ((j - 1) % N + N) % N + 1; }

// Calls run(piece, side) for the columns beyond the window of corner node
// cn (N > 2m + 1) in each row of the window: one row and one contiguous
// run of columns a piece, cut at the seam. Stops at the first nonzero
// return and hands it back.
template <class Run>
int beyond_runs(const CornerTable& ct, int N, int ND, int m, int cn, Run&& run) {
  const int after = beyond_count(ct, N, ND, m, cn, kColumnsAfter, 0);
  const int before = beyond_count(ct, N, ND, m, cn, kColumnsBefore, after);
  for (int d = -m; d <= m; ++d) {
    const int i = wrap_node(N, cn + d);
    for (const int side : {kColumnsAfter, kColumnsBefore}) {
      const int n = side == kColumnsAfter ? after : before;
      if (n == 0) continue;
      // Unwrapped run first..first+n-1, cut where it crosses the seam.
      const int first = side == kColumnsAfter ? cn + m + 1 : cn - m - n;
      const int a = wrap_node(N, first), b = wrap_node(N, first + n - 1);
      WindowPiece runs[2] = {{i, i, a, b}, {i, i, 1, b}};
      const int nr = b < a ? 2 : 1;
      if (nr == 2) runs[0].c2 = N;
      for (int r = 0; r < nr; ++r) {
        const int st = run(runs[r], side);
        if (st != 0) return st;
      }
    }
  }
  return 0;
}

// Whether node j lies in the window of half width m of any corner of ct.
bool in_some_window(const CornerTable& ct, int N, int ND, int m, int j);

// Calls run(piece, side) for the kKinkNextRows rows on each side beyond the
// window of corner node cn (N > 2m + 1, none of them in a window: the kink
// table keeps its corners that far apart). Each row gets cardinal entries
// from the far end of the window's own columns beyond the corner (as far
// as the window rows' runs reach on that side), through the window, up to
// 2m + 1 columns past the row (stopping short of any window, within one
// period less four nodes in all): the plain rule's entries in this row
// reach across the corner, and the row's own neighbourhood must be of one
// rule, not split where the kernel is singular. Pieces of one row and at
// most 2m + 1 columns, cut at the seam: the columns before the row
// (kColumnsBefore), the row's own column (kWindowColumns), the columns
// after it (kColumnsAfter). Stops at the first nonzero return.
template <class Run>
int next_row_runs(const CornerTable& ct, int N, int ND, int m, int cn, Run&& run) {
  const int w = 2 * m + 1;
  const int after = beyond_count(ct, N, ND, m, cn, kColumnsAfter, 0);
  const int before = beyond_count(ct, N, ND, m, cn, kColumnsBefore, after);
  // Unwrapped columns first..last in runs of at most w, cut at the seam.
  const auto runs = [&](int i, int first, int last, int side) {
    for (int s = first; s <= last; s += w) {
      const int e = std::min(s + w - 1, last);
      const int a = wrap_node(N, s), b = wrap_node(N, e);
      WindowPiece cut[2] = {{i, i, a, b}, {i, i, 1, b}};
      const int nr = b < a ? 2 : 1;
      if (nr == 2) cut[0].c2 = N;
      for (int r = 0; r < nr; ++r)
        if (const int st = run(cut[r], side); st != 0) return st;
    }
    return 0;
  };
  for (const int side : {kColumnsAfter, kColumnsBefore}) {
    for (int d = 1; d <= kKinkNextRows; ++d) {
      const int iu = cn + side * (m + d), i = wrap_node(N, iu);
      if (in_some_window(ct, N, ND, m, i)) continue;
      // No column further than N - 3 nodes from the row, as for the window
      // rows' runs, so that the cardinal supports stay within one period.
      const int reach = std::min(m + d + m + (side == kColumnsAfter ? before : after), N - 3);
      const int far = iu - side * reach;
      int past = 0;
      while (past < w && (iu + side * (past + 1) - far) * side + 1 <= N - 4 &&
             !in_some_window(ct, N, ND, m, wrap_node(N, iu + side * (past + 1))))
        ++past;
      const int lo = side == kColumnsAfter ? far : iu - past;
      const int hi = side == kColumnsAfter ? iu + past : far;
      if (const int st = runs(i, lo, iu - 1, kColumnsBefore); st != 0) return st;
      if (const int st = run(WindowPiece{i, i, i, i}, kWindowColumns); st != 0) return st;
      if (const int st = runs(i, iu + 1, hi, kColumnsAfter); st != 0) return st;
    }
  }
  return 0;
}

// Whether the rows next to the window of corner node cn get cardinal
// entries: cn is a corner of the kink table (null: none is) whose rows past
// the window take them (KinkedCorner::next_rows).
bool has_next_rows(const KinkTable* kinks, int cn);

template <class Correct, class Copy>
int corner_window_loop(const CornerTable& ct, int N, int ND, int m, Correct&& correct, Copy&& copy,
                       const KinkTable* kinks) {
  if (ct.count < 1 || m < 1) return 0;
  // The smallest mesh on which a near-corner rule over one period can be
  // centred on a row (its window a..b must hold the row: N/2 >= 3).
  constexpr int kMinCornerNodes = 6;
  if (N < kMinCornerNodes) return kCornerMeshTooCoarse;
  const auto piece = [&](const WindowPiece& p, int side) {
    const int st = correct(p, side);
    if (st == 0) copy(p);
    return st;
  };
  for (int k = 1; k <= ct.count; ++k) {
    const int cn = (ct.node(k) - 1) / ND + 1;
    WindowPiece pieces[4];
    const int np = window_pieces(N, m, cn, pieces);
    for (int e = 0; e < np; ++e) {
      const int st = piece(pieces[e], kWindowColumns);
      if (st != 0) return st;
    }
    if (N <= 2 * m + 1) return 0;  // the one window was the whole matrix
    const int st = beyond_runs(ct, N, ND, m, cn, piece);
    if (st != 0) return st;
    if (has_next_rows(kinks, cn)) {
      const int nst = next_row_runs(ct, N, ND, m, cn, piece);
      if (nst != 0) return nst;
    }
  }
  return 0;
}

}  // namespace grating
