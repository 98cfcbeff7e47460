// The cancellation poll. abort_dll closes the geometry scratch unit from the
// host's thread; asking the unit registry whether it is still open is the
// only contact between the two threads, and the registry's own lock makes
// the question safe while the unit is being closed.
#include "common/cancel_check.hpp"

#include "common/errors.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"

namespace grating {

int CANCELCHECK(int& status, int unit) {
  if (units().is_open(unit)) return status;
  status = status::kCancelled;
  return status;
}

bool check_pass_cancelled() { return !units().is_open(unit_table().input.load()); }

void stop_cancelled() { fatal_with_log("computation cancelled on demand", status::kCancelled); }

}  // namespace grating
