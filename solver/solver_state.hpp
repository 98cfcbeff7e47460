// ostrelin's process-wide solver record: the perfect-conductor words of cover
// and substrate (set by the sweep frame before every solve and results call)
// and the kernel set-up of the interface being handled, which the material
// lines and the next interface read after the solver has set it.
#pragma once
#include <atomic>

#include "kernels/kernel_records.hpp"

namespace grating {

struct SolverState {
  std::atomic<int> pc_switch_top{0};
  std::atomic<int> pc_switch_bottom{0};
  KernelCommon kernels;
};
SolverState& solver_state();

}  // namespace grating
