// This library's run state.
#include "frame/run_state.hpp"

namespace grating {
RunState& run_state() {
  static RunState state;
  return state;
}
}  // namespace grating
