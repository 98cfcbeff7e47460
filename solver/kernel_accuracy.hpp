// The accuracy the kernel series of a run are summed to: the host driver
// sets it from its kernel line, the sweep frames raise it to at least 1e-15
// and the solvers read it. The run state (frame/run_state.hpp) extends this
// record, so that a solver reads the accuracy without a header of the frame.
#pragma once

namespace grating {

struct RunAccuracy {
  double kernel_accuracy = 1e-8;
};
// The run state's accuracy record of the library this code is linked into.
RunAccuracy& run_accuracy();

}  // namespace grating
