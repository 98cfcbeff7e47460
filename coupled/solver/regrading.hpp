// The grading retry of a cornered profile. The corner quadrature of the
// correction windows needs steps next to a corner that move the point by
// more than the rounding of its coordinates; a strongly graded profile on a
// fine mesh may not give them. The solver then lowers the grading exponent
// and rebuilds the node table until the quadrature copes. The exponent
// never falls below 1, so the retry ends: when q = 1 fails as well, that
// status is the outcome.
#pragma once
#include <functional>

#include "common/array_view.hpp"
#include "coupled/geometry/coupled_profiles.hpp"

namespace grating::coupled {

// Runs `quadrature` (0 when the corner quadrature of the profile's windows
// copes) and, while it does not, lowers the slot's exponent with PROFNODETAB
// (a spline profile is rebuilt from `spline`, never as the polygon of its
// corners), rebuilds the n-row table and writes "refinement changed to"
// with the new exponent and the profile number l to the console. Returns
// 0, the quadrature's last status once q = 1 has failed too, or the status
// of a table build that failed.
int regrade_corners(ProfileSlot& slot, const SplineCurve& spline, int n, Mat1<double> table, int l,
                    const std::function<int()>& quadrature);

}  // namespace grating::coupled
