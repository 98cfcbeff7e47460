// Spline-collocation fills of the operator blocks of one medium: the density
// is expanded in the cubic cardinal functions L_k on the uniform grid
// t_k = 2 pi (k - 1)/N and the equations are collocated at the same nodes,
//   B(j, k) = sum_p w_p L_k(tau_p) K(x(t_j), x(tau_p)),
// with the near-singular rule of node j (NEARQUAD). Corners are treated
// inside the fills (one-sided tangents, the graded rule, the corner terms of
// the diagonal); no corner windows follow.
//
// FILSPLINE3 fills V, D and T of medium 1 with the six-value kernels,
// FILSPLINE1 fills V and D of one medium with the four-value kernels,
// FILHANKSPLINE1 V and D of an included body's interior with the free-space
// Hankel kernels.
// Blocks are N x N complex, column-major with leading dimension N; every
// entry is overwritten. The caller subtracts the identity from D.
//
// The rows are done one after another on the calling thread: the rule of
// a row (serial), its kernel values (one parallel loop over the points,
// each writing its own slot), then the accumulation into row j, which is
// serial and in a fixed order, so the blocks do not depend on the number of
// threads.
#pragma once
#include <complex>

#include "assembly/corner_windows.hpp"

namespace grating {

// Fills V, D and T of medium 1 (kappa1, upper records, table1, the Ewald
// records of medium 1 in c.ewald). The point lists c.points (capacity 8N,
// G5 included) are overwritten row by row; c.m and c.zmod are not read.
// corner_flags, when given, receives N flags: true exactly at the corner
// nodes. Requires N >= 5 and a profile whose kind has a curve evaluator.
// The Cauchy part 2Z/(t_j - tau) of value 5 (Z the grading exponent in a
// corner row, 1 elsewhere) is replaced within 14 nodes of the diagonal by
// its exact principal-value integral against L_k, its offset taken from
// the image of node k nearest to the row for every N.
// Returns 0; a negative status of the rule unchanged (kNearQuadRegrade,
// kNearQuadCapacity: rows from j on are then zero and no corner term has
// been added); kNearQuadRegrade when a curve point cannot be evaluated;
// kNearCornerRegrade (-1) from the corner extrapolation; or the positive
// status of a failing kernel (the blocks are then incomplete).
int FILSPLINE3(const CornerWindowCall& c, std::complex<double>* V, std::complex<double>* D,
               std::complex<double>* T, bool* corner_flags = nullptr);

// Fills V and D of medium `medium` (1: kappa1, upper records, table1, the
// normal at the source; 2: kappa2, lower records, table2, the normal at the
// observation node). Corner terms: medium 1 adds the corner term to
// Re D(c, c); medium 2 subtracts sin(pi theta/q)/sin(pi/q) for q >= 2 and
// replaces D(c, c) by the sub-point extrapolation for q < 2. A two-circle
// body in medium 2 has its coupling quarter blocks cleared. Returns as
// FILSPLINE3.
int FILSPLINE1(const CornerWindowCall& c, int medium, std::complex<double>* V, std::complex<double>* D);

// Fills V and D of the interior of an included body (a kind with a curve
// evaluator: ellipse, circle, rectangle, included polygon or spline) with
// the free-space kernels -i pi H0(k r) and the double layer with the normal
// at the observation node, k the root of kappa2 with Im k >= 0. A circle
// (kind 12) fills row 1 only and copies the others as its cyclic shifts.
// Corner terms as FILSPLINE1's medium 2, the sub-point extrapolation with
// the free-space double layer. Returns as FILSPLINE1; a failing Hankel
// evaluation gives status::kKernelHankel.
int FILHANKSPLINE1(const CornerWindowCall& c, std::complex<double> kappa2, std::complex<double>* V,
                   std::complex<double>* D);

}  // namespace grating
