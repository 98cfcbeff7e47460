// Profile data files and plot points (see profile_files.hpp).
#include "input/profile_files.hpp"

#include "common/fortran_format.hpp"
#include "common/math_constants.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

// Writes node tables as text, either to a data file of their own or as x-y points on a unit the
// caller names. WRITEPROFDATA opens, fills and closes its file in one call. The two plot writers
// share point but move nodes into the period differently: WRITEPROFPLOT keeps the row order and
// shifts each row by itself, while WRITEPROFCURVE splits the table at one row and writes the
// second part first. Table rows and columns count from 1.
constexpr int kProfileDataUnit = 17;
using math::kTwoPi;

void point(int unit, double x, double y) {
  units().write_record(unit, fmt::Record().X(2).E(x, 15, 5).E(y, 15, 5).str());
}

}  // namespace

const char* profile_file_code(int kind) {
  // Several kinds share a code, so the profile number has to keep the names apart: a spline and an
  // included spline with number 3 would both be "spl_3.prof".
  switch (kind) {
    case kKindSinusoidal: return "sin";
    case kKindLamellar: return "lam";
    case kKindTriangular: return "tri";
    case kKindPolygonal: return "pol";
    case kKindFourier: return "fou";
    case kKindSpline:
    case kKindIncludedSpline: return "spl";
    case kKindNodeFile:
    case kKindIncludedNodeFile: return "fil";
    case kKindNodeMemory:
    case kKindIncludedNodeMemory: return "mem";
    case kKindEllipse:
    case kKindCircle: return "ell";
    case kKindRectangle: return "rec";
    case kKindIncludedPolygon: return "inc";
    case kKindTwoCircles: return "2ci";
    default: return "";
  }
}

std::string profile_file_name(int kind, int number) {
  return std::string(profile_file_code(kind)) + "_" + std::to_string(number) + ".prof";
}

void WRITEPROFDATA(const CornerTable& corners, int number, int n, Mat1<const double> table) {
  const std::string name = profile_file_name(corners.kind, number);
  // The host asked for the file: one that cannot be made is a failure, not
  // a file quietly missing.
  if (units().open(kProfileDataUnit, name, OpenStatus::Replace) != 0) output_failed(name);

  // The closing marks shrink as the number grows, so that every notice has
  // the length of a one-digit one.
  const int digits = static_cast<int>(std::to_string(number).size());
  // Number 7 gets 6 marks and number 123 gets 4. From six digits on one mark stays, which keeps
  // the string length below from reaching zero or going negative.
  const int marks = digits < 6 ? 7 - digits : 1;
  const int console = unit_table().console.load();
  units().write_record(console, std::string(12, ' ') + " >>>>>  Profile data are written to " + name +
                                    " " + std::string(marks, '<'));
  units().write_record(console, "");

  auto& u = units();
  const int f = kProfileDataUnit;
  u.write_record(f, "# Parameter functions of the grating profile");
  u.write_record(f, "# parameter t, 0 =< t < 2*pi");
  u.write_record(f, "# (5) = (x'(t)*y''(t) - x''(t)*y'(t)) / (x'(t)^2 + y'(t)^2)");
  u.write_record(f, "# (6) = log (x'(t)^2 + y'(t)^2)");
  u.write_record(f, "# (7) = (x'(t)*x''(t) + y'(t)*y''(t)) / (x'(t)^2 + y'(t)^2)");
  u.write_record(f, "#  k       t        x(t)      y(t)     x'(t)     y'(t)     (5)       (6)       (7)");
  // t grows by repeated addition, as the node parameters are listed.
  const double dt = kTwoPi / static_cast<double>(n);
  // For n = 4 the rows get t = 0, 1.5708, 3.1416 and 4.7124; the end value 2*pi is not listed.
  double t = 0.0;
  for (int k = 1; k <= n; ++k) {
    fmt::Record r;
    r.I(k, 4).F(t, 10, 4);
    for (int c = 1; c <= kNodeColumns; ++c) r.F(table(k, c), 10, 4);
    u.write_record(f, r.str());
    t += dt;
  }
  if (corners.count > 0) {
    u.write_record(f, "# ");
    u.write_record(f, fmt::Record().A("# the grating profile has").I(corners.count, 3).A(" corners").str());
    u.write_record(f, "# number index k   correction term   refinement");
    for (int i = 1; i <= corners.count; ++i)
      u.write_record(f, fmt::Record()
                            .A("# ")
                            .I(i, 4)
                            .I(corners.node(i), 8)
                            .F(corners.term(i), 15, 4)
                            .F(corners.refinement(i), 15, 4)
                            .str());
  }
  u.close_written(f);
}

void WRITEPROFPLOT(bool two_periods, int unit, int count, double scale, double h, double period,
                   Mat1<const double> table) {
  double last = 0.0;  // the first point is compared with no fold
  auto put = [&](int i, double fold) {
    // Exact comparison works here because a fold is one of a few values computed the same way each
    // time, not a sum that drifts.
    if (fold != last) units().write_record(unit, "");
    last = fold;
    point(unit, (table(i, 1) + fold) * scale, table(i, 2) * scale + h);
  };
  for (int i = 1; i <= count; ++i) {
    const double x = table(i, 1);
    // With period 1, x = -0.2 is written at 0.8 and x = 1.2 at 0.2. One shift is applied at most,
    // so x has to lie in [-period, 2*period).
    put(i, x < 0.0 ? period : (x >= period ? -period : 0.0));
  }
  if (!two_periods) return;
  for (int i = 1; i <= count; ++i) {
    const double x = table(i, 1);
    // Each fold is the one of the first pass plus one period: with period 1, x = -0.2 goes to 1.8
    // and x = 1.2 stays.
    put(i, x < 0.0 ? 2.0 * period : (x >= period ? 0.0 : period));
  }
}

void WRITEPROFCURVE(bool two_periods, int unit, int n, double scale, double h, double period,
                    Mat1<const double> table) {
  // A run with from > to writes nothing, so the splits below may leave either part empty.
  auto run = [&](int from, int to, double shift) {
    for (int i = from; i <= to; ++i) point(unit, (table(i, 1) + shift) * scale, table(i, 2) * scale + h);
  };
  const double x1 = n >= 1 ? table(1, 1) : 0.0;
  if (x1 == 0.0) {
    run(1, n, 0.0);
    if (two_periods) run(1, n, period);
    return;
  }
  // m: the first node that lies in the period the output starts with.
  int m = 1;
  if (x1 < 0.0) {
    while (m <= n && table(m, 1) < 0.0) ++m;
    // With period 1 and x = -0.3, 0.1, 0.6, m is 2: rows 2 and 3 come first at 0.1 and 0.6, then
    // row 1 at 0.7.
    run(m, n, 0.0);
    run(1, m - 1, period);
    if (two_periods) {
      run(m, n, period);
      run(1, m - 1, 2.0 * period);
    }
  } else {
    while (m <= n && table(m, 1) < period) ++m;
    // With period 1 and x = 0.3, 0.7, 1.1, m is 3: row 3 comes first at 0.1, then rows 1 and 2
    // unshifted. If no node reaches the period, m is n + 1 and this run is empty.
    run(m, n, -period);
    run(1, m - 1, 0.0);
    if (two_periods) {
      run(m, n, 0.0);
      run(1, m - 1, period);
    }
  }
}

}  // namespace grating
