// The steps of each profile kind in the check pass: read and check the
// numbers of the profile line and its data lines, call the kind's set-up,
// report defects of the built curve, write the profile record to the
// geometry scratch and the listing to the results unit, and hand over to
// finish_profile for the layer line, the console block and the profile data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_common.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/spline_read.hpp"
#include "input/node_data.hpp"
#include "input/profile_params.hpp"
#include "input/structure_pass.hpp"
#include "input/console_blocks.hpp"

namespace grating::structure_detail {

namespace {

// Bounds only the warning in fourier: a larger announced count is reported there but neither
// refused nor cut in this file.
constexpr int kMaxFourierTerms = 64;

// The numbers of a profile line (READPARAMS): false when they cannot be read.
bool read_params(const std::string& text, int c, int b, double* v, int& Np, int& w) {
  int status = 0;
  READPARAMS(text.data(), static_cast<int>(text.size()), c, b, v, Np, w, status);
  return status == 0;
}

// Does not return: refuse ends in fatal_error, so callers can treat the code after the call as
// reached only by accepted input. The console gets a blank line first and the text one column in;
// the log gets the bare text.
[[noreturn]] void check_fail(Pass& pass, int code, const std::string& text) {
  pass.refuse(code, {"", " " + text}, {text});
}

// Called only while pass.k is 0, that is for the lowest profile, so the position in the text is
// the fixed number 1.
[[noreturn]] void below_fail(Pass& pass, int code, const std::string& text, bool with_position) {
  const std::string pos = with_position ? ": 1" : "";
  // Needs no else: refuse ends the run, so the second call is reached only without a position. The
  // console pads the number to three columns (":  1"), the log writes ": 1".
  if (with_position)
    pass.refuse(code, {"", " " + text + ":" + fmt::I(1, 3), " Please inlude plane interface !!"},
                {text + pos, "Please inlude plane interface !!"});
  pass.refuse(code, {"", " " + text, " Please inlude plane interface !!"},
              {text, "Please inlude plane interface !!"});
}

// Steps 1 and 2 common to most kinds: the profile record to the scratch and
// the numbers of the line.
void record_and_numbers(Pass& pass, Profile& pr, int c, int b) {
  // Copies columns word_first to 149, so that the record starts with its keyword however far the
  // input line was indented. With word_first = 3 this is substr(2, 147). The copy goes out before
  // any check, so a refused profile has already left its record in the scratch.
  pass.scratch(pass.line.substr(static_cast<std::size_t>(pass.word_first - 1), 149 - (pass.word_first - 1)));
  // The run's base count is the preset; READPARAMS takes Np by reference and can replace it with a
  // count given on the line. size_table must therefore come after this step.
  pr.Np = pass.a.n;
  if (!read_params(pass.rest_of_line(), c, b, pr.p, pr.Np, pr.w)) {
    // pass.k counts finished profiles and is raised only in finish_profile, so the one at work is
    // k + 1 in every message.
    const int number = pass.k + 1;
    pass.refuse(status::kProfileNumbers, {fmt::Record().A("Error reading the parameter of profile").I(number, 4).str()},
                {"Error reading the parameter of profile: " + int_text(number)});
  }
}

// The table is sized for the finest level: pass.levels is nmax / n from READSTRUCTURE. With n =
// 40, nmax = 160 and Np = 20 on the line, levels is 4 and nt 80. At least one row is allocated, so
// that table.data() points at storage even when nt comes out as 0.
void size_table(Pass& pass, Profile& pr) {
  pr.nt = pr.Np * pass.levels;
  pr.table.assign(static_cast<std::size_t>(pr.nt > 0 ? pr.nt : 1) * kNodeColumns, 0.0);
}

// Step 5: a defect of the built curve.
void curve_defect(Pass& pass, int code, const std::string& console_text, const std::string& log_text) {
  // Unlike check_fail this can return: a check-only run reports the defect and goes on to list the
  // profile and check those above it, so callers must leave pr complete enough for the later
  // steps. A solver run ends here with the given code.
  pass.console(std::string(39, '-') + std::string(32, '-'));
  pass.console(console_text);
  WRITELOG(log_text);
  if (pass.a.check_only) {
    pass.console("  Scattering solver would stop !");
    WRITELOG("Scattering solver would stop!");
    return;
  }
  pass.console("  Scattering solver stops !");
  WRITELOG("Scattering solver stops!");
  fatal_error(code);
}

// A set-up that cannot build the profile at this discretisation (a side
// without intervals, or numbers the set-up cannot use). The check pass
// refuses it here rather than handing a broken table to the solver.
void setup_refused(Pass& pass, int status, int code) {
  // Stops check-only runs too, in contrast to curve_defect, because a nonzero status means there
  // is no usable table to go on with. Zero is the only status that passes.
  if (status == 0) return;
  check_fail(pass, code,
             "Profile " + int_text(pass.k + 1) + " cannot be discretized with " + int_text(pass.a.n) +
                 " nodes per level (set-up status " + int_text(status) + ")");
}

// Puts head in place of the keyword and keeps the rest of the line as written. It reads pass.line,
// so it has to run before finish_profile, where the layer line takes the place of the profile
// line.
void listing_rest(Pass& pass, const char* head) { pass.results(head + pass.rest_of_line()); }

// Needs pr.kind, so it follows the set-up. The flag is only ever raised here; READSTRUCTURE clears
// it once at the start, and one included body anywhere in the stack is enough to set it.
void inclusion_seen(Pass& pass, const Profile& pr) {
  if (is_included_body(pr.kind)) pass.a.has_inclusion = true;
}

// ---- the kinds ----

void plane(Pass& pass, Profile& pr) {
  // The record is copied directly instead of through record_and_numbers, because no numbers of a
  // plane line are read.
  pass.scratch(pass.line.substr(static_cast<std::size_t>(pass.word_first - 1), 149 - (pass.word_first - 1)));
  pr.Np = 5;  // a plane needs no resolution
  size_table(pass, pr);
  PLANEPROFILE(profile_records(), pr.nt, 1, pr.table_view(), pr.xtop, pr.upper, pr.lower);
  // The set-up's kind is picked up from the shared corner record, so this line must follow the
  // set-up call and precede the next profile's. The layer line, the layer table and the choice of
  // plot routine all branch on pr.kind.
  pr.kind = profile_records().corners.kind;
  pass.results(fmt::Record().A("Plane").I(5, 7).str());
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void sine(Pass& pass, Profile& pr) {
  // Up to four numbers are read, of which only the first is required.
  record_and_numbers(pass, pr, 4, 1);
  // Both ends are accepted: a shift of 0.5 or -0.5 passes, 0.51 is refused.
  if (std::fabs(pr.p[1]) > 0.5) check_fail(pass, status::kSineShift, "Horizontal shift not ok!");
  size_table(pass, pr);
  SINPROFILE(profile_records(), pr.nt, pr.p, pr.table_view(), pr.xtop, pr.upper, pr.lower);
  pr.kind = profile_records().corners.kind;
  listing_rest(pass, "Sinus");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

constexpr const char* kLamellarUnresolved = "Ridge or gap of lamell profile narrower than one node spacing!";

// The lamellar profile and the rectangle share their checks; the shift
// check wins over the grading check, which wins over the parameter check.
void lamellar_checks(Pass& pass, const Profile& pr, int code_par, const char* par_text, int code_shift,
                     int code_grading) {
  // p[2] may be 1 and 5 themselves, while p[1] must lie strictly between 0 and 1. The comparisons
  // of p[0] and p[1] with zero are negated so that a NaN, which fails every comparison, is refused
  // as well. With p = {0.3, 1.0, 2.0, 0.6} the shift is reported, although p[1] is wrong too.
  const double* p = pr.p;
  if (std::fabs(p[3]) > 0.5) check_fail(pass, code_shift, "Horizontal shift not ok!");
  if (p[2] < 1.0 || p[2] > 5.0) check_fail(pass, code_grading, "Mesh grading parameter not ok!");
  if (!(p[0] > 0.0) || !(p[1] > 0.0) || p[1] >= 1.0) check_fail(pass, code_par, par_text);
}

void lamellar(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 6, 3);
  lamellar_checks(pass, pr, status::kLamellarParameters, "Parameters of lamell profile not ok!",
                  status::kLamellarShift, status::kLamellarGrading);
  // Has to come before the resolution test below, which judges the profile by pr.nt.
  size_table(pass, pr);
  // Judged at the finest level; coarser levels that fall short show in the
  // energy balance warning of their results.
  if (!lamellar_resolved(pr.p[0], pr.p[1], pr.nt)) check_fail(pass, status::kLamellarParameters, kLamellarUnresolved);
  // Both counts go in: Np for the base level and nt for the rows of the table. A nonzero result
  // ends the run through setup_refused, so the lines below see only a table that was built.
  setup_refused(pass, LAMELLARPROFILE(profile_records(), pr.Np, pr.nt, pr.p, pr.table_view(), pr.xtop,
                                      pr.upper, pr.lower),
                status::kLamellarParameters);
  pr.kind = profile_records().corners.kind;
  listing_rest(pass, "Lamell");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void triangle(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 6, 3);
  const double* p = pr.p;
  // Tested on Np rather than nt: with an even Np the product with the level factor is even too,
  // whereas Np = 41 with four levels would give an even nt and still be refused.
  if (pr.Np % 2 != 0) check_fail(pass, status::kTriangleOddNodes, "Please choose even nmin !");
  if (std::fabs(p[3]) > 0.5) check_fail(pass, status::kTriangleShift, "Horizontal shift not ok!");
  if (p[2] < 1.0 || p[2] > 5.0) check_fail(pass, status::kTriangleGrading, "Mesh grading parameter not ok!");
  // p[0] must be positive, p[1] may have either sign and reach 2 in size.
  if (!(p[0] > 0.0) || std::fabs(p[1]) > 2.0)
    check_fail(pass, status::kTriangleParameters, "Parameters of triangle profile not ok!");
  size_table(pass, pr);
  setup_refused(pass, TRIPROFILE(pr.Np, pr.nt, pr.p, pr.table_view(), pr.xtop, pr.upper, pr.lower),
                status::kTriangleParameters);
  pr.kind = profile_records().corners.kind;
  listing_rest(pass, "Triangle ");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void fourier(Pass& pass, Profile& pr) {
  // Nothing goes to the scratch yet, unlike in the other kinds. The record is put together from
  // the parsed numbers after READFOURIER has returned, so a series refused before that leaves no
  // record.
  pr.Np = pass.a.n;
  if (!read_params(pass.rest_of_line(), 4, 1, pr.p, pr.Np, pr.w)) {
    const int number = pass.k + 1;
    pass.refuse(status::kProfileNumbers, {fmt::Record().A("Error reading the parameter of profile").I(number, 4).str()},
                {"Error reading the parameter of profile: " + int_text(number)});
  }
  const int announced = analytic::trunc_or(pr.p[0], 0);
  if (announced < 1) check_fail(pass, status::kFourierTerms, "Need some terms in the Fourier series");
  // A warning only; the run continues in both modes, and the count written to the record is taken
  // from p[0] again after the reader.
  if (announced > kMaxFourierTerms) {
    pass.console(" Only 64 Fourier terms are allowed");
    pass.console(" extra terms are skipped");
    WRITELOG("Only 64 Fourier terms are allowed");
    WRITELOG("extra terms are skipped");
  }
  if (std::fabs(pr.p[1]) > 0.5) check_fail(pass, status::kFourierShift, "Horizontal shift not ok!");
  size_table(pass, pr);
  // Cosine k at k, sine k at Np + k (the reader wants Np + 1 sine slots).
  pr.data.assign(static_cast<std::size_t>(2 * pr.Np + 1), 0.0);
  int status = 0;
  // The two pointers split one buffer of 2*Np + 1 doubles. With Np = 40 it has 81: the cosines
  // start at index 0, the sines at index 40, which leaves the sines 41 slots, one more than Np.
  READFOURIER(profile_records(), pr.nt, pr.Np, pr.p, pr.table_view(), pr.xtop, pr.upper, pr.lower,
              pr.data.data(), pr.data.data() + pr.Np, status);
  if (status < 0) fatal_error(status::kFourierCoefficients);  // the reader has written its message
  pr.kind = profile_records().corners.kind;
  pr.terms = analytic::trunc_or(pr.p[0], 0);
  fmt::Record rec, lst;
  // The same numbers go out twice: with 16 decimals to the scratch, from which the solver pass
  // reads them back, and with 4 to the listing. Cutting the digits of rec would make the solver's
  // curve differ from the one checked here.
  rec.A("FOU").I(pr.terms, 5).F(pr.p[1], 22, 16).I(pr.Np, 6);
  lst.A("Fourier").I(pr.terms, 5).F(pr.p[1], 10, 4).I(pr.Np, 6);
  // A w of 1000 is left off both lines; any other value is appended behind Np.
  if (pr.w != 1000) {
    rec.I(pr.w, 6);
    lst.I(pr.w, 6);
  }
  pass.scratch(rec.str());
  pass.results(lst.str());
  // Writes coefficient j from c[j - 1] as a line of its own, the same text to scratch and listing,
  // and passes over exact zeros. With c = {0.5, 0, 0.1} and highest = 3 the lines are those for 1
  // and 3, so the index must stay on each line. A highest of 0 writes nothing.
  auto coefficients = [&](char type, int highest, const double* c) {
    for (int j = 1; j <= highest; ++j) {
      if (c[j - 1] == 0.0) continue;
      const std::string s = fmt::Record().X(3).A(std::string(1, type)).I(j, 4).F(c[j - 1], 24, 16).str();
      pass.scratch(s);
      pass.results(s);
    }
  };
  // p[2] and p[3] serve as the highest cosine and sine index, and are used only after READFOURIER
  // has run. These lines have to reach the scratch before finish_profile adds the layer record,
  // because the solver pass expects data records directly behind their profile record.
  coefficients('C', analytic::trunc_or(pr.p[2], 0), pr.data.data());
  coefficients('S', analytic::trunc_or(pr.p[3], 0), pr.data.data() + pr.Np);
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void ellipse(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 6, 3);
  if (pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the included ellipse on position", true);
  if (!(pr.p[0] > 0.0) || !(pr.p[1] > 0.0))
    check_fail(pass, status::kEllipseParameters, "Parameters of included ellipse not ok!");
  if (std::fabs(pr.p[3]) > 0.5) check_fail(pass, status::kEllipseShift, "Horizontal shift not ok!");
  size_table(pass, pr);
  int status = 0;
  ELLIPSEPROFILE(profile_records(), pr.nt, pr.p, pr.table_view(), pr.xtop, pr.upper, pr.lower, status);
  // Written out instead of using curve_defect, whose separator line and message order differ. The
  // effect is the same: a check-only run falls through and lists the ellipse, a solver run ends.
  if (status < 0) {
    pass.console("  Neighboring ellipses intersect !");
    if (pass.a.check_only) {
      pass.console("  Scattering solver would stop !");
      WRITELOG("Neighboring ellipses intersect !");
      WRITELOG("Scattering solver would stop !");
    } else {
      pass.console("  Scattering solver stops !");
      WRITELOG("Neighboring ellipses intersect !");
      WRITELOG("Scattering solver stops !");
      fatal_error(status::kEllipsesIntersect);
    }
  }
  pr.kind = profile_records().corners.kind;
  inclusion_seen(pass, pr);
  listing_rest(pass, "Ellipse ");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void rectangle(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 6, 3);
  if (pass.k == 0)
    below_fail(pass, status::kRectangleFirst, "There must be a profile below the included rectangle on position",
               true);
  // Runs the lamellar profile's range checks with the rectangle's own codes and text, so a change
  // of limits there changes both kinds.
  lamellar_checks(pass, pr, status::kRectangleParameters, "Parameters of included rectangle not ok!",
                  status::kRectangleShift, status::kRectangleGrading);
  size_table(pass, pr);
  // There is no separate resolution test as in lamellar; a rectangle that cannot be discretized is
  // caught by the status of the set-up.
  setup_refused(pass, RECPROFILE(profile_records(), pr.Np, pr.nt, pr.p, pr.table_view(), pr.xtop, pr.upper,
                                 pr.lower),
                status::kRectangleParameters);
  pr.kind = profile_records().corners.kind;
  inclusion_seen(pass, pr);
  listing_rest(pass, "Rectangle ");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void two_circles(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 6, 3);
  if (pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the included circles on position", true);
  const double* p = pr.p;
  // The table holds one circle in each half: write_profile_data splits it at nt / 2. An even Np
  // keeps nt even for every level factor.
  if (pr.Np % 2 != 0)
    pass.refuse(status::kCircles,
                {"", " Discretization of included circles not ok!", " Please choose even discretization number !"},
                {"Discretization of included circles not ok!", "Please choose even discretization number !"});
  // The first comparison is p[2] squared against p[0] squared plus p[1] squared; the second puts 1
  // - p[1] for p[1] and so tests the other side, towards the neighbouring period. With p[0] = 0,
  // p[1] = 0.7 and p[2] = 0.4, d is 0.16: below 0.49 but above 0.09, so it is refused. Equality,
  // where the circles touch, is refused too.
  const double d = p[2] * p[2] - p[0] * p[0];
  if (d >= p[1] * p[1] || d >= (1.0 - p[1]) * (1.0 - p[1]))
    check_fail(pass, status::kCircles, "Included circles intersect!");
  // Comes after the intersection test, so a value too large is often reported as an intersection:
  // p[0] = 0, p[1] = 0.5, p[2] = 1.2 never gets here.
  if (!(p[2] > 0.0) || p[2] >= 1.0) check_fail(pass, status::kCircles, "Radius of included circles not ok!");
  if (std::fabs(p[3]) > 0.5) check_fail(pass, status::kCirclesShift, "Horizontal shift not ok!");
  size_table(pass, pr);
  TWOCIRCLEPROFILE(profile_records(), pr.nt, pr.p, pr.table_view(), pr.xtop, pr.upper, pr.lower);
  pr.kind = profile_records().corners.kind;
  inclusion_seen(pass, pr);
  listing_rest(pass, "2circles ");
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void node_file(Pass& pass, Profile& pr) {
  StructureArgs& a = pass.a;
  pass.scratch(pass.line.substr(static_cast<std::size_t>(pass.word_first - 1), 149 - (pass.word_first - 1)));
  // The name: the first word after the keyword, searched up to column 148.
  int f = 0, l = 0;
  // Columns are 1-based. For a keyword in columns 1 to 3 the search starts at column 4 over 145
  // characters; a name in column 5 gives f = 2 and name_first = 3 + 2 = 5.
  const int from = pass.word_last + 1;
  NEXTWORD(pass.line.data() + from - 1, 148 - from + 1, f, l);
  pr.name_first = from - 1 + f;
  pr.name_last = from - 1 + l;
  // An f beyond the searched length means that no word was found. The name is copied because
  // pass.line will hold the layer line by the time the console block prints it.
  pr.name = f <= 148 - from + 1 ? pass.line.substr(static_cast<std::size_t>(pr.name_first - 1),
                                                   static_cast<std::size_t>(pr.name_last - pr.name_first + 1))
                                : "";
  // An empty name is tested first, so open is not called for it. From here on the node data unit
  // is open, and every refusal below closes it first, since refuse does not come back.
  if (pr.name.empty() || units().open(kNodeDataUnit, pr.name, OpenStatus::Old) != 0) {
    const std::string msg = "Profile data file " + pr.name + " not found";
    pass.refuse(status::kNodeFileMissing, {"", " Profile data file " + pr.name + " not found"}, {msg});
  }
  pr.Np = a.n;
  // None of the three numbers is required, so a line with just the file name is valid and keeps
  // the run's n.
  if (!read_params(pass.line.substr(static_cast<std::size_t>(pr.name_last)), 3, 0, pr.p, pr.Np, pr.w)) {
    units().close(kNodeDataUnit);
    const int number = pass.k + 1;
    pass.refuse(status::kProfileNumbers, {fmt::Record().A("Error reading the parameter of profile").I(number, 4).str()},
                {"Error reading the parameter of profile: " + int_text(number)});
  }
  if (std::fabs(pr.p[0]) > 0.5) {
    units().close(kNodeDataUnit);
    check_fail(pass, status::kNodeFileShift, "Horizontal shift not ok!");
  }
  // The name stands in the file-name buffer at its columns in the line.
  if (a.file_name != nullptr && a.file_name_length > 0) {
    // The buffer is blank-filled and not zero-terminated. A name in columns 5 to 12 lands in
    // file_name[4] to file_name[11]; columns beyond file_name_length are dropped.
    std::memset(a.file_name, ' ', static_cast<std::size_t>(a.file_name_length));
    for (int c = pr.name_first; c <= pr.name_last && c <= a.file_name_length; ++c)
      a.file_name[c - 1] = pass.line[static_cast<std::size_t>(c - 1)];
  }
  size_table(pass, pr);
  int status = 0, kind = 0, count = 0;
  // Goes in as the number of rows available and comes back as the number filled. pr.nt must take
  // the returned value, because later views of the table are laid out with nt rows.
  int used = pr.nt;
  READNODES(pass.line.data(), used, pr.p, pr.table.data(), pr.xtop, pr.upper, pr.lower, status, kind, count);
  // READNODES may use the line buffer; the name was copied before.
  if (status != 0) {
    std::string text;
    // Only the text depends on the status; the code is kNodeFileData for all of them, and any
    // nonzero value not listed counts as too little data.
    switch (status) {
      case -1: text = "Number of nodes in " + pr.name + " not found"; break;
      case -2: text = "Error reading profile data from " + pr.name; break;
      case -3: text = "Number of nodes in " + pr.name + " incompatible with n"; break;
      default: text = "not enough  data in " + pr.name; break;
    }
    units().close(kNodeDataUnit);
    check_fail(pass, status::kNodeFileData, text);
  }
  units().close(kNodeDataUnit);
  ProfileRecords& rec = profile_records();
  // READNODES hands kind and count back as arguments, so they are entered in the shared corner
  // record by hand. WRITEPROFDATA reads that record and would otherwise see the previous
  // profile's.
  rec.corners.kind = kind;
  rec.corners.count = count;
  pr.kind = kind;
  pr.nt = used;
  pass.results(fmt::Record().A("File     ").A(pr.name).F(pr.p[0], 10, 4).I(pr.Np, 6).str());
  // Whether the file describes an included body is known only after reading it, so this test comes
  // late, behind the listing line.
  if (is_included_body(kind) && pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the inclusion given by file ", false);
  inclusion_seen(pass, pr);
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

void memory(Pass& pass, Profile& pr) {
  // Kept from column 1, not from the keyword as in the other kinds; the steps below also count
  // columns from the start of the line.
  const std::string whole = pass.line.substr(0, 149);
  pass.results(whole);
  pass.scratch(whole);
  const int kind = pass.line.size() > 3 && (pass.line[3] == 'I' || pass.line[3] == 'i') ? kKindIncludedNodeMemory
                                                                                          : kKindNodeMemory;
  // The address: the first word after column 4.
  int f = 0, l = 0;
  const int width = static_cast<int>(pass.line.size());
  // Searches from column 5, so a word starting there has f = 1 and name_first = 5. In "MEMI 7FFA"
  // the blank is skipped: f = 2, and the address starts in column 6.
  NEXTWORD(pass.line.data() + 4, width - 4, f, l);
  pr.name_first = 4 + f;
  pr.name_last = 4 + l;
  pr.name = f <= width - 4 ? pass.line.substr(static_cast<std::size_t>(pr.name_first - 1),
                                              static_cast<std::size_t>(pr.name_last - pr.name_first + 1))
                           : "";
  pr.Np = pass.a.n;
  int block_nodes = 0, status = 0;
  const std::string after = pass.line.substr(static_cast<std::size_t>(pr.name_last));
  READMEMARGS(after.data(), static_cast<int>(after.size()), pr.p[0], block_nodes, pr.Np, status);
  if (status < 0) {
    const int number = pass.k + 1;
    pass.refuse(status::kProfileNumbers, {fmt::Record().A("Error reading the parameter of profile").I(number, 4).str()},
                {"Error reading the parameter of profile: " + int_text(number)});
  }
  if (std::fabs(pr.p[0]) > 0.5) check_fail(pass, status::kMemoryShift, "Horizontal shift not ok!");
  size_table(pass, pr);
  int used = pr.nt;
  // The address is passed on as text with its length. As with READNODES, used enters as the
  // available rows and is stored in pr.nt afterwards.
  status = hex_mem_profile(pr.name.data(), static_cast<int>(pr.name.size()), block_nodes, used, pr.p[0],
                           pr.table.data(), pr.xtop, pr.upper, pr.lower);
  const int number = pass.k + 1;
  if (status == -2)
    pass.refuse(status::kMemoryData, {"", " Error reading profile data from RAM for interface " + int_text(number)},
                {"Error reading profile data for interface " + int_text(number)});
  if (status != 0)
    pass.refuse(status::kMemoryData, {" Number of nodes  for interface " + int_text(number) + "  incompatible with n"},
                {"Number of nodes for interface " + int_text(number) + " incompatible with discretization"});
  ProfileRecords& rec = profile_records();
  // Kind and count are entered by hand and the count is 0, so no corners of an earlier profile
  // remain in the shared record. This must precede write_block, which prints pr.kind.
  rec.corners.kind = kind;
  rec.corners.count = 0;
  pr.kind = kind;
  pr.nt = used;
  // The console block comes before the check of the body's position.
  pr.write_block(pass, pass.k + 1);
  if (is_included_body(kind) && pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the inclusion given in RAM ", false);
  inclusion_seen(pass, pr);
  // BlockOrder::Written matches neither test in finish_profile, so the block already printed above
  // is not printed twice.
  finish_profile(pass, pr, BlockOrder::Written);
}


// An included body repeats once a period: one that is a period wide or
// wider overlaps (or touches) its own images, which no crossing test of the
// set-up looks for, and the solver would integrate over the overlap as if
// it were two separate bodies. xs holds the m abscissae in periods.
bool fits_one_period(const double* xs, int m) {
  // An empty range would make minmax_element return its end, which must not be dereferenced.
  if (m <= 0) return true;
  const auto [lo, hi] = std::minmax_element(xs, xs + m);
  // The limit itself is refused: abscissae 0, 0.5 and 1 span exactly one period, and the body
  // would touch its image. A span of 0.95 passes.
  return *hi - *lo < 1.0;
}

// Polygonal profiles and included polygons share their steps; `inc` picks
// the codes and texts of the included polygon.
void polygon(Pass& pass, Profile& pr, bool inc) {
  // The count and the grading are required. The record goes to the scratch first; the reader then
  // gets the scratch unit for what belongs behind it.
  record_and_numbers(pass, pr, 5, 2);
  if (inc && pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the included polygon on position", true);
  if (pr.p[1] < 1.0 || pr.p[1] > 5.0)
    check_fail(pass, inc ? status::kInclusionGrading : status::kPolygonGrading, "Mesh grading parameter not ok!");
  if (std::fabs(pr.p[2]) > 0.5)
    check_fail(pass, inc ? status::kInclusionShift : status::kPolygonShift, "Horizontal shift not ok!");
  // The set-ups take the exponent from p(3) and the shift from p(4).
  pr.p[3] = pr.p[2];
  // Must follow the move of the shift out of p[2]. From p[1] = 2 and p[2] = 0.25 the two lines
  // make p[2] = 2 and p[3] = 0.25; in the other order the shift would be lost. The range checks
  // above still use the old positions.
  pr.p[2] = pr.p[1];
  size_table(pass, pr);
  ProfileRecords& rec = profile_records();
  int status = 0;
  const int width = static_cast<int>(pass.line.size());
  if (inc)
    READINCPOLYGON(rec.corners, pass.line, pr.p, pr.table.data(), pr.Np, pass.a.scratch_unit, status, width);
  else
    READPOLYGON(rec.corners, pass.line, pr.p, pr.table.data(), pr.Np, pass.a.scratch_unit, status, width);
  // No text is added here, only the code. The width test after it must stay ahead of the set-up:
  // the table holds the corner abscissae at its start only until the nodes are built into it.
  if (status < 0)
    fatal_error(inc ? status::kInclusionCorners : status::kPolygonCorners);  // the reader has written its message
  if (inc && !fits_one_period(pr.table.data(), rec.corners.count))
    check_fail(pass, status::kInclusionTooWide,
               "Included polygon " + int_text(pass.k + 1) + " does not fit into one period!");
  pr.data.assign(static_cast<std::size_t>(pr.Np) * 6, 0.0);
  std::vector<std::int32_t> intervals(static_cast<std::size_t>(pr.Np), 0);
  PolygonArgs args;
  args.N = pr.Np;
  args.n = pr.nt;
  args.param = pr.p;
  args.table = pr.table_view();
  args.work = Mat1<double>(pr.data.data(), pr.Np, 6);
  args.intervals = intervals.data();
  PolygonExtent ext;
  status = inc ? INCLUSIONPROFILE2(rec, pass.a.check_only, args, ext)
               : POLYGONPROFILE2(rec, pass.a.check_only, args, ext);
  // Copied before the status is looked at, because a check-only run goes on after a defect and
  // uses the extents for the console block and the separation test.
  pr.xtop = ext.xtop;
  pr.upper = ext.ymax;
  pr.lower = ext.ymin;
  const int number = pass.k + 1;
  // Crossing and wrong orientation go through curve_defect, so a check-only run survives them;
  // every other nonzero status ends the run in setup_refused.
  if (status == kPolygonCrossing) {
    if (inc)
      curve_defect(pass, status::kSelfCrossingInclusion,
                   fmt::Record().A(" Profile").I(number, 3).A(" is a selfintersecting polygonal inclusion !").str(),
                   "Profile " + int_text(number) + " is a selfintersecting polygonal inclusion!");
    else
      curve_defect(pass, status::kSelfCrossingPolygon,
                   fmt::Record().A(" Profile").I(number, 3).A(" is a selfintersecting polygon !").str(),
                   "Profile " + int_text(number) + " is a selfintersecting polygon!");
  } else if (status == kPolygonCounterClockwise) {
    curve_defect(pass, status::kInclusionOrientation,
                 fmt::Record().A(" Corners of polygonal inclusion").I(number, 3).A(" not given in clockwise order !").str(),
                 "Corners of polygonal inclusion " + int_text(number) + " not given in clockwise order!");
  } else {
    setup_refused(pass, status, inc ? status::kInclusionCorners : status::kPolygonCorners);
  }
  pr.kind = rec.corners.kind;
  inclusion_seen(pass, pr);
  const int count = rec.corners.count;
  fmt::Record head;
  head.A(inc ? "Inclusion" : "Polygon").I(count, 8).F(pr.p[2], 10, 4).F(pr.p[3], 10, 4).I(pr.Np, 6);
  if (pr.w != 1000) head.I(pr.w, 6);
  pass.results(head.str());
  // The corners are printed from the first two columns of the work array, whose storage is
  // pr.data, and not from the table, which holds nodes by now.
  for (int i = 1; i <= count; ++i)
    pass.results(fmt::Record().A("  ").F(args.work(i, 1), 12, 4).F(args.work(i, 2), 12, 4).str());
  finish_profile(pass, pr, BlockOrder::AfterLayer);
}

// Spline profiles (kind 6) and spline bodies (kind 16).
void spline(Pass& pass, Profile& pr) {
  record_and_numbers(pass, pr, 5, 1);
  const int m = analytic::trunc_or(pr.p[0], 0);
  // Together with the next line this admits 3 to 8095 nodes, before m is used as the size of any
  // buffer.
  if (m <= 2) check_fail(pass, status::kSplineNodes, "Need more nodes for spline profile");
  if (m >= 8096) check_fail(pass, status::kSplineNodes, "To much spline nodes");
  // A polygon with a grading below 1 is refused; here 0.7 simply becomes 0, while 1 to 5 is kept.
  if (pr.p[1] < 1.0) pr.p[1] = 0.0;  // no grading
  if (pr.p[1] > 5.0) check_fail(pass, status::kPolygonGrading, "Mesh grading parameter not ok!");
  if (std::fabs(pr.p[2]) > 0.5) check_fail(pass, status::kPolygonShift, "Horizontal shift not ok!");
  pr.p[3] = pr.p[2];
  pr.p[2] = pr.p[1];
  ProfileRecords& rec = profile_records();
  size_table(pass, pr);
  // The node table doubles as the input buffer for m abscissae and m ordinates. With m = 500 that
  // takes 1000 doubles, which a table for a coarse discretization may not have. The resize only
  // ever enlarges it.
  if (pr.table.size() < static_cast<std::size_t>(2 * m)) pr.table.resize(static_cast<std::size_t>(2 * m));
  std::vector<int> marks(static_cast<std::size_t>(m), 0);
  if (READSPLINE(rec.corners, m, pr.table.data(), pr.Np, marks.data()) != 0) fatal_error(status::kSplineNodes);
  // The kind is known only once READSPLINE has seen the nodes, so the position is tested here and
  // not at the top as for the polygon.
  if (rec.corners.kind == kKindIncludedSpline && pass.k == 0)
    below_fail(pass, status::kBodyFirst, "There must be a profile below the included spline profile on position", true);
  pr.data.assign(static_cast<std::size_t>(2 * m), 0.0);
  double xext[2] = {0.0, 0.0};
  // Passed to SPLINECHECK and used from then on instead of m: the listing, the data records and
  // the console block all go by n.
  int n = m;
  const int number = pass.k + 1;
  // The solver pass leaves the module of its last spline built for the
  // evaluators; a run that ended inside the solver pass never released it.
  // The check builds its own curve and needs an empty module.
  curve_free2(spline_curve());
  ProfileExtent extent{pr.xtop, pr.upper, pr.lower};
  const int status = SPLINECHECK(spline_curve(), rec.corners, true, number, pr.nt, pr.p, n, pr.table.data(),
                                 pr.data.data(), xext, marks.data(), extent);
  pr.xtop = extent.xtop;
  pr.upper = extent.ymax;
  pr.lower = extent.ymin;
  if (status == kSplineSelfCrossing) {
    curve_defect(pass, status::kSelfCrossingSpline,
                 fmt::Record().A(" Profile").I(number, 3).A(" is a selfintersecting spline profile !").str(),
                 "Profile " + int_text(number) + " is a selfintersecting spline profile !");
  } else if (status == kSplineAnticlockwise) {
    // A body running anticlockwise is refused as the included polygon is.
    curve_defect(pass, status::kInclusionOrientation,
                 fmt::Record().A(" Corners of spline inclusion").I(number, 3).A(" not given in clockwise order !").str(),
                 "Corners of spline inclusion " + int_text(number) + " not given in clockwise order!");
  } else {
    setup_refused(pass, status, status::kSplineNodes);
  }
  pr.kind = rec.corners.kind;
  pr.spline_nodes = n;
  inclusion_seen(pass, pr);
  fmt::Record head;
  head.A("Spline").I(n, 8).F(pr.p[2], 10, 4).F(pr.p[3], 10, 4).I(pr.Np, 6);
  if (pr.w != 1000) head.I(pr.w, 6);
  pass.results(head.str());
  for (int j = 1; j <= n; ++j) {
    // A mark of 1 puts a C in column 4 of the line; other nodes get blanks of the same width, so
    // the numbers stay aligned.
    const char* mark = marks[static_cast<std::size_t>(j - 1)] == 1 ? "   C" : "    ";
    // All abscissae come first, then all ordinates, with n as the offset: for n = 5 the x values
    // lie at 0 to 4 and the y values at 5 to 9.
    const double x = pr.data[static_cast<std::size_t>(j - 1)], y = pr.data[static_cast<std::size_t>(n + j - 1)];
    pass.results(fmt::Record().A(mark).F(x, 18, 10).F(y, 18, 10).str());
    // The nodes go to the scratch with more digits than to the listing, as the solver pass builds
    // its curve from them. They have to be written before finish_profile, which appends the layer
    // record.
    pass.scratch(fmt::Record().A(mark).F(x, 20, 15).F(y, 20, 15).str());
  }
  finish_profile(pass, pr, BlockOrder::BeforeLayer);
}

}  // namespace

// Extents are kept in scaled units and multiplied by pass.s = period / (2 pi) for printing, so
// with period 1 an upper of pi prints as 0.5. The corner data come from the shared record, so the
// block has to be written before the next profile is set up.
void Profile::write_block(Pass& pass, int number) {
  const double d = pass.a.period, z = pass.z, lo = lower * pass.s, hi = upper * pass.s;
  const CornerTable& c = profile_records().corners;
  switch (key) {
    case Keyword::PLA: OUTPLANE(number, z); break;
    case Keyword::SIN: OUTSIN(number, p, d, z, lo, hi); break;
    case Keyword::LAM: OUTLAM(c, number, p, d, z, lo, hi); break;
    case Keyword::TRI: OUTTRI(c, number, p, d, z, lo, hi); break;
    case Keyword::POL: OUTPOL(c, number, p, d, z, lo, hi); break;
    case Keyword::FOU: OUTFOU(number, terms, d, z, lo, hi); break;
    case Keyword::SPL: OUTSPL(c, number, spline_nodes - 1, p, d, z, lo, hi); break;
    case Keyword::ELL: OUTELL(number, p, d, z, lo, hi); break;
    case Keyword::REC: OUTREC(c, number, p, d, z, lo, hi); break;
    case Keyword::INC: OUTINC(c, number, p, d, z, lo, hi); break;
    case Keyword::TWO_CI: OUT2CI(number, p, d, z, lo, hi); break;
    // The block follows the layer line, which has replaced the profile line
    // in pass.line by then: the name comes from its own copy.
    case Keyword::FIL: OUTDATAFILE(name, 1, static_cast<int>(name.size()), number, kind, z, lo, hi); break;
    case Keyword::MEM: OUTMEMDATA(name, number, kind, z, lo, hi); break;
    case Keyword::None: break;
  }
}

// Each kind's function either ends the run or reaches finish_profile, which raises pass.k; the
// loop in READSTRUCTURE depends on that to terminate. A new keyword needs a case here and in
// write_block. POL and INC share one function and differ by the flag.
void run_kind(Pass& pass, Profile& pr) {
  switch (pr.key) {
    case Keyword::PLA: plane(pass, pr); break;
    case Keyword::SIN: sine(pass, pr); break;
    case Keyword::LAM: lamellar(pass, pr); break;
    case Keyword::TRI: triangle(pass, pr); break;
    case Keyword::POL: polygon(pass, pr, false); break;
    case Keyword::SPL: spline(pass, pr); break;
    case Keyword::ELL: ellipse(pass, pr); break;
    case Keyword::REC: rectangle(pass, pr); break;
    case Keyword::FOU: fourier(pass, pr); break;
    case Keyword::INC: polygon(pass, pr, true); break;
    case Keyword::FIL: node_file(pass, pr); break;
    case Keyword::TWO_CI: two_circles(pass, pr); break;
    case Keyword::MEM: memory(pass, pr); break;
    case Keyword::None: break;
  }
}

}  // namespace grating::structure_detail
