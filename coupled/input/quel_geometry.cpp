// quelmara's check pass (QUELGEOMETRY): finds the profile section of the
// input (or of a structure file named on a "DATAFILE:" line), checks every
// profile line of the stack from the substrate upward, builds each profile
// once at the run's finest node count, refuses neighbours that touch, lists
// the structure on the results unit and the console, writes profile curves
// and profile data files in a check-only run, and writes the cleaned records
// to the geometry scratch for the solver pass. Also here: the contact test,
// quelmara's profile data files and its node-data and spline console blocks.
#include "coupled/input/quel_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/cancel_check.hpp"
#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/gauss_tables.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/geometry/edge_cross.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/polygon_cross.hpp"
#include "input/console_blocks.hpp"
#include "input/layers.hpp"
#include "input/node_data.hpp"
#include "input/profile_files.hpp"
#include "input/profile_params.hpp"

namespace grating::coupled {

namespace {

using math::kTwoPi;
constexpr int kLineWidth = 150;
constexpr int kKindRecordEnd = 100;    // columns of a kind line that reach the scratch
constexpr int kMaxFourierTerms = 64;
constexpr int kMaxSplineNodes = 8095;
// Doubles as the "not given" mark: with_window prints nothing for it, so a line that states 1000
// itself is listed as if it had no window.
constexpr int kNoWindow = 1000;        // corner window when the line gives none

void console(const std::string& text) { units().write_record(unit_table().console.load(), text); }
void results(const std::string& text) { units().write_record(unit_table().results.load(), text); }

// Cancellation is tested first, so a cancelled pass leaves through stop_cancelled before any
// message of the error is written. Console lines come out in the order given, and the log gets its
// own wording.
[[noreturn]] void stop(int code, std::initializer_list<std::string> console_lines, const std::string& log_line) {
  if (check_pass_cancelled()) stop_cancelled();
  for (const std::string& c : console_lines) console(c);
  WRITELOG(log_line);
  fatal_error(code);
}

// A check of a profile line; `blank` puts an empty console line first.
[[noreturn]] void check_fail(int code, const std::string& text, bool blank) {
  if (blank) stop(code, {"", " " + text}, text);
  stop(code, {" " + text}, text);
}

// Truncates toward zero, 3.9 to 3 and -3.9 to -3. Converting a NaN or a value outside the int
// range is undefined in C++, so these become 0, which the count checks in spline and fourier then
// refuse.
int trunc_int(double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0; }

// The scanners are given kLineWidth columns of the line's buffer, so each line is brought to that
// width before use.
std::string fixed(const std::string& raw) { return fixed_width(raw, kLineWidth); }

// The profile just built, as the steps after its kind branch need it.
struct Built {
  // nN is the row count of the table, and view and table_of build their matrices from it. Whoever
  // changes nN must resize the table too, as node_file and memory do.
  int nN = 0;
  int e = kNoWindow;
  const char* prefix = "pla-";
  std::vector<double> table;   // nN x 7
  ProfileExtent ext;           // xtop, ymax, ymin the set-up reported
  bool layer_blank = false;    // POL and SPL: the second part of the 1020 line has a leading blank
  std::string name;            // FIL name or MEM address
  int spline_m = 0;
  Mat1<const double> view() const { return Mat1<const double>(table.data(), nN, kNodeColumns); }
};

// State carried up the stack. The profile line in hand, its parameters p, n and e and the layer
// data are overwritten for each profile, while y0, k and the previous contour persist. During a
// kind function k still counts the finished profiles, so messages there use k + 1; listing and
// contact run after the increment and use k itself.
struct Pass {
  GeometryCall& c;
  std::string line;
  int wf = 1, wl = 0;          // first word, 1-based columns
  int L = 1;
  double s = 1, y0 = 0, dy = 0;
  int k = 0, layers = 0, file_number = 1, curve_unit = 0;
  std::vector<double> prev_x, prev_y;
  bool have_prev = false;
  double p[8] = {};
  int n = 0, e = kNoWindow;
  double thickness = 0;
  cplx layer_n, layer_m;
  int layer_pc = 0;

  explicit Pass(GeometryCall& call) : c(call) {}

