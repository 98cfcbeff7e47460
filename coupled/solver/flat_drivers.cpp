// The operator drivers of flat profiles (see flat_drivers.hpp).
#include "coupled/solver/flat_drivers.hpp"

#include <algorithm>
#include <cstdint>

#include "common/array_helpers.hpp"
#include "common/cancel_check.hpp"
#include "coupled/solver/flat_operators.hpp"

namespace grating::coupled {

int BLOCKFILL(int n, const FlatMedium& lower, cplx* B39, cplx* B40, cplx* B41, cplx* B42) {
  const int st = FLATFFTOP1(n, lower.q, lower.alpha, lower.m, lower.record, B41, reinterpret_cast<double*>(B42));
  if (st != 0) return st;
  const int n2 = 2 * n;
  std::fill_n(B39, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  std::fill_n(B40, static_cast<std::int64_t>(n2) * n2, cplx(0, 0));
  for (int j = 0; j < n; ++j) {
    std::copy_n(B41 + static_cast<std::int64_t>(j) * n, n, B39 + static_cast<std::int64_t>(j) * n2);
    std::copy_n(B41 + static_cast<std::int64_t>(j) * n, n, B39 + static_cast<std::int64_t>(n + j) * n2 + n);
  }
  ADDIDENT(n2, n2, -1.0, B40);
  return 0;
}

void TWOPROFOP_FLAT(bool classical, int n, const FlatMedium& cover, const Coupling& c, cplx* B38, const cplx* B39,
                    const cplx* B40, cplx* B41, cplx* B42, int& status, int unit) {
  status = 0;
  const int n2 = 2 * n;
  // K = 0: the first n columns of B42 are cleared, so G = K + I = I.
  std::fill_n(B42, static_cast<std::int64_t>(n) * n2, cplx(0, 0));
  const int st = FLATFFTOP2(true, n, cover.q, cover.alpha, cover.m, cover.record, B41,
                            B42 + static_cast<std::int64_t>(n) * n2, reinterpret_cast<double*>(B38));
  if (st != 0) {
    status = st;
    return;
  }
  if (CANCELCHECK(status, unit) != 0) return;
  ADDIDENT(n, n2, 1.0, B42);
  BLOCKELIM(classical, n, n, status, c, B38, B39, B40, B41, B42, unit);
}

}  // namespace grating::coupled
