// Profile-line numbers, corner lines and comment splitting.
#include "input/profile_params.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "common/cancel_check.hpp"
#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

// A value truncated towards zero as an integer; values beyond the integer
// range saturate and NaN gives 0, instead of an undefined conversion.
int trunc_int(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v <= lo) return std::numeric_limits<int>::min();
  if (v >= hi) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

void console(const std::string& text) { units().write_record(unit_table().console.load(), text); }

// One message to the console (after an empty line, list-directed) and to
// the log.
void report(const std::string& text) {
  console("");
  console(" " + text);
  WRITELOG(text);
}

struct CornerTexts {
  const char* too_few;
  const char* too_many;  // after "Only" and the count
  const char* read_error;
};
constexpr CornerTexts kPolygonTexts = {"Polygonal profile must have at least 2 edges",
                                       " corners for polygonal profiles are allowed!",
                                       "Error reading polygonal profile data"};
constexpr CornerTexts kInclusionTexts = {"Inluded polygon must have at least 2 edges",
                                         " corners for inluded polygon are allowed!",
                                         "Error reading inluded polygon data"};

// Reads the next record of `unit` whose column 1 is not "#", padded or cut
// to line_length columns. false at the end of the file or on a read error.
bool next_corner_line(int unit, std::string& line, int line_length) {
  std::string rec;
  do {
    if (units().read_fixed(unit, rec, static_cast<std::size_t>(std::max(line_length, 1))) != 0) return false;
  } while (!rec.empty() && rec[0] == '#');
  line = fixed_width(rec, line_length);
  return true;
}

// Corners lie within a million periods of the origin (coordinates are in
// periods). A profile reaching farther could not be resolved by any node
// count a level can hold (a level's dense system keeps N far below 1e5, so
// such a profile would get less than a node per ten periods), and the bound
// keeps the squared segment lengths that the interval distribution sums and
// divides far inside the double range, where 1e300 made them infinite and
// the interval counts undefined.
constexpr double kMaxCornerCoordinate = 1e6;

// Reads m corner lines into corners; copies each to echo_unit when it is
// not negative. false on the first line that cannot be read or whose
// corner lies beyond kMaxCornerCoordinate.
bool read_corner_lines(int unit, int echo_unit, std::string& line, int line_length, int m,
                       double* corners) {
  for (int i = 0; i < m; ++i) {
    if (!next_corner_line(unit, line, line_length)) return false;
    if (echo_unit >= 0) units().write_record(echo_unit, line);
    double xy[2] = {0.0, 0.0};
    if (read_values(line, xy, 2) != ReadStatus::Ok) return false;
    if (!(std::fabs(xy[0]) <= kMaxCornerCoordinate && std::fabs(xy[1]) <= kMaxCornerCoordinate)) return false;
    corners[i] = xy[0];
    corners[m + i] = xy[1];
  }
  return true;
}

void read_polygon(const CornerTexts& texts, CornerTable& table, std::string& line,
                  const double* values, double* corners, int Np, int echo_unit, int& status,
                  int line_length) {
  const int m = trunc_int(values[0]);
  table.count = m;
  if (m < 2) {
    report(texts.too_few);
    status = -3;
    return;
  }
  if (m > kMaxCorners) {
    console(fmt::Record().X(1).A(" Only").I(kMaxCorners, 4).A(texts.too_many).str());
    WRITELOG("Only " + std::to_string(kMaxCorners) + texts.too_many);
    status = -3;
    return;
  }
  if (Np < 3 * m) {
    report("Please choose larger nmin !");
    status = -4;
    return;
  }
  if (!read_corner_lines(unit_table().input.load(), echo_unit, line, line_length, m, corners)) {
    if (check_pass_cancelled()) stop_cancelled();
    report(texts.read_error);
    status = -2;
    return;
  }
  status = 0;
}

// The solver pass reads back what the check pass accepted; a line that
// cannot be read is reported through the status rather than passed over.
void read_corners(CornerTable& table, std::string& line, int unit, const double* values,
                  double* corners, int& status, int line_length) {
  const int m = trunc_int(values[0]);
  if (m < 0 || m > kMaxCorners) {
    status = -3;
    return;
  }
  table.count = m;
  status = read_corner_lines(unit, -1, line, line_length, m, corners) ? 0 : -2;
}

}  // namespace

void READPARAMS(const char* text, int length, int c, int b, double* values, int& Np, int& w,
                int& status) {
  status = 0;
  w = 1000;
  // The whole text is read list-directed: a "#" comment is harmless only
  // behind all c values. Met before them it is no number, a read error like
  // any word (status -1, which the check pass turns into code 1080), not the
  // end of the record: a line that omits trailing values carries no comment.
  const std::string_view rec(text, static_cast<std::size_t>(length > 0 ? length : 0));
  int d = 0;
  ReadStatus st = read_values(rec, values, c);
  if (st == ReadStatus::Ok) {
    w = trunc_int(values[c - 1]);
    d = trunc_int(values[c - 2]);
  } else if (st == ReadStatus::Bad) {
    status = -1;
    return;
  } else {
    st = read_values(rec, values, c - 1);
    if (st == ReadStatus::Bad) {
      status = -1;
      return;
    }
    if (st == ReadStatus::Ok) {
      d = trunc_int(values[c - 2]);
    } else {
      st = read_values(rec, values, c - 2);
      if (st == ReadStatus::Bad) status = -1;
      if (st != ReadStatus::End) return;
      // Fewer than c - 2 values: only the shift may still be missing.
      if (c - b == 2) {
        status = -1;
        return;
      }
      values[c - 3] = 0.0;
      if (c == 3) return;
      if (read_values(rec, values, c - 3) != ReadStatus::Ok) status = -1;
      return;
    }
  }
  if (d >= 10 && d < Np) Np = d;
}

void READPOLYGON(CornerTable& table, std::string& line, const double* values, double* corners,
                 int Np, int echo_unit, int& status, int line_length) {
  read_polygon(kPolygonTexts, table, line, values, corners, Np, echo_unit, status, line_length);
}

void READINCPOLYGON(CornerTable& table, std::string& line, const double* values, double* corners,
                    int Np, int echo_unit, int& status, int line_length) {
  read_polygon(kInclusionTexts, table, line, values, corners, Np, echo_unit, status, line_length);
}

void READPOLYCORNERS(CornerTable& table, std::string& line, int unit, const double* values,
                     double* corners, int& status, int line_length) {
  read_corners(table, line, unit, values, corners, status, line_length);
}

void READINCCORNERS(CornerTable& table, std::string& line, int unit, const double* values,
                    double* corners, int& status, int line_length) {
  read_corners(table, line, unit, values, corners, status, line_length);
  if (status == -2) console(" " + std::string(kInclusionTexts.read_error));
}

void SPLITCOMMENT(int unit_a, int unit_b, const std::string& line) {
  // Columns 1 to 150 of the line are searched.
  const std::size_t hash = std::string_view(line).substr(0, 150).find('#');
  if (hash == std::string_view::npos) return;
  units().write_record(unit_a, std::string_view(line).substr(0, hash));
  units().write_record(unit_b, std::string_view(line).substr(0, hash + 1));
}

}  // namespace grating
