// The layers' accessors of the process-wide records: each reads its member
// of the library's LibraryState (library_state() is the library's own).
#include "host/library_state.hpp"

#include "host/computation_guard.hpp"

namespace grating {

// Each accessor hands out a reference into the one static record, so the first call to any of them
// builds every member. A member constructor that called one would re-enter that static's
// initialisation, which is undefined behaviour.
HostLog& host_log() { return library_state().log; }
UnitRegistry& units() { return library_state().units; }
UnitTable& unit_table() { return library_state().unit_table; }
PhaseTimers& phase_timers() { return library_state().phase_timers; }
Stopwatch& stopwatch() { return library_state().stopwatch; }
FftPlanRecord& fft_plans() { return library_state().fft_plans; }
GaussTableStore& gauss_table_store() { return library_state().gauss_tables; }
ProfileBlockRegistry& profile_block_registry() { return library_state().profile_blocks; }
ProfileRecords& profile_records() { return library_state().profile_records; }
SplineCurve& spline_curve() { return library_state().spline_curve; }
SolverState& solver_state() { return library_state().solver; }
RunState& run_state() { return library_state().run; }
// Reads the same member as run_state(), so the two accessors share one run record.
RunAccuracy& run_accuracy() { return library_state().run; }
MemoryLayer& memory_layer() { return library_state().memory; }
// ComputationGuard exchanges and clears this flag, so both must reach the same object.
std::atomic<bool>& computation_running() { return library_state().computation_running; }

}  // namespace grating