  void scratch(const std::string& text) { units().write_record(c.unit, text); }
  bool read() {
    std::string raw;
    if (units().read_fixed(unit_table().input.load(), raw, kLineWidth) != 0) return false;
    line = fixed(raw);
    return true;
  }
  void read_or_fail() {
    if (!read())
      stop(status::kInputRead, {" Error reading data from input file"}, "Error reading data from input file");
  }
  void first_word() {
    NEXTWORD(line.data(), kLineWidth, wf, wl);
    // A blank line gives no word inside the width, and the test keeps upcase off columns that do
    // not exist. The change is made in the line itself, so text whose case matters must be copied
    // beforehand.
    if (wf <= kLineWidth && wl >= wf) upcase(line.data() + wf - 1, wl - wf);
  }
  // Columns are 1-based and inclusive: wf = 3 and wl = 5 take three characters from index 2.
  // Without a word the result is empty, which matches no kind.
  std::string word() const { return wf > wl || wf > kLineWidth ? "" : line.substr(wf - 1, wl - wf + 1); }
  // Runs from the kind word through column 100, so leading blanks are dropped: with wf = 5 the
  // record has 96 characters. A word starting beyond column 101 would make the length negative,
  // which the maximum turns into 0.
  std::string kind_record() const { return line.substr(wf - 1, std::max(0, kKindRecordEnd - (wf - 1))); }
  // The 1-based last column of the word equals the 0-based index of the character after it, so no
  // correction by one is needed.
  std::string rest() const { return line.substr(std::min<std::size_t>(wl, line.size())); }
  [[noreturn]] void unreadable() {
    const int number = k + 1;
    stop(status::kProfileNumbers, {"", fmt::Record().A(" Error reading the parameter of profile").I(number, 4).str()},
         "Error reading the parameter of profile" + int_text(number));
  }
  // Numbers after the kind word (or after `from` columns) with READPARAMS.
  void numbers(const std::string& text, int M, int m) {
    // One Pass serves the whole stack, so the parameters of the profile below must be cleared. n
    // starts from the run's value and e from the "not given" mark, and both go to READPARAMS as
    // preset values.
    for (double& v : p) v = 0;
    n = c.n;
    e = kNoWindow;
    int status = 0;
    READPARAMS(text.data(), static_cast<int>(text.size()), M, m, p, n, e, status);
    if (status != 0) unreadable();
  }
};

Mat1<double> table_of(Built& b) { return Mat1<double>(b.table.data(), b.nN, kNodeColumns); }

void size(Built& b, int nN) {
  b.nN = nN;
  // The table is zeroed, and at least one row is allocated, so data() points at real storage even
  // for a node count of zero or less.
  b.table.assign(static_cast<std::size_t>(std::max(nN, 1)) * kNodeColumns, 0.0);
}

// A set-up that cannot build the profile at this node count is refused here
// rather than handed to the solver as a broken table.
void setup_refused(const Pass& pass, int status, int code) {
  // The caller supplies the fatal code of its kind. The number shown is k + 1, as the profile is
  // not yet counted at this point.
  if (status == 0) return;
  check_fail(code,
             "Profile " + int_text(pass.k + 1) + " cannot be discretized with " + int_text(pass.n) +
                 " nodes (set-up status " + int_text(status) + ")",
             true);
}

// Self-intersection of a polygon or spline: a check-only run goes on.
void self_crossing(const Pass& pass, bool spline) {
  const int number = pass.k + 1;
  console(std::string(71, '-'));
  if (spline) {
    console(fmt::Record().A(" Spline profile").I(number, 3).A(" is selfintersecting !").str());
    WRITELOG("Spline profile " + int_text(number) + " is selfintersecting !");
  } else {
    console(fmt::Record().A(" Profile").I(number, 3).A(" is a selfintersecting polygon !").str());
    WRITELOG("Profile " + int_text(number) + " is a selfintersecting polygon!");
  }
  // Returning here lets a check-only run list this profile and go on to the next one. Otherwise
  // the results file is deleted before the fatal code is raised, and the code tells spline from
  // polygon.
  if (pass.c.check_only) {
    console("  Conical solver would stop !");
    WRITELOG(spline ? "Conical solver would stop!" : "  Conical solver would stop !");
    return;
  }
  console("  Conical solver stops !");
  WRITELOG(spline ? "Conical solver stops!" : "  Conical solver stops !");
  units().close(unit_table().results.load(), CloseStatus::Delete);
  fatal_error(spline ? status::kSelfCrossingSpline : status::kSelfCrossingPolygon);
}

void with_window(fmt::Record& r, int e) {
  if (e != kNoWindow) r.I(e, 6);
}

// ---- the kinds: each leaves the built profile in b and its description on the results unit ----

void plane(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 2, 0);
  // The table is built at the line's own n times the run's refinement factor L. With n = 40 on the
  // line and L = 4 it has 160 rows, whatever n the run itself uses.
  size(b, pass.n * pass.L);
  PLAPROFILE(current_profile(), b.nN, pass.y0 / pass.s, table_of(b), b.ext.xtop, b.ext.ymax, b.ext.ymin);
  fmt::Record r;
  r.A("Plane").I(pass.n, 6);
  with_window(r, pass.e);
  results(r.str());
  b.prefix = "pla-";
}

void sine(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 4, 1);
  if (std::fabs(pass.p[1]) > 0.5) check_fail(status::kSineShift, "Horizontal shift not ok!", true);
  size(b, pass.n * pass.L);
  SINPROFILE(current_profile(), b.nN, pass.y0 / pass.s, pass.p, table_of(b), b.ext.xtop, b.ext.ymax, b.ext.ymin);
  // The listing puts a fixed word in place of the typed one and keeps the rest through column 100;
  // with wl = 3 that is 97 characters.
  results("Sinus" + pass.line.substr(pass.wl, std::max(0, kKindRecordEnd - pass.wl)));
  b.prefix = "sin-";
}

// What the lamellar and triangle kinds share once their own first checks
// passed: the shift and grading checks, their parameter check (params_ok),
// the set-up with its refusal code and the kind's results line.
struct GradedKind {
  // The codes and the wording differ between the two kinds while the order of checks in
  // graded_kind is shared. set_up also serves as the tag by which the lamellar kind is recognised.
  int shift_code, grading_code, param_code;
  const char* param_text;
  decltype(&LAMELLARPROFILE) set_up;
  const char* word;
  const char* prefix;
};

void graded_kind(Pass& pass, Built& b, const GradedKind& k, bool params_ok) {
  const double* p = pass.p;
  // The checks run from shift to grading to the kind's own verdict, and the first failure ends the
  // pass, so this order decides which code a line with several errors gets.
  if (std::fabs(p[3]) > 0.5) check_fail(k.shift_code, "Horizontal shift not ok!", true);
  if (p[2] < 1.0 || p[2] > 5.0) check_fail(k.grading_code, "Mesh grading parameter not ok!", true);
  if (!params_ok) check_fail(k.param_code, k.param_text, true);
  size(b, pass.n * pass.L);
  // Judged at the finest level; coarser levels that fall short show in the
  // energy balance warning of their results.
  if (k.set_up == &LAMELLARPROFILE && !lamellar_resolved(p[0], p[1], b.nN))
    check_fail(k.param_code, "Ridge or gap of lamell profile narrower than one node spacing!", true);
  // The set-up receives both n and the finest count nN. A nonzero status is reported under the
  // kind's parameter code.
  setup_refused(pass, k.set_up(current_profile(), pass.n, b.nN, p, table_of(b), b.ext.xtop, b.ext.ymax, b.ext.ymin),
                k.param_code);
  results(k.word + pass.line.substr(pass.wl, std::max(0, kKindRecordEnd - pass.wl)));
  b.prefix = k.prefix;
}

