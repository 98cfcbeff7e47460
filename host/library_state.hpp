// The process-wide state of one library in one record: every record that
// lives as long as the library does (its log, units and clocks, the FFT
// plans and the Gauss table, the profile records, the solver and run state,
// the memory layer, the one-computation flag). The layers keep their
// accessors (host_log(), units(), solver_state(), ...) in their own
// headers; their bodies (library_state.cpp) read this record.
//
// Each library defines library_state() in a file of its own, as it defines
// library(): ostrelin in host/ostrelin_state.cpp, quelmara (whose record
// holds this one beside its own parts) in coupled/host/quelmara_state.cpp,
// which the test and bench programs take too. Each returns
// a function-local static, so the record is built, with all its members,
// at the first call of any accessor (thread-safe: parallel fills and
// abort_dll may be that first call) and ends as a whole at process exit.
// No member's constructor or destructor calls an accessor.
#pragma once
#include <atomic>

#include "common/fft.hpp"
#include "common/gauss_tables.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "common/work_arrays.hpp"
#include "frame/run_state.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"
#include "input/profile_blocks.hpp"
#include "solver/solver_state.hpp"

namespace grating {

struct LibraryState {
  // common/: what the text helpers and the numerical wrappers keep.
  HostLog log;
  UnitRegistry units;
  UnitTable unit_table;
  PhaseTimers phase_timers;
  Stopwatch stopwatch;
  FftPlanRecord fft_plans;
  GaussTableStore gauss_tables;
  // input/ and geometry/: the profiles being read and set up.
  ProfileBlockRegistry profile_blocks;
  ProfileRecords profile_records;
  SplineCurve spline_curve;
  // solver/ and frame/: the solve and the run.
  SolverState solver;
  RunState run;
  MemoryLayer memory;
  // host/: set while a solver entry runs.
  std::atomic<bool> computation_running{false};
};

// The state of the library this code is linked into.
LibraryState& library_state();

}  // namespace grating
