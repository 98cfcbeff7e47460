// The check pass over the grating structure: reads the structure text from
// the input unit, checks and sets up every profile once, lists it on the
// console and the results unit, writes the cleaned structure to the
// geometry scratch file and fills the layer table. Every refusal ends the
// run through fatal_error.
#pragma once
#include <complex>
#include <cstdint>

#include "common/units.hpp"

namespace grating {

struct StructureArgs {
  int scratch_unit = kScratchUnit;          // geometry scratch, open and at its start
  bool check_only = false;
  bool has_inclusion = false;     // out
  bool profile_data = false;      // write profile data files and plot points
  char* line = nullptr;           // work, line_length characters
  char* cover_text = nullptr;
  char* substrate_text = nullptr;
  char* layer_text = nullptr;     // work
  char* file_name = nullptr;      // out
  int nprof = 0;
  int layer_count = 0;            // out: entries of the layer table
  int n = 0;
  int nmax = 0;
  double period = 0;
  double base_height = 0;         // shift of the period line
  double* params = nullptr;       // work, at least kStructureParams
  double* node_table = nullptr;   // work (the run's profile array)
  double x_top = 0;               // out
  double y_top = 0;               // out: scaled height of the top of the stack
  double y0 = 0;                  // out: scaled height of the uppermost zero level
  std::complex<double> eps_t, mu_t, eps_b, mu_b;  // square roots
  double* data = nullptr;         // work
  int32_t* corner_flags = nullptr;  // work
  int status = 0;                 // out
  double* layer_table = nullptr;  // out: 4 doubles per layer, room for 4*nprof
  int line_length = 150;
  int cover_length = 100;
  int substrate_length = 100;
  int layer_text_length = 100;
  int file_name_length = 100;
};

// Size of the parameter work area the caller provides.
constexpr int kStructureParams = 64;

void READSTRUCTURE(StructureArgs& args);

using ReadStructureFn = void (*)(StructureArgs& args);

}  // namespace grating
