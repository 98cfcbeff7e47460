// Internal state of the check pass over the grating structure, shared by the
// frame (structure.cpp) and the steps of the profile kinds
// (structure_kinds.cpp). Not for use outside these two files.
#pragma once
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/library.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "geometry/profile_records.hpp"
#include "input/structure.hpp"

namespace grating::structure_detail {

enum class Keyword { PLA, SIN, LAM, TRI, POL, SPL, ELL, REC, FOU, INC, FIL, TWO_CI, MEM, None };

struct Pass;

// The profile being checked.
struct Profile {
  Keyword key = Keyword::None;
  int kind = 0;       // CornerTable kind after the set-up
  int Np = 0;         // node count per level
  int nt = 0;         // total node count (Np times levels, or what a reader used)
  int w = 1000;       // corner window
  double p[8] = {};   // numbers of the profile line, p[0] first
  double xtop = 0.0, upper = 0.0, lower = 0.0;  // set-up extents (scaled)
  std::vector<double> table;  // node table, nt rows by 7 columns
  std::vector<double> data;   // kind's data array
  int terms = 0;              // FOU term count
  int spline_nodes = 0;       // SPL node count after the check
  int name_first = 0, name_last = 0;  // FIL name / MEM address columns
  std::string name;

  Mat1<double> table_view() { return Mat1<double>(table.data(), nt, kNodeColumns); }
  // Writes the kind's console block for profile `number`.
  void write_block(Pass& pass, int number);
};

struct Pass {
  StructureArgs& a;
  std::string line;          // current line, library().line_width columns
  bool overlong = false;     // the record ran past the line width
  int word_first = 1, word_last = 1;  // first word of the line (1-based columns)
  int levels = 0;
  double s = 1.0;            // period / 2 pi
  double z = 0.0;            // height of the current profile's zero level
  int k = 0;                 // profiles finished
  int open_count = 0;        // open profiles finished
  int file_number = 1;
  int plot_unit = 0;
  int status = 0;
  double thickness = 0.0;    // of the last layer line
  std::complex<double> layer_eps, layer_mu;   // square roots, last layer line
  std::complex<double> lower_eps, lower_mu;   // medium below the current profile
  double offset = 0.0;            // scaled offset of the current profile
  double scaled_thickness = 0.0;  // of the layer line below the current profile
  double previous_top = 0.0;      // previous profile's offset plus upper extent
  bool previous_kind_plane = false;

  explicit Pass(StructureArgs& args) : a(args) {}

  void console(const std::string& text);
  void results(const std::string& text);
  void scratch(const std::string& text);
  [[noreturn]] void refuse(int code, std::initializer_list<std::string> console_lines,
                           std::initializer_list<std::string> log_lines);
  // Next record of the input unit into `line`; false at the end or on an error.
  bool read_line();
  // The same; the end or an error is fatal (1085).
  void read_line_or_fail();
  [[noreturn]] void refuse_overlong();
  // Finds the first word (columns 1 to 149) and upper-cases it in place.
  void first_word();
  std::string word() const;
  // The line from the column after the first word through its end.
  std::string rest_of_line() const;
};

// Runs the steps of the kind of pr.key for the line in pass.line.
void run_kind(Pass& pass, Profile& pr);
// Where the console block of a kind stands relative to its layer line.
enum class BlockOrder { AfterLayer, BeforeLayer, Written };
// Layer line, count, console block and profile data after the set-up.
void finish_profile(Pass& pass, Profile& pr, BlockOrder order);

}  // namespace grating::structure_detail
