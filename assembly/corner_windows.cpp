// Corner-window loops (FILECK1ALL, FILECK3ALL, FILINCECK1ALL) and the
// corrections of one window piece (FILECK1, FILECK3, FILINCECK1).
//
// The loops over all windows compute every row of every piece in one
// parallel region: a row's rule, its kernel values and its accumulation run
// on one thread (point lists of its own) into the piece's own blocks, and
// only that row of them, so no entry is written by two threads and each
// entry's sum runs in the same order with any team. The corner diagonal
// terms, the sub-point extrapolation and the copies into the matrices then
// run piece after piece on the calling thread: two corners may share a
// collocation node, and a later window overwrites what it shares with an
// earlier one.
//
// One piece alone (FILECK1 and the like, quelmara's windows) runs its rows
// one after another, each row's kernel values in one parallel loop.
#include "assembly/corner_windows.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include <omp.h>

#include "assembly/body_fills.hpp"
#include "assembly/cardinal_rows.hpp"
#include "assembly/corner_kink.hpp"
#include "assembly/corner_quadrature.hpp"
#include "assembly/curve_offsets.hpp"
#include "assembly/graded_gauss.hpp"
#include "assembly/lagrange3.hpp"
#include "assembly/log_weights.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/green.hpp"

namespace grating {

using cplx = std::complex<double>;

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
int row_rule(const CornerWindowCall& c, const CornerPoints& P, int i, const WindowPiece& p, int side, int& n) {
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

void clear_block(int ld, const WindowPiece& p, cplx* B) {
  for (int j = 1; j <= p.c2 - p.c1 + 1; ++j)
    for (int i = 1; i <= p.r2 - p.r1 + 1; ++i) B[at(i, j, ld)] = 0.0;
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

void window_call_fields(CornerWindowCall& c, const FillMedia& media, int N, const NodeView& nodes, int m,
                        cplx* zmod, const EwaldRecords& ew, const GradedFillSetup& setup) {
  static_cast<FillMedia&>(c) = media;
  c.N = N;
  c.nodes = nodes;
  c.m = m;
  c.zmod = zmod;
  c.ewald = &ew;
  c.setup = &setup;
  c.curve = nullptr;  // ostrelin's profile; quelmara's fills set their slot's curve afterwards
  c.row_rule = nullptr;
  c.kinks = nullptr;
}

bool cardinal_call(cplx* work, std::int64_t size, const FillMedia& media, int N, const NodeView& nodes, int m,
                   cplx* zmod, const EwaldRecords& ew, const GradedFillSetup& setup, CornerWindowCall& c) {
  if (!corner_points_in(work, size, N, c.points)) return false;
  window_call_fields(c, media, N, nodes, m, zmod, ew, setup);
  return true;
}

bool cardinal_call(const FillSetup& f, cplx* work, std::int64_t size, int blocks, cplx kappa1, cplx kappa2,
                   const EwaldRecords& ew, const GradedFillSetup& setup, CornerWindowCall& c) {
  if (!f.spline && !f.corner_work_holds(blocks)) return false;
  return cardinal_call(work, size, {kappa1, kappa2, f.table1, f.table2}, f.N, f.nodes, f.m, f.zmod, ew, setup, c);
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

namespace {

// The window blocks of one piece (T for FILECK3 only), leading dimension ld.
struct Blocks {
  cplx* V = nullptr;
  cplx* D = nullptr;
  cplx* T = nullptr;
  int ld = 0;
};

// One kind of window entries, as three calls:
//   at_point(P, row, k, s): the kernel values of point k of the lists P
//     (curve point s) into P's value lists; returns the kernel's status;
//   accumulate(P, row, p, n, b): the row's n points into its own row of the
//     blocks b of piece p (and nothing else);
//   finish(p, b): the corner terms of the piece's diagonal; 0 or a status.
// `blocks` is how many of V, D, T it fills.
template <class AtPoint, class Accumulate, class Finish>
struct Kind {
  AtPoint at_point;
  Accumulate accumulate;
  Finish finish;
  int blocks;
};
template <class AtPoint, class Accumulate, class Finish>
Kind(AtPoint, Accumulate, Finish, int) -> Kind<AtPoint, Accumulate, Finish>;

// Row i of piece p: its geometry and its rule in P (n points). 0, or the
// row rule's or the curve's failure.
int row_points(const CornerWindowCall& c, const CornerPoints& P, const WindowPiece& p, int side, int i, bool corner,
               double q, Row& row, int& n) {
  if (!row_geometry(c, i, corner, q, row)) return kNearCornerRegrade;
  const int st = row_rule(c, P, i, p, side, n);
  return st < 0 ? st : 0;
}

// The kernel values of point k of the lists P; 0 or a status.
template <class K>
int point_values(const CornerWindowCall& c, const CornerPoints& P, const K& kind, const Row& row, int k, double q) {
  Point s;
  if (!curve_at(c, P.tau[k], q, s)) return kNearCornerRegrade;
  return kind.at_point(P, row, k, s);
}

void clear_blocks(int count, const WindowPiece& p, const Blocks& b) {
  for (cplx* B : {b.V, b.D, b.T})
    if (count-- > 0) clear_block(b.ld, p, B);
}

// One piece alone: its blocks cleared, its rows one after another on the
// calling thread, each row's kernel values in one parallel loop (the call's
// point lists), then the piece's `finish`. Returns 0, the first failing
// status of the team, the row's failure or the finish's status.
template <class K>
int piece_rows(const CornerWindowCall& c, const WindowPiece& p, int side, double q, const K& kind,
               const Blocks& b) {
  const CornerPoints& P = c.points;
  clear_blocks(kind.blocks, p, b);
  CornerWalk corners(c.setup->corners, c.nodes.ND, c.N, p.r1);
  for (int i = p.r1; i <= p.r2; ++i) {
    Row row;
    int n = 0;
    if (const int st = row_points(c, P, p, side, i, corners.take(i), q, row, n); st != 0) return st;
    FirstStatus failed;
#pragma omp parallel for schedule(static)
    for (int k = 0; k < n; ++k) {
      if (failed.failed()) continue;
      const int kst = point_values(c, P, kind, row, k, q);
      if (kst != 0) failed.set(kst);
    }
    if (failed.failed()) return failed.get();
    kind.accumulate(P, row, p, n, b);
  }
  return kind.finish(p, b);
}

// A piece of the loops over all windows, with blocks of its own.
struct Job {
  WindowPiece p;
  int side;
  Blocks b;
};
// One row of a job, whether it is a corner row (as the corner walk of the
// job's rows finds it), and what it returned.
struct RowTask {
  std::size_t job;
  int i;
  bool corner;
  int status;
};

// Point lists of capacity M carved from `work` (points_size(M) values).
std::size_t points_size(int M) {
  const std::size_t m = static_cast<std::size_t>(std::max(M, 0));
  return (m + 3) / 4 + 3 * ((m + 1) / 2) + 3 * m;
}
CornerPoints carve_points(int M, cplx* work) {
  const std::size_t m = static_cast<std::size_t>(std::max(M, 0)), half = (m + 1) / 2;
  CornerPoints p;
  p.M = M;
  p.panel = reinterpret_cast<std::int32_t*>(work);
  cplx* next = work + (m + 3) / 4;
  p.tau = reinterpret_cast<double*>(next);
  p.wV = reinterpret_cast<double*>(next + half);
  p.wD = reinterpret_cast<double*>(next + 2 * half);
  next += 3 * half;
  p.G1 = next;
  p.G2 = next + m;
  p.G5 = next + 2 * m;
  return p;
}

// One row of a job on the calling thread with the point lists P.
template <class K>
int job_row(const CornerWindowCall& c, const CornerPoints& P, const K& kind, const Job& job, const RowTask& task,
            double q) {
  Row row;
  int n = 0;
  if (const int st = row_points(c, P, job.p, job.side, task.i, task.corner, q, row, n); st != 0) return st;
  for (int k = 0; k < n; ++k)
    if (const int kst = point_values(c, P, kind, row, k, q); kst != 0) return kst;
  kind.accumulate(P, row, job.p, n, job.b);
  return 0;
}

// Every piece of every window (corner_window_loop's pieces, in its order):
// all rows in one parallel region, one row a task (dynamic: a row's rule
// length depends on how near the corner and its graded panels it lies and
// on how many columns its piece has), then on the calling thread piece after
// piece its `finish` and `copy`(piece, blocks). The status is that of the
// first failing piece as corner_window_loop would stop at it (its first
// failing row); the pieces before it are copied.
template <class K, class Copy>
int all_windows(const CornerWindowCall& c, const K& kind, const Copy& copy, const KinkTable* next_rows) {
  const CornerTable& ct = c.setup->corners;
  const int N = c.N, ND = c.nodes.ND;
  const double q = ct.refinement(1);
  std::vector<Job> jobs;
  const int st = corner_window_loop(
      ct, N, ND, c.m,
      [&](const WindowPiece& p, int side) {
        jobs.push_back(Job{p, side, Blocks{}});
        return 0;
      },
      [](const WindowPiece&) {}, next_rows);
  if (st != 0 || jobs.empty()) return st;

  // The blocks: each piece's rows by its columns, cleared (a few w x w).
  std::size_t total = 0;
  for (const Job& j : jobs)
    total += static_cast<std::size_t>(kind.blocks) * (j.p.r2 - j.p.r1 + 1) * (j.p.c2 - j.p.c1 + 1);
  std::vector<cplx> store(total);
  std::vector<RowTask> tasks;
  cplx* next = store.data();
  for (std::size_t e = 0; e < jobs.size(); ++e) {
    Job& j = jobs[e];
    const int rows = j.p.r2 - j.p.r1 + 1;
    const std::size_t size = static_cast<std::size_t>(rows) * (j.p.c2 - j.p.c1 + 1);
    cplx* B[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < kind.blocks; ++k, next += size) B[k] = next;
    j.b = Blocks{B[0], B[1], B[2], rows};
    CornerWalk corners(ct, ND, N, j.p.r1);
    for (int i = j.p.r1; i <= j.p.r2; ++i) tasks.push_back(RowTask{e, i, corners.take(i), 0});
  }

  // Point lists of their own, of the call's capacity, for every thread but
  // the first, which takes the call's. Left uninitialised: a row touches
  // only the entries its rule fills.
  const int team = static_cast<int>(std::min<std::size_t>(std::max(omp_get_max_threads(), 1), tasks.size()));
  const std::size_t per = points_size(c.points.M);
  const auto extra = std::make_unique_for_overwrite<double[]>(2 * per * static_cast<std::size_t>(team - 1));
  std::atomic<std::size_t> failed_job{jobs.size()};  // the first piece with a failing row
  const std::int64_t count = static_cast<std::int64_t>(tasks.size());
#pragma omp parallel num_threads(team)
  {
    const int t = omp_get_thread_num();
    const CornerPoints P =
        t == 0 ? c.points : carve_points(c.points.M, reinterpret_cast<cplx*>(extra.get()) + (t - 1) * per);
#pragma omp for schedule(dynamic, 1)
    for (std::int64_t r = 0; r < count; ++r) {
      RowTask& task = tasks[static_cast<std::size_t>(r)];
      // Pieces after a failed one would not be reached.
      if (task.job > failed_job.load(std::memory_order_relaxed)) continue;
      task.status = job_row(c, P, kind, jobs[task.job], task, q);
      if (task.status != 0) {
        std::size_t seen = failed_job.load(std::memory_order_relaxed);
        while (task.job < seen && !failed_job.compare_exchange_weak(seen, task.job, std::memory_order_relaxed)) {
        }
      }
    }
  }

  std::size_t r = 0;
  for (std::size_t e = 0; e < jobs.size(); ++e) {
    for (; r < tasks.size() && tasks[r].job == e; ++r)
      if (tasks[r].status != 0) return tasks[r].status;
    if (const int fst = kind.finish(jobs[e].p, jobs[e].b); fst != 0) return fst;
    copy(jobs[e].p, jobs[e].b);
  }
  return 0;
}

// The single- and double-layer entries of row i from its n points:
// V(i, j) += wV L_j G1, D(i, j) += L_j wD G2 over the columns of each
// point's panel that lie in the piece; on the intervals around a kinked
// corner of `kinks` (if given) with the kink basis in place of L_j.
void accumulate_vd(int N, const CornerPoints& P, const WindowPiece& p, int i, int n, const Blocks& b,
                   const KinkTable* kinks) {
  const int ri = i - p.r1 + 1;
  for (int k = 0; k < n; ++k) {
    const double tau = P.tau[k], wV = P.wV[k], wD = P.wD[k];
    const cplx g1 = P.G1[k], g2 = P.G2[k];
    if (KinkBasis kb; kinks != nullptr && kink_basis(*kinks, P.panel[k], tau, kb)) {
      for (int q = 0; q < kb.n; ++q) {
        const int j = kb.col[q];
        if (j < p.c1 || j > p.c2) continue;
        b.V[at(ri, j - p.c1 + 1, b.ld)] += (wV * kb.w[q]) * g1;
        b.D[at(ri, j - p.c1 + 1, b.ld)] += (kb.w[q] * wD) * g2;
      }
      continue;
    }
    for_columns(N, P.panel[k], p, [&](int j) {
      const double l = LAGRANGE3(N, j, tau);
      b.V[at(ri, j - p.c1 + 1, b.ld)] += (wV * l) * g1;
      b.D[at(ri, j - p.c1 + 1, b.ld)] += (l * wD) * g2;
    });
  }
}

// The corner terms of the diagonal of D in the piece, one corner after
// another (two corners may share a node); `kernel` is the double layer the
// sub-point extrapolation integrates in the adjoint (`lower`) form.
int corner_diagonals(const CornerWindowCall& c, const WindowPiece& p, const SubpointKernel& kernel, bool lower,
                     const Blocks& b) {
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  for (int k = 1; k <= ct.count; ++k) {
    const int cn = corner_node(ct, k, c.nodes.ND);
    if (!in_piece(cn, p)) continue;
    const int st = corner_diagonal(c, kernel, lower, k, cn, q, b.D[at(cn - p.r1 + 1, cn - p.c1 + 1, b.ld)]);
    if (st != 0) return st;
  }
  return 0;
}

// The V and D entries of medium `medium` (FILECK1).
auto medium_kind(const CornerWindowCall& c, int medium) {
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  const Medium m = medium_of(c, medium);
  const bool lower = medium == 2;
  const auto at_point = [&c, &ct, q, m, lower](const CornerPoints& P, const Row& row, int k, const Point& s) {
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
    const int kst = kernel4(m, piece, dx, dy, Pt.xp, Pt.yp, Qt.xp, Qt.yp, v);
    P.G1[k] = v(1);
    P.G2[k] = v(2);
    return kst;
  };
  const auto accumulate = [&c, lower](const CornerPoints& P, const Row& row, const WindowPiece& p, int n,
                                      const Blocks& b) {
    accumulate_vd(c.N, P, p, row.i, n, b, lower ? c.kinks : nullptr);
  };
  const auto finish = [&c, m, lower](const WindowPiece& p, const Blocks& b) {
    return corner_diagonals(c, p, medium_double_layer(c, m), lower, b);
  };
  return Kind{at_point, accumulate, finish, 2};
}

// The V and D entries of an included body's interior (FILINCECK1).
auto interior_kind(const CornerWindowCall& c) {
  const cplx k = interior_wave_number(c.kappa2);
  const cplx mipk2 = cplx(0.0, -kPi) * c.kappa2;
  // -i pi kappa^2 ((x_o - x_s) n_x - (y_o - y_s) n_y) H1(k r)/(k r) with the
  // tangent (tx, ty) at the observation point.
  const auto kernels = [k, mipk2](double dx, double dy, double tx, double ty, cplx& g1, cplx& g2) {
    const cplx z = k * std::hypot(dx, dy);
    cplx h0, h1;
    const int st = hankel01(z, h0, h1);
    if (st != 0) return st;
    g1 = cplx(0.0, -kPi) * h0;
    g2 = mipk2 * (dx * ty - dy * tx) * h1 / z;
    return 0;
  };
  const auto at_point = [kernels](const CornerPoints& P, const Row& row, int kp, const Point& s) {
    const Point& o = row.tangent(near_offset(row.t, P.tau[kp]));
    // The coordinate difference: the Hankel functions refuse arguments
    // below the rounding of 1, so a body's rules stop grading where its
    // coordinates stop resolving the steps, and no offset from the
    // parameters would be smaller.
    return kernels(row.node.x - s.x, row.node.y - s.y, o.xp, o.yp, P.G1[kp], P.G2[kp]);
  };
  const auto accumulate = [&c](const CornerPoints& P, const Row& row, const WindowPiece& p, int n, const Blocks& b) {
    accumulate_vd(c.N, P, p, row.i, n, b, c.kinks);
  };
  const auto finish = [&c, kernels](const WindowPiece& p, const Blocks& b) {
    const auto sub = [&](const Point& s, const Point& pt, double, double, cplx& value) {
      cplx g1;
      return kernels(s.x - pt.x, s.y - pt.y, s.xp, s.yp, g1, value);
    };
    return corner_diagonals(c, p, sub, true, b);
  };
  return Kind{at_point, accumulate, finish, 2};
}

// The V1, D1 and T1 entries of medium 1 (FILECK3).
auto medium1_kind(const CornerWindowCall& c) {
  const CornerTable& ct = c.setup->corners;
  const double q = ct.refinement(1);
  const Medium m = medium_of(c, 1);
  const auto at_point = [&c, &ct, q, m](const CornerPoints& P, const Row& row, int k, const Point& s) {
    const Point& o = row.tangent(near_offset(row.t, P.tau[k]));
    int32_t piece = 0;
    SAMEPIECE(piece, row.t, P.tau[k], ct.count, ct.t.data());
    double dx = 0.0, dy = 0.0;
    if (!row_offset(c, q, row, P.tau[k], s, dx, dy)) return kNearCornerRegrade;
    KernelValues6 v;
    const int kst = kernel6(m, piece, dx, dy, s.xp, s.yp, o.xp, o.yp, v);
    P.G1[k] = v(1);
    P.G2[k] = v(2);
    P.G5[k] = v(5);
    return kst;
  };
  const auto accumulate = [&c, q](const CornerPoints& P, const Row& row, const WindowPiece& p, int n,
                                  const Blocks& b) {
    // The Cauchy part of value 5 (cauchy_part) is left out of the sum here
    // and added back exactly below.
    const int N = c.N, i = row.i;
    const double E = row.corner ? q : 1.0;
    const double shift = (i - 1) * (kTwoPi / N) - row.t;  // a corner row's rounding from its node
    const int ri = i - p.r1 + 1;
    for (int k = 0; k < n; ++k) {
      const double tau = P.tau[k], wV = P.wV[k], wD = P.wD[k];
      const cplx g1 = P.G1[k], g2 = P.G2[k], g5 = P.G5[k];
      for_columns(N, P.panel[k], p, [&](int j) {
        const double l = LAGRANGE3(N, j, tau);
        const std::size_t e = at(ri, j - p.c1 + 1, b.ld);
        b.V[e] += g1 * (wV * l);
        if (wD != 0.0) b.D[e] += (wD * l) * g2;
        b.T[e] += (wV * l) * (g5 - E * cauchy_part(N, i, j, tau, shift));
      });
    }
    for (int j = p.c1; j <= p.c2; ++j) b.T[at(ri, j - p.c1 + 1, b.ld)] -= E * cauchy_correction(N, i, j);
  };
  const auto finish = [&c, &ct, q](const WindowPiece& p, const Blocks& b) {
    for (int k = 1; k <= ct.count; ++k) {
      const int cn = corner_node(ct, k, c.nodes.ND);
      if (!in_piece(cn, p)) continue;
      b.D[at(cn - p.r1 + 1, cn - p.c1 + 1, b.ld)] += ct.term(k);
      double jump = 0.0;
      if (!corner_scale_jump(c, cn, q, jump)) return kNearCornerRegrade;
      b.T[at(cn - p.r1 + 1, cn - p.c1 + 1, b.ld)] -= jump;
    }
    return 0;
  };
  return Kind{at_point, accumulate, finish, 3};
}

// Copies the blocks of a finished piece over the matrices (count of them).
void copy_blocks(int count, const WindowPiece& p, const Blocks& b, cplx* V, cplx* D, cplx* T, int N) {
  copy_piece(p, b.ld, b.V, V, N);
  copy_piece(p, b.ld, b.D, D, N);
  if (count > 2) copy_piece(p, b.ld, b.T, T, N);
}

}  // namespace

int FILECK1(const CornerWindowCall& c, int medium, WindowPiece p, cplx* bV, cplx* bD, int side) {
  const double q = c.setup->corners.refinement(1);
  return piece_rows(c, p, side, q, medium_kind(c, medium), Blocks{bV, bD, nullptr, 2 * c.m + 1});
}

int FILINCECK1(const CornerWindowCall& c, WindowPiece p, cplx* bV, cplx* bD, int side) {
  const double q = c.setup->corners.refinement(1);
  return piece_rows(c, p, side, q, interior_kind(c), Blocks{bV, bD, nullptr, 2 * c.m + 1});
}

int FILECK3(const CornerWindowCall& c, WindowPiece p, cplx* bV, cplx* bD, cplx* bT, int side) {
  const double q = c.setup->corners.refinement(1);
  return piece_rows(c, p, side, q, medium1_kind(c), Blocks{bV, bD, bT, 2 * c.m + 1});
}

bool in_some_window(const CornerTable& ct, int N, int ND, int m, int j) {
  for (int k = 1; k <= ct.count; ++k) {
    const int d = ((j - corner_node(ct, k, ND)) % N + N) % N;
    if (d <= m || N - d <= m) return true;
  }
  return false;
}

bool has_next_rows(const KinkTable* kinks, int cn) {
  if (kinks == nullptr || kinks->next <= 0) return false;
  return std::any_of(kinks->corners.begin(), kinks->corners.end(),
                     [cn](const KinkedCorner& k) { return k.node == cn && k.next_rows; });
}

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
  return all_windows(
      c, medium_kind(c, medium),
      [&](const WindowPiece& p, const Blocks& b) { copy_blocks(2, p, b, V, D, nullptr, c.N); },
      medium == 2 ? c.kinks : nullptr);
}

int FILINCECK1ALL(const CornerWindowCall& c, cplx* V, cplx* D) {
  return all_windows(
      c, interior_kind(c), [&](const WindowPiece& p, const Blocks& b) { copy_blocks(2, p, b, V, D, nullptr, c.N); },
      c.kinks);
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
  window_rows_to_trapezoid(c.setup->corners, c.N, c.nodes.ND, c.m, T, c.N);
  return all_windows(
      c, medium1_kind(c), [&](const WindowPiece& p, const Blocks& b) { copy_blocks(3, p, b, V, D, T, c.N); }, nullptr);
}

}  // namespace grating
