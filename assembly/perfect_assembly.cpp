// Perfect-conductor assembly: the graded-mesh fill of the medium above with
// medium index 1, D - I, and the copy of both blocks into the caller's work
// matrix as [V | D - I].
#include "assembly/perfect_assembly.hpp"

#include <algorithm>
#include <cstdint>

#include "assembly/corner_quadrature.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/near_quadrature.hpp"
#include "assembly/spline_fills.hpp"
#include "common/array_helpers.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "kernels/ewald.hpp"

namespace grating {

int FILPERF(PerfectAssembly& a) {
  const int N = a.N;
  if (N < 1) return 0;
  const std::complex<double> kappa1 = a.q * a.m1;
  const GradedFillSetup setup = a.graded();

  // The Ewald sums see the Bloch number u + (fractional shift) of medium 1.
  const KernelMedium& upper = a.kernels->upper;
  const double shift = upper.u + a.kernels->alpha;
  EwaldRecords ew;
  if (upper.complexFlag == 1) {
    EWALDINITC(kappa1, shift, ew.complex, ew.counts, ew.coeffsComplex, a.eps);
  } else {
    EWALDINITR(kappa1.real(), shift, ew.real, ew.counts, ew.coeffs, a.eps);
  }
  // The spline fill and the corner windows keep their point lists in
  // `work` (38N values) until the copy below, the windows their blocks in
  // zmod.
  CornerWindowCall c;
  const bool windows = !a.spline && a.corners->count > 0 && a.m > 0;
  const std::int64_t size = a.work_size > 0 ? a.work_size : 2LL * N * N;
  if ((a.spline || windows) && !cardinal_call(a, a.work, size, 2, kappa1, kappa1, ew, setup, c))
    return a.spline ? kNearQuadCapacity : kNearCornerCapacity;
  if (a.spline) {
    const int st = FILSPLINE1(c, 1, a.V, a.D);
    if (st != 0) return st;
  } else {
    // The fill reads only the wave number of the medium it fills.
    const int st = FILMATRIX1(1, N, a.nodes, a.Wlog, {kappa1, kappa1, a.table1, a.table2}, a.V, a.D, ew, setup);
    if (st != 0) return st;
    if (windows) {
      const int wst = FILECK1ALL(c, 1, a.V, a.D);
      if (wst != 0) return wst;
    }
  }
  ADDIDENT(N, -1.0, a.D);
  if (a.timer != nullptr) {
    float system = 0.0f;
    ADDTIME(*a.timer, system);
  }
  const std::int64_t n2 = static_cast<std::int64_t>(N) * N;
  std::copy_n(a.V, n2, a.work);
  std::copy_n(a.D, n2, a.work + n2);
  return 0;
}

}  // namespace grating
