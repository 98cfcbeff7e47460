// System assembly of one curved dielectric interface on the graded mesh:
// the fills of both media, D - I, and the products that combine them into
// the 2N x 2N system
//   S11 = D1 V2 + f2 V1 D2,  S22 = D1 V2 + f1 V1 D2,
//   S21 = f3 T1 V2,          S12 = f4 T1 V2          (conical mounting only).
// In classical mounting S12 is left holding V1 D2 and S21 is not written;
// the solve reads only the diagonal blocks then.
#include "assembly/system_assembly.hpp"

#include "assembly/body_fills.hpp"
#include "assembly/corner_kink.hpp"
#include "assembly/corner_quadrature.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/near_quadrature.hpp"
#include "assembly/spline_fills.hpp"
#include "common/array_helpers.hpp"
#include "common/cancel_check.hpp"
#include "common/lapack.hpp"
#include "common/text_utils.hpp"
#include "kernels/ewald.hpp"

namespace grating {

CouplingFactors coupling_factors(const InterfaceMaterials& m, double gamma) {
  CouplingFactors f;
  f.f1 = m.m1 * m.h2 * m.h2 / (m.m2 * m.h1 * m.h1);
  f.f2 = m.m1 * m.e2 * m.e2 / (m.m2 * m.e1 * m.e1);
  const cplx contrast = 1.0 - m.m1 / m.m2;
  f.f3 = -gamma * contrast * m.hc * m.hc / (m.h1 * m.h1);
  f.f4 = gamma * contrast * m.ec * m.ec / (m.e1 * m.e1);
  return f;
}

namespace {

// The Ewald records of one medium; only e^(2 pi i s) of the shift matters.
void ewald_setup(const KernelMedium& medium, cplx kappa2, double s, double eps, EwaldRecords& ew) {
  if (medium.complexFlag == 1) {
    EWALDINITC(kappa2, s, ew.complex, ew.counts, ew.coeffsComplex, eps);
  } else {
    EWALDINITR(kappa2.real(), s, ew.real, ew.counts, ew.coeffs, eps);
  }
}

// C := A B with A, B N x N (leading dimension N) into C (leading dimension ldc).
void product(int N, const cplx* A, const cplx* B, cplx* C, int ldc) {
  const cplx one(1.0), zero(0.0);
  zgemm_("N", "N", &N, &N, &N, &one, A, &N, B, &N, &zero, C, &ldc);
}

// The passes over whole blocks below run their columns in parallel, each
// column on one thread (BLAS-1 calls of one column are too short for the
// library to share out, and one thread could not keep up with the
// products' threads); every entry comes out the same with any team.

// Y := Y + f X on the N x N blocks of leading dimension ld, column by column.
void add_scaled_block(int N, int ld, cplx f, const cplx* X, cplx* Y) {
  const int inc = 1;
#pragma omp parallel for schedule(static)
  for (int j = 0; j < N; ++j) {
    const std::int64_t off = static_cast<std::int64_t>(j) * ld;
    zaxpy_(&N, &f, X + off, &inc, Y + off, &inc);
  }
}

// Y := f Y on the N x N block of leading dimension ld.
void scale_block(int N, int ld, cplx f, cplx* Y) {
  const int inc = 1;
#pragma omp parallel for schedule(static)
  for (int j = 0; j < N; ++j) zscal_(&N, &f, Y + static_cast<std::int64_t>(j) * ld, &inc);
}

// Y := f X on N x N blocks of leading dimension ld.
void scaled_copy_block(int N, int ld, cplx f, const cplx* X, cplx* Y) {
  const int inc = 1;
#pragma omp parallel for schedule(static)
  for (int j = 0; j < N; ++j) {
    const std::int64_t off = static_cast<std::int64_t>(j) * ld;
    zcopy_(&N, X + off, &inc, Y + off, &inc);
    zscal_(&N, &f, Y + off, &inc);
  }
}

}  // namespace

int FILSYSTEM(SystemAssembly& a) {
  const int N = a.N;
  if (N < 1) return 0;  // no nodes, no blocks
  const bool windows = !a.spline && a.corners->count > 0 && a.m > 0;
  const int N2 = 2 * N;
  const cplx kappa1 = a.q * a.mat.m1;
  const cplx kappa2 = a.q * a.mat.m2;
  const GradedFillSetup setup = a.graded();
  int status = 0;
  // The Ewald sums see the Bloch number u + (fractional shift) of each
  // medium; only exp(2 pi i s) of it enters. The corner loops read the
  // records of the medium they correct, so they run before the next set-up.
  // The corner loops and the spline fills keep their point lists in the
  // storage of S (38N values: panel numbers at complex offset 0, tau, wV,
  // wD as doubles at 2N, 6N, 10N, kernel values at 14N, 22N, 30N), the
  // corner loops their window blocks in zmod.
  EwaldRecords ew;
  CornerWindowCall corner;
  const std::int64_t s_size = a.S_size > 0 ? a.S_size : 4LL * N * N;
  if ((windows || a.spline) && !cardinal_call(a, a.S, s_size, 3, kappa1, kappa2, ew, setup, corner))
    return a.spline ? kNearQuadCapacity : kNearCornerCapacity;

  ewald_setup(a.kernels->upper, kappa1, a.kernels->upper.u + a.kernels->alpha, a.eps, ew);
  int st = a.spline ? FILSPLINE3(corner, a.V1, a.D1, a.T1)
                    : FILMATRIX3(1, N, a.nodes, a.Wlog, a.Wcot, {kappa1, kappa2, a.table1, a.table2}, a.V1, a.D1, a.T1,
                                 ew, setup);
  if (st == 0 && windows) st = FILECK3ALL(corner, a.V1, a.D1, a.T1);
  if (st != 0) return st;
  ADDIDENT(N, -1.0, a.D1);
  if (CANCELCHECK(status, a.scratch_unit) != 0) return status;

  // The single-layer density of the medium below (or of the body's
  // interior) has a kink at corners: its windows and the columns next to
  // the corners take it into account.
  const KinkTable kinks = windows ? kink_table(*a.corners, N, a.nodes.ND, a.m, kink_next_rows(kappa2)) : KinkTable{};
  corner.kinks = &kinks;
  if (a.included) {
    st = included_body_blocks(a, kappa2, windows, corner);
    if (st != 0) return st;
  } else {
    // This overwrites the medium-1 records, which are no longer needed.
    ewald_setup(a.kernels->lower, kappa2, a.kernels->lower.u + a.kernels->alpha, a.eps, ew);
    st = a.spline ? FILSPLINE1(corner, 2, a.V2, a.D2)
                  : FILMATRIX1(2, N, a.nodes, a.Wlog, {kappa1, kappa2, a.table1, a.table2}, a.V2, a.D2, ew, setup);
    if (st == 0 && windows) st = FILECK1ALL(corner, 2, a.V2, a.D2);
    if (st != 0) return st;
    ADDIDENT(N, -1.0, a.D2);
    scale_kink_columns(kinks, a.V2, N, a.D2, N);
  }
  if (CANCELCHECK(status, a.scratch_unit) != 0) return status;
  if (a.timer != nullptr) {
    float system = 0.0f;
    ADDTIME(*a.timer, system);
  }

  cplx* S11 = a.S;
  cplx* S21 = a.S + N;
  cplx* S12 = a.S + static_cast<std::int64_t>(N) * N2;
  cplx* S22 = S12 + N;
  product(N, a.D1, a.V2, S11, N2);
  if (CANCELCHECK(status, a.scratch_unit) != 0) return status;
  scaled_copy_block(N, N2, cplx(1.0), S11, S22);
  product(N, a.V1, a.D2, S12, N2);
  if (CANCELCHECK(status, a.scratch_unit) != 0) return status;

  const CouplingFactors f = coupling_factors(a.mat, a.gamma);
  add_scaled_block(N, N2, f.f1, S12, S22);
  add_scaled_block(N, N2, f.f2, S12, S11);
  if (a.gamma == 0.0) return 0;

  // Conical coupling: T1 V2 formed once in the storage of S12.
  product(N, a.T1, a.V2, S12, N2);
  if (CANCELCHECK(status, a.scratch_unit) != 0) return status;
  scaled_copy_block(N, N2, f.f3, S12, S21);
  scale_block(N, N2, f.f4, S12);
  return 0;
}

int included_body_blocks(const SystemAssembly& a, std::complex<double> kappa2, bool windows, const CornerWindowCall& corner) {
  const int N = a.N;
  int st = a.spline ? FILHANKSPLINE1(corner, kappa2, a.V2, a.D2)
                    : FILHANKEL1(N, a.nodes.LD, a.nodes.ND, a.nodes.table, a.Wlog, kappa2, *a.corners, a.V2, a.D2);
  if (st == 0 && windows) st = FILINCECK1ALL(corner, a.V2, a.D2);
  if (st != 0) return st;
  ADDIDENT(N, -1.0, a.D2);
  if (corner.kinks != nullptr) scale_kink_columns(*corner.kinks, a.V2, N, a.D2, N);
  if (a.alpha == 0.0) return 0;
  // The interior field is not quasi-periodic: its rows take the Bloch phase
  // that the stored periodic parts carry.
  for (int j = 1; j <= N; ++j) {
    const double ph = -a.alpha * a.nodes.x(j);
    const std::complex<double> e(std::cos(ph), std::sin(ph));
    zscal_(&N, &e, a.V2 + (j - 1), &N);
    zscal_(&N, &e, a.D2 + (j - 1), &N);
  }
  return 0;
}

}  // namespace grating
