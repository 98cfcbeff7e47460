// The solver as the sweep frame reaches it, with the host's kernel accuracy
// (1e-8, fixed by the host's kernel line) replaced by one a slow check
// chooses: set kernel_accuracy_override(), put solver_with_accuracy in the
// frame's solver entries, and reset both in TearDown.
#pragma once
#include "solver/scatsolv.hpp"

namespace grating::testing_host {

// The accuracy handed to the solver (0: the host's line).
inline double& kernel_accuracy_override() {
  static double accuracy = 0.0;
  return accuracy;
}

inline void solver_with_accuracy(LevelCall& call, LevelArrays& arrays) {
  if (kernel_accuracy_override() > 0.0) call.eps = kernel_accuracy_override();
  SCATSOLV(call, arrays);
}

}  // namespace grating::testing_host
