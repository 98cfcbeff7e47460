// Set-ups of the analytic included bodies (ellipse or circle, rectangle, two
// circles), the ellipse evaluator and the critical-contrast test.
#include "geometry/analytic_bodies.hpp"

#include <algorithm>
#include <cmath>

#include "geometry/analytic_common.hpp"
#include "geometry/corner_grading.hpp"

namespace grating {

using analytic::kPi;
using analytic::kTwoPi;

namespace {

// Below this |cos alpha| the A axis counts as upright, and the fit test
// compares the B axis with the period directly instead of dividing by cos.
constexpr double kUprightCos = 1e-12;

// The ellipse around its centre: u = x - (pi + x0), v = y, and their first
// derivatives in t.
struct EllipsePoint {
  double u, v, ud, vd;
};

inline EllipsePoint ellipse_point(double A, double B, double ca, double sa, double t) {
  const double ct = std::cos(t);
  const double st = std::sin(t);
  return {A * ca * ct - B * sa * st, -(B * ca * st + A * sa * ct), -(A * ca * st + B * sa * ct),
          A * sa * st - B * ca * ct};
}

int ellipse_fit_status(double A, double B, double alpha) {
  const double ca = std::cos(alpha);
  if (std::abs(ca) < kUprightCos) return B >= kPi ? kEllipseVerticalTooLong : 0;
  // |A cos(theta')/cos(alpha)| is the half-length of the horizontal chord
  // through the centre, A*B/sqrt(B^2 cos^2 alpha + A^2 sin^2 alpha).
  const double thp = std::atan(-(A / B) * std::tan(alpha));
  return std::abs(A * std::cos(thp) / ca) >= kPi ? kEllipseTooWide : 0;
}

}  // namespace

void ELLIPSEPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin, int& status) {
  const double a1 = param[0], a2 = param[1];
  const double A = kPi * a2;
  const double B = kPi * a1;
  const double alpha = param[2] * (kPi / 180.0);
  const double x0 = kTwoPi * param[3];
  rec.corners.count = 0;
  rec.corners.kind = a1 == a2 ? kKindCircle : kKindEllipse;
  rec.shape(1) = A;
  rec.shape(2) = B;
  rec.shape(3) = alpha;
  rec.shape(4) = x0;

  status = ellipse_fit_status(A, B, alpha);

  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  double xt = kPi;
  if (sa == 0.0) {
    ymax = std::abs(B);
  } else if (ca == 0.0) {
    ymax = std::abs(A);
  } else {
    // The top is where y' = 0: tan(theta) = B cos(alpha) / (A sin(alpha)),
    // or the opposite point of the ellipse.
    const double th = std::atan(B * ca / (A * sa));
    const double yth = -(B * ca * std::sin(th) + A * sa * std::cos(th));
    const double xoff = A * ca * std::cos(th) - B * sa * std::sin(th);
    if (yth > 0.0) {
      ymax = yth;
      xt = kPi + xoff;
    } else {
      ymax = -yth;
      xt = kPi - xoff;
    }
  }
  ymin = -ymax;
  xtop = xt + x0;
  if (xtop >= kTwoPi) xtop -= kTwoPi;
  if (xtop < 0.0) xtop += kTwoPi;

  for (int j = 1; j <= n; ++j) {
    const EllipsePoint p = ellipse_point(A, B, ca, sa, node_parameter(j, n));
    // x'' = -u, y'' = -v.
    analytic::write_node_row(table, j, kPi + x0 + p.u, p.v, p.ud, p.vd, -p.u, -p.v);
  }
}

void ELLIPSECURVE(const ProfileShape& shape, double t, double& x, double& y, double& xd,
                  double& yd) {
  const double alpha = shape(3);
  const EllipsePoint p = ellipse_point(shape(1), shape(2), std::cos(alpha), std::sin(alpha), t);
  x = kPi + shape(4) + p.u;
  y = p.v;
  xd = p.ud;
  yd = p.vd;
}

void ELLIPSECURVE(double t, double& x, double& y, double& xd, double& yd) {
  ELLIPSECURVE(profile_records().shape, t, x, y, xd, yd);
}

