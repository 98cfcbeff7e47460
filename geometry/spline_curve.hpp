// The profile-curve spline module: the nodes of a spline profile, cut at its
// corners into smooth pieces; each coordinate of each piece is a monotone
// piecewise cubic (Steffen's method) in the piece's own arc length, and the
// pieces share the profile's parameter range [0, 2 pi] in proportion to their
// lengths, so that every corner falls on a point of the uniform partition.
//
// SplineCurve is a plain value type: the second library copies a built curve
// into a slot of its own, and releasing it is clearing its vectors. Each
// library keeps one process-wide instance (spline_curve()); the routines take
// the curve they work on as an argument.
//
// All arrays are 1-based in the formulas; the accessors below translate.
// Building, corner deletion and release run in serial set-up code; the
// evaluators only read the curve and may run on many threads at once.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace grating {

inline constexpr double kSplineTwoPi = 6.283185307179586;  // 2 pi rounded to double

// Status codes of the spline module (0 = success). Positive, so that they
// never collide with the negative statuses of the spline readers.
enum SplineStatus : int {
  kSplineOk = 0,
  kSplineBadNodes = 1,        // < 2 nodes, non-finite values, parameters not increasing,
                              // or a segment of zero length
  kSplineBadCorners = 2,      // corner list not strictly increasing within 2..n-1
  kSplineQuadratureCap = 3,   // the adaptive Simpson rule reached its trial cap
  kSplineNoSettle = 4,        // the arc-length passes did not settle within their cap
  kSplineBadPartition = 5,    // point count < 1, a piece without interval, or a surplus
                              // larger than the largest part
  kSplineZeroLength = 6,      // no piece has a positive length
  kSplineNotEmpty = 7,        // curve_init on a curve that is still built
  kSplineBadJunction = 8,     // delete_corner: the node is no interior junction
  kSplineBadParameter = 9,    // splinepoint: t not finite, or cannot be wrapped into the period
  kSplineGradingFailed = 10,  // splinepoint: the corner grading failed ("lnew")
};

struct SplineCurve {
  // Scalars (they keep their values after a release).
  bool periodic = false;   // node n is node 1 one period on: the fits close across the seam
  int node_count = 0;      // n given to curve_init
  int point_count = 0;     // N given to curve_init
  double total_length = 0.0;  // L = sum of length
  int piece_count = 0;     // P = interior corners + 1

  // Arrays; empty when released.
  std::vector<int> corner_node;                   // interior corner node indices (m, or 1 unused)
  std::vector<int> segments;                      // (P) segments of each piece
  std::vector<std::vector<double>> node_t, node_x, node_y;  // per piece, segments+1 nodes
  std::vector<std::vector<double>> arc;           // per piece, spline parameter at the nodes
  std::vector<std::vector<double>> step;          // per piece, parameter length of each segment
  std::vector<std::vector<double>> coef_x, coef_y;  // per piece, segments x 4, column-major
  std::vector<double> length;                     // (P) parameter length of each piece
  std::vector<double> piece_end;                  // (P) running sum of length
  std::vector<double> interval;                   // (P, 2) column-major: 0, 2 pi length(k)/L

  bool built() const { return !segments.empty(); }

  // 1-based accessors of the formulas.
  int seg(int k) const { return segments[k - 1]; }
  double arc_at(int k, int i) const { return arc[k - 1][i - 1]; }
  double step_at(int k, int i) const { return step[k - 1][i - 1]; }
  double cx(int k, int i, int c) const { return coef_x[k - 1][(i - 1) + (c - 1) * segments[k - 1]]; }
  double cy(int k, int i, int c) const { return coef_y[k - 1][(i - 1) + (c - 1) * segments[k - 1]]; }
  double len(int k) const { return length[k - 1]; }
  double end_of(int k) const { return piece_end[k - 1]; }
  double interval_at(int k, int c) const { return interval[(k - 1) + (c - 1) * piece_count]; }
};

// This library's curve (process-wide, empty at load).
SplineCurve& spline_curve();

