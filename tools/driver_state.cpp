// The stand-alone driver's own process-wide records. The driver compiles
// the shared text helpers (units, log, stopwatch) for its keyword file, and
// those ask for their records through the same accessors as in a library;
// the library's own records stay hidden inside it, so the driver keeps a
// record of its own for the helpers it compiles.
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"

namespace grating {
namespace {
struct DriverState {
  HostLog log;
  UnitRegistry units;
  UnitTable unit_table;
  Stopwatch stopwatch;
};
DriverState& driver_state() {
  static DriverState state;
  return state;
}
}  // namespace

HostLog& host_log() { return driver_state().log; }
UnitRegistry& units() { return driver_state().units; }
UnitTable& unit_table() { return driver_state().unit_table; }
Stopwatch& stopwatch() { return driver_state().stopwatch; }
}  // namespace grating
