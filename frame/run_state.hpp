// Process-wide settings of one run that the host driver sets and the run
// frame reads: the kernel accuracy of the kernel line.
#pragma once

namespace grating {

struct RunState {
  double kernel_accuracy = 1e-8;  // the sweep frame raises it to at least 1e-15
};
RunState& run_state();

}  // namespace grating
