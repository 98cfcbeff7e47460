// Set-ups of quelmara's profile kinds into a profile slot: plane, sine and
// Fourier (no corners), lamellar, triangular and polygonal (graded corners),
// spline profiles (input, check and set-up), and the regrading of a node
// table with a lower exponent. Each is the shared set-up of geometry/ run on
// the slot with quelmara's grading function, plus what quelmara's slot holds
// beside it (the vertical position of the smooth kinds, the exponent q).
//
// Tables are N x 7 column-major (ProfileNodeTable), row j at (j-1) 2 pi / N.
// The y column of the smooth kinds holds the profile without its vertical
// position y0; the evaluators add y0 from shape(3).
#pragma once
#include "common/array_view.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/spline_curve.hpp"

namespace grating::coupled {

// Plane: kind 0, count 0, shape(3) = y0; table x = t_j, x' = 1, rest 0;
// extents 0.
void PLAPROFILE(ProfileSlot& slot, int N, double y0, Mat1<double> table, double& xtop,
                double& ymax, double& ymin);

// Sine, par = {h, s} in periods: kind 1 (also for h = 0), q = 1, shape =
// (pi h, 2 pi s, y0).
void SINPROFILE(ProfileSlot& slot, int N, double y0, const double* par, Mat1<double> table,
                double& xtop, double& ymax, double& ymin);

// Check pass Fourier reader (see READFOURIER of geometry/): n is the node
// count of the profile line and the highest order accepted; also q = 1.
void READFOURIER(ProfileSlot& slot, int N, int n, double* par, Mat1<double> table, double& xtop,
                 double& ymax, double& ymin, double* cosc, double* sinc, int& status);

// Solver pass Fourier set-up from `unit`; shape(3) = y0; q unchanged.
void FOURIERPROFILE(ProfileSlot& slot, int unit, int N, double y0, const double* par,
                    Mat1<double> table, int& status);

// Lamellar ridge, par = {h, w, q, p}; n base intervals, N = E n table rows.
// Returns 0, or the refusal of the shared set-up when a segment would get no
// interval (n < 6) or the numbers are not finite.
int LAMELLARPROFILE(ProfileSlot& slot, int n, int N, const double* par, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin);

// Triangular profile, par = {h, p, q, s} (the shared set-up).
int TRIPROFILE(ProfileSlot& slot, int n, int N, const double* par, Mat1<double> table,
               double& xtop, double& ymax, double& ymin);

// Polygonal profile (args as PolygonArgs of geometry/: param[2] = q,
// param[3] = shift). POLYGONPROFILE2 also tests the edges for crossing
// (kPolygonCrossing) and with build false leaves the table unbuilt.
int POLYGONPROFILE(ProfileSlot& slot, const PolygonArgs& args, PolygonExtent& ext);
int POLYGONPROFILE2(ProfileSlot& slot, bool build, const PolygonArgs& args, PolygonExtent& ext);

// Lowers the slot's q (by 1 above 4, else by 0.5; never below 1), prepares a
// fresh grading state and rebuilds the N-row table of the cornered profile
// with the corner parameters and nodes unchanged. A spline profile is
// rebuilt from `spline`. Returns 0 or the status of the table build.
int PROFNODETAB(ProfileSlot& slot, const SplineCurve& spline, int N, Mat1<double> table);

// Check pass spline input: n node lines from the input unit into nodes (x at
// [0, n), y at [n, 2n), units of the period; 4n doubles) and marks (2n
// ints); kind 6, count = the corners among nodes 1..n-1; the list is closed
// over one period and turned to begin at a corner. N is the base
// discretisation. Returns 0 or the reader statuses of geometry/spline_read.hpp
// (-1, -4, -12, -2 for a list that closes on itself, -3), with messages.
int READSPLINE(ProfileSlot& slot, int n, double* nodes, int N, int* marks);

// Solver pass: the n cleaned node lines from `unit`. 0 or -12.
int READSPLNODES(ProfileSlot& slot, int unit, int n, double* nodes, int* marks);

// Check pass spline check (SPLINECHECK of geometry/ on the slot, with its
// spline module `cv` left empty): ns samples; nodes holds max(2n, 7 ns)
// doubles and returns the ns x 7 sample table (x, y, x', y' in its first
// columns, leading dimension ns); cleaned the final node list; work(1..2)
// the largest and smallest sample x. Sets q = par[2]. Returns 0,
// kPolygonCrossing or a positive spline module status.
int SPLINECHECK(ProfileSlot& slot, SplineCurve& cv, bool verbose, int profile, int ns,
                const double* par, int n, double* nodes, double* cleaned, double* work, int* marks,
                ProfileExtent& extent);

// Solver pass spline set-up into the slot and `cv` (which stays built for
// the evaluator): Np points of the spline partition, NT = r Np table rows in
// `nodes` (7 NT doubles), y0 the scaled vertical position. Sets q = par[2].
int SPLINEPROFILE(ProfileSlot& slot, SplineCurve& cv, int Np, int NT, const double* par, int n,
                  double* nodes, double* xext, const int* marks, double y0, ProfileExtent& extent);

}  // namespace grating::coupled
