// Analytic included bodies of ostrelin: ellipse or circle (kinds 11, 12),
// rectangle (13) and two equal circles (21), each a closed curve traversed
// clockwise once as t runs over [0, 2*pi); and CRITCONTRAST, which decides
// whether the material contrast across the profile just set up lies in the
// range where the boundary integral method may fail to converge.
//
// Lengths on the profile lines are in periods; everything here is scaled so
// that the period is 2*pi. param arrays are 0-based: param[0] is the first
// number of the line.
#pragma once
#include <complex>

#include "common/array_view.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// Status of ELLIPSEPROFILE: the body does not fit into the period.
constexpr int kEllipseVerticalTooLong = -10;  // axis turned upright and 2*pi or longer
constexpr int kEllipseTooWide = -20;          // horizontal chord through the centre >= 2*pi

// param = {a1, a2, angle in degrees, s}. A = pi*a2 (horizontal semi-axis when
// unrotated), B = pi*a1; shape = {A, B, alpha, x0 = 2*pi*s}; kind 12 when
// a1 = a2, else 11. Fills the n-row table in any case; status 0,
// kEllipseVerticalTooLong or kEllipseTooWide.
void ELLIPSEPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin, int& status);

// The ellipse of `shape` at t: point and first derivatives. Read-only.
void ELLIPSECURVE(const ProfileShape& shape, double t, double& x, double& y, double& xd,
                  double& yd);
// The same on ostrelin's process-wide records.
void ELLIPSECURVE(double t, double& x, double& y, double& xd, double& yd);

// Status of the cornered set-ups when a side would receive no base interval
// of the discretisation, so that its two corners would share one parameter.
constexpr int kProfileTooCoarse = -40;
// Status when the parameters are not finite or give a zero denominator.
constexpr int kProfileDegenerate = -41;

// param = {h, w, q, s}: a rectangle of height h and width w centred on
// 2*pi*s + pi, bottom at y = 0, four corners (kind 13) graded with exponent
// q, N base intervals, n = r*N nodes. Returns 0, or kProfileTooCoarse when
// the top and bottom would get no interval (trunc(b*l/(a+b)) = 0, l = N/2),
// or kProfileDegenerate for non-finite or non-positive sizes; on a refusal
// nothing is written.
int RECPROFILE(ProfileRecords& rec, int N, int n, const double* param, Mat1<double> table,
               double& xtop, double& ymax, double& ymin);

// param = {v, p, d, s}: two circles of diameter d (periods), centres
// ((1-p)*pi + x_s, pi*v) and (2*pi - (1-p)*pi + x_s, -pi*v). Rows 1..n/2 the
// first circle, the rest the second, each clockwise at twice the speed of t.
// Column 6 holds log(rho^2), the squared speed in the circle's own angle.
void TWOCIRCLEPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                      double& xtop, double& ymax, double& ymin);

// True when the contrast of the square roots of eps (a) and mu (b) above and
// below the profile described by `corners` is critical: for a smooth profile
// exactly when (a_above/a_below)^2 or (b_above/b_below)^2 is -1 + 0i; for a
// cornered one when either lies in the disc |q + rho| <= R fixed by the
// largest corner term. k (the profile number) is not read.
bool CRITCONTRAST(const CornerTable& corners, int k, std::complex<double> a_above,
                  std::complex<double> a_below, std::complex<double> b_above,
                  std::complex<double> b_below);
// The same for the profile in ostrelin's process-wide records.
bool CRITCONTRAST(int k, std::complex<double> a_above, std::complex<double> a_below,
                  std::complex<double> b_above, std::complex<double> b_below);

}  // namespace grating
