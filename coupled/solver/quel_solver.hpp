// quelmara's multilayer solver loop: one configuration at one
// discretisation level. It rereads the profiles from the geometry scratch,
// from the substrate upward, builds each profile's blocks against the
// profile below through the layer between them, eliminates the stack up to
// the current profile, solves the top system against the incident wave and
// leaves the reflected coefficients in call.upper and, with transmission,
// the transmitted ones in call.lower (the layout of rayleigh_coefficients).
#pragma once
#include "coupled/solver/solver_call.hpp"

namespace grating::coupled {

// Status in call.status: 0, or the code of the failure (100 scratch or
// profile set-up, 110 pool, 120 corners on a kind that cannot carry them,
// 130 order-0 anomaly, 150 k^2 - gamma^2 = 0, 155 too coarse, 160 nsum too
// small, 180 singular, 195 illegal argument, 200 a kernel that failed in a
// fill, 210 and 240 too few quadrature points at the corners of this
// profile or of the one below, 220 the spline quadrature, 230 a target on
// the adjacent profile, 300 cancelled, 420 coefficient not a number).
// call.absorbing is set when a medium below the cover absorbs.
void QUELSOLVER(SolverCall& call, SolverWork& work);

}  // namespace grating::coupled
