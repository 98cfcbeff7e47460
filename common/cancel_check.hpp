// The cancellation poll: the run's geometry scratch unit stays open while a
// computation may go on; abort_dll closes it from the host's thread, and the
// next poll between two heavy steps turns that into a status.
#pragma once

namespace grating {

// status unchanged while the unit is open; status::kCancelled otherwise.
int CANCELCHECK(int& status, int unit);


}  // namespace grating
