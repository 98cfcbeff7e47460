// The check pass over the grating structure (READSTRUCTURE): finds the
// profile section of the input (or of a structure file named on a
// "DATAFILE:" line), runs every profile line through its kind's checks and
// set-up, reads the layer lines, and writes the cleaned structure to the
// geometry scratch, the listing to the results unit, the console blocks and,
// in a check-only run, the profile data files and plot points.
//
// The steps of each profile kind live in structure_kinds.cpp; this file
// holds the frame: the section search, the line loop and dispatch, the steps
// after each profile (layer line, separation test, materials) and the end.
#include "input/structure.hpp"

#include <cmath>
#include <string>

#include "common/cancel_check.hpp"
#include "common/gauss_tables.hpp"
#include "common/fortran_format.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "input/layers.hpp"
#include "input/profile_params.hpp"
#include "input/structure_pass.hpp"
#include "input/console_blocks.hpp"
#include "input/profile_files.hpp"

namespace grating {

namespace structure_detail {

void Pass::console(const std::string& text) { units().write_record(unit_table().console.load(), text); }
void Pass::results(const std::string& text) { units().write_record(unit_table().results.load(), text); }
void Pass::scratch(const std::string& text) { units().write_record(a.scratch_unit, text); }

void Pass::refuse(int code, std::initializer_list<std::string> console_lines,
                  std::initializer_list<std::string> log_lines) {
  if (check_pass_cancelled()) stop_cancelled();
  for (const std::string& c : console_lines) console(c);
  for (const std::string& l : log_lines) WRITELOG(l);
  fatal_error(code);
}

std::string Pass::rest_of_line() const { return line.substr(static_cast<std::size_t>(word_last)); }

bool Pass::read_line() {
  std::string raw;
  const int width = library().line_width;
  // A record that runs past the line width would lose its tail unseen (a
  // long file name would open another file); such a line is refused when
  // it is used (too_long), not cut.
  const int st = units().read_record(unit_table().input.load(), raw, static_cast<std::size_t>(width), &overlong);
  if (st != 0) return false;
  line = fixed_width(raw, width);
  return true;
}

void Pass::read_line_or_fail() {
  if (!read_line())
    refuse(status::kInputRead, {" Error reading data from input file"}, {"Error reading data from input file"});
}

void Pass::refuse_overlong() {
  const std::string width = int_text(library().line_width);
  refuse(status::kInputRead, {"", " Input line longer than " + width + " characters:", " " + line},
         {"Input line longer than " + width + " characters: " + line});
}

void Pass::first_word() {
  FIRSTWORD(line.data(), word_first, word_last);
  if (word_first <= static_cast<int>(line.size()) && word_last >= word_first)
    upcase(line.data() + word_first - 1, word_last - word_first);
}

std::string Pass::word() const {
  if (word_first > word_last) return "";
  return line.substr(static_cast<std::size_t>(word_first - 1), static_cast<std::size_t>(word_last - word_first + 1));
}

}  // namespace structure_detail

using namespace structure_detail;

namespace {

using math::kTwoPi;

// The keywords in the order in which they are compared.
constexpr const char* kKeywords[] = {"PLA", "SIN", "LAM", "TRI", "POL", "SPL", "ELL",
                                     "REC", "FOU", "INC", "FIL", "2CI", "MEM"};

Keyword match_keyword(const std::string& word) {
  const std::string head = word.substr(0, 3);
  for (int i = 0; i < 13; ++i)
    if (head == kKeywords[i]) return static_cast<Keyword>(i);
  return Keyword::None;
}

// Reads lines until the first word begins with "PROFILES"; that word is
// left in pass.line.
void find_profiles(Pass& pass) {
  for (;;) {
    pass.read_line_or_fail();
    pass.first_word();
    if (pass.word().compare(0, 8, "PROFILES") == 0) return;
  }
}

// The line after the PROFILES line: a "DATAFILE:" line switches the input to
// the structure file it names. Leaves the first line of the profile loop in
// pass.line.
void datafile_switch(Pass& pass) {
  do {
    pass.read_line_or_fail();
  } while (pass.line[0] == '#');
  const std::string as_written = pass.line;
  pass.first_word();
  if (pass.word().compare(0, 9, "DATAFILE:") != 0) return;
  if (pass.overlong) pass.refuse_overlong();

  // The name is the next word after the nine characters, taken from the line
  // as written: a name glued to the colon keeps its case.
  const int from = pass.word_first + 9;  // 1-based column after the colon
  const int len = static_cast<int>(as_written.size()) - (from - 1);
  int f = 0, l = 0;
  NEXTWORD(as_written.data() + from - 1, len, f, l);
  std::string name;
  if (f <= len) name = as_written.substr(static_cast<std::size_t>(from - 1 + f - 1), static_cast<std::size_t>(l - f + 1));
  if (name.empty() || units().open(kStructureFileUnit, name, OpenStatus::Old) != 0) {
    const std::string msg = "Grating structure file \"" + name + "\" not found!";
    pass.refuse(status::kStructureFile, {" " + msg}, {msg});
  }
  units().close(unit_table().input.load(), CloseStatus::Delete);
  unit_table().input.store(kStructureFileUnit);
  find_profiles(pass);
  pass.read_line_or_fail();
}

// The layer line of the profile just set up (all but the last profile).
void layer_line(Pass& pass, Profile& pr) {
  StructureArgs& a = pass.a;
  int pc = 0, status = 0;
  READLAYERS(pc, pass.line.data(), static_cast<int>(pass.line.size()), a.layer_text, a.layer_text_length,
             pass.thickness, pass.layer_eps, pass.layer_mu, pass.k, status);
  if (pc == 1 && pr.kind <= kKindNodeMemory)
    pass.refuse(status::kConductorLayer, {" Input error - perfect conductor only for inclusions!"},
                {"Input error - perfect conductor only for inclusions!"});
  // The results file gets the line up to its first "#", the scratch the "#"
  // as well.
  SPLITCOMMENT(unit_table().results.load(), a.scratch_unit, pass.line);
  if (pr.kind > kKindNodeMemory) return;
  double* e = a.layer_table;
  if (pr.key == Keyword::PLA && pass.previous_kind_plane && a.layer_count > 0) {
    --a.layer_count;  // two flat interfaces in a row share one layer entry
  }
  e += 4 * a.layer_count;
  e[0] = pass.layer_eps.real();
  e[1] = pass.layer_eps.imag();
  e[2] = pass.layer_mu.real();
  e[3] = pass.layer_mu.imag();
  ++a.layer_count;
}

void write_profile_data(Pass& pass, Profile& pr) {
  const double s = pass.s;
  const int plot = pass.plot_unit;
  ProfileRecords& rec = profile_records();
  if (pr.key == Keyword::PLA) {
    const double y = pass.z + s * (pr.nt >= 1 ? pr.table[pr.nt] : 0.0);  // y of the first node
    units().write_record(plot, fmt::Record().X(2).E(0.0, 15, 5).E(y, 15, 5).str());
    units().write_record(plot, fmt::Record().X(2).E(2.0 * pass.a.period, 15, 5).E(y, 15, 5).str());
    units().write_record(plot, "");
    ++pass.file_number;
    return;
  }
  const Mat1<const double> t(pr.table.data(), pr.nt, kNodeColumns);
  WRITEPROFDATA(rec.corners, pass.file_number, pr.nt, t);
  ++pass.file_number;
  if (pr.kind == kKindTwoCircles) {
    const int half = pr.nt / 2;
    WRITEPROFPLOT(true, plot, half, s, pass.z, kTwoPi, t);
    units().write_record(plot, "");
    WRITEPROFPLOT(true, plot, half, s, pass.z, kTwoPi, Mat1<const double>(pr.table.data() + half, pr.nt, kNodeColumns));
  } else if (is_included_body(pr.kind)) {
    WRITEPROFPLOT(true, plot, pr.nt, s, pass.z, kTwoPi, t);
  } else {
    WRITEPROFCURVE(true, plot, pr.nt, s, pass.z, kTwoPi, t);
  }
  units().write_record(plot, "");
}

// Separation of the profile just finished (number k) from the one below.
void separation(Pass& pass, const Profile& pr) {
  pass.offset += pass.scaled_thickness;
  if (pass.k >= 2 && pass.previous_top >= pass.offset + pr.lower) {
    const std::string km1 = int_text(pass.k - 1), k = int_text(pass.k);
    const std::string log_line = "Profiles " + km1 + " and " + k + " not separated!";
    pass.console(fmt::Record().A("  Profiles ").I(pass.k - 1, 3).A(" and ").I(pass.k, 3).A(" not separated !").str());
    WRITELOG(log_line);
    if (pass.a.check_only) {
      pass.console("  Scattering solver would stop !");
      WRITELOG("Scattering solver would stop!");
    } else {
      pass.refuse(status::kNotSeparated, {}, {"Scattering solver stops!", log_line});
    }
  }
}

void contrast_warning(int k, bool critical) {
  if (!critical) return;
  WRITELOG("Data for profile " + int_text(k) + " may prevent");
  WRITELOG("the integral method to converge!");
}

}  // namespace

// What happens after a kind's set-up and listing: the layer line, the count,
// the console block and the profile data. SPL and MEM write their console
// block before the layer line.
void structure_detail::finish_profile(Pass& pass, Profile& pr, BlockOrder order) {
  if (order == BlockOrder::BeforeLayer) pr.write_block(pass, pass.k + 1);
  if (pass.k + 1 < pass.a.nprof) layer_line(pass, pr);
  ++pass.k;
  if (pr.kind < 10) ++pass.open_count;
  if (order == BlockOrder::AfterLayer) pr.write_block(pass, pass.k);
  if (pass.a.profile_data) write_profile_data(pass, pr);
}

void READSTRUCTURE(StructureArgs& a) {
  Pass pass{a};
  a.has_inclusion = false;
  if (units().rewind(unit_table().input.load()) != 0)
    pass.refuse(status::kRewind, {" Error backspace"}, {"Error backspace"});
  pass.levels = a.n > 0 ? a.nmax / a.n : 0;
  INITGAUSS();
  OUTMATERIALS(0, 0, 1, std::string_view(a.substrate_text, a.substrate_length), a.eps_b * a.eps_b,
               a.mu_b * a.mu_b);
  pass.s = a.period / kTwoPi;
  pass.z = a.base_height;
  a.y_top = 0.0;
  if (a.profile_data) {
    pass.plot_unit = unit_table().results.load() + 2;
    pass.file_number = 1;
  }
  a.layer_count = 0;
  pass.lower_eps = a.eps_b;
  pass.lower_mu = a.mu_b;

  find_profiles(pass);
  pass.results(std::string(39, '-') + std::string(31, '-'));
  pass.results(pass.word());
  pass.scratch("PROFILES");
  datafile_switch(pass);

  Profile last;
  while (pass.k < a.nprof) {
    if (pass.line[0] != '#') {
      pass.first_word();
      const Keyword key = match_keyword(pass.word());
      if (key != Keyword::None) {
        if (pass.overlong) pass.refuse_overlong();
        Profile pr;
        pr.key = key;
        run_kind(pass, pr);
        separation(pass, pr);
        const bool below_plane = pass.previous_kind_plane;
        pass.previous_kind_plane = pr.kind == kKindPlane;
        if (pass.k == a.nprof) {
          // The uppermost of two planes in a row takes their shared layer
          // entry away: there is no layer above it.
          if (pr.key == Keyword::PLA && below_plane && a.layer_count > 0) --a.layer_count;
          last = std::move(pr);
          break;
        }
        OUTMATERIALS(0, pass.open_count, pr.kind, std::string_view(a.layer_text, a.layer_text_length),
                     pass.layer_eps * pass.layer_eps, pass.layer_mu * pass.layer_mu);
        pass.z += pass.thickness;
        contrast_warning(pass.k, CRITCONTRAST(pass.k, pass.layer_eps, pass.lower_eps, pass.layer_mu,
                                              pass.lower_mu));
        if (pr.kind <= 10) {
          pass.lower_eps = pass.layer_eps;
          pass.lower_mu = pass.layer_mu;
        }
        pass.scaled_thickness = pass.thickness / pass.s;
        pass.previous_top = pass.offset + pr.upper;
      }
    }
    pass.read_line_or_fail();
  }

  OUTMATERIALS(-1, 1, last.kind, std::string_view(a.cover_text, a.cover_length), a.eps_t * a.eps_t,
               a.mu_t * a.mu_t);
  pass.console(" ======================================================================");
  a.y0 = pass.z / pass.s;
  a.y_top = pass.z / pass.s + last.upper;
  if (last.kind >= 10) {
    pass.console(" Inclusion cannot be the upper profile");
    pass.console(" Please inlude plane interface !!");
    WRITELOG("Inclusion cannot be the upper profile");
    WRITELOG("Please inlude plane interface !!");
    if (!a.check_only) fatal_error(status::kInclusionOnTop);
  }
  contrast_warning(a.nprof, CRITCONTRAST(a.nprof, a.eps_t, pass.lower_eps, a.mu_t, pass.lower_mu));
  a.status = pass.status;
  if (a.check_only) {
    units().close(unit_table().results.load(), CloseStatus::Delete);
    if (a.profile_data) units().close_written(pass.plot_unit);
  }
}

}  // namespace grating