void lamellar(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 6, 3);
  const double* p = pass.p;
  static const GradedKind kind = {status::kLamellarShift, status::kLamellarGrading, status::kLamellarParameters,
                                  "Parameters of lamell profile not ok!", &LAMELLARPROFILE, "Lamell", "lam-"};
  // The second parameter must lie strictly between 0 and 1, so a ridge or a gap of no width is
  // refused before lamellar_resolved compares it with the node spacing.
  graded_kind(pass, b, kind, p[0] > 0.0 && p[1] > 0.0 && p[1] < 1.0);
}

void triangle(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 6, 3);
  const double* p = pass.p;
  // Tested on the n from the line, before graded_kind, so an odd n is reported ahead of a bad
  // shift or grading. The finest count n * L is then even as well.
  if (pass.n % 2 != 0) check_fail(status::kTriangleOddNodes, "Please choose even nmin !", true);
  static const GradedKind kind = {status::kTriangleShift, status::kTriangleGrading, status::kTriangleParameters,
                                  "Parameters of triangle profile not ok!", &TRIPROFILE, "Triangle ", "tri-"};
  // The negated comparison lets the second parameter be anything from -2 to 2, both ends included.
  graded_kind(pass, b, kind, p[0] > 0.0 && !(std::fabs(p[1]) > 2.0));
}

void polygon(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 5, 2);
  double* p = pass.p;
  if (p[1] < 1.0 || p[1] > 5.0) check_fail(status::kPolygonGrading, "Mesh grading parameter not ok!", true);
  if (std::fabs(p[2]) > 0.5) check_fail(status::kPolygonShift, "Horizontal shift not ok!", true);
  // p[3] has to be filled before p[2] is overwritten, or the shift would be lost. A line with 4,
  // 2, 0.25 ends as 4, 2, 2, 0.25.
  p[3] = p[2];  // (corners, grading, grading, shift) as the set-ups read it
  p[2] = p[1];
  ProfileSlot& slot = current_profile();
  const int nc = trunc_int(p[0]);
  // Holds nc abscissas followed by nc ordinates. Sizing by the larger of nc and n leaves at least
  // 2 n values for the reader, plus two spare.
  std::vector<double> corners(static_cast<std::size_t>(std::max(2 * nc, 2 * pass.n) + 2), 0.0);
  int status = 0;
  // Reads the corners that belong to this kind line and gets the scratch unit as well. It has to
  // run after the kind record was written and before the table is filled from the corners.
  READPOLYGON(slot.rec.corners, pass.line, p, corners.data(), pass.n, pass.c.unit, status, kLineWidth);
  if (status < 0) fatal_error(status::kPolygonCorners);  // the reader wrote its message
  size(b, pass.n * pass.L);
  std::vector<double> work(static_cast<std::size_t>(pass.n) * 6, 0.0);
  for (int i = 0; i < 2 * nc && i < static_cast<int>(work.size()); ++i) work[static_cast<std::size_t>(i)] = corners[static_cast<std::size_t>(i)];
  std::vector<std::int32_t> intervals(static_cast<std::size_t>(pass.n), 0);
  PolygonArgs args;
  args.N = pass.n;
  args.n = b.nN;
  args.param = p;
  args.table = table_of(b);
  // The set-up reads the corners packed at the start of the table, x then
  // y (the reader checked that the table holds at least 3 nodes a corner).
  std::copy(corners.begin(), corners.begin() + 2 * nc, args.table.data());
  args.work = Mat1<double>(work.data(), pass.n, 6);
  args.intervals = intervals.data();
  // The corner lines are in the first columns of the work array, x then y.
  for (int i = 1; i <= nc; ++i) {
    args.work(i, 1) = corners[static_cast<std::size_t>(i - 1)];
    args.work(i, 2) = corners[static_cast<std::size_t>(nc + i - 1)];
  }
  PolygonExtent ext;
  status = POLYGONPROFILE2(slot, true, args, ext);
  b.ext = ext;
  // A crossing is split off from other failures because self_crossing may return in a check-only
  // run, after which the polygon is still listed. Any other nonzero status ends the pass in
  // setup_refused.
  if (status == kPolygonCrossing)
    self_crossing(pass, false);
  else
    setup_refused(pass, status, status::kPolygonCorners);
  fmt::Record head;
  head.A("Polygon").I(slot.rec.corners.count, 8).F(p[2], 10, 4).F(p[3], 10, 4).I(pass.n, 6);
  with_window(head, pass.e);
  results(head.str());
  for (int i = 1; i <= nc; ++i)
    results(fmt::Record()
                .A("  ")
                .F(corners[static_cast<std::size_t>(i - 1)], 12, 4)
                .F(corners[static_cast<std::size_t>(nc + i - 1)], 12, 4)
                .str());
  b.prefix = "pol-";
  // Only affects the wording of the conductor refusal in layer_line.
  b.layer_blank = true;
}

