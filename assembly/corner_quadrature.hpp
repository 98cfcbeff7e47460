// Near-corner quadrature: the rule of one row of a corner window block. The
// corner corrections recompute a block of entries (rows and columns taken
// from the nodes around a corner node); for one row t_j, NEARQUADECK builds
// the near-singular rule of that node restricted to the mesh intervals the
// cubic trial functions of the block's columns a..b reach, nodes a - 2 to
// b + 2. Orders fall off with the distance from t_j and the two intervals
// touching t_j are graded toward it, as in NEARQUAD; the rule has the same
// two weight columns (1/(2 pi) per unit of parameter).
//
// Columns that lie across the period seam from the row are taken one period
// toward it, so the orders stay symmetric about t_j there. Stored panel
// numbers are brought into 0..N-1 and node parameters into [0, 2 pi).
//
// Runs on the caller's thread, in the serial part of a corner correction.
#pragma once
#include "assembly/near_quadrature.hpp"

namespace grating {

// NEARQUADECK: the profile is graded too strongly at t_j (as
// kNearQuadRegrade of NEARQUAD).
constexpr int kNearCornerRegrade = -1;
// NEARQUADECK: the rule needs more entries than the arrays hold (reported by
// the solver as 210).
constexpr int kNearCornerCapacity = -10;

// The mesh intervals first..last (unwrapped numbers) that NEARQUADECK
// covers for row j against columns a..b of an N-node mesh.
struct CornerPanelRange {
  int first, last;
};
CornerPanelRange corner_panel_range(int N, int j, int a, int b);

// Beyond this exponent the corner windows' rules take kStrongOrderRaise
// more points: below it the segment maps leave a corner like
// (sigma/q) |t - t_c|^q on both legs alike over the first mesh intervals;
// above it the s^5 term of their blend J takes over there (at q = 5 from
// the corner on), with a factor of its own on each leg (on the rectangle
// body "REC 0.2 0.4 5" 141 against 23). A row next to the corner then sees
// the kernel across the corner peak where the two distances from the
// corner match, inside the first interval of the other leg and close to
// it, and a Gauss panel of the table's order leaves the same relative
// error there on every mesh: that rectangle's efficiencies stayed 1.1e-6
// off their limit from N = 560 to 960 (the table's order steps at 512 and
// 1024), at 1.1e-8 with four more points.
constexpr double kStrongGrading = 4.0;
constexpr int kStrongOrderRaise = 4;
// At q = 4 itself the peak across the corner is the same in kind (a row
// one or two steps from the corner sees it in the panel of the other leg
// next to its own touching intervals), and the table's 8 points there on
// meshes up to 512 intervals left a relative error that does not fall with
// N: a trapezoid ridge with obtuse corners stayed 2.5e-7 off its limit at
// N = 480 (7.8e-6 at 240) while the energy balance closed to 6e-8, and
// dropped to 6e-8 only where the table's order steps after 512. Two more
// points take it to 6e-8 at N = 480 (3e-7 at 240); four more measured
// 2e-8 (6e-7), six more 1.1e-7 (6e-7), so the error the raise leaves is
// no longer that of these panels. Past that step the table's own orders
// are kept: there the trapezoid is within the limit's own error either way
// (2e-8 at N = 640).
constexpr int kSteepOrderRaise = 2;
constexpr int kSteepOrderMaxN = 512;
// Meshes coarser than this keep the table's orders: they are far from the
// accuracy the raise is for, and their rules must fit 8 N entries.
constexpr int kStrongOrderMinN = 128;

// The order parameter of NEARQUADECK: near_order_parameter, raised by
// kStrongOrderRaise for exponents above kStrongGrading and by
// kSteepOrderRaise at kStrongGrading itself (up to kSteepOrderMaxN
// intervals), on meshes of kStrongOrderMinN intervals or more, and never
// beyond the largest Gauss rule.
int corner_order_parameter(int N, bool graded, double q1);

// NEARQUADECK: the rule of row j (1..N, N >= 2) against the columns a..b
// (a <= b, at most N columns), on `curve`; the exponent of corner 1 chooses
// orders (corner_order_parameter) and tolerance (1.0: ungraded) and is passed to the curve
// evaluator. Columns must lie within one period of the row after
// the shift: the window pieces of the corner loops (rows and columns split
// at the seam) do. On return `count` is the number of entries the rule
// needs. Returns 0; kNearCornerRegrade (nothing written, count unchanged);
// kNearCornerCapacity (count > rule.capacity; nothing stored).
// Fills the gauss tables if no one has.
int NEARQUADECK(const NearCurve& curve, int N, int j, int a, int b, const NearRule& rule, int& count);
// The same on the profile in `rec`.
int NEARQUADECK(ProfileRecords& rec, const SplineCurve& spline, int N, int j, int a, int b,
                const NearRule& rule, int& count);
// The same on ostrelin's process-wide profile records and spline module.
int NEARQUADECK(int N, int j, int a, int b, const NearRule& rule, int& count);

}  // namespace grating