// The segment record of arc_speed: the parameter at the segment's start and
// the coefficients b, c, d of its x and y cubics. A value passed around, not
// shared state, so that lengths may be measured on any thread.
struct SplineSegment {
  double start = 0, bx = 0, cx = 0, dx = 0, by = 0, cy = 0, dy = 0;
};

// |(x'(s), y'(s))| on the segment in `seg`.
double arc_speed(const SplineSegment& seg, double s);

// Monotone cubic through (t_i, y_i), i = 1..n, t strictly increasing,
// n >= 2; coef is (n-1) x 4 column-major (a, b, c, d of a + b u + c u^2 +
// d u^3, u from the segment's start). With n = 2 the piece is the straight
// line, a being its value at parameter 0. The caller guarantees the
// preconditions (curve_init checks them).
void steffen_coeff(const double* t, const double* y, int n, bool periodic, double* coef);

// The integral of f over [alpha, beta] by the adaptive two-panel Simpson
// rule with local tolerance tol and growth threshold tol/2 (tol in (0, 1e4)).
// Returns kSplineOk, kSplineBadNodes for a non-finite integrand value or a
// tol out of range, kSplineQuadratureCap when the trial cap is reached.
int adaptive_simpson(const std::function<double(double)>& f, double alpha, double beta,
                     double tol, double& integral);

// One pass of the segment-length rule: step(i) = length of segment i of
// the cubics coef_x, coef_y over [t(i), t(i+1)], i = 1..n-1.
int segment_lengths(const double* coef_x, const double* coef_y, const double* t, int n,
                    double* step);

// Fits x and y over t, then reparametrises by arc length until the segment
// lengths settle (sum of squared changes <= 1e-15, at most a fixed number of
// passes). On success arc(1) = 0, arc(i+1) = arc(i) + step(i), and the
// coefficients are those fitted on the arc values of the last pass's start.
int arclength_param(const double* t, const double* x, const double* y, int n, bool periodic,
                    double* coef_x, double* coef_y, double* arc, double* step);

// Signed turning angle / pi at each junction: term[0] at the period seam
// (end of piece P to start of piece 1), term[k-1] at the junction of pieces
// k-1 and k. A tangent of zero length gives 0 (no defined turn).
void corner_angles(const SplineCurve& c, double* term);

// n when x >= table(n); otherwise the smallest i with x < table(i).
int locate_interval(const double* table, int n, double x);

// Release: every array emptied, the scalars kept. curve_free2 is the same;
// both are harmless on an empty curve.
void curve_free(SplineCurve& c);
void curve_free2(SplineCurve& c);

// Builds the curve from n nodes (parameters t strictly increasing, scaled
// coordinates x, y) and the m interior corner nodes c (strictly increasing
// within 2..n-1). node[0] is the caller's start point (normally 1); on
// success node[1..m] hold the corners' points on the N-point uniform
// partition and term[0..m] the junction terms. Requires an empty curve.
// On failure the curve is left empty and the status tells why.
int curve_init(SplineCurve& cv, int n, int m, const double* t, const double* x, const double* y,
               const int* c, bool periodic, int N, int* node, double* term);

// Distributes the N points over the pieces and rescales each piece's
// parameter (P >= 2; nothing to do for P = 1). Called by curve_init.
int uniform_partition(SplineCurve& cv, int N, int* node);

// Fills interval and recomputes piece_end. Called by curve_init.
int spline_init(SplineCurve& cv);

// Merges the two pieces meeting at node o (in the numbering of the nodes
// given to curve_init), without refitting. kSplineBadJunction when o is no
// interior junction (nothing changed then).
int delete_corner(SplineCurve& cv, int o);

// Point, first and second derivatives of piece k at the spline parameter s
// (measured over the whole curve), derivatives with respect to the profile
// parameter in [0, 2 pi). Read-only; k must lie in 1..piece_count.
void SPLPROFEVAL(const SplineCurve& cv, int k, double s, double& x, double& y, double& xd,
                 double& yd, double& xdd, double& ydd);

// The same with v measured from the start of piece k, without clamping and
// with derivatives with respect to the spline parameter.
void SPLPROFEVAL2(const SplineCurve& cv, int k, double v, double& x, double& y, double& xd,
                  double& yd, double& xdd, double& ydd);

}  // namespace grating