void spline(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  pass.numbers(pass.rest(), 5, 1);
  double* p = pass.p;
  const int m = trunc_int(p[0]);
  if (m < 3) check_fail(status::kSplineNodes, "Need more nodes for spline profile", false);
  if (m > kMaxSplineNodes) check_fail(status::kSplineNodes, "To much spline nodes", false);
  // A grading below 1 is not an error here, unlike for the polygon: it becomes 0 and is passed on
  // as "no grading". Only values above 5 are refused.
  if (p[1] < 1.0) p[1] = 0.0;  // no grading
  if (p[1] > 5.0) check_fail(status::kPolygonGrading, "Mesh grading parameter not ok!", true);
  if (std::fabs(p[2]) > 0.5) check_fail(status::kPolygonShift, "Horizontal shift not ok!", false);
  p[3] = p[2];
  p[2] = p[1];
  ProfileSlot& slot = current_profile();
  const int nN = pass.n * pass.L;
  // The same array first takes the spline nodes and later returns the sample table, so it must
  // hold whichever is larger. For m = 20 and nN = 128 that is 896 values, not 80.
  std::vector<double> nodes(static_cast<std::size_t>(std::max(4 * m, 7 * nN)), 0.0);
  std::vector<int> marks(static_cast<std::size_t>(2 * m), 0);
  if (READSPLINE(slot, m, nodes.data(), pass.n, marks.data()) != 0) fatal_error(status::kSplineNodes);
  std::vector<double> cleaned(static_cast<std::size_t>(2 * m), 0.0);
  double xext[2] = {0, 0};
  // The check builds its own curve on an empty module.
  curve_free2(spline_curve());
  // Messages about corners the check adds or drops only in a check-only run.
  const int status = SPLINECHECK(slot, spline_curve(), pass.c.check_only, pass.k + 1, nN, p, m, nodes.data(),
                                 cleaned.data(), xext, marks.data(), b.ext);
  if (status == kPolygonCrossing)
    self_crossing(pass, true);
  else
    setup_refused(pass, status, status::kSplineNodes);
  // The sample table is the first 7 nN values of the node array.
  b.nN = nN;
  // The samples are copied out because the node array ends with this function, while the table is
  // still needed for the curve files and the contact test.
  b.table.assign(nodes.begin(), nodes.begin() + 7 * static_cast<std::ptrdiff_t>(nN));
  fmt::Record head;
  head.A("Spline").I(m, 8).F(p[2], 10, 4).F(p[3], 10, 4).I(pass.n, 6);
  with_window(head, pass.e);
  results(head.str());
  for (int j = 1; j <= m; ++j) {
    const char* mark = marks[static_cast<std::size_t>(j - 1)] == 1 ? "   C" : "    ";
    // Abscissas fill the first m places of the cleaned array and ordinates the next m, so node j
    // has its ordinate at m + j - 1.
    const double x = cleaned[static_cast<std::size_t>(j - 1)], y = cleaned[static_cast<std::size_t>(m + j - 1)];
    results(fmt::Record().A(mark).F(x, 18, 10).F(y, 18, 10).str());
    // The scratch gets 15 decimals against 10 in the listing, since the solver pass works from the
    // scratch and would otherwise start from coarser nodes.
    pass.scratch(fmt::Record().A(mark).F(x, 20, 15).F(y, 20, 15).str());
  }
  b.spline_m = m;
  b.prefix = "spl-";
  b.layer_blank = true;
}

void fourier(Pass& pass, Built& b) {
  // No kind record is written to the scratch yet, unlike in the other kinds: it is composed after
  // the coefficients were read, so that it carries the final term count.
  pass.numbers(pass.rest(), 4, 1);
  double* p = pass.p;
  const int announced = trunc_int(p[0]);
  if (announced < 1) check_fail(status::kFourierTerms, "Need some terms in the Fourier series", false);
  // Too many terms only bring a warning, while fewer than one is refused above. The announced
  // value is still in p when READFOURIER gets it.
  if (announced > kMaxFourierTerms) {
    console(" Only 64 Fourier terms are allowed");
    console(" extra terms are skipped");
    WRITELOG("Only 64 Fourier terms are allowed, extra terms are skipped");
  }
  if (std::fabs(p[1]) > 0.5) check_fail(status::kFourierShift, "Horizontal shift not ok!", false);
  size(b, pass.n * pass.L);
  // Cosine j at j - 1, sine j at n + j - 1 (the reader wants n + 1 sine slots).
  std::vector<double> coef(static_cast<std::size_t>(2 * pass.n + 2), 0.0);
  int status = 0;
  READFOURIER(current_profile(), b.nN, pass.n, p, table_of(b), b.ext.xtop, b.ext.ymax, b.ext.ymin, coef.data(),
              coef.data() + pass.n, status);
  if (status < 0) fatal_error(status::kFourierCoefficients);  // the reader wrote its message
  // The count is taken from p again because READFOURIER receives p as a writable array; the value
  // announced on the line may no longer hold.
  const int terms = trunc_int(p[0]);
  fmt::Record rec, lst;
  rec.A("FOU").I(terms, 5).F(p[1], 20, 14).I(pass.n, 6);
  lst.A("Fourier").I(terms, 5).F(p[1], 10, 4).I(pass.n, 6);
  with_window(rec, pass.e);
  with_window(lst, pass.e);
  pass.scratch(rec.str());
  results(lst.str());
  auto lines = [&](const char* type, int highest, const double* cf) {
    for (int j = 1; j <= highest; ++j) {
      // Zero coefficients are left out of both scratch and listing. The index j is written with
      // each value, so the remaining lines do not depend on their position.
      if (cf[j - 1] == 0.0) continue;
      const std::string s = fmt::Record().A(type).I(j, 4).F(cf[j - 1], 24, 16).str();
      pass.scratch(s);
      results(s);
    }
  };
  // Limiting the index to n keeps the cosine loop from running into the sine half of coef, which
  // begins at n.
  lines("   C", std::min(trunc_int(p[2]), pass.n), coef.data());
  lines("   S", std::min(trunc_int(p[3]), pass.n), coef.data() + pass.n);
  b.prefix = "fou-";
}

