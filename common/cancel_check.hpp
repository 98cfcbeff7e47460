// The cancellation poll: the run's geometry scratch unit stays open while a
// computation may go on; abort_dll closes it from the host's thread, and the
// next poll between two heavy steps turns that into a status.
#pragma once

namespace grating {

// status unchanged while the unit is open; status::kCancelled otherwise.
int CANCELCHECK(int& status, int unit);

// The structure check pass reads the input unit (or the structure file that
// replaced it) and writes the geometry scratch; abort_dll closes both. When
// either is closed, whatever read, rewind or check then failed failed
// because of the cancellation: the pass's refusals ask this first and end
// the run as a cancellation (status::kCancelled, its log line) rather than
// with the failed step's own code.
bool check_pass_cancelled();
[[noreturn]] void stop_cancelled();


}  // namespace grating
