// The operator drivers of curved graded-mesh profiles (see graded_drivers.hpp).
#include "coupled/solver/graded_drivers.hpp"

#include <algorithm>
#include <cstdint>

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

}  // namespace

void LAYEROP(bool classical, const GradedProfile& p, const GradedMedia& m, cplx* B39, cplx* B40, cplx* B41,
             cplx* B42, int& status, int unit) {
  status = 0;
  const int n = p.n, ld = 2 * n;
  status = QUELFILMATRIX3(2, n, p.LD, p.ND, p.table, m.Wlog, m.Wcot, m.a1, m.a2, m.rayleigh1, m.rayleigh2, B41,
                          B42, nullptr, *m.ew2, fill_setup(p, m));
  if (status == 0 && windowed(p))
    status = ECKDRIVER3(2, n, p.LD, p.ND, p.imod, p.table, m.a1, m.a2, m.rayleigh1, m.rayleigh2, B41, B42, nullptr,
                        *m.ew2, fill_setup(p, m), *p.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, -1.0, B42);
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

void TWOPROFOP(bool classical, const GradedProfile& p, const GradedMedia& m, const Coupling& c, cplx* B38,
               const cplx* B39, const cplx* B40, cplx* B41, cplx* B42, int& status, int unit) {
  status = 0;
  const int n = p.n, ld = 2 * n;
  status = QUELFILMATRIX3(1, n, p.LD, p.ND, p.table, m.Wlog, m.Wcot, m.a1, m.a2, m.rayleigh1, m.rayleigh2, B41,
                          B42, col(B42, ld, n), *m.ew1, fill_setup(p, m));
  if (status == 0 && windowed(p))
    status = ECKDRIVER3(1, n, p.LD, p.ND, p.imod, p.table, m.a1, m.a2, m.rayleigh1, m.rayleigh2, B41, B42,
                        col(B42, ld, n), *m.ew1, fill_setup(p, m), *p.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, 1.0, B42);
  charge(m, kKernels);
  BLOCKELIM(classical, n, n, status, c, B38, B39, B40, B41, B42, unit);
  charge(m, kMatrix);
}

void HDOWNOP(bool classical, const GradedProfile& b, const GradedMedia& m, const Coupling& c, cplx* B42,
             const cplx* B39, const cplx* B40, cplx* B41, cplx* B38, int* ipiv, int& info, int& status, int unit) {
  status = 0;
  info = 0;
  const int n = b.n, ld = 2 * n;
  status = QUELFILVKHDOWN3(n, b.LD, b.ND, b.table, m.Wlog, m.Wcot, m.a2, m.rayleigh2, B41, B38, col(B38, ld, n),
                           *m.ew2, fill_setup(b, m));
  if (status == 0 && windowed(b))
    status = ECKDRIVERHDOWN(n, b.LD, b.ND, b.imod, b.table, m.a2, m.rayleigh2, B41, B38, col(B38, ld, n), *m.ew2,
                            fill_setup(b, m), *b.corner_work);
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, ld, 1.0, B38);
  charge(m, kKernels);
  BLOCKELIM(classical, n, n, status, c, B42, B39, B40, B41, B38, unit);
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
  status = FILVK(n, p.LD, p.ND, p.table, m.Wlog, m.a2, m.rayleigh2, B41, E, *m.ew2, fill_setup(p, m));
  if (status == 0 && windowed(p))
    status = ECKSERIAL1(n, p.LD, p.ND, p.imod, p.table, m.a2, m.rayleigh2, B41, E, *m.ew2, fill_setup(p, m),
                        *p.corner_work);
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
          const GradedMedia& m, cplx* B38, cplx* B41, cplx* B42, int& status, int unit) {
  status = 0;
  const int la = 2 * a.n;
  status = FILPQMATRIX3(true, true, b.n, b.LD, b.ND, a.n, a.LD, a.ND, b.table, a.table, m.a2, m.rayleigh2, B41, B38,
                        col(B38, la, b.n), *m.ew2, fill_setup(b, m));
  if (status != 0) return;
  if (CANCELCHECK(status, unit) != 0) return;
  charge(m, kKernels);
  couple_pair(classical, b.n, a.n, slot, pool, B38, B41, B42, status);
}

}  // namespace grating::coupled
