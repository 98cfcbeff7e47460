// quelmara's host driver.
#pragma once
#include <string>

#include "coupled/frame/quel_records.hpp"
#include "frame/run_records.hpp"
#include "host/param_record.hpp"

namespace grating::coupled {

// Builds the parameter lines of the record, writes the grating text to the
// input scratch unit, applies the limits (at most 12 levels, N (levels - 1)
// <= 10000, imod in 0 .. N/10 else 4, nscat >= 0), opens the results file
// and runs rahmen_alloc. status: the memory frame's result (0, 1, -1); left
// as the caller set it by an early return (input scratch not openable,
// discretisation line unreadable, results name shorter than two
// characters, an output file not openable). Fatal codes propagate.
// `entries` go down to the sweep frame: quelma passes default_sweep_entries().
void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results, const SweepEntries& entries);

// The settings the driver derives from the discretisation and order lines.
struct QuelLimits {
  int n = 0, levels = 1, nmax = 0, imod = 4, nscat = 1;
  bool check_only = false;
  bool readable = true;  // false: the discretisation line could not be read back
};
QuelLimits quel_limits(const std::string& discretisation_line, const std::string& order_line);

}  // namespace grating::coupled