void node_file(Pass& pass, Built& b) {
  pass.scratch(pass.kind_record());
  int f = 0, l = 0;
  // NEXTWORD counts from the column after the kind word, so its result is shifted back to columns
  // of the whole line. For "FIL grat.dat", wl is 3 and from is 4; the word is found at 2 to 9,
  // which gives columns 5 to 12.
  const int from = pass.wl + 1;
  NEXTWORD(pass.line.data() + from - 1, kLineWidth - from + 1, f, l);
  const int first = from - 1 + f, last = from - 1 + l;
  b.name = f <= kLineWidth - from + 1 ? pass.line.substr(first - 1, last - first + 1) : "";
  if (b.name.empty() || units().open(kNodeDataUnit, b.name, OpenStatus::Old) != 0)
    stop(status::kNodeFileMissing, {"", " Profile data file " + b.name + " not found!"},
         "Profile data file " + b.name + " not found!");
  // The caller's buffer is optional and must hold kLineWidth characters. It is blanked first, and
  // the name keeps the columns it has on the line rather than moving to the front.
  if (pass.c.file_name != nullptr) {
    for (int i = 0; i < kLineWidth; ++i) pass.c.file_name[i] = ' ';
    for (int i = first; i <= last; ++i) pass.c.file_name[i - 1] = pass.line[static_cast<std::size_t>(i - 1)];
  }
  const std::string after = pass.line.substr(static_cast<std::size_t>(last));
  for (double& v : pass.p) v = 0;
  pass.n = pass.c.n;
  pass.e = kNoWindow;
  int status = 0;
  READPARAMS(after.data(), static_cast<int>(after.size()), 3, 0, pass.p, pass.n, pass.e, status);
  // The data unit is open by now, so it is closed before each refusal. WRITEPROFDATA opens the
  // same unit number later.
  if (status != 0) {
    units().close(kNodeDataUnit);
    pass.unreadable();
  }
  if (std::fabs(pass.p[0]) > 0.5) {
    units().close(kNodeDataUnit);
    check_fail(status::kNodeFileShift, "Horizontal shift not ok!", false);
  }
  size(b, pass.n * pass.L);
  // Goes in as the rows available and comes back as the rows used. The table is cut to that number
  // below, so later steps see only rows that belong to the profile.
  int used = b.nN, kind = 0, count = 0;
  READNODES(pass.line.data(), used, pass.p, b.table.data(), b.ext.xtop, b.ext.ymax, b.ext.ymin, status, kind, count);
  units().close(kNodeDataUnit);
  if (status != 0) {
    const std::string& nm = b.name;
    // The cases need no break because check_fail and stop never return; adding a case that can
    // return would fall into the next one.
    switch (status) {
      case -1: check_fail(status::kNodeFileData, "Number of nodes in " + nm + " not found", true);
      case -2: check_fail(status::kNodeFileData, "Error reading profile data from " + nm, true);
      case -3: check_fail(status::kNodeFileData, "Number of nodes in " + nm + " incompatible with n", true);
      case -4: check_fail(status::kNodeFileData, "not enough  data in " + nm, true);
      case -5:
        stop(status::kNodeFileData,
             {"", " Next profile data are from an inclusion, which are not handled by the program !"},
             "Next profile data are from an inclusion, which are not handled by the program !");
      default: fatal_error(status::kNodeFileData);
    }
  }
  // The table was laid out for the rows the reader used.
  b.nN = used;
  b.table.resize(static_cast<std::size_t>(used) * kNodeColumns);
  current_profile().rec.corners.kind = kKindNodeFile;
  // With a corner count of 0, WRITEPROFDATA adds no corner section. The contact test takes the
  // node table for this kind, not the corner table.
  current_profile().rec.corners.count = 0;
  results(fmt::Record().A("File     ").A(b.name).F(pass.p[0], 10, 4).I(pass.n, 6).str());
  b.prefix = "fil-";
}

void memory(Pass& pass, Built& b) {
  // 149 columns are kept here instead of the 100 of a kind record, and the same text goes to the
  // results unit.
  const std::string whole = pass.line.substr(0, 149);
  pass.scratch(whole);
  int f = 0, l = 0;
  const int from = pass.wl + 1;
  NEXTWORD(pass.line.data() + from - 1, kLineWidth - from + 1, f, l);
  const int first = from - 1 + f, last = from - 1 + l;
  b.name = f <= kLineWidth - from + 1 ? pass.line.substr(first - 1, last - first + 1) : "";
  // The minimum keeps the start index within the line, where substr would otherwise throw.
  const std::string after = pass.line.substr(static_cast<std::size_t>(std::min(last, kLineWidth)));
  double shift = 0;
  int count = 0, status = 0;
  pass.n = pass.c.n;
  pass.e = kNoWindow;
  READMEMARGS(after.data(), static_cast<int>(after.size()), shift, count, pass.n, status);
  if (status < 0) pass.unreadable();
  if (std::fabs(shift) > 0.5) check_fail(status::kMemoryShift, "Horizontal shift not ok!", false);
  current_profile().rec.corners.kind = kKindNodeMemory;
  current_profile().rec.corners.count = 0;
  size(b, pass.n * pass.L);
  int used = b.nN;
  status = hex_mem_profile(b.name.data(), static_cast<int>(b.name.size()), count, used, shift, b.table.data(),
                           b.ext.xtop, b.ext.ymax, b.ext.ymin);
  const int number = pass.k + 1;
  // Two statuses have their own wording. The test after them ends the pass with the same code but
  // no text for whatever else is nonzero.
  if (status == -2)
    stop(status::kMemoryData,
         {"", fmt::Record().A(" Error reading profile data from RAM for interface").I(number, 4).str()},
         "Error reading profile data for interface" + int_text(number));
  if (status == -3)
    stop(status::kMemoryData,
         {"", fmt::Record().A(" Number of nodes  for interface").I(number, 4).A(" incompatible with n").str()},
         "Number of nodes for interface" + int_text(number) + " incompatible with discretization");
  if (status != 0) fatal_error(status::kMemoryData);
  b.nN = used;
  b.table.resize(static_cast<std::size_t>(used) * kNodeColumns);
  results(whole);
  b.prefix = "mem-";
}

