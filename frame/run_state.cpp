// Checks against the run state (the record itself is part of the
// library's LibraryState).
#include "frame/run_state.hpp"

#include <string>

#include "common/errors.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"

namespace grating {
void check_host_orders(int n_top, int n_bottom) {
  const RunState& s = run_state();
  if (n_top <= s.host_orders_top && n_bottom <= s.host_orders_bottom) return;
  const std::string msg = "More propagating orders than count_orders gives for the record: top: " +
                          int_text(n_top) + " (" + int_text(s.host_orders_top) + ")  bottom: " +
                          int_text(n_bottom) + " (" + int_text(s.host_orders_bottom) + ")";
  fatal_with_log(msg.c_str(), status::kOrdersBeyondHostArrays);
}
}  // namespace grating
