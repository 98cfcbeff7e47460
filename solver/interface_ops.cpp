// The dense solves of one interface system (SOLVESYS) and the solver's two
// small checks: the discretisation against the media (DISCRCHECK) and an
// included body that repeats the previous one (SAMELAYER).
#include <cmath>

#include "common/lapack.hpp"
#include "common/status_codes.hpp"
#include "solver/interface_ops.hpp"

namespace grating {

namespace {

// One LU solve of order n on the block A (leading dimension lda) with nrhs
// right-hand sides in B (leading dimension ldb): factorise unless reuse.
int solve_block(bool factorise, int n, int nrhs, cplx* A, int lda, int32_t* ipiv, cplx* B, int ldb) {
  int info = 0;
  if (factorise) {
    zgesv_(&n, &nrhs, A, &lda, ipiv, B, &ldb, &info);
  } else {
    zgetrs_("N", &n, &nrhs, A, &lda, ipiv, B, &ldb, &info);
  }
  return info;
}

}  // namespace

int SOLVESYS(bool second, bool reuse, int N, int M1, int M2, int32_t* ipiv, double gamma, cplx* S,
             cplx* B1, cplx* B2, int scratch_unit) {
  if (N < 1) return 0;
  const int N2 = 2 * N;
  int info = 0;
  // Every failure ends the routine at once, also a failing substitution on
  // kept factors, so that no later step can report success over it.
  if (gamma != 0.0) {
    if ((info = solve_block(!reuse, N2, 2 * M1, S, N2, ipiv, B1, N2)) != 0) return info;
    if (CANCELCHECK(info, scratch_unit) != 0) return info;
    if (second && (info = solve_block(false, N2, 2 * M2, S, N2, ipiv, B2, N2)) != 0) return info;
    return 0;
  }
  // Classical mounting: E_z and B_z decouple; S11 and S22 are factorised on
  // their own, with pivots 1..N and N+1..2N.
  cplx* S22 = S + static_cast<std::int64_t>(N) * N2 + N;
  const std::int64_t pol2_1 = static_cast<std::int64_t>(M1) * N2 + N;
  const std::int64_t pol2_2 = static_cast<std::int64_t>(M2) * N2 + N;
  if ((info = solve_block(!reuse, N, M1, S, N2, ipiv, B1, N2)) != 0) return info;
  if (CANCELCHECK(info, scratch_unit) != 0) return info;
  if (second && (info = solve_block(false, N, M2, S, N2, ipiv, B2, N2)) != 0) return info;
  if (CANCELCHECK(info, scratch_unit) != 0) return info;
  if ((info = solve_block(!reuse, N, M1, S22, N2, ipiv + N, B1 + pol2_1, N2)) != 0) return info;
  if (CANCELCHECK(info, scratch_unit) != 0) return info;
  if (second && (info = solve_block(false, N, M2, S22, N2, ipiv + N, B2 + pol2_2, N2)) != 0) return info;
  return 0;
}

int DISCRCHECK(int n, double kappa2, double alpha, cplx q_upper, cplx q_lower, int pc_upper,
               int pc_lower) {
  // sqrt(kappa2 Re q) is the largest |alpha + j| of a propagating order; n
  // nodes must exceed it (2n with the modulus, which also covers absorbing
  // and evanescent media). A bound equal to n passes.
  const double x = std::abs(alpha) + 1.0;
  auto too_coarse = [&](cplx q) {
    if (q.real() > 0 && n < x + std::sqrt(kappa2 * q.real())) return true;
    return 2.0 * n < x + std::sqrt(kappa2 * std::abs(q));
  };
  if (pc_upper != 1 && too_coarse(q_upper)) return -1;
  if (pc_lower != 1 && too_coarse(q_lower)) return -2;
  return 0;
}

bool SAMELAYER(bool& identical, int n, const double* T1, const double* T2, cplx a1, cplx b1,
               cplx a2, cplx b2, double tol) {
  identical = false;
  // Written as "not within tolerance" so that a NaN never counts as equal.
  auto differs = [tol](double d) { return !(std::abs(d) <= tol); };
  if (!(std::abs(a1 - b1) <= tol) || !(std::abs(a2 - b2) <= tol)) return false;
  if (n < 1) return false;
  const double dx = T1[0] - T2[0];
  const double dy = T1[n] - T2[n];
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  for (int i = 1; i < n; ++i)
    if (differs(T1[i] - dx - T2[i])) return false;
  for (int i = 1; i < n; ++i)
    if (differs(T1[n + i] - dy - T2[n + i])) return false;
  identical = !differs(dx) && !differs(dy);
  return true;
}

}  // namespace grating
