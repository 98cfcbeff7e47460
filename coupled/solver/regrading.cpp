// The grading retry of a cornered profile (see regrading.hpp).
#include "coupled/solver/regrading.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "coupled/geometry/coupled_setups.hpp"

namespace grating::coupled {

// Alternates the corner quadrature with rebuilds of the node table until the quadrature succeeds,
// a rebuild fails, or no lowering of the exponent is left.
int regrade_corners(ProfileSlot& slot, const SplineCurve& spline, int n, Mat1<double> table, int l,
                    const std::function<int()>& quadrature) {
  for (int st = quadrature(); st != 0; st = quadrature()) {
    // Tested before the rebuild, so a failure at q = 1 returns the quadrature's own status.
    if (slot.q <= 1.0) return st;
    if (const int built = PROFNODETAB(slot, spline, n, table); built != 0) return built;
    // Printed after PROFNODETAB, so slot.q is already the lowered exponent.
    const std::string line = fmt::Record().A("refinement changed to").F(slot.q, 6, 3).I(l, 3);
    units().write_record(UnitRegistry::kConsole, line);
  }
  return 0;
}

}  // namespace grating::coupled
