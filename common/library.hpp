// What differs between the two libraries that share this code: names, log
// markers, reader line widths and limits, the forms of the results file. Each library defines library() in
// its own entry file; the shared code asks it instead of keeping copies.
#pragma once

#include "common/status_codes.hpp"

namespace grating {

// How a library writes its results file where the two differ; the rest is
// one writer (solver/results.hpp, solver/results_legend.hpp).
struct ResultsForm {
  // quelmara works out the absorbed energy from the boundary data its solver
  // keeps and prints it in the sums lines (TAE, TAM, TAC, and beside the
  // reflected sum in ATE, ATM, ACO); ostrelin has no absorbed energy.
  bool absorbed_energy;
  // ostrelin's frame writes an NSC line per level for its scattering
  // matrices, which quelmara's solver does not build.
  bool nsc_line;
  // The block pair (from 1) of the classical TM coefficients: ostrelin's
  // COMBRAYL puts the TE and TM responses into one vector; quelmara's solver
  // leaves the TM solution in blocks 3 and 4.
  int tm_block_pair;
  // The level whose records the host keeps: ostrelin's levels run to the
  // first N at or above Nmax, quelmara's to the last multiple of N not above it.
  bool ladder_below_nmax;
  // The layer " MAT:" lines: quelmara prints the real part of the index of
  // a layer with real eps and mu (ostrelin its imaginary part when
  // eps mu < 0), and separates the parts of a complex eps of a layer with
  // real mu by a blank (ostrelin by "+").
  bool layer_index_real_part;
  const char* layer_eps_separator;
};

// How a library's host driver speaks and behaves where the two differ; the
// rest is one driver (host/host_driver.hpp), and what differs in code (limits,
// timers) are its HostHooks.
struct HostForm {
  // The title line of the console banner and of the results header.
  const char* banner;
  // The console line when the input scratch cannot be opened, up to the
  // quoted name: quelmara names the results file there, ostrelin quotes nothing.
  const char* missing_input;
  bool missing_input_names_file;
  // ostrelin presets the status to 999 on entry; quelmara leaves the
  // caller's value until the run has a result.
  bool preset_status;
  bool close_input_on_no_name;         // the input scratch goes with the refusal of a missing name
  bool delete_results_on_open_failure;
  bool header_on_console;              // the results header also when results go to the console
  bool list_directed_table_labels;     // " Rayleigh top"/" Rayleigh bottom" as list-directed records
  // The header's mode line: its label, and whether it shows the run's nscat
  // and lhelm (ostrelin) or 1 and 1 (quelmara).
  const char* mode_label;
  bool header_mode_values;
};

// How a library's sweep frame writes and ends where the two differ; the
// loops are one (frame/sweep_frame.hpp), the solves each library's own.
struct FrameForm {
  // quelmara follows the console line of a grating without profiles with an
  // empty one.
  bool blank_after_no_profiles;
  // The code of a geometry scratch file that cannot be opened: each
  // library's hosts know its own.
  int scratch_unopenable;
  // The blank console record before the Rayleigh-shift lines: ostrelin
  // writes it list-directed, quelmara as the one blank character.
  bool list_directed_blank;
  // The " RHS:" label of a single-polarisation run: ostrelin's has one
  // blank more than the label of the polarisation pairs.
  const char* single_rhs_label;
  // The console heading of a polarisation pair (the libraries spell it apart).
  const char* polarisation_heading;
  // ostrelin reports each level's discretisation on the console too.
  bool basis_console_line;
  // The angles of a single-polarisation run: ostrelin takes the second entry
  // of the sweep array (a range's end), quelmara the sweep's first value.
  bool single_angles_second_entry;
  // ostrelin's coefficients refer to the base height y0, so its incident
  // amplitudes carry the phase exp(-i beta0 y0); quelmara's refer to height 0.
  bool phase_at_base;
  // No memory for the vector a single-polarisation run carries: ostrelin
  // ends the run with its memory code, quelmara quietly like a level's
  // memory shortage.
  bool quiet_pool_shortage;
  // quelmara's frame deletes the geometry scratch file when its loops end;
  // ostrelin's host driver closes its units after the frame.
  bool close_scratch_at_end;
};

struct LibraryTraits {
  const char* name;          // "ostrelin" or "quelmara"
  const char* log_begin;     // first line of the returned log
  const char* log_end;       // last line of the returned log
  const char* entry_name;    // "ostrel" or "quelma", used in "Fehler <entry>="
  int line_width;            // record width of the structure readers
  int value_end_column;      // last column a sweep value may reach
  double pec_threshold;      // a substrate permittivity below this in both parts is a perfect conductor
  bool node_file_inclusions; // whether a node data file may declare an included body
  const char* output_failed; // console line of a results file that cannot be opened or written, before its name
  // Shifts off a Rayleigh anomaly before a medium counts as the order-0 case
  // (status 130). The two have always differed; no real medium needs more than two.
  int rayleigh_shift_cap;
  // The results file's forms. The writers take them from the library whose
  // frame calls them (ostrelin_traits() or quelmara_traits()), not from
  // library(): a test program runs both frames under one library().
  ResultsForm results;
  // The host driver's form, taken like `results` from the library whose
  // driver runs.
  HostForm host;
  // The sweep frame's forms; the frames take them from their own library's
  // traits, as the writers do.
  FrameForm frame;
};

// The traits of the library this code is linked into.
const LibraryTraits& library();

constexpr LibraryTraits ostrelin_traits() {
  return {"ostrelin", "BEGIN OSTRELIN LOG", "END OSTRELIN LOG", "ostrel", 150, 60, -1e8, true,
          " Error opening the output file ", 64,
          {false, true, 1, false, false, "+"},
          {" Velmarind  vokr_ss-1.12", " no such input file \"", false, true, false, false, true, true,
           "imod/nscat/lhelm  |", true},
          {false, status::kScratchUnopenable, true, " RHS:   ", " Polarisation angles:  ", true, true, true,
           false, false}};
}
constexpr LibraryTraits quelmara_traits() {
  return {"quelmara", "BEGIN QUELMARA LOG", "END QUELMARA LOG", "quelma", 150, 95, -1e-8, false,
          "   Error opening the output file ", 1000,
          {true, false, 2, true, true, " "},
          // The banner's title field is 41 characters wide, the version follows.
          {" Quelmara  coupled-profile gratings      vokr_ps-1.1 ", "   no such input file \"", true, false,
           true, true, false, false, "imod/nscatt/lhelm |", false},
          {true, status::kQuelScratchUnopenable, false, " RHS:  ", " Polarization angles:  ", false, false, false,
           true, true}};
}

}  // namespace grating