int RECPROFILE(ProfileRecords& rec, int N, int n, const double* param, Mat1<double> table,
               double& xtop, double& ymax, double& ymin) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(param[i])) return kProfileDegenerate;
  const double a = kTwoPi * param[0];
  const double b = kTwoPi * param[1];
  const double q = param[2];
  if (!(a > 0.0) || !(b > 0.0)) return kProfileDegenerate;
  // Each side of height a gets l - k base intervals, the top k, the bottom
  // N - 2l + k. A rectangle much narrower than high (b*l < a + b) would
  // leave the top and the bottom without an interval.
  const int l = N / 2;
  int k = 0;
  if (!analytic::trunc_to_int(b * l / (a + b), k) || k < 1) return kProfileTooCoarse;

  const double xl = kTwoPi * param[3] + (kTwoPi - b) / 2.0;
  const double xr = xl + b;
  ymax = a;
  ymin = 0.0;
  xtop = xr > kTwoPi ? xr - kTwoPi : xl;

  CornerTable& c = rec.corners;
  c.x(1) = xl, c.y(1) = 0.0;  // up the left side,
  c.x(2) = xl, c.y(2) = a;    // along the top,
  c.x(3) = xr, c.y(3) = a;    // down the right side,
  c.x(4) = xr, c.y(4) = 0.0;  // back along the bottom: clockwise
  for (int i = 1; i <= 4; ++i) {
    c.term(i) = -0.5;  // four right turns
    c.refinement(i) = q;
  }
  c.count = 4;
  c.kind = kKindRectangle;
  start_grading(rec.grading, q);

  const int r = n / N;
  c.t(1) = 0.0;
  c.t(2) = kTwoPi * (l - k) / N;
  c.t(3) = kTwoPi * l / N;
  c.t(4) = kTwoPi * (2 * l - k) / N;
  c.node(1) = 1;
  c.node(2) = r * (l - k) + 1;
  c.node(3) = r * l + 1;
  c.node(4) = r * (2 * l - k) + 1;
  return analytic::build_cornered_table(c, rec.grading, n, q, true, false, table, GRADEMESH);
}

void TWOCIRCLEPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                      double& xtop, double& ymax, double& ymin) {
  rec.corners.kind = kKindTwoCircles;
  rec.corners.count = 0;
  const double H = kPi * param[0];
  const double X1 = (1.0 - param[1]) * kPi;
  const double rho = kPi * param[2];
  const double xs = kTwoPi * param[3];
  xtop = H >= 0.0 ? X1 : kTwoPi - X1;
  ymax = std::abs(rho) + std::abs(H);
  ymin = -ymax;

  // Each circle is a curve of n/2 nodes of its own: sigma = 2t runs once
  // around it, clockwise, and column 6 is the squared speed in sigma.
  const int k = n / 2;
  const double logr2 = std::log(rho * rho);
  for (int j = 1; j <= n; ++j) {
    const double sigma = static_cast<double>(j - 1) * (2.0 * kTwoPi / n);
    const bool first = j <= k;
    const double xc = (first ? X1 : kTwoPi - X1) + xs;
    const double yc = first ? H : -H;
    const double cs = std::cos(sigma);
    const double sn = std::sin(sigma);
    table(j, kColX) = xc + rho * cs;
    table(j, kColY) = yc - rho * sn;
    table(j, kColDX) = -2.0 * rho * sn;
    table(j, kColDY) = -2.0 * rho * cs;
    table(j, kColCurvature) = -2.0;
    table(j, kColLogSpeed) = logr2;
    table(j, kColStretch) = 0.0;
  }
}

bool CRITCONTRAST(const CornerTable& corners, int /*k*/, std::complex<double> a_above,
                  std::complex<double> a_below, std::complex<double> b_above,
                  std::complex<double> b_below) {
  const std::complex<double> qe = a_above * a_above / a_below / a_below;
  const std::complex<double> qm = b_above * b_above / b_below / b_below;
  if (corners.count == 0) {
    const std::complex<double> minus_one(-1.0, 0.0);
    return qe == minus_one || qm == minus_one;
  }
  double H = 0.0;
  for (int i = 1; i <= corners.count; ++i) H = std::max(H, std::abs(corners.term(i)));
  if (H == 1.0) return true;
  // Near a corner of turning term H the method may fail to converge for
  // contrasts in this disc; it meets the real axis between -(1+H)/(1-H) and
  // -(1-H)/(1+H) and shrinks to the point -1 as H goes to 0.
  const double rho = (1.0 + H * H) / (1.0 - H * H);
  const double R = 2.0 * H / (1.0 - H * H);
  return std::abs(qe + rho) <= R || std::abs(qm + rho) <= R;
}

bool CRITCONTRAST(int k, std::complex<double> a_above, std::complex<double> a_below,
                  std::complex<double> b_above, std::complex<double> b_below) {
  return CRITCONTRAST(profile_records().corners, k, a_above, a_below, b_above, b_below);
}

}  // namespace grating