// The kinds in the order of their words; the index is the kind code.
using KindFn = void (*)(Pass&, Built&);
struct KindEntry {
  const char* word;
  KindFn fn;
  int code;
};
// The code field, not the place in the table, is what listing, contact and OUTMATERIALS receive:
// SPL stands at index 5 with code 6, and FOU at index 6 with code 5. Entries may be reordered, but
// a changed code must be followed in the switch of listing and the range test of contact.
constexpr KindEntry kKinds[] = {{"PLA", plane, 0},      {"SIN", sine, 1},    {"LAM", lamellar, 2},
                                {"TRI", triangle, 3},   {"POL", polygon, 4}, {"SPL", spline, 6},
                                {"FOU", fourier, 5},    {"FIL", node_file, 7}, {"MEM", memory, 8}};

const KindEntry* match_kind(const std::string& word) {
  // Three letters decide, so "PLANE" and "PLA" give the same entry. The table is in capitals and
  // relies on first_word having raised the line.
  const std::string head = word.substr(0, 3);
  for (const KindEntry& k : kKinds)
    if (head == k.word) return &k;
  return nullptr;
}

bool is_inclusion(const std::string& word) {
  const std::string head = word.substr(0, 3);
  return head == "ELL" || head == "REC" || head == "INC" || head == "2CI";
}

// Reads lines until the first word begins with "PROFILES".
void find_profiles(Pass& pass) {
  // Only the header ends the loop normally; when the input runs out first, read_or_fail stops the
  // pass.
  for (;;) {
    pass.read_or_fail();
    pass.first_word();
    if (pass.word().compare(0, 8, "PROFILES") == 0) return;
  }
}

// The first non-comment line after the header: a "DATAFILE:" line switches
// the input to the structure file. Leaves the first profile line in hand.
void datafile_switch(Pass& pass) {
  do {
    pass.read_or_fail();
  } while (pass.line[0] == '#');
  // The line is copied before first_word changes its case, because the file name must be opened as
  // it was typed.
  const std::string as_written = pass.line;
  pass.first_word();
  if (pass.word().compare(0, 9, "DATAFILE:") != 0) return;
  // This is the 1-based column after the nine characters of "DATAFILE:", so the name may follow
  // the colon directly. With the word in column 1, the search starts at column 10.
  const int from = pass.wf + 9;
  const int len = std::max(0, 140 - (pass.wf - 1));
  int f = 0, l = 0;
  NEXTWORD(as_written.data() + from - 1, std::min(len, kLineWidth - from + 1), f, l);
  std::string name;
  if (f <= std::min(len, kLineWidth - from + 1)) name = as_written.substr(from - 1 + f - 1, l - f + 1);
  if (name.empty() || units().open(kStructureFileUnit, name, OpenStatus::Old) != 0) {
    const std::string msg = "Grating structure file \"" + name + "\" not found!";
    stop(status::kStructureFile, {" " + msg}, msg);
  }
  // The structure file is already open at this point, so the input is given up only after the
  // switch is sure to work. From here on, reads through unit_table().input come from the new file,
  // whose own PROFILES header is searched next.
  units().close(unit_table().input.load(), CloseStatus::Delete);
  unit_table().input.store(kStructureFileUnit);
  find_profiles(pass);
  pass.read_or_fail();
}

// The console block of the profile just counted (its number is pass.k).
void listing(Pass& pass, int code, const Built& b) {
  // Tables and extents are in units where the period is 2 pi; multiplying by s turns them back
  // into lengths. With s = 100, ymin = -0.2 becomes -20.
  const double lo = b.ext.ymin * pass.s, hi = b.ext.ymax * pass.s;
  const CornerTable& ct = current_profile().rec.corners;
  switch (code) {
    case 0: OUTPLANE(pass.k, pass.y0); break;
    case 1: OUTSIN(pass.k, pass.p, pass.c.period, pass.y0, lo, hi); break;
    case 2: OUTLAM(ct, pass.k, pass.p, pass.c.period, pass.y0, lo, hi); break;
    case 3: OUTTRI(ct, pass.k, pass.p, pass.c.period, pass.y0, lo, hi); break;
    case 4: OUTPOL(ct, pass.k, pass.p, pass.c.period, pass.y0, lo, hi); break;
    case 5: OUTFOU(pass.k, trunc_int(pass.p[0]), pass.c.period, pass.y0, lo, hi); break;
    case 6: OUTSPL(pass.k, b.spline_m - 1, pass.y0, lo, hi); break;
    case 7: PROFHEADER1(b.name, pass.k, pass.y0, lo, hi); break;
    default: PROFHEADER2(b.name, pass.k, pass.y0, lo, hi); break;
  }
}

