// The body both solver entries share (ostrel, quelma): one computation at a
// time, the log framed by the library's markers, the "mem" lines expanded,
// the library's host driver run, and every failure turned into a status.
#pragma once
#include <string>

#include "frame/run_records.hpp"
#include "host/param_record.hpp"

namespace grating {

// A library's host driver: status is the caller's value on entry and is
// left as it is by an early return.
using HostDriverFn = void (*)(const ParamRecord& rec, const std::string& geometry,
                              const std::string& results_name, int& status, const ResultArrays& results);

// Runs `driver` for the host's arguments. The log is restarted with the
// library's begin marker; a fatal code c is stored in *status after
// "Calculation stopped" in the log and "Fehler <entry>=c" on standard output;
// *log receives a new NUL-terminated copy of the log (the caller owns it,
// releases it with delete[]). The caller's texts are never modified.
void solver_entry(const ParamRecord* rec, const char* geometry, const char* results_name, int* status,
                  const ResultArrays& results, char** log, HostDriverFn driver) noexcept;

}  // namespace grating
