// Analytic open profiles: plane (kind 0), sinusoidal (1), lamellar (2: a
// rectangular ridge on a flat base) and triangular or echelle (3). Each
// set-up describes the profile in the profile records, fills the caller's
// node table and returns the extents (xtop, the abscissa of a highest point;
// ymax; ymin; heights relative to the profile's own zero level).
//
// Lengths on the profile lines are in periods; everything here is scaled so
// that the period is 2*pi, and the shift s moves the profile by 2*pi*s.
// param arrays are 0-based: param[0] is the first number of the line.
// N is the profile's base interval count and n = r*N (r >= 1) the node count
// of the table; corners of the cornered kinds lie on base-interval
// boundaries, and so on nodes.
#pragma once
#include "common/array_view.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// kind = 0, count = 0, extents 0. When build != 0 and n >= 1 the table is
// filled: x = t_j, x' = 1, every other column 0.
void PLANEPROFILE(ProfileRecords& rec, int n, int build, Mat1<double> table, double& xtop,
                  double& ymax, double& ymin);

// param = {d, s}: depth d (peak to peak, periods), shift s. shape(1) = A =
// pi*d, shape(2) = x0 = 2*pi*s. The curve is x = x0 + tau(t), y = A sin tau
// with tau(t) = t - r sin 2t (5/12 - cos 2t / 6), r = (sqrt(A^2+1) - 1) /
// (sqrt(A^2+1) + 1), which crowds nodes onto the steep flanks. d = 0 gives
// the plane (kind 0, x = t_j without the shift).
void SINPROFILE(ProfileRecords& rec, int n, const double* param, Mat1<double> table,
                double& xtop, double& ymax, double& ymin);

// The sinusoidal curve of `shape` at any t (no wrapping). Read-only.
void SINPROFVAL(const ProfileShape& shape, double t, double& x, double& y, double& xd,
                double& yd);
// The same on ostrelin's process-wide records.
void SINPROFVAL(double t, double& x, double& y, double& xd, double& yd);

// The base intervals of a lamellar profile: 2T for the base, B for each wall,
// K - 2B for the top (K = N - 2T).
struct LamellarIntervals {
  int T = 0;
  int K = 0;
  int B = 0;
};
// The distribution for height a, ridge width b (scaled) and N intervals.
// Every segment receives at least one interval when N >= 6.
LamellarIntervals lamellar_intervals(double a, double b, int N);

// Whether a lamellar profile of height h and ridge width w (in periods) can
// be resolved with `nodes` nodes: the ridge and the gap beside it must each
// be at least one mean node spacing wide, the profile's length 2h + 1 over
// the node count. Narrower, the two walls of the ridge (or of the gap) face
// each other closer than the nodes on them lie apart, and the quadrature of
// the nearly singular kernel between them fails without any status. Measured
// at h = 0.2, N = 200 and 400, q = 3, on glass: width / spacing 0.3 gives an
// energy defect of 99 %, 0.7 gives 9 %, 1.4 gives 0.2 to 1 %, 2.9 gives
// 0.35 %; where the ratio lies between 1 and 1.5 the balance warning of the
// results reports what is left.
bool lamellar_resolved(double h, double w, int nodes);

// param = {h, w, q, s}: ridge of height h and width w centred on 2*pi*s + pi,
// four corners graded with exponent q. Returns 0; kProfileTooCoarse for
// N < 6 (the base would get no interval); kProfileDegenerate for
// non-finite numbers or a build that cannot complete. On a refusal before
// the corners are written nothing is written. G is the library's grading
// function.
int LAMELLARPROFILE(ProfileRecords& rec, int N, int n, const double* param, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin, GradeFunction G = GRADEMESH);

// param = {h, p, q, s}: triangle of height h whose apex stands at
// x_s + (1+p)*pi, two corners graded with exponent q. Works on the corner
// table and grading state passed in (each library has its own slot) with the
// G routine of that library. Returns 0; kProfileDegenerate for non-finite
// numbers or a zero denominator of the interval distribution (a side of
// zero length); kProfileTooCoarse when a side would get no interval
// (G = 0 or 2G >= N). On a refusal nothing is written.
int TRIPROFILE(CornerTable& corners, CornerGrading& grading, int N, int n, const double* param,
               Mat1<double> table, double& xtop, double& ymax, double& ymin,
               GradeFunction G = GRADEMESH);
// The same on ostrelin's process-wide records.
int TRIPROFILE(int N, int n, const double* param, Mat1<double> table, double& xtop,
               double& ymax, double& ymin);

}  // namespace grating
