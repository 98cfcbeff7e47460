// The node lines of spline profiles: the check-pass reader with its closure
// rules and messages, the solver-pass reader of the cleaned list, and the
// check pass's spline check (corner search, flat corners, self-crossing and
// orientation).
#include "geometry/spline_read.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "geometry/polygon_cross.hpp"
#include "geometry/spline_profile.hpp"

namespace grating {

namespace {

constexpr double kClosedTol = 1e-12;   // first node repeated: a closed body
constexpr double kPeriodTol = 1e-10;   // last node one period on, within rounding of the input
constexpr double kFlatTerm = 1e-8;     // as the set-ups: below this a corner is flat

void console_line(const std::string& text) { units().write_record(unit_table().console, text); }

// A console message of the reader: free-format records, preceded by an empty
// line when asked, and the log line.
void reader_message(bool empty_first, const char* text) {
  if (empty_first) console_line("");
  console_line(std::string(" ") + text);
  WRITELOG(text);
}

// Signed turning of the node polygon of a closed body, summed over its
// nodes, in units of pi: -2 for clockwise, +2 for anticlockwise.
double turning_sum(const double* x, const double* y, int n) {
  auto term = [&](int a, int b, int c) {  // edge a->b followed by edge b->c (1-based nodes)
    const double ex = x[b - 1] - x[a - 1], ey = y[b - 1] - y[a - 1];
    const double fx = x[c - 1] - x[b - 1], fy = y[c - 1] - y[b - 1];
    const double cosv = std::clamp(-(ex * fx + ey * fy) / (std::hypot(ex, ey) * std::hypot(fx, fy)),
                                   -1.0, 1.0);
    const double theta = std::acos(cosv) / std::numbers::pi - 1.0;
    return (ex * fy - ey * fx > 0.0) ? -theta : theta;
  };
  double sum = term(n - 1, 1, 2);  // node 1 = node n: between the last edge and the first
  for (int k = 2; k <= n - 1; ++k) sum += term(k - 1, k, k + 1);
  return sum;
}

}  // namespace

bool read_spline_node(const std::string& line, double& x, double& y, int& mark) {
  {
    ListReader r(line);
    std::string word;
    double a = 0.0, b = 0.0;
    if (r.read(word) == ReadStatus::Ok && r.read(a) == ReadStatus::Ok &&
        r.read(b) == ReadStatus::Ok) {
      mark = (!word.empty() && (word[0] == 'c' || word[0] == 'C')) ? 1 : 0;
      x = a;
      y = b;
      return true;
    }
  }
  ListReader r(line);
  double a = 0.0, b = 0.0;
  if (r.read(a) == ReadStatus::Ok && r.read(b) == ReadStatus::Ok) {
    mark = 0;
    x = a;
    y = b;
    return true;
  }
  return false;
}

int READSPLINE(CornerTable& ct, int n, double* nodes, int N, int* marks,
               const SplineReadForm& form) {
  ct.kind = kKindSpline;
  if (n < 3) {
    reader_message(true, "Spline profile must have at least 3 nodes");
    return kSplineTooFewNodes;
  }
  if (3 * n > N) {
    reader_message(true, "Please choose larger nmin !");
    return kSplineNminTooSmall;
  }
  double* x = nodes;
  double* y = nodes + n;
  std::string line;
  for (int j = 1; j <= n;) {
    const int st = units().read_fixed(unit_table().input, line, 150);
    if (st == 0 && !line.empty() && line[0] == '#') continue;  // a comment, not a node
    if (st != 0 || !read_spline_node(line, x[j - 1], y[j - 1], marks[j - 1])) {
      reader_message(false, "Error reading polygonal profile data");
      return kSplineNodeUnreadable;
    }
    ++j;
  }
  if (std::fabs(x[0] - x[n - 1]) < kClosedTol && std::fabs(y[0] - y[n - 1]) < kClosedTol) {
    if (form.closed_refusal != nullptr) {
      reader_message(true, form.closed_refusal);
      return kSplineInclusionTooSmall;
    }
    if (n < 4) {
      reader_message(true, "Spline inclusion  must have at least 4 nodes");
      return kSplineInclusionTooSmall;
    }
    x[n - 1] = x[0];
    y[n - 1] = y[0];
    ct.kind = kKindIncludedSpline;
  } else {
    if (std::fabs(y[0] - y[n - 1]) > kPeriodTol || std::fabs(x[n - 1] - 1.0 - x[0]) > kPeriodTol) {
      console_line("");
      console_line(form.unclosed_console);
      console_line(" Add last spline node");
      WRITELOG(form.unclosed_log);
      return kSplineNotClosing;
    }
    x[n - 1] = x[0] + 1.0;
    y[n - 1] = y[0];
  }
  finish_spline_marks(ct, n, x, y, marks);
  return 0;
}

void finish_spline_marks(CornerTable& ct, int n, double* x, double* y, int* marks) {
  if (marks[0] == 1)
    marks[n - 1] = 1;
  else if (marks[n - 1] == 1)
    marks[0] = 1;
  ct.count = 0;
  for (int j = 1; j <= n - 1; ++j) ct.count += marks[j - 1];
  if (ct.count > 0 && marks[0] == 0) SPLINETABLE(ct.kind, n, 1, 1.0, x, y, marks);
}

int READSPLNODES(CornerTable& ct, int unit, int n, double* nodes, int* marks) {
  ct.kind = kKindSpline;
  double* x = nodes;
  double* y = nodes + n;
  std::string line;
  for (int j = 1; j <= n; ++j) {
    if (units().read_fixed(unit, line, 80) != 0) return kSplineNodeUnreadable;
    if (!read_spline_node(line, x[j - 1], y[j - 1], marks[j - 1])) return kSplineNodeUnreadable;
  }
  if (std::fabs(x[0] - x[n - 1]) < kClosedTol && std::fabs(y[0] - y[n - 1]) < kClosedTol) {
    ct.kind = kKindIncludedSpline;
    x[n - 1] = x[0];
    y[n - 1] = y[0];
  } else {
    x[n - 1] = x[0] + 1.0;
    y[n - 1] = y[0];
  }
  ct.count = 0;
  for (int j = 1; j <= n - 1; ++j) ct.count += marks[j - 1];
  return 0;
}

int SPLINECHECK(SplineCurve& cv, CornerTable& ct, bool report, int profile, int Ntot,
                const double* p, int n, double* table, double* final_nodes, double* xext,
                int* marks, ProfileExtent& extent) {
  std::vector<double> t(n), x(n), y(n);
  for (int j = 1; j <= n; ++j) {
    t[j - 1] = node_parameter(j, n);
    x[j - 1] = kSplineTwoPi * table[j - 1];
    y[j - 1] = kSplineTwoPi * table[n + j - 1];
  }
  bool periodic = marks[0] != 1;
  int added = 0;
  int st = kSplineOk;
  // Every round adds a corner or moves the seam to a corner that is not
  // flat, so a few rounds per node bound it; more means it never settles.
  const int round_cap = 2 * n + 8;
  for (int round = 0;; ++round) {
    if (round == round_cap) {
      curve_free(cv);
      return kSplineCheckCap;
    }
    std::vector<int> list;
    if (ct.kind == kKindSpline || ct.kind == kKindIncludedSpline) {
      for (int j = 2; j <= n - 1; ++j)
        if (marks[j - 1] != 0) list.push_back(j);
    } else {
      console_line(" Error in profile number");
    }
    if (ct.count >= 1) ct.node(1) = 1;
    st = curve_init(cv, n, static_cast<int>(list.size()), t.data(), x.data(), y.data(),
                    list.data(), periodic, Ntot, ct.node.data(), ct.term.data());
    if (st != kSplineOk) return st;

    if (ct.count >= n - 1) {
      console_line(" " + std::string(71, '-'));
    } else {
      STEFFENCORNERS(cv, report, profile, n, added, marks);
      if (added > 0) {
        curve_free(cv);
        ct.count += added;
        if (marks[0] == 0) SPLINETABLE(ct.kind, n, 1, kSplineTwoPi, x.data(), y.data(), marks);
        periodic = false;
        continue;
      }
    }
    // A flat first corner: move the seam to the first corner that is not.
    if (ct.count >= 2 && std::fabs(ct.term(1)) < kFlatTerm) {
      int corner = 1, found = 0;
      for (int k = 2; k <= n - 1 && found == 0; ++k) {
        if (marks[k - 1] == 0) continue;
        ++corner;
        if (corner <= ct.count && std::fabs(ct.term(corner)) >= kFlatTerm) found = k;
      }
      if (found != 0) {
        curve_free(cv);
        SPLINETABLE(ct.kind, n, found - 1, kSplineTwoPi, x.data(), y.data(), marks);
        if (x[0] >= kSplineTwoPi)
          for (double& v : x) v -= kSplineTwoPi;
        continue;
      }
    }
    break;
  }

  st = remove_flat_corners(cv, ct, n, marks, x.data(), y.data(), report);
  if (st != kSplineOk) {
    curve_free(cv);
    return st;
  }
  for (int i = 1; i <= ct.count; ++i) ct.refinement(i) = p[2];

  const SplineExtents ext = spline_table_ungraded(cv, ct, Ntot, table, kSplineTwoPi * p[3]);
  xext[0] = ext.xmax;
  xext[1] = ext.xmin;
  extent.xtop = ext.x_at_ymax;
  extent.ymax = ext.ymax;
  extent.ymin = ext.ymin;

  int status = POLYCROSS(ct.kind, Ntot, table, table + Ntot);
  // A body must run clockwise (total turning -2, in units of pi).
  if (status == 0 && ct.kind == kKindIncludedSpline && turning_sum(x.data(), y.data(), n) >= 0.0)
    status = kSplineAnticlockwise;

  for (int j = 1; j <= n; ++j) {
    final_nodes[j - 1] = x[j - 1] / kSplineTwoPi;
    final_nodes[n + j - 1] = y[j - 1] / kSplineTwoPi;
  }
  curve_free(cv);
  return status;
}

}  // namespace grating
