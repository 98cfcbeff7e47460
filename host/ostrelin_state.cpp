// ostrelin's process-wide state: one record, built at the first use of any
// of its parts (see host/library_state.hpp).
#include "host/library_state.hpp"

namespace grating {
LibraryState& library_state() {
  static LibraryState state;
  return state;
}
}  // namespace grating
