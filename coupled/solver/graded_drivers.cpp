// The operator drivers of curved graded-mesh profiles (see graded_drivers.hpp).
#include "coupled/solver/graded_drivers.hpp"

#include <algorithm>
#include <cstdint>

#include "assembly/corner_kink.hpp"
#include "common/array_helpers.hpp"
#include "common/cancel_check.hpp"
#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "coupled/solver/flat_drivers.hpp"

namespace grating::coupled {
namespace {

template <class T>
T* col(T* A, int ld, int j) {
  return A + static_cast<std::int64_t>(j) * ld;
}

GradedFillSetup fill_setup(const GradedProfile& p, const GradedMedia& m) {
  return GradedFillSetup{*m.kernels, *p.corners, m.eps};
}

enum Timer { kKernels = 0, kMatrix = 3, kInversion = 4 };
void charge(const GradedMedia& m, Timer t) {
  if (m.charge) m.charge(t);
}

// Corner windows: the windowed corner corrections overwrite the corner
// windows of the blocks a fill has just written, before anything combines
// them or adds an identity. They run right behind the fill of each driver
// below when the profile's corner count times imod is positive:
// ECKDRIVER3 in LAYEROP and TWOPROFOP, ECKDRIVERHDOWN in HDOWNOP (the lower
// slot's curve and corners), and the serial corner step ECKSERIAL1 on the
// FILVK blocks V and K in SINGLELAYEROP.
bool windowed(const GradedProfile& p) {
  return p.corner_work != nullptr && p.imod > 0 && p.corners != nullptr && p.corners->count > 0;
}

// ---- Spline collocation -------------------------------------------------
// The fills of a spline profile take the cardinal-function call record: the
// profile's node table and curve, both media, the Ewald records of the
// medium being filled and the point lists carved from the media's point
// work, for `cap` nodes (8 cap points).
struct SplineCall {
  GradedFillSetup setup;
  CornerWindowCall c;
  bool fits = false;
  SplineCall(const GradedProfile& p, const GradedMedia& m, const EwaldRecords& ew, int cap)
      : setup{*m.kernels, *p.corners, m.eps} {
    fits = cardinal_call(m.points, m.points_size, m, cap, p.nodes(), 0, nullptr, ew, setup, c);
    c.N = p.n;
    c.curve = p.spline;
  }
  SplineCall(const SplineCall&) = delete;
  SplineCall& operator=(const SplineCall&) = delete;
};

// FILSPLINE3 of profile p: mode 2 the second medium (V, K'), mode 1 the
// first (V, K, T).
int spline_blocks(int mode, const GradedProfile& p, const GradedMedia& m, cplx* V, cplx* K, cplx* T) {
  const SplineCall s(p, m, mode == 2 ? *m.ew2 : *m.ew1, p.n);
  if (!s.fits) return status::kQuelSolverNoMemory;
  return FILSPLINE3(mode, s.c, nullptr, V, K, T);
}

int spline_vk(const GradedProfile& p, const GradedMedia& m, cplx* V, cplx* K) {
  const SplineCall s(p, m, *m.ew2, p.n);
  if (!s.fits) return status::kQuelSolverNoMemory;
  return FILSPLINEVK(s.c, V, K);
}

int spline_hdown(const GradedProfile& b, const GradedMedia& m, cplx* V, cplx* K, cplx* T) {
  const SplineCall s(b, m, *m.ew2, b.n);
  if (!s.fits) return status::kQuelSolverNoMemory;
  return FILSPLINEVKHDOWN(s.c, nullptr, V, K, T);
}

// The coupling blocks of b (below) and a when either is a spline profile:
// the blocks with sources on a spline profile from FILPQSPLINE, the others
// from FILPQMATRIX3, in the order both spline: Q then the b blocks; b
// spline: Q (graded) then the b blocks; a spline: the b blocks (graded)
// then Q. A poll follows every fill. The point lists take all the work
// holds: the rule of a target near the other profile grows with its
// nearness, not with either node count.
int spline_pair(const GradedProfile& b, const GradedProfile& a, const GradedMedia& m, cplx* B38, cplx* B41,
                int unit) {
  const SplineCall s(b, m, *m.ew2, static_cast<int>(std::min<std::int64_t>(m.points_size / 38, 1 << 28)));
  if (!s.fits) return status::kQuelSolverNoMemory;
  const int la = 2 * a.n;
  const ProfilePair pair{b.n, a.n, NodeView{b.table, b.LD, b.ND}, NodeView{a.table, a.LD, a.ND}, b.spline, a.spline};
  auto graded = [&](bool pq, bool qp) {
    return FILPQMATRIX3(pq, qp, pair, m.kappa2, m.table2, {B41, B38, col(B38, la, b.n)}, *m.ew2, fill_setup(b, m));
  };
  auto b_blocks = [&] {
    return b.spline ? FILPQSPLINE(true, s.c, pair, nullptr, B38, col(B38, la, b.n)) : graded(true, false);
  };
  auto q_block = [&] { return a.spline ? FILPQSPLINE(false, s.c, pair, B41, nullptr, nullptr) : graded(false, true); };
  int status = 0;
  const bool q_first = b.spline;
  if ((status = q_first ? q_block() : b_blocks()) != 0) return status;
  if (CANCELCHECK(status, unit) != 0) return status;
  if ((status = q_first ? b_blocks() : q_block()) != 0) return status;
  CANCELCHECK(status, unit);
  return status;
}

}  // namespace

void LAYEROP(bool classical, const GradedProfile& p, const GradedMedia& m, cplx* B39, cplx* B40, cplx* B41,
             cplx* B42, int& status, int unit) {
  status = 0;
  const int n = p.n, ld = 2 * n;
  status = p.spline ? spline_blocks(2, p, m, B41, B42, nullptr)
                    : QUELFILMATRIX3(2, n, p.nodes(), m.Wlog, m.Wcot, m, {B41, B42, nullptr}, *m.ew2, fill_setup(p, m));
  if (status == 0 && windowed(p))
    status = ECKDRIVER3(2, {n, p.nodes(), p.imod}, m, {B41, B42, nullptr}, *m.ew2, fill_setup(p, m), *p.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, -1.0, B42);
  // The nodes next to a corner hold the density with its corrected weight
  // (assembly/corner_kink.hpp), as the windows of ECKDRIVER3 assumed.
  if (windowed(p))
    scale_kink_columns(kink_table(*p.corners, n, p.ND, p.imod, kink_next_rows(m.kappa2)), B41, n, B42, ld);
  charge(m, kKernels);
  for (int j = 0; j < n; ++j) {
    for (int q = 0; q < 2; ++q) {
      std::copy_n(col(B41, n, j), n, col(B39, ld, q * n + j) + q * n);
      std::copy_n(col(B42, ld, j), n, col(B40, ld, q * n + j) + q * n);
      if (!classical) {
        std::fill_n(col(B39, ld, q * n + j) + (1 - q) * n, n, cplx(0, 0));
        std::fill_n(col(B40, ld, q * n + j) + (1 - q) * n, n, cplx(0, 0));
      }
    }
  }
}

void TWOPROFOP(bool classical, const GradedProfile& p, const GradedMedia& m, const Coupling& c, const SolverBlocks& k,
               int& status, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42;
  status = 0;
  const int n = p.n, ld = 2 * n;
  status = p.spline ? spline_blocks(1, p, m, B41, B42, col(B42, ld, n))
                    : QUELFILMATRIX3(1, n, p.nodes(), m.Wlog, m.Wcot, m, {B41, B42, col(B42, ld, n)}, *m.ew1,
                                     fill_setup(p, m));
  if (status == 0 && windowed(p))
    status =
        ECKDRIVER3(1, {n, p.nodes(), p.imod}, m, {B41, B42, col(B42, ld, n)}, *m.ew1, fill_setup(p, m), *p.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, 1.0, B42);
  charge(m, kKernels);
  BLOCKELIM(classical, n, n, status, c, B38, k.B39, k.B40, B41, B42, unit);
  charge(m, kMatrix);
}

void HDOWNOP(bool classical, const GradedProfile& b, const GradedMedia& m, const Coupling& c, const SolverBlocks& k,
             int* ipiv, int& info, int& status, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42;
  status = 0;
  info = 0;
  const int n = b.n, ld = 2 * n;
  status = b.spline ? spline_hdown(b, m, B41, B38, col(B38, ld, n))
                    : QUELFILVKHDOWN3(n, b.nodes(), m.Wlog, m.Wcot, m.kappa2, m.table2, {B41, B38, col(B38, ld, n)},
                                      *m.ew2, fill_setup(b, m));
  if (status == 0 && windowed(b))
    status = ECKDRIVERHDOWN({n, b.nodes(), b.imod}, m.kappa2, m.table2, {B41, B38, col(B38, ld, n)}, *m.ew2,
                            fill_setup(b, m), *b.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, 1.0, B38);
  charge(m, kKernels);
  BLOCKELIM(classical, n, n, status, c, B42, k.B39, k.B40, B41, B38, unit);
  charge(m, kMatrix);
  if (status != 0) return;
  invert_coupling(classical, n, B42, ipiv, B38, info, unit);
  charge(m, kInversion);
}

void SINGLELAYEROP(bool classical, const GradedProfile& p, const GradedMedia& m, cplx* B39, cplx* B40, cplx* B41,
                   cplx* B42, int* ipiv, int& info, int& status, int unit) {
  status = 0;
  info = 0;
  const int n = p.n;
  cplx* E = B42 + static_cast<std::int64_t>(n) * n;
  status = p.spline ? spline_vk(p, m, B41, E)
                    : FILVK(n, p.nodes(), m.Wlog, m.kappa2, m.table2, B41, E, *m.ew2, fill_setup(p, m));
  if (status == 0 && windowed(p))
    status = ECKSERIAL1({n, p.nodes(), p.imod}, m.kappa2, m.table2, {B41, E}, *m.ew2, fill_setup(p, m), *p.corner_work);
  if (status != 0) return;
  ADDIDENT(n, n, 1.0, E);
  if (CANCELCHECK(status, unit) != 0) return;
  charge(m, kKernels);
  add_to_diagonal_quarters(n, B41, B39);
  INVBLOCK(n, n, B41, n, ipiv, B42, info, unit);
  charge(m, kInversion);
  if (info == status::kCancelled) {
    status = info;
    return;
  }
  if (info != 0) return;
  const cplx one(1, 0), zero(0, 0);
  zgemm_("N", "N", &n, &n, &n, &one, B41, &n, E, &n, &zero, B42, &n);
  if (CANCELCHECK(status, unit) != 0) return;
  layer_map(classical, n, B42, B39, B40);
}

void PQOP(bool classical, const GradedProfile& b, const GradedProfile& a, int slot, VectorPool& pool,
          const GradedMedia& m, const SolverBlocks& k, int& status, int unit) {
  cplx *B38 = k.B38, *B41 = k.B41, *B42 = k.B42;
  status = 0;
  const int la = 2 * a.n;
  if (b.spline || a.spline) {
    status = spline_pair(b, a, m, B38, B41, unit);
    if (status != 0) return;
  } else {
    status = FILPQMATRIX3(true, true, ProfilePair{.np = b.n, .nq = a.n, .p = b.nodes(), .q = a.nodes()}, m.kappa2,
                          m.table2, {B41, B38, col(B38, la, b.n)}, *m.ew2, fill_setup(b, m));
  }
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  charge(m, kKernels);
  couple_pair(classical, b.n, a.n, slot, pool, B38, B41, B42, status);
}

}  // namespace grating::coupled
