// Curve evaluators of cornered profiles: a closed chain of graded straight
// segments between the corners of a CornerTable. Open periodic kinds (2, 3,
// 4) close the chain to the first corner of the next period; closed bodies
// (13, 14) to the first corner itself.
//
// All four require the set-up invariants count >= 2 and
// t(1) < t(2) < ... < t(m) < t(1) + 2*pi, and a grading record prepared for q
// (start_grading). A parameter on a corner (within 1e-13) gives the corner
// with the mean of the one-sided derivatives; the one-sided values are at
// t(j) -/+ 2e-13.
//
// Each returns the outcome (kSegmentOk, kSegmentRegrade: scale halved, the
// caller restarts its loop; kSegmentDegenerate: the table cannot be
// evaluated) and stores it into grading.error. After a failure the outputs
// are incomplete (zero where nothing was computed). The first-derivative
// forms write x, y, xd, yd of the point record only.
//
// A parameter beyond the covered range is moved by whole periods; an open
// profile then moves by 2*pi per period (x(t + 2*pi) = x(t) + 2*pi), a
// closed body repeats itself.
#pragma once
#include <cstdint>

#include "geometry/corner_grading.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// Open periodic polygon: point and first derivatives. With
// first_corner_below (ostrelin's form) every parameter up to the first corner
// is answered with the first corner; without it a parameter in
// [t(m) - 2*pi + 1e-13, t(1) - 1e-13] lies on the closing segment shifted
// back by one period, as in POLYCURVE2. A parameter beyond
// t(1) + 2*pi - 1e-13 is taken back by whole periods (see above).
std::uint8_t POLYCURVE1(const CornerTable& corners, CornerGrading& grading, double t, double q, GradedPoint& out,
                        GradeFunction G = GRADEMESH, bool first_corner_below = true);

// Open periodic polygon with second derivatives. Parameters outside
// [t(m) - 2*pi, t(1) + 2*pi) are moved into it by whole periods.
std::uint8_t POLYCURVE2(const CornerTable& corners, CornerGrading& grading, double t, double q, GradedPoint& out,
                        GradeFunction G = GRADEMESH);

// Closed body: point and first derivatives (parameters wrapped as POLYCURVE2).
std::uint8_t CLOSEDCURVE1(const CornerTable& corners, CornerGrading& grading, double t, double q, GradedPoint& out,
                          GradeFunction G = GRADEMESH);

// Closed body with second derivatives.
std::uint8_t CLOSEDCURVE2(const CornerTable& corners, CornerGrading& grading, double t, double q, GradedPoint& out,
                          GradeFunction G = GRADEMESH);

// The offset x(t) - x(tau), y(t) - y(tau) of a cornered polygon (open:
// without the period's shift of x; closed: `open` false) between two
// parameters of [0, 2*pi), along the shorter way round (across the seam when
// |t - tau| > pi), from the grading series segment by segment
// (graded_advance): it keeps its relative accuracy where the difference of
// the two rounded points would have lost it, next to a graded corner. False
// (nothing written) when the table is not one the evaluators take (count
// below 2, t(1) not 0) or a segment's blend factor is not yet computed
// (curve_caches_ready). Reads the grading record only.
bool polygon_offset(const CornerTable& corners, const CornerGrading& grading, bool open, double q, double t,
                    double tau, double& dx, double& dy);

}  // namespace grating
