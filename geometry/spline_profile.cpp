// Set-up of spline profiles on top of the spline module: rotating the node
// list to a corner, adding corners where the spline's tangent vanishes,
// removing corners that are flat, the node tables (ungraded, and graded
// towards the corners), and the solver-pass set-up SPLINEPROFILE.
#include "geometry/spline_profile.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "geometry/corner_grading.hpp"

namespace grating {

namespace {

// A corner whose neighbouring pieces turn by less than this (in units of pi)
// is no corner.
constexpr double kFlatTerm = 1e-8;
// Below this squared speed a tangent counts as vanished.
constexpr double kVanishedSpeed = 1e-15;
// One-sided evaluations at a corner row stay this far (in the spline
// parameter) on their own side of the corner.
constexpr double kSideOffset = 1e-13;
// Every failed row of the graded table halves the grading scale; from 10
// down, 200 halvings pass any scale a segment of length <= 2 pi can need.
constexpr int kGradedRestartCap = 200;

void console_line(const std::string& text) { units().write_record(unit_table().console, text); }

// The 10X, F7.4, 5X, F7.4 coordinate line of the corner reports.
std::string coordinate_line(double x, double y) {
  return fmt::Record().X(10).F(x, 7, 4).X(5).F(y, 7, 4).str();
}

// One evaluated row: point, first derivatives and the three derived columns.
struct Row {
  double x = 0, y = 0, xd = 0, yd = 0;
  double c5 = 0, c6 = 0, c7 = 0;
  bool speed_ok = false;  // squared speed above the floor of the derived columns
};

Row make_row(double x, double y, double xd, double yd, double xdd, double ydd) {
  Row r{x, y, xd, yd};
  const double w = xd * xd + yd * yd;
  if (w > kVanishedSpeed) {
    r.speed_ok = true;
    r.c5 = (xd * ydd - yd * xdd) / w;
    r.c6 = std::log(w);
    r.c7 = (xd * xdd + yd * ydd) / w;
  }
  return r;
}

Row eval_row(const SplineCurve& cv, int piece, double s) {
  double x, y, xd, yd, xdd, ydd;
  SPLPROFEVAL(cv, piece, s, x, y, xd, yd, xdd, ydd);
  return make_row(x, y, xd, yd, xdd, ydd);
}

// Corner rule: columns 1 to 4 the means of both sides; 5 to 7 the left
// side's values, averaged with the right side's when its speed allows.
Row corner_row(const Row& l, const Row& r) {
  Row m;
  m.x = 0.5 * (l.x + r.x);
  m.y = 0.5 * (l.y + r.y);
  m.xd = 0.5 * (l.xd + r.xd);
  m.yd = 0.5 * (l.yd + r.yd);
  m.c5 = l.c5;
  m.c6 = l.c6;
  m.c7 = l.c7;
  if (r.speed_ok) {
    m.c5 = 0.5 * (r.c5 + m.c5);
    m.c6 = 0.5 * (r.c6 + m.c6);
    m.c7 = 0.5 * (r.c7 + m.c7);
  }
  return m;
}

void store_row(double* table, int Ntot, int j, const Row& r) {
  double* p = table + (j - 1);
  p[0] = r.x;
  p[Ntot] = r.y;
  p[2 * Ntot] = r.xd;
  p[3 * Ntot] = r.yd;
  p[4 * Ntot] = r.c5;
  p[5 * Ntot] = r.c6;
  p[6 * Ntot] = r.c7;
}

// Where a graded row evaluates the spline: at the graded parameter, or (one
// side of a corner) at a given position.
struct At {
  bool graded;
  double s;
};

// A spline row at the graded parameter: SEGCURVE2 grades t over the corner
// interval [ta, tb] of segment `seg` (its x outputs are tau, tau', tau''),
// the spline is evaluated where `at` says, and the derivatives are chained.
std::uint8_t graded_row(const SplineCurve& cv, CornerGrading& g, int seg, double q, double ta,
                        double tb, double t, int piece, At at, Row& out, GradeFunction G) {
  std::uint8_t err = kSegmentOk;
  GradedPoint p;  // x, xd, xdd: tau, tau', tau''
  SEGCURVE2(g, seg, q, SegmentEnds{ta, tb, ta, 0.0, tb, 0.0}, t, err, p, G);
  if (err != kSegmentOk) return err;
  const double tau = p.x, dtau = p.xd, ddtau = p.xdd;
  const double s = at.graded ? cv.total_length * tau / kSplineTwoPi : at.s;
  double x, y, X1, Y1, X2, Y2;
  SPLPROFEVAL(cv, piece, s, x, y, X1, Y1, X2, Y2);
  out = make_row(x, y, X1 * dtau, Y1 * dtau, X2 * dtau * dtau + X1 * ddtau,
                 Y2 * dtau * dtau + Y1 * ddtau);
  return kSegmentOk;
}

}  // namespace

void SplineExtents::add(double x, double y) {
  if (x > xmax) xmax = x;
  if (x < xmin) xmin = x;
  if (y > ymax) {
    ymax = y;
    x_at_ymax = x;
  }
  if (y < ymin) ymin = y;
}

void SPLINETABLE(int kind, int n, int s, double a, double* x, double* y, int* marks) {
  int k = 0;
  for (int i = s + 1; i <= n; ++i) {
    if (marks[i - 1] != 0) {
      k = i;
      break;
    }
  }
  if (k == 0) return;
  const std::vector<double> wx(x, x + n), wy(y, y + n);
  const std::vector<int> wm(marks, marks + n);
  const double shift = (kind == kKindSpline) ? a : 0.0;
  int pos = 0;
  for (int i = k; i <= n; ++i, ++pos) {
    x[pos] = wx[i - 1];
    y[pos] = wy[i - 1];
    marks[pos] = wm[i - 1];
  }
  for (int i = 2; i <= k - 1; ++i, ++pos) {
    x[pos] = wx[i - 1] + shift;
    y[pos] = wy[i - 1];
    marks[pos] = wm[i - 1];
  }
  // The closing node: the new first node, one period on.
  x[n - 1] = x[0] + shift;
  y[n - 1] = y[0];
  marks[n - 1] = marks[0];
}

void STEFFENCORNERS(const SplineCurve& cv, bool report, int profile, int n, int& added,
                    int* marks) {
  if (added == 0) console_line(" " + std::string(71, '-'));
  added = 0;
  int m = 1;  // global node index at the start of the piece
  for (int i = 1; i <= cv.piece_count; ++i) {
    const int ns = cv.seg(i);
    for (int j = 1; ns > 1 && j <= ns; ++j) {
      const double h = cv.step_at(i, j);
      const double xd = cv.cx(i, j, 2) + 2.0 * cv.cx(i, j, 3) * h + 3.0 * cv.cx(i, j, 4) * h * h;
      const double yd = cv.cy(i, j, 2) + 2.0 * cv.cy(i, j, 3) * h + 3.0 * cv.cy(i, j, 4) * h * h;
      const int node = m + j;
      // A node that already is a corner is not added again: its piece end
      // may keep a vanishing tangent, and counting it anew each round would
      // inflate the corner count and never let the caller's loop end.
      if (xd * xd + yd * yd >= kVanishedSpeed || marks[node - 1] != 0) continue;
      marks[node - 1] = 1;
      ++added;
      if (report) {
        if (added == 1)
          console_line(fmt::Record().A(" Profile").I(profile, 4)
                           .A(" :  Steffen algorithm adds new corner at scaled nodes").str());
        const double xe = cv.cx(i, j, 1) + h * (cv.cx(i, j, 2) + h * (cv.cx(i, j, 3) + h * cv.cx(i, j, 4)));
        const double ye = cv.cy(i, j, 1) + h * (cv.cy(i, j, 2) + h * (cv.cy(i, j, 3) + h * cv.cy(i, j, 4)));
        console_line(coordinate_line(xe / kSplineTwoPi, ye / kSplineTwoPi));
      }
    }
    m += ns;
  }
  marks[0] = marks[n - 1];
}

int remove_flat_corners(SplineCurve& cv, CornerTable& ct, int n, const int* marks,
                        const double* x, const double* y, bool report) {
  bool reported = false;
  auto announce = [&](double xo, double yo) {
    if (!report) return;
    if (!reported) console_line(" Steffen algorithm deletes corner at scaled nodes");
    reported = true;
    console_line(coordinate_line(xo / kSplineTwoPi, yo / kSplineTwoPi));
  };
  int c = ct.count;  // the marked interior nodes, from the top, are corners count, count-1, ...
  for (int o = n - 1; o >= 2; --o) {
    if (marks[o - 1] == 0) continue;
    if (c >= 1 && std::fabs(ct.term(c)) < kFlatTerm) {
      const int st = delete_corner(cv, o);
      if (st != kSplineOk) return st;
      announce(x[o - 1], y[o - 1]);
      for (int i = c; i < ct.count; ++i) {
        ct.node(i) = ct.node(i + 1);
        ct.term(i) = ct.term(i + 1);
      }
      ct.count -= 1;
    }
    c -= 1;
  }
  if (ct.count == 1 && std::fabs(ct.term(1)) < kFlatTerm) {
    ct.count = 0;  // the module keeps its single piece
    announce(x[0], y[0]);
  }
  return kSplineOk;
}

SplineExtents spline_table_ungraded(const SplineCurve& cv, CornerTable& ct, int Ntot,
                                    double* table, double shift) {
  const double L = cv.total_length;
  const int m = ct.count;
  SplineExtents ext;
  auto put = [&](int j, Row r) {
    r.x += shift;
    store_row(table, Ntot, j, r);
    ext.add(r.x, r.y);
  };
  // Row 1: the seam, as the mean of the end of the curve and its start.
  const int last_piece = (m >= 1 && ct.node(1) == 1) ? m : 1;
  const Row left = eval_row(cv, last_piece, L - kSideOffset);
  Row right = eval_row(cv, 1, kSideOffset);
  if (ct.kind == kKindSpline) right.x -= kSplineTwoPi;
  const Row r1 = corner_row(left, right);
  if (m >= 1 && ct.node(1) == 1) {
    ct.x(1) = r1.x;
    ct.y(1) = r1.y;
  }
  put(1, r1);
  int k = 2;
  for (int j = 2; j <= Ntot; ++j) {
    const double s = L * (j - 1) / Ntot;
    if (k <= m && ct.node(k) == j) {
      const Row r = corner_row(eval_row(cv, k - 1, s - kSideOffset), eval_row(cv, k, s + kSideOffset));
      ct.x(k) = r.x;
      ct.y(k) = r.y;
      put(j, r);
      ++k;
    } else {
      put(j, eval_row(cv, k - 1, s));
    }
  }
  return ext;
}

int spline_table_graded(const SplineCurve& cv, CornerTable& ct, CornerGrading& g, double q,
                        int Ntot, double* table, SplineExtents& ext, GradeFunction G) {
  const double L = cv.total_length;
  const int m = ct.count;
  for (int attempt = 0; attempt < kGradedRestartCap; ++attempt) {
    g.set_error(kSegmentOk);
    ext = SplineExtents();
    std::uint8_t err = kSegmentOk;
    Row left, right;
    // Row 1, the corner at the seam.
    err = graded_row(cv, g, m, q, ct.t(m) - kSplineTwoPi, ct.t(1), ct.t(1), m, At{false, L - kSideOffset}, left, G);
    if (err == kSegmentOk)
      err = graded_row(cv, g, 1, q, ct.t(1), ct.t(2), ct.t(1), 1, At{false, kSideOffset}, right, G);
    int k = 2;
    for (int j = 1; j <= Ntot && err == kSegmentOk; ++j) {
      Row r;
      if (j == 1) {
        if (ct.kind == kKindSpline) right.x -= kSplineTwoPi;
        r = corner_row(left, right);
        ct.x(1) = r.x;
        ct.y(1) = r.y;
      } else if (k <= m && ct.node(k) == j) {
        const double s = L * (j - 1) / Ntot;
        err = graded_row(cv, g, k - 1, q, ct.t(k - 1), ct.t(k), ct.t(k), k - 1, At{false, s - kSideOffset}, left, G);
        if (err == kSegmentOk)
          err = graded_row(cv, g, k, q, ct.t(k), ct.t(k + 1), ct.t(k), k, At{false, s + kSideOffset}, right, G);
        if (err != kSegmentOk) break;
        r = corner_row(left, right);
        ct.x(k) = r.x;
        ct.y(k) = r.y;
        ++k;
      } else {
        err = graded_row(cv, g, k - 1, q, ct.t(k - 1), ct.t(k), node_parameter(j, Ntot), k - 1, At{true, 0.0}, r, G);
        if (err != kSegmentOk) break;
      }
      store_row(table, Ntot, j, r);
      ext.add(r.x, r.y);
    }
    if (err == kSegmentOk) return kSplineOk;
    // A degenerate corner interval cannot be mended by a smaller scale.
    if (err != kSegmentRegrade) return kSplineGradingCap;
  }
  return kSplineGradingCap;
}

int SPLINEPROFILE(SplineCurve& cv, CornerTable& ct, CornerGrading& g, int N, int Ntot,
                  const double* p, int n, double* nodes, double* xext, const int* marks,
                  ProfileExtent& extent, GradeFunction G, double y0) {
  const double q = p[2];
  const double shift = p[3];
  std::vector<double> t(n), x(n), y(n);
  for (int j = 1; j <= n; ++j) {
    t[j - 1] = node_parameter(j, n);
    x[j - 1] = kSplineTwoPi * (nodes[j - 1] + shift);
    y[j - 1] = kSplineTwoPi * nodes[n + j - 1] + y0;
  }
  const bool periodic = marks[0] != 1;
  std::vector<int> list;
  for (int j = 2; j <= n - 1; ++j)
    if (marks[j - 1] != 0) list.push_back(j);
  if (ct.count >= 1) ct.node(1) = 1;
  int st = curve_init(cv, n, static_cast<int>(list.size()), t.data(), x.data(), y.data(),
                      list.data(), periodic, N, ct.node.data(), ct.term.data());
  if (st != kSplineOk) return st;
  st = remove_flat_corners(cv, ct, n, marks, x.data(), y.data(), false);
  if (st != kSplineOk) {
    curve_free(cv);
    return st;
  }
  const int m = ct.count;
  if (m >= 1) {
    const int M = Ntot / N;
    for (int i = 1; i <= m; ++i) {
      ct.t(i) = kSplineTwoPi * (ct.node(i) - 1) / N;
      ct.refinement(i) = q;
      ct.node(i) = M * (ct.node(i) - 1) + 1;
    }
  }
  if (q >= 1.0) start_grading(g, q, G);

  SplineExtents ext;
  if (m >= 1) {
    ct.t(m + 1) = ct.t(1) + kSplineTwoPi;
    if (q >= 1.0) {
      st = spline_table_graded(cv, ct, g, q, Ntot, nodes, ext, G);
      if (st != kSplineOk) {
        curve_free(cv);
        return st;
      }
    } else {
      ext = spline_table_ungraded(cv, ct, Ntot, nodes, 0.0);
    }
  } else {
    ext = spline_table_ungraded(cv, ct, Ntot, nodes, 0.0);  // the shift is in the spline
  }
  xext[0] = ext.xmax;
  xext[1] = ext.xmin;
  extent.xtop = ext.x_at_ymax;
  extent.ymax = ext.ymax;
  extent.ymin = ext.ymin;
  return kSplineOk;
}

}  // namespace grating
