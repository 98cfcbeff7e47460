// quelmara's solver-pass profile reader (see quel_profile_setup.hpp).
#include "coupled/input/quel_profile_setup.hpp"

#include <algorithm>
#include <cmath>

#include "common/array_view.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "input/profile_setup.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "geometry/spline_curve.hpp"
#include "input/layers.hpp"
#include "input/node_data.hpp"
#include "input/profile_params.hpp"

namespace grating::coupled {

namespace {

constexpr int kLineWidth = 150;
constexpr int kTagWidth = 60;
constexpr int kNoWindow = 1000;  // corner window when the profile line gives none

int trunc_int(double v) { return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0; }

Mat1<double> sized_table(QuelProfileSetup& s, int rows, int at_least = 0) {
  const std::size_t want = std::max<std::size_t>(static_cast<std::size_t>(std::max(rows, 1)) * kNodeColumns,
                                                 static_cast<std::size_t>(std::max(at_least, 0)));
  s.table.assign(want, 0.0);
  return Mat1<double>(s.table.data(), std::max(rows, 1), kNodeColumns);
}

// The numbers after the kind word, then the node counts of the kinds that
// are built on the level's grid.
bool numbers(QuelProfileSetup& s, int word_end, int c, int b, int w) {
  return read_level_numbers(s.line, static_cast<std::size_t>(word_end), c, b, s.param, w, s.L, s.n, s.nN, s.e,
                            s.status);
}

// The layer record above the profile; none above the last one.
void layer(QuelProfileSetup& s) {
  if (s.l == s.nprof - 1) {
    s.pc = 0;
    return;
  }
  READNUMLINE(s.pc, s.line.data(), kLineWidth, s.tag, kTagWidth, s.thickness, s.layer_n, s.layer_m, s.status);
}

// Moves the built profile to its zero level: the nN table rows and the
// corners of the current slot.
void raise(QuelProfileSetup& s) {
  if (s.y0 == 0.0) return;
  Mat1<double> t(s.table.data(), s.nN, kNodeColumns);
  for (int i = 1; i <= s.nN; ++i) t(i, 2) += s.y0;
  CornerTable& ct = current_profile().rec.corners;
  for (int i = 1; i <= ct.count; ++i) ct.y(i) += s.y0;
}

// The word after column `after` (1-based) of the line; `last` its end column.
std::string word_after(const std::string& line, int after, int& last) {
  int f = 0, l = 0;
  const int len = kLineWidth - after;
  NEXTWORD(line.data() + after, len, f, l);
  if (f > len) {
    last = kLineWidth;
    return "";
  }
  last = after + l;
  return line.substr(static_cast<std::size_t>(after + f - 1), static_cast<std::size_t>(l - f + 1));
}

void polygon(QuelProfileSetup& s, int word_end, int w) {
  if (!numbers(s, word_end, 5, 2, w)) return;
  s.param[3] = s.param[2];  // (corners, grading, grading, shift)
  s.param[2] = s.param[1];
  ProfileSlot& slot = current_profile();
  const int m = trunc_int(s.param[0]);
  // The set-up takes the corners packed at the start of the table.
  Mat1<double> t = sized_table(s, s.nN, 2 * std::max(m, 0));
  READPOLYCORNERS(slot.rec.corners, s.line, s.unit, s.param, s.table.data(), s.status, kLineWidth);
  s.line = fixed_width(s.line, kLineWidth);
  if (s.status != 0) return;
  layer(s);
  if (s.status != 0) return;
  std::vector<double> work(static_cast<std::size_t>(std::max(s.n, 1)) * 6, 0.0);
  std::vector<std::int32_t> intervals(static_cast<std::size_t>(std::max(s.n, 1)), 0);
  PolygonArgs args;
  args.N = s.n;
  args.n = s.nN;
  args.param = s.param;
  args.table = t;
  args.work = Mat1<double>(work.data(), std::max(s.n, 1), 6);
  args.intervals = intervals.data();
  PolygonExtent ext;
  s.status = POLYGONPROFILE(slot, args, ext);
  s.xtop = ext.xtop;
  s.ymax = ext.ymax;
  s.ymin = ext.ymin;
  if (s.status == 0) raise(s);
}

void spline(QuelProfileSetup& s, int word_end, int w) {
  if (!numbers(s, word_end, 5, 1, w)) return;
  SplineCurve& cv = spline_curve();
  curve_free2(cv);
  const int m = trunc_int(s.param[0]);
  if (s.param[1] < 1.0) s.param[1] = 0.0;  // no grading
  s.param[3] = s.param[2];
  s.param[2] = s.param[1];
  ProfileSlot& slot = current_profile();
  // The node list (x then y) first; the set-up writes the table over it.
  sized_table(s, s.nN, 4 * std::max(m, 1));
  s.marks.assign(static_cast<std::size_t>(std::max(2 * m, 1)), 0);
  s.status = READSPLNODES(slot, s.unit, m, s.table.data(), s.marks.data());
  if (s.status < 0) return;
  layer(s);
  if (s.status != 0) return;
  double xext[2] = {0.0, 0.0};
  // Seeded with the record's values, which the set-up overwrites only on success.
  ProfileExtent extent{s.xtop, s.ymax, s.ymin};
  s.status = SPLINEPROFILE(slot, cv, s.n, s.nN, s.param, m, s.table.data(), xext, s.marks.data(), s.y0, extent);
  s.xtop = extent.xtop;
  s.ymax = extent.ymax;
  s.ymin = extent.ymin;
  if (slot.rec.corners.count == 0 && s.e > 0) s.e = 0;
}

void node_file(QuelProfileSetup& s, int word_end) {
  s.status = open_node_file_record(s.line, word_end, kLineWidth, s.param, s.n, s.e, kQuelNodeFileMissing);
  if (s.status != 0) return;
  s.n *= s.L;
  s.e = 0;
  sized_table(s, s.n);
  int kind = 0, count = 0;
  READNODES(s.line.data(), s.n, s.param, s.table.data(), s.xtop, s.ymax, s.ymin, s.status, kind, count);
  units().close(kNodeDataUnit, CloseStatus::Keep);
  ProfileSlot& slot = current_profile();
  slot.rec.corners.kind = kind;
  slot.rec.corners.count = count;
  if (s.status != 0) return;
  s.nN = s.n;
  raise(s);
  layer(s);
}

void memory(QuelProfileSetup& s, int word_end) {
  int last = 0;
  const std::string address = word_after(s.line, word_end, last);
  s.e = 0;
  int kind = kKindNodeMemory, corners = 0;
  s.status = read_memory_record(address, s.line.substr(static_cast<std::size_t>(last)), s.L, s.param[0], s.n,
                                s.table, kind, corners);
  if (s.status == kMemArgsUnreadable) return;
  ProfileSlot& slot = current_profile();
  // quelmara has no included bodies: node data in memory is always kind 8,
  // whichever library's traits the shared copy routine sees.
  slot.rec.corners.kind = kKindNodeMemory;
  slot.rec.corners.count = 0;
  if (s.status != 0) return;
  s.nN = s.n;
  raise(s);
  layer(s);
}

}  // namespace

void PROFSETUP(QuelProfileSetup& s) {
  s.status = 0;
  const int w = node_ratio(s.n, s.nN);
  int first = 0, last = 0;
  std::string key;
  static const char* const kKeys[] = {"PLA", "SIN", "LAM", "TRI", "POL", "SPL", "FOU", "FIL", "MEM"};
  if (!next_kind_record(s.unit, kKeys, std::clamp(s.line_length, 1, kLineWidth), s.line, first, last, key)) {
    s.status = kQuelScratchEnded;
    return;
  }
  for (double& v : s.param) v = 0.0;
  s.e = kNoWindow;
  ProfileSlot& slot = current_profile();
  if (key == "PLA") {
    if (!numbers(s, last, 2, 0, w)) return;
    PLAPROFILE(slot, s.nN, s.y0, sized_table(s, s.nN), s.xtop, s.ymax, s.ymin);
    raise(s);
    layer(s);
  } else if (key == "SIN") {
    if (!numbers(s, last, 4, 1, w)) return;
    SINPROFILE(slot, s.nN, s.y0, s.param, sized_table(s, s.nN), s.xtop, s.ymax, s.ymin);
    raise(s);
    layer(s);
  } else if (key == "LAM" || key == "TRI") {
    if (!numbers(s, last, 6, 3, w)) return;
    Mat1<double> t = sized_table(s, s.nN);
    // The layer record comes first here, as the check pass wrote it.
    layer(s);
    if (s.status != 0) return;
    s.status = key == "LAM" ? LAMELLARPROFILE(slot, s.n, s.nN, s.param, t, s.xtop, s.ymax, s.ymin)
                            : TRIPROFILE(slot, s.n, s.nN, s.param, t, s.xtop, s.ymax, s.ymin);
    if (s.status == 0) raise(s);
  } else if (key == "POL") {
    polygon(s, last, w);
  } else if (key == "SPL") {
    spline(s, last, w);
  } else if (key == "FOU") {
    if (!numbers(s, last, 4, 1, w)) return;
    FOURIERPROFILE(slot, s.unit, s.nN, s.y0, s.param, sized_table(s, s.nN), s.status);
    if (s.status != 0) return;
    raise(s);
    layer(s);
  } else if (key == "FIL") {
    node_file(s, last);
  } else {
    memory(s, last);
  }
  if (s.status != 0) return;
  ++s.l;
}

}  // namespace grating::coupled
