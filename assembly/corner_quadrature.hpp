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

// NEARQUADECK: the rule of row j (1..N, N >= 2) against the columns a..b
// (a <= b, at most N columns), on `curve`; the exponent of corner 1 chooses
// orders and tolerance (1.0: ungraded) and is passed to the curve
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
