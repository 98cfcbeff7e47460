// Shared pieces of the fills that expand the density in the cubic cardinal
// functions (the corner windows of the graded mesh and the spline
// collocation): the geometry of one collocation row with its one-sided
// tangents at a corner, the kernel calls of one medium at an arbitrary
// point pair, the corner walk, the exact Cauchy part of T near the diagonal
// and the sub-point extrapolation of a corner's own adjoint double-layer
// entry.
//
// Curve points come from PROFCURVE, which is safe inside the fills' parallel
// loops once the profile set-up is complete; everything here is otherwise
// pure or writes only its own outputs.
#pragma once
#include <atomic>
#include <complex>
#include <functional>

#include "assembly/corner_window_call.hpp"
#include "common/math_constants.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

// The exact values -(1/pi) PV int_{-2}^{2} L(b)/(F - b) db, F = 0..14, of
// the Cauchy part of T against the cardinal function L on the unit grid
// (cauchy_correction reads them).
extern const double kCauchyCorrection[15];

}  // namespace grating

namespace grating::cardinal {

using cplx = std::complex<double>;

using math::kTwoPi;
using math::kPi;
// The one-sided tangents of a corner row are read this far from the node:
// far enough that the graded curve has a nonzero derivative, near enough
// that its direction is the limit.
constexpr double kOneSidedOffset = 2e-13;
// Offsets of the four sub-points of a corner node (in mesh steps) and the
// weights that extrapolate their symmetric means to the node: sum
// lambda_l f(s_l) = f(0) for every cubic f.
constexpr double kSubPoint[4] = {-0.5, -0.25, 0.25, 0.5};
constexpr double kExtrapolation[4] = {-1.0 / 6.0, 2.0 / 3.0, 2.0 / 3.0, -1.0 / 6.0};
// Below this exponent the adjoint double layer at a corner is taken from
// the sub-point extrapolation; from it on by the closed-form corner term.
constexpr double kSubPointExponent = 2.0;
// Cauchy parts of T are treated exactly up to this node distance.
constexpr int kCauchyReach = 14;

inline int corner_node(const CornerTable& ct, int k, int ND) { return (ct.node(k) - 1) / ND + 1; }

// t wrapped into [0, 2 pi) by one period at most.
inline double wrap_period(double t) {
  if (t < 0.0) t += kTwoPi;
  if (t >= kTwoPi) t -= kTwoPi;
  return t;
}

// The offset t_i - tau taken to the near side: beyond 2 radians a point
// is counted one period over.
inline double near_offset(double ti, double tau) {
  double d = ti - tau;
  if (d > 2.0) {
    d -= kTwoPi;
  } else if (d < -2.0) {
    d += kTwoPi;
  }
  return d;
}

// Keeps the first nonzero status that any thread reports.
struct FirstStatus {
  std::atomic<int> v{0};
  void set(int st) {
    int none = 0;
    v.compare_exchange_strong(none, st, std::memory_order_relaxed);
  }
  bool failed() const { return v.load(std::memory_order_relaxed) != 0; }
  int get() const { return v.load(); }
};

// The kernel set-up of one medium.
using Medium = MediumKernels;

// The set-up of medium 1 (upper) or 2 (lower) of the call; the call's
// records must outlive it.
Medium medium_of(const CornerWindowCall& c, int medium);

// Four-value kernel for observation minus source (dx, dy); P is the
// tangent whose normal value 2 takes, Q the other one. Returns the
// kernel's status.
int kernel4(const Medium& m, int piece, double dx, double dy, double Px, double Py, double Qx, double Qy,
            KernelValues4& v);

// Six-value kernel for observation o (tangent ox, oy) and source s.
int kernel6(const Medium& m, int piece, double dx, double dy, double sx, double sy, double ox, double oy,
            KernelValues6& v);

struct Point {
  double x = 0, y = 0, xp = 0, yp = 0;
};

// The profile point at t; false when the evaluator failed.
bool curve_at(double t, double q, Point& pt);
// The same on the call's curve (c.curve, or ostrelin's profile when null);
// a curve that writes a non-finite point has failed.
bool curve_at(const CornerWindowCall& c, double t, double q, Point& pt);

// Geometry of row i: node values from the table, and in a corner row the
// one-sided tangents before (m) and after (p) the node.
struct Row {
  int i = 0;
  double t = 0;
  Point node, before, after;
  bool corner = false;
  // t: the node's parameter, in a corner row the corner's (see
  // corner_row_parameter). The observation tangent seen from a point at
  // offset d = t_i - tau.
  const Point& tangent(double d) const { return !corner ? node : d > 0.0 ? before : after; }
};

// The tangential block T integrates value 5 of the kernel, -d/dtau of the
// logarithmic part of G, against the density as a principal value that is
// symmetric in the parameter. What the conical coupling needs is the single
// layer applied to the derivative of the density, which equals that
// principal value plus the boundary term of the integration by parts. At a
// smooth point the term vanishes; at a corner the curve leaves the node like
// C+ e^q after it and C- e^q before it, and the logarithm of the distance
// jumps by log(C+/C-) across the excluded interval, whatever the exponent.
// This returns (1/pi) log(C+/C-) for the corner at node cn (at its own
// parameter, corner_row_parameter) from the speeds at t_c +- e (the ratio of
// the speeds is that of the scales); the caller subtracts it from T(c, c).
// e is a power of two, so t_c +- e are exact and the two sides are
// evaluated at the same distance. False when a curve evaluation failed.
bool corner_scale_jump(const CornerWindowCall& c, int cn, double q, double& jump);

// The parameter of corner row i: the corner's own parameter from the table,
// which the curve's pieces end at. It may lie one rounding away from the
// mesh node's (i - 1) 2 pi/N; a row that sat that far past its corner
// would see the kernel's pole at the corner, 1e-16 from the one it takes
// off, and rules that reach 1e-13 from the node turn that into errors of
// 1e-3. Not a corner of the table: the node's parameter.
double corner_row_parameter(const CornerWindowCall& c, int i);

// Row i's geometry (exponent q for the one-sided tangents of a corner row);
// false when a curve evaluation failed.
bool row_geometry(const CornerWindowCall& c, int i, bool corner, double q, Row& r);

// The corners of the table in order; next() is the node of the first corner
// at or after the row, N + 1 when none is left.
struct CornerWalk {
  const CornerTable& ct;
  int ND, N, k = 1;
  CornerWalk(const CornerTable& t, int nd, int n, int r1) : ct(t), ND(nd), N(n) {
    while (k <= ct.count && corner_node(ct, k, ND) < r1) ++k;
  }
  int next() const { return k <= ct.count ? corner_node(ct, k, ND) : N + 1; }
  bool take(int i) {
    if (next() != i) return false;
    ++k;
    return true;
  }
};

// The double-layer kernel from the source point pt (parameter tau) to the
// sub-point s (parameter ts, normal at s): writes value, returns its status.
using SubpointKernel = std::function<int(const Point& s, const Point& pt, double ts, double tau, cplx& value)>;

// Medium m's quasi-periodic double layer as a sub-point kernel.
SubpointKernel medium_double_layer(const CornerWindowCall& c, const Medium& m);

// The corner's own adjoint double-layer entry as the extrapolation of the
// symmetric sub-point means: sum_l lambda_l int L_c(tau) K2(x(t_c + s_l h),
// tau) over the support of L_c, each with a rule graded towards its
// sub-point (normal at the sub-point). Returns 0, kNearCornerRegrade when a
// curve evaluation failed, or the kernel's status.
int subpoint_diagonal(const CornerWindowCall& c, const SubpointKernel& kernel, int cn, double q, cplx& result);

// The corner term of corner k (node cn) on the double-layer diagonal entry
// Dcc of medium m: medium 1 adds the corner term; medium 2 (`lower`, the
// adjoint form) subtracts sin(pi theta/q)/sin(pi/q) for q >= 2 and below
// that replaces the entry by the sub-point extrapolation. Returns 0 or the
// extrapolation's status (Dcc unchanged then).
int corner_diagonal(const CornerWindowCall& c, const SubpointKernel& kernel, bool lower, int k, int cn, double q,
                    cplx& Dcc);
inline int corner_diagonal(const CornerWindowCall& c, const Medium& m, bool lower, int k, int cn, double q,
                           cplx& Dcc) {
  return corner_diagonal(c, medium_double_layer(c, m), lower, k, cn, q, Dcc);
}

// Cyclic node distance F of row i from column j and eta = +1 when the row
// node follows the column node along the period (also for F = 0).
void node_distance(int N, int i, int j, int& F, int& eta);

// The rows of T leave the Cauchy part 2/(t_i - tau) of value 5 (E times it
// in a corner row, E = q) out of their sums within kCauchyReach nodes of
// the diagonal and add it back exactly. cauchy_part is that part at a point
// tau of column j's panels in row i: its offset is measured from the image
// of column j's node nearest to the row, the image the exact value refers
// to, less the row's shift from its node (a corner row's rounding,
// corner_row_parameter); 0 beyond kCauchyReach. cauchy_correction is the
// exact value of entry (i, j), eta C_F, that the row then subtracts E times;
// 0 beyond kCauchyReach.
double cauchy_part(int N, int i, int j, double tau, double shift);
double cauchy_correction(int N, int i, int j);

}  // namespace grating::cardinal
