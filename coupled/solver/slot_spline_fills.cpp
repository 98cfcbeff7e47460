// quelmara's spline fills: the fills of one profile place ostrelin's spline
// blocks, run on the slot's curve; the coupling of two profiles runs one
// QUADPQ rule per target node, the kernel at its points in parallel and the
// accumulation on the calling thread in a fixed order (about 4 updates a
// point against one kernel call), so the blocks do not depend on the team.
#include "coupled/solver/slot_spline_fills.hpp"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "assembly/cardinal_rows.hpp"
#include "assembly/lagrange3.hpp"
#include "assembly/spline_fills.hpp"
#include "coupled/solver/slot_fills.hpp"
#include "coupled/solver/spline_quadrature.hpp"

namespace grating::coupled {
namespace {

using cardinal::FirstStatus;
using cardinal::Point;

std::size_t at(int32_t row, int32_t col, int32_t ld) {
  return static_cast<std::size_t>(row - 1) + static_cast<std::size_t>(col - 1) * static_cast<std::size_t>(ld);
}

void clear(std::size_t count, cplx* A) { std::fill_n(A, count, cplx(0.0)); }

std::size_t square(int32_t n) { return static_cast<std::size_t>(n) * static_cast<std::size_t>(n); }

// The call with the second medium in the first medium's place, for
// ostrelin's fills that read the first medium.
struct SecondAsFirst {
  KernelCommon kc;
  GradedFillSetup setup;
  CornerWindowCall call;
  explicit SecondAsFirst(const CornerWindowCall& c)
      : kc(second_as_first(c.setup->kernels)), setup{kc, c.setup->corners, c.setup->eps}, call(c) {
    call.kappa1 = c.kappa2;
    call.table1 = c.table2;
    call.setup = &setup;
  }
  SecondAsFirst(const SecondAsFirst&) = delete;
  SecondAsFirst& operator=(const SecondAsFirst&) = delete;
};

// Mode 1 on the call as given: V negated, K := -D and T in 2n-row arrays.
int32_t first_medium_blocks(const CornerWindowCall& c, bool* flags, cplx* V, cplx* K, cplx* T) {
  const int32_t n = c.N;
  clear(square(n), V);
  clear(2 * square(n), K);
  clear(2 * square(n), T);
  std::vector<cplx> d(square(n)), t(square(n));
  const int32_t st = grating::FILSPLINE3(c, V, d.data(), t.data(), flags);
  if (st != 0) {
    clear(square(n), V);
    return st;
  }
  negate_block(n, V);
  place_block(n, -1.0, d.data(), 2 * n, K);
  place_block(n, 1.0, t.data(), 2 * n, T);
  return 0;
}

}  // namespace

int32_t FILSPLINE3(int32_t mode, const CornerWindowCall& c, bool* corner_flags, cplx* V, cplx* K, cplx* T) {
  const int32_t n = c.N;
  if (mode != 2) return first_medium_blocks(c, corner_flags, V, K, T);
  clear(square(n), V);
  clear(2 * square(n), K);
  std::vector<cplx> d(square(n));
  if (corner_flags != nullptr) {
    cardinal::CornerWalk walk(c.setup->corners, c.nodes.ND, n, 1);
    for (int32_t j = 1; j <= n; ++j) corner_flags[j - 1] = walk.take(j);
  }
  const int32_t st = FILSPLINE1(c, 2, V, d.data());
  if (st != 0) {
    clear(square(n), V);
    return st;
  }
  negate_block(n, V);
  place_block(n, 1.0, d.data(), 2 * n, K);
  return 0;
}

int32_t FILSPLINEVK(const CornerWindowCall& c, cplx* V, cplx* K) {
  const SecondAsFirst s(c);
  const int32_t st = FILSPLINE1(s.call, 1, V, K);
  if (st != 0) {
    clear(square(c.N), V);
    clear(square(c.N), K);
    return st;
  }
  negate_block(c.N, V);
  negate_block(c.N, K);
  return 0;
}

int32_t FILSPLINEVKHDOWN(const CornerWindowCall& c, bool* corner_flags, cplx* V, cplx* K, cplx* T) {
  const SecondAsFirst s(c);
  return first_medium_blocks(s.call, corner_flags, V, K, T);
}

int32_t FILPQSPLINE(bool pq, const CornerWindowCall& c, const ProfilePair& pair, cplx* A, cplx* B, cplx* Tpq) {
  const int32_t np = pair.np, nq = pair.nq;
  if (pq) {
    clear(2 * static_cast<std::size_t>(nq) * static_cast<std::size_t>(np), B);
    clear(2 * static_cast<std::size_t>(nq) * static_cast<std::size_t>(np), Tpq);
  } else {
    clear(static_cast<std::size_t>(nq) * static_cast<std::size_t>(np), A);
  }
  if (np < 1 || nq < 1) return 0;
  // Targets on one profile, panels on the other.
  const NodeView& targets = pq ? pair.q : pair.p;
  const int32_t nt = pq ? nq : np;
  const int32_t ns = pq ? np : nq;
  CornerWindowCall panel_call = c;
  panel_call.curve = pq ? pair.curve_p : pair.curve_q;
  const NearCurve& curve = *panel_call.curve;
  const cardinal::Medium m = cardinal::medium_of(c, 2);
  const CornerPoints& P = c.points;
  const NearRule rule(P.M, P.tau, P.wV, P.panel, P.wD);
  const double q1 = curve.q1();

  for (int32_t j = 1; j <= nt; ++j) {
    const double x = targets.x(j), y = targets.y(j), ox = targets.xp(j), oy = targets.yp(j);
    int count = 0;
    const int qst = QUADPQ(curve, ns, x, y, rule, count);
    if (qst != 0) return qst;

    FirstStatus failed;
#pragma omp parallel for schedule(static)
    for (int k = 0; k < count; ++k) {
      if (failed.failed()) continue;
      Point s;
      if (!cardinal::curve_at(panel_call, P.tau[k], q1, s)) {
        failed.set(kNearQuadRegrade);
        continue;
      }
      int kst;
      if (pq) {
        KernelValues6 v;
        kst = cardinal::kernel6(m, 0, x - s.x, y - s.y, s.xp, s.yp, ox, oy, v);
        P.G1[k] = v(1);
        P.G2[k] = v(2);
        P.G5[k] = v(5);
      } else {
        KernelValues4 v;
        kst = cardinal::kernel4(m, 0, x - s.x, y - s.y, s.xp, s.yp, ox, oy, v);
        P.G1[k] = v(1);
      }
      if (kst != 0) failed.set(kst);
    }
    if (failed.failed()) return failed.get();

    // The cardinal functions of the source grid that are nonzero on the
    // point's interval m: nodes m .. m + 3 taken cyclically (node 0 is n).
    for (int k = 0; k < count; ++k) {
      const double tau = P.tau[k], w = P.wV[k];
      for (int s = 0; s < 4; ++s) {
        const int32_t i = (P.panel[k] + s - 1 + ns) % ns + 1;
        const double wl = w * LAGRANGE3(ns, i, tau);
        if (pq) {
          B[at(j, i, 2 * nq)] -= wl * P.G2[k];
          B[at(nq + j, i, 2 * nq)] -= wl * P.G1[k];
          Tpq[at(j, i, 2 * nq)] += wl * P.G5[k];
        } else {
          A[at(i, j, nq)] -= wl * P.G1[k];
        }
      }
    }
  }
  return 0;
}

}  // namespace grating::coupled
