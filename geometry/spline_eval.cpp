// Evaluation of the spline module: SPLPROFEVAL picks the segment of a piece
// that holds a spline-parameter position and evaluates its cubics; the
// profile evaluator splinepoint wraps the profile parameter into the period,
// grades it towards the corners and evaluates. Both run inside the parallel
// matrix fills: read-only on the curve, no allocation, no I/O on the normal
// path.
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/spline_curve.hpp"
#include "geometry/spline_profile.hpp"

namespace grating {

namespace {

// A position this close to an interior knot is evaluated on the segment that
// ends there, with the second derivatives of both sides averaged: the
// spline is only C1 at its knots.
constexpr double kKnotTol = 1e-8;

// The fills ask for parameters at most a period or two outside [0, 2 pi);
// this many wraps without arriving means the value is far out of range.
constexpr int kWrapCap = 1024;

struct SegmentChoice {
  int j;      // segment, 1-based
  double v;   // position from the segment's start
  bool knot;  // selected by the knot test
};

SegmentChoice choose_segment(const SplineCurve& cv, int k, double u) {
  const int nk = cv.segments[k - 1];
  const double* arc = cv.arc[k - 1].data();
  if (nk == 1) return {1, u, false};
  const double* step = cv.step[k - 1].data();
  double K = 0.0;
  int last = 0;
  for (int j = 1; j <= nk; ++j) {
    const double Kprev = K;
    if (Kprev > u + kKnotTol) break;  // no later knot or segment can hold u
    K += step[j - 1];
    if (j < nk && std::fabs(u - K) <= kKnotTol) return {j, u - arc[j - 1], true};
    if (Kprev <= u && u <= K) last = j;
  }
  if (last == 0) last = (u < 0.0) ? 1 : nk;  // beyond the end: continue the last cubic
  return {last, u - arc[last - 1], false};
}

void eval_segment(const SplineCurve& cv, int k, const SegmentChoice& c, double scale, double& x,
                  double& y, double& xd, double& yd, double& xdd, double& ydd) {
  const int ns = cv.segments[k - 1];
  const double* ax = cv.coef_x[k - 1].data() + (c.j - 1);
  const double* ay = cv.coef_y[k - 1].data() + (c.j - 1);
  const double v = c.v;
  const double x0 = ax[0], x1 = ax[ns], x2 = ax[2 * ns], x3 = ax[3 * ns];
  const double y0 = ay[0], y1 = ay[ns], y2 = ay[2 * ns], y3 = ay[3 * ns];
  x = x0 + v * (x1 + v * (x2 + v * x3));
  y = y0 + v * (y1 + v * (y2 + v * y3));
  xd = (x1 + 2.0 * x2 * v + 3.0 * x3 * v * v) * scale;
  yd = (y1 + 2.0 * y2 * v + 3.0 * y3 * v * v) * scale;
  if (c.knot) {
    // Mean of this segment's end value and the next segment's start value.
    xdd = (x2 + ax[2 * ns + 1] + 3.0 * x3 * v) * scale * scale;
    ydd = (y2 + ay[2 * ns + 1] + 3.0 * y3 * v) * scale * scale;
  } else {
    xdd = (2.0 * x2 + 6.0 * x3 * v) * scale * scale;
    ydd = (2.0 * y2 + 6.0 * y3 * v) * scale * scale;
  }
}

}  // namespace

void SPLPROFEVAL(const SplineCurve& cv, int k, double s, double& x, double& y, double& xd,
                 double& yd, double& xdd, double& ydd) {
  double u = (k > 1) ? s - cv.piece_end[k - 2] : s;
  const double l = cv.length[k - 1];
  const double p1 = cv.interval[k - 1];
  const double w = cv.interval[cv.piece_count + k - 1] - p1;
  u = (u * w / l - p1) * l / w;
  if (!(u > 0.0)) u = 0.0;  // positions before the piece's start are clamped to it
  eval_segment(cv, k, choose_segment(cv, k, u), l / w, x, y, xd, yd, xdd, ydd);
}

void SPLPROFEVAL2(const SplineCurve& cv, int k, double v, double& x, double& y, double& xd,
                  double& yd, double& xdd, double& ydd) {
  eval_segment(cv, k, choose_segment(cv, k, v), 1.0, x, y, xd, yd, xdd, ydd);
}

int splinepoint(const SplineCurve& cv, const CornerTable& corners, CornerGrading& grading,
                double& t, double q, double& x, double& y, double& xd, double& yd,
                GradeFunction G, const char* lnew_text) {
  const int m = corners.count;
  int i = 1;
  double tau = t, dtau = 1.0;
  if (m > 0) {
    if (!std::isfinite(t)) return kSplineBadParameter;
    for (int wraps = 0;; ++wraps) {
      i = 0;
      for (int k = 1; k <= m; ++k) {
        if (corners.t(k) <= t && t < corners.t(k + 1)) {
          i = k;
          break;
        }
      }
      if (i != 0) break;
      if (wraps == kWrapCap) return kSplineBadParameter;
      const double before = t;
      if (t < corners.t(1)) t = t + kSplineTwoPi;
      if (t >= corners.t(m + 1)) t = t - kSplineTwoPi;
      if (t == before) return kSplineBadParameter;  // t +- 2 pi == t: no way in
    }
    tau = t;
    if (q >= 1.0) {
      const std::uint8_t err = GRADESEGMENT(corners, grading, t, q, i, tau, dtau, G);
      if (err != 0) {
        // ostrelin's line names the error byte; quelmara's names the slot's
        // evaluator and adds the piece.
        fmt::ListRecord line;
        if (lnew_text == nullptr) line << "lnew" << static_cast<int>(err);
        else line << lnew_text << static_cast<int>(err) << i;
        units().write_record(unit_table().console, line.str());
        return kSplineGradingFailed;
      }
    }
  }
  const double s = tau * cv.total_length / kSplineTwoPi;
  double X1, Y1, X2, Y2;
  SPLPROFEVAL(cv, i, s, x, y, X1, Y1, X2, Y2);
  xd = X1 * dtau;
  yd = Y1 * dtau;
  return kSplineOk;
}

}  // namespace grating
