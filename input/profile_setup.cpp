// The solver pass's profile reader (see profile_setup.hpp).
#include "input/profile_setup.hpp"

#include <algorithm>

#include "common/array_view.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/spline_profile.hpp"
#include "geometry/spline_read.hpp"
#include "input/layers.hpp"
#include "input/node_data.hpp"
#include "input/profile_params.hpp"

namespace grating {

namespace {

// Turns the next profile record of a unit into a node table, together with its extents and layer
// data. PROFSETUP finds the keyword line and picks a branch; the branch reads the numbers, sizes
// the table, builds the nodes and calls layer. Results go to the ProfileSetup and to the shared
// profile_records(). The branches use one line buffer and one sequential unit, so their reading
// steps must keep their order. A nonzero status ends the work, and k advances only after success.
constexpr int kLineWidth = 150;

// Clears the table and may move its storage, so views and pointers taken earlier are no longer
// valid. At least one row is stored even when rows is 0 or negative.
Mat1<double> sized_table(ProfileSetup& s, int rows) {
  s.table.assign(static_cast<std::size_t>(std::max(rows, 1)) * kNodeColumns, 0.0);
  return Mat1<double>(s.table.data(), rows, kNodeColumns);
}

// The numbers of the record and the node-count rule of the kinds other than
// PLA, FIL and MEM.
bool numbers(ProfileSetup& s, std::size_t from, int c, int b, int G) {
  return read_level_numbers(s.line, from, c, b, s.param, G, s.r, s.N, s.n, s.w, s.status);
}

void layer(ProfileSetup& s) {
  // With nprof = 3 the profile at k = 2 is the last and gets no layer data. This relies on
  // PROFSETUP raising k only at its end.
  if (s.k == s.nprof - 1) {
    s.layer_pc = 0;
    return;
  }
  READNUMLINE(s.layer_pc, s.line.data(), kLineWidth, s.material, static_cast<int>(sizeof s.material),
              s.thickness, s.layer_eps, s.layer_mu, s.status);
}

// The next word after column `after` (1-based), searched up to column 148.
std::string word_after(const std::string& line, int after, int& last) {
  int f = 0, l = 0;
  NEXTWORD(line.data() + after, 148 - after, f, l);
  // NEXTWORD counts from the column behind `after`, so its results are moved back to columns of
  // the line. With after = 3, f = 2 and l = 5 the word fills columns 5 to 8 and last is 8.
  last = after + l;
  if (f > 148 - after) return "";
  return line.substr(static_cast<std::size_t>(after + f - 1), static_cast<std::size_t>(l - f + 1));
}

void polygon(ProfileSetup& s, std::size_t from, int G, bool inc) {
  if (!numbers(s, from, 5, 2, G)) return;
  // The shift moves from param[2] to param[3] and param[1] moves up behind it, in this order so
  // that the shift is not overwritten first. The node count that stood in param[3] has already
  // been applied to N by READPARAMS.
  s.param[3] = s.param[2];
  s.param[2] = s.param[1];
  ProfileRecords& rec = profile_records();
  // The corner lines are read into this same array, m x values and then m y values, before the
  // builder receives it as the node table. It must not be resized or cleared in between.
  Mat1<double> t = sized_table(s, s.n);
  if (inc)
    READINCCORNERS(rec.corners, s.line, s.unit, s.param, s.table.data(), s.status, kLineWidth);
  else
    READPOLYCORNERS(rec.corners, s.line, s.unit, s.param, s.table.data(), s.status, kLineWidth);
  if (s.status != 0) return;
  layer(s);
  if (s.status != 0) return;
  s.work1.assign(static_cast<std::size_t>(s.N) * 6, 0.0);
  s.work2.assign(static_cast<std::size_t>(s.N), 0);
  PolygonArgs args;
  args.N = s.N;
  args.n = s.n;
  args.param = s.param;
  args.table = t;
  args.work = Mat1<double>(s.work1.data(), s.N, 6);
  args.intervals = s.work2.data();
  PolygonExtent ext;
  s.status = inc ? INCLUSIONPROFILE(rec, args, ext) : POLYGONPROFILE(rec, args, ext);
  s.xtop = ext.xtop;
  s.ymax = ext.ymax;
  s.ymin = ext.ymin;
}

void spline(ProfileSetup& s, std::size_t from, int G) {
  if (!numbers(s, from, 5, 1, G)) return;
  SplineCurve& cv = spline_curve();
  curve_free2(cv);
  const int m = static_cast<int>(s.param[0]);
  if (s.param[1] < 1.0) s.param[1] = 0.0;  // no grading
  // The same move as in polygon. It follows the reset of param[1] because param[2] has to receive
  // the value after the reset.
  s.param[3] = s.param[2];
  s.param[2] = s.param[1];
  ProfileRecords& rec = profile_records();
  // The node list first (2m values), then the n-row table in the same array.
  sized_table(s, std::max(s.n, m));
  s.work2.assign(static_cast<std::size_t>(std::max(m, 1)), 0);
  s.status = READSPLNODES(rec.corners, s.unit, m, s.table.data(), s.work2.data());
  if (s.status < 0) return;
  layer(s);
  if (s.status != 0) return;
  double xext[2] = {0.0, 0.0};
  // Seeded with the record's values, which the set-up overwrites only on success.
  ProfileExtent extent{s.xtop, s.ymax, s.ymin};
  s.status = SPLINEPROFILE(cv, rec.corners, rec.grading, s.N, s.n, s.param, m, s.table.data(), xext,
                           s.work2.data(), extent);
  s.xtop = extent.xtop;
  s.ymax = extent.ymax;
  s.ymin = extent.ymin;
  // Without corners the corner window has nothing to act on, so a positive w is dropped.
  if (rec.corners.count == 0 && s.w > 0) s.w = 0;
}

void node_file(ProfileSetup& s, int word_last) {
  s.status = open_node_file_record(s.line, word_last, 148, s.param, s.N, s.w, kProfSetupNodeFileMissing);
  if (s.status != 0) return;
  // READPARAMS has just set w to 1000 or to the line's value, so this reset has to come after the
  // call.
  s.w = 0;
  // The table holds the refined count: N = 40 with r = 2 gives 80 rows, and n is later set to the
  // same number.
  s.N *= s.r;
  sized_table(s, s.N);
  int kind = 0, count = 0;
  READNODES(s.line.data(), s.N, s.param, s.table.data(), s.xtop, s.ymax, s.ymin, s.status, kind, count);
  // Closed before the status is tested, so that a failed read does not leave the unit open for the
  // next node file.
  units().close(kNodeDataUnit);
  if (s.status != 0) return;
  ProfileRecords& rec = profile_records();
  rec.corners.kind = kind;
  rec.corners.count = count;
  s.n = s.N;
  layer(s);
}

void memory(ProfileSetup& s, int word_first, int word_last) {
  const bool body = word_last - word_first >= 3 && s.line[static_cast<std::size_t>(word_first + 2)] == 'I';
  s.w = 0;
  int last = 0;
  const std::string address = word_after(s.line, word_last, last);
  int kind = body ? 18 : 8, count = 0;
  s.status = read_memory_record(address, s.line.substr(static_cast<std::size_t>(last)), s.r, s.param[0], s.N,
                                s.table, kind, count);
  if (s.status != 0) return;
  ProfileRecords& rec = profile_records();
  // The kind follows from the keyword and the corner count is 0, whatever read_memory_record
  // stored in the two locals.
  rec.corners.kind = body ? 18 : 8;
  rec.corners.count = 0;
  s.n = s.N;
  layer(s);
}

}  // namespace

void PROFSETUP(ProfileSetup& s) {
  s.status = 0;
  // Taken before any branch runs, because a node count on the line may lower N and the level's
  // counts are then set from this ratio.
  const int G = node_ratio(s.N, s.n);
  int first = 0, last = 0;
  std::string key;
  static const char* const kKeys[] = {"PLA", "SIN", "LAM", "TRI", "POL", "SPL", "ELL",
                                      "REC", "FOU", "INC", "FIL", "2CI", "MEM"};
  if (!next_kind_record(s.unit, kKeys, kLineWidth, s.line, first, last, key)) {
    s.status = kProfSetupScratchEnded;
    return;
  }
  const std::size_t from = static_cast<std::size_t>(last);  // the columns after the word
  ProfileRecords& rec = profile_records();
  if (key == "PLA") {
    PLANEPROFILE(rec, s.n, 0, Mat1<double>(s.table.data(), s.n, kNodeColumns), s.xtop, s.ymax, s.ymin);
    s.w = 0;
    layer(s);
    s.N = 1;
  } else if (key == "SIN") {
    if (!numbers(s, from, 4, 1, G)) return;
    s.w = 0;
    SINPROFILE(rec, s.n, s.param, sized_table(s, s.n), s.xtop, s.ymax, s.ymin);
    layer(s);
  } else if (key == "LAM" || key == "TRI" || key == "REC") {
    if (!numbers(s, from, 6, 3, G)) return;
    Mat1<double> t = sized_table(s, s.n);
    if (key == "REC") {
      s.status = RECPROFILE(rec, s.N, s.n, s.param, t, s.xtop, s.ymax, s.ymin);
      if (s.status == 0) layer(s);
    } else {
      // The builders below assign status, so layer runs and is tested first; otherwise their
      // result would hide its failure.
      layer(s);
      if (s.status != 0) return;
      s.status = key == "LAM" ? LAMELLARPROFILE(rec, s.N, s.n, s.param, t, s.xtop, s.ymax, s.ymin)
                              : TRIPROFILE(s.N, s.n, s.param, t, s.xtop, s.ymax, s.ymin);
    }
  } else if (key == "POL" || key == "INC") {
    polygon(s, from, G, key == "INC");
  } else if (key == "SPL") {
    spline(s, from, G);
  } else if (key == "ELL") {
    if (!numbers(s, from, 6, 3, G)) return;
    ELLIPSEPROFILE(rec, s.n, s.param, sized_table(s, s.n), s.xtop, s.ymax, s.ymin, s.status);
    if (s.status == 0) layer(s);
  } else if (key == "FOU") {
    if (!numbers(s, from, 4, 1, G)) return;
    FOURIERPROFILE(rec, s.unit, s.n, s.param, sized_table(s, s.n), s.status);
    if (s.status == 0) layer(s);
  } else if (key == "FIL") {
    node_file(s, last);
  } else if (key == "2CI") {
    if (!numbers(s, from, 6, 3, G)) return;
    s.w = 0;
    TWOCIRCLEPROFILE(rec, s.n, s.param, sized_table(s, s.n), s.xtop, s.ymax, s.ymin);
    layer(s);
  } else {  // MEM
    // next_kind_record accepts only words from kKeys, so MEM is the one left. A key added to that
    // list needs its own branch above.
    memory(s, first, last);
  }
  if (s.status != 0) return;
  ++s.k;
}

bool next_kind_record(int unit, std::span<const char* const> keys, int width, std::string& line, int& first,
                      int& last, std::string& key) {
  std::string raw;
  for (;;) {
    do {
      if (units().read_fixed(unit, raw, static_cast<std::size_t>(std::max(width, 1))) != 0) return false;
    } while (!raw.empty() && raw[0] == '#');
    // width limits what is read, but the line is brought to 150 columns in either case, so the
    // column offsets used by the branches stay inside it.
    line = fixed_width(raw, kLineWidth);
    FIRSTWORD(line.data(), first, last);
    if (first >= kLineWidth) continue;
    // Only the keyword is changed, so a file name later on the line keeps its case. Three letters
    // are compared: "polygon" is found as POL.
    upcase(line.data() + first - 1, last - first);
    key = line.substr(static_cast<std::size_t>(first - 1), 3);
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
  }
}

bool read_level_numbers(const std::string& line, std::size_t from, int c, int b, double* param, int G, int r,
                        int& N, int& n, int& w, int& status) {
  // The start is capped at the line's length because substr throws when it lies beyond the end.
  const std::string text = line.substr(std::min(from, line.size()));
  READPARAMS(text.data(), static_cast<int>(text.size()), c, b, param, N, w, status);
  if (status != 0) return false;
  level_node_counts(G, r, N, n);
  return true;
}

int open_node_file_record(const std::string& line, int after, int width, double* param, int& n, int& w,
                          int missing) {
  int f = 0, l = 0;
  const int len = width - after;
  NEXTWORD(line.data() + after, len, f, l);
  // The test for a missing word comes first, so no name is cut from the line when there is none.
  // Both failures return the status the caller passed as `missing`.
  if (f > len || units().open(kNodeDataUnit, line.substr(static_cast<std::size_t>(after + f - 1),
                                                          static_cast<std::size_t>(l - f + 1)),
                              OpenStatus::Old) != 0) {
    units().write_record(unit_table().console.load(), "");
    return missing;
  }
  const std::string text = line.substr(static_cast<std::size_t>(after + l));
  int status = 0;
  // With c = 3 and b = 0 every number is optional: a line that ends after the file name gives
  // param[0] = 0 and w = 1000 and leaves n alone.
  READPARAMS(text.data(), static_cast<int>(text.size()), 3, 0, param, n, w, status);
  // On success the unit stays open, and the caller reads the nodes and closes it; on failure it is
  // closed here.
  if (status != 0) units().close(kNodeDataUnit);
  return status;
}

}  // namespace grating