// The layer line above the profile (all but the last).
void layer_line(Pass& pass, const Built& b) {
  int status = 0;
  READLAYERS(pass.layer_pc, pass.line.data(), kLineWidth, pass.c.tag, 100, pass.thickness, pass.layer_n,
             pass.layer_m, pass.k, status);
  // A perfect conductor is refused for a layer between profiles, and stop does not return, so the
  // layer values are used only for other materials.
  if (pass.layer_pc == 1) {
    const std::string second = b.layer_blank ? " perfect conductor only for substrat!" : "perfect conductor only for substrat!";
    stop(status::kConductorLayer, {" Input error - " + second}, "Input error - perfect conductor only for substrat!");
  }
  SPLITCOMMENT(unit_table().results.load(), pass.c.unit, pass.line);
}

// The contact test against the profile below and the polygon kept for the next.
void contact(Pass& pass, int code, const Built& b) {
  std::vector<double> x, y;
  const CornerTable& ct = current_profile().rec.corners;
  // Codes 2 to 4 are lamellar, triangle and polygon. Their straight edges are fully described by
  // the corners, so the test needs far fewer edges than with the node table the other kinds use.
  if (code >= 2 && code <= 4) {
    for (int i = 1; i <= ct.count; ++i) {
      x.push_back(ct.x(i));
      y.push_back(ct.y(i));
    }
  } else {
    const Mat1<const double> t = b.view();
    for (int i = 1; i <= b.nN; ++i) {
      x.push_back(t(i, 1));
      y.push_back(t(i, 2));
    }
  }
  if (pass.have_prev) {
    const int m = PROFINTERSECT(pass.dy, static_cast<int>(pass.prev_x.size()), pass.prev_x.data(),
                                pass.prev_y.data(), static_cast<int>(x.size()), x.data(), y.data());
    // PROFINTERSECT returns minus the number of contacts, which is why the messages print -m. k
    // was already raised, so k - 1 and k are the numbers of the two neighbours.
    if (m != 0)
      stop(status::kNotSeparated,
           {fmt::Record().A("  Profiles ").I(pass.k - 1, 3).A(" and ").I(pass.k, 3).A(" touch or intersect at ").I(-m, 3).A(" points!").str()},
           "Profiles " + int_text(pass.k - 1) + " and " + int_text(pass.k) + " touch or intersect at " +
               int_text(-m) + " points!");
  }
  // The contour moves into the pass for the next profile, leaving x and y empty. A single profile
  // has no neighbour and is not kept.
  if (pass.c.nprof >= 2) {
    pass.prev_x = std::move(x);
    pass.prev_y = std::move(y);
    pass.have_prev = true;
  }
}

}  // namespace

int PROFINTERSECT(double dy, int na, const double* xa, const double* ya, int nb, const double* xb,
                  const double* yb) {
  int count = 0;
  if (na <= 0 || nb <= 0) return 0;
  // Abscissas are measured from the first node of the lower profile, so that profile covers one
  // period from 0 to 2 pi.
  const double a = xa[0];
  double b = 0;
  for (int i = 2; i <= na + 1; ++i) {
    // The extra step forms the edge from the last node back to the first, placed one period
    // further on. Without it, a contact in the last stretch of the period would be missed.
    const bool closing = i == na + 1;
    const int d = closing ? 1 : i;
    const double e = closing ? kTwoPi : xa[i - 1] - a;
    double f = xb[0] - a;
    for (int j = 2; j <= nb + 1; ++j) {
      const bool last = j == nb + 1;
      const int end = last ? 1 : j;
      const double h = last ? xb[0] + kTwoPi - a : xb[j - 1] - a;
      // An upper edge that starts at or beyond 2 pi is moved one period down, and one that ends
      // below 0 is moved one up. An edge from -0.3 to -0.1 is thus compared at about 5.98 to 6.18.
      const double l = f >= kTwoPi ? -kTwoPi : (h < 0 ? kTwoPi : 0.0);
      // Edges whose abscissa ranges do not overlap are skipped. Ranges that merely share an end
      // still go to EDGECROSS, so touching corners are examined.
      if (!(f + l > e || b > h + l)) {
        if (EDGECROSS(b, e, ya[i - 2], ya[d - 1], f + l, h + l, yb[j - 2] + dy, yb[end - 1] + dy) != kEdgesApart)
          --count;
      }
      f = h;
    }
    b = e;
  }
  return count;
}

void WRITEPROFDATA(std::string_view prefix, int number, int n, double y0, double s, Mat1<const double> table,
                   const ProfileSlot& slot) {
  // Numbers outside 1 to 99 write no file and raise no error; the pass simply goes on.
  if (number > 99 || number < 1) return;
  const std::string stem = std::string(prefix) + std::to_string(number);
  UnitRegistry& u = units();
  // The host asked for the file: one that cannot be made ends the run.
  if (u.open(kNodeDataUnit, stem + ".prof", OpenStatus::Replace) != 0) output_failed(stem + ".prof");
  auto put = [&](const std::string& t) { u.write_record(kNodeDataUnit, t); };
  put("# Parameter functions of the  profile " + stem);
  put("# parameter t, 0 =< t < 2*pi");
  put("");
  put(fmt::Record().A("Nodes:").I(n, 8).str());
  put("");
  put("#  k   " + std::string(5, ' ') + " x(t) " + std::string(11, ' ') + " y(t)" + std::string(11, ' ') + "x'(t)" +
      std::string(11, ' ') + "y'(t)");
  for (int k = 1; k <= n; ++k)
    put(fmt::Record().I(k, 4).F(table(k, 1), 16, 8).F(table(k, 2) + y0 / s, 16, 8).F(table(k, 3), 16, 8).F(table(k, 4), 16, 8).str());
  const CornerTable& c = slot.rec.corners;
  if (c.count >= 1) {
    put("# ");
    put(fmt::Record().A("# the grating profile has").I(c.count, 3).A(" corners").str());
    put("# number index k   correction term   refinement");
    for (int i = 1; i <= c.count; ++i)
      put(fmt::Record().A("# ").I(i, 4).I(c.node(i), 8).F(c.term(i), 15, 4).F(slot.q, 15, 4).str());
  }
  u.close_written(kNodeDataUnit);
}

