// The cancellation poll: the run's geometry scratch unit stays open while a
// computation may go on; abort_dll closes it from the host's thread, and the
// next poll between two heavy steps turns that into a status.
#pragma once

namespace grating {

// status unchanged while the unit is open; status::kCancelled otherwise.
int CANCELCHECK(int& status, int unit);

// The structure check pass reads the input unit (or the structure file that
// replaced it), which the host driver opened and nothing closes before the
// pass ends, except abort_dll. When it is closed, whatever read, rewind or
// check then failed failed because of the cancellation: the pass's refusals
// ask this first and end the run as a cancellation (status::kCancelled, its
// log line) rather than with the failed step's own code. (The geometry
// scratch, which the solver's polls watch, may have been opened after the
// cancellation and so tells nothing here.)
bool check_pass_cancelled();
[[noreturn]] void stop_cancelled();


}  // namespace grating
