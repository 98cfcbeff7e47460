// The host driver: turns the parameter record into the parameter lines the
// run frame parses, writes the grating text to the input scratch unit,
// checks the discretisation and the results name, opens the results file
// (or sends results to the console, or prepares a check-only run), writes
// the results header, runs the run memory, and writes the end-of-run tables.
#pragma once
#include <string>

#include "host/param_record.hpp"
#include "host/run_memory.hpp"

namespace grating {

// Sets status: 0 all done, 1 partial results, -1 the run failed (results
// file deleted), 999 a file could not be opened, 126 no usable results name.
// A fatal code raised inside the run propagates as FatalError. `results_name`
// is the caller's name text; the driver works on its own copy.
void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results);

// The thirteen parameter lines of a record (100 characters each, the kernel
// line included), in this order: period, lambda, phi, theta, energy, cover,
// substrate, delta, psi, discretisation, mode, kernel, results name.
struct ParamLines {
  std::string period, lambda, phi, theta, energy, cover, substrate, delta, psi, discretisation, mode,
      kernel, name;
};
ParamLines build_param_lines(const ParamRecord& rec, const std::string& results_name);

// The console rows of the end-of-run order tables: one row per propagating
// order (order number and its RayleighRecord of 10 doubles), and, after the
// line "    Evanescente modes", one row per evanescent order.
void write_order_rows(int count, const int* orders, const double* coef);
void write_evanescent_rows(int count, const int* orders, const double* coef);

// Levels after clipping: at most max_levels (ostrelin allows 20), and
// (levels - 1) * N <= 10000. nlevels <= 0 asks for a check-only run with
// one level.
struct Levels {
  int count = 1;
  bool check_only = false;
};
Levels clip_levels(int n, int nlevels, int max_levels = 20);

}  // namespace grating