namespace {
void height_lines(double y0, double hmin, double hmax) {
  console(fmt::Record().A("    Shift to zero level:").F(y0, 11, 2).A(" nm").str());
  console(fmt::Record().A("    min=").F(hmin + y0, 9, 2).A(" nm, max=").F(hmax + y0, 9, 2).A(" nm").str());
}
}  // namespace

void PROFHEADER1(std::string_view name, int k, double y0, double hmin, double hmax) {
  console(std::string(71, '-'));
  console(fmt::Record().A(" Profile").I(k, 4).A(" :  Data from file \"").A(std::string(name)).A("\"").str());
  height_lines(y0, hmin, hmax);
}

void PROFHEADER2(std::string_view address, int k, double y0, double hmin, double hmax) {
  console(std::string(71, '-'));
  console(fmt::Record().A(" Profile").I(k, 4).A(" : Memory data from file \"").A(std::string(address)).A("\"").str());
  height_lines(y0, hmin, hmax);
}

void OUTSPL(int k, int m, double y0, double hmin, double hmax) {
  console(fmt::Record().A(" Profile").I(k, 4).A(" :  Spline profile with").I(m, 4).A(" nodes").str());
  height_lines(y0, hmin, hmax);
}

void QUELGEOMETRY(GeometryCall& call) {
  Pass pass(call);
  UnitRegistry& u = units();
  // The input may have been read before, so the search for the header starts at its beginning.
  if (u.rewind(unit_table().input.load()) != 0)
    stop(status::kRewind, {" Error backspace                             "}, " Error backspace");
  // The refinement factor is a whole number: n = 32 with nmax = 128 gives 4, and nmax = 100 gives
  // 3. It never falls below 1, and an n of zero or less does not reach the division.
  pass.L = call.n > 0 ? std::max(1, call.nmax / call.n) : 1;
  INITGAUSS();
  pass.scratch("PROFILES");
  OUTMATERIALS(0, 0, 0, std::string_view(call.substrate, 100), call.n_s * call.n_s, call.m_s * call.m_s);
  // One table unit in lengths. Heights are divided by it on the way into the tables and multiplied
  // by it on the way out.
  pass.s = call.period / kTwoPi;
  pass.y0 = call.y0;
  pass.dy = 0;
  call.profile_counter = 0;
  call.status = 0;
  // Set only when geometry files are wanted; the later uses of this unit are under the same
  // condition.
  if (call.geometry_output) pass.curve_unit = unit_table().results.load() + 2;

  find_profiles(pass);
  results(std::string(70, '-'));
  results(pass.word());
  datafile_switch(pass);

  for (;;) {
    if (pass.line[0] == '#') {
      pass.read_or_fail();
      continue;
    }
    pass.first_word();
    const std::string w = pass.word();
    if (is_inclusion(w)) {
      const std::string three = w.substr(0, 3);
      console(std::string(71, '-'));
      console("   Inclusion " + three + " not handled by quelsolver");
      WRITELOG("Inclusion " + three + " not handled by quelsolver");
      // A check-only run skips the inclusion line and goes on, while a solving run ends here.
      if (!call.check_only) stop(status::kInclusionNotHandled, {"  quelsolver stops !"}, "quelsolver stops !");
      pass.read_or_fail();
      continue;
    }
    const KindEntry* kind = match_kind(w);
    // A line that is neither comment, inclusion nor profile is passed over without a message. The
    // loop therefore ends when nprof profiles were found, or in read_or_fail when the input ends
    // before that.
    if (kind == nullptr) {
      pass.read_or_fail();
      continue;
    }
    Built b;
    kind->fn(pass, b);
    // Worked out before k is raised. The last profile has no layer line, as the material above it
    // is the cover given by the call.
    const bool last = pass.k + 1 >= call.nprof;
    if (!last) layer_line(pass, b);
    ++pass.k;
    ++pass.layers;
    listing(pass, kind->code, b);
    if (call.geometry_output) {
      WRITEPROFCURVE(false, pass.curve_unit, b.nN, pass.s, pass.y0, kTwoPi, b.view());
      u.write_record(pass.curve_unit, "");
      WRITEPROFDATA(b.prefix, pass.file_number, b.nN, pass.y0, pass.s, b.view(), current_profile());
      ++pass.file_number;
    }
    // The contact test must come before dy is replaced below: dy still holds the layer under this
    // profile, whereas pass.thickness is already the layer above it.
    contact(pass, kind->code, b);
    if (pass.k >= call.nprof) break;
    OUTMATERIALS(0, pass.layers, kind->code, std::string_view(call.tag, 100),
                 pass.layer_n * pass.layer_n, pass.layer_m * pass.layer_m);
    pass.y0 += pass.thickness;
    // With s = 100, a layer of 50 raises y0 by 50 and gives the next contact test a distance of
    // 0.5 in table units.
    pass.dy = pass.thickness / pass.s;
    pass.read_or_fail();
  }

  OUTMATERIALS(-1, 1, 0, std::string_view(call.cover, 100), call.n_c * call.n_c, call.m_c * call.m_c);
  console(" " + std::string(70, '='));
  // Only a check-only run drops the results file and closes the curve unit here; otherwise both
  // stay open when the pass returns.
  if (call.check_only) {
    u.close(unit_table().results.load(), CloseStatus::Delete);
    if (call.geometry_output) u.close_written(pass.curve_unit);
  }
  call.profile_counter = pass.k;
  call.status = 0;
}

}  // namespace grating::coupled
