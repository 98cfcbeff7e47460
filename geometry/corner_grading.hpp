// Corner grading of straight segments: the grading functions G and J
// (evaluated in binary128), the graded segment map with its first and second
// derivatives, and the parameter grading used by spline pieces.
//
// A segment from corner A at t_A to corner B at t_B is traversed as
// A + f(s)(B - A), s = (t - t_A)/T, T = t_B - t_A, where
//   f(s) = T v J(s) + (sigma T^q / L)(c1 + G(s,q) - G(1-s,q)),
// so that the point leaves each corner like s^q while the middle of the
// segment is covered at nearly constant speed. f(0) = 0, f(1) = 1 and
// f(s) + f(1-s) = 1.
//
// The segment routines work on a CornerGrading passed in, so that each
// library runs them on its own profile slots.
#pragma once
#include <cstdint>

#include "geometry/profile_records.hpp"

namespace grating {

// Outcomes of a segment evaluation (the err argument).
constexpr std::uint8_t kSegmentOk = 0;
// The blend test failed: the grading scale was halved and the factor cache
// reset; the caller restarts its loop. Outputs are not written.
constexpr std::uint8_t kSegmentRegrade = CornerGrading::kFailed;
// The segment cannot be evaluated: zero or negative parameter length, zero
// geometric length, or (second-derivative form) a parameter outside the
// segment. Outputs are not written and the grading state is untouched;
// retrying does not help.
constexpr std::uint8_t kSegmentDegenerate = 1;

// G(s, q) = integral_0^s u^(q-1) P(u) du, evaluated in binary128 and rounded.
// s <= 0 gives 0; s >= 1 gives the closed form G(1, q) = 840 N(q)/D(q).
// The twelve series coefficients are cached per exponent (per thread).
double GRADEMESH(double s, double q);

// J(s) = 256 integral_0^s u^4 (1-u)^4 du in binary128, rounded; J(1) = 128/315.
double GRADEMESH4(double s);

// Double-precision forms of J and G (not used by the evaluators).
double grade_poly4(double s);
double grade_poly(double s, double q);

// The G routine a segment evaluation uses (each library has its own).
using GradeFunction = double (*)(double s, double q);

// A straight segment from corner A = (xa, ya) at parameter ta to corner
// B = (xb, yb) at tb.
struct SegmentEnds {
  double ta, tb, xa, ya, xb, yb;
};

// A point of a graded curve and its first and second derivatives in t, as
// the segment routines and the polygon evaluators write it (the second
// derivatives by the second-derivative forms only).
struct GradedPoint {
  double x = 0, y = 0, xd = 0, yd = 0, xdd = 0, ydd = 0;
};

// The graded map of one segment at s: graded fraction f, grading scale and
// blend factor v, parameter length T and geometric length L, the exponent
// less one (qm1 = q - 1) and the chord (dx, dy) = B - A.
struct SegmentMap {
  double s, f, scale, v, T, L, qm1, dx, dy;
};

// Point and first derivatives of segment i (1-based; selects grading.cache(i))
// at parameter t into x, y, xd, yd of `out`. Requires c1, c2 and scale of
// `grading` to be set for q. On err = kSegmentRegrade or kSegmentDegenerate
// `out` is unwritten.
void SEGCURVE1(CornerGrading& grading, int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err,
               GradedPoint& out, GradeFunction G = GRADEMESH);

// As SEGCURVE1, with second derivatives, and exact end rules at s = 0 and
// s = 1 (the corner itself; x' = dx*scale/L there when q = 1, else 0).
// A parameter outside the segment gives kSegmentDegenerate.
void SEGCURVE2(CornerGrading& grading, int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err,
               GradedPoint& out, GradeFunction G = GRADEMESH);

// The first-derivative part of the segment map alone, for a given s and
// factor v (f is not read): xd = f' dx, yd = f' dy of `out`.
void SEGDERIV1(const SegmentMap& map, GradedPoint& out);

// Point, first and second derivatives for a given s and graded fraction f,
// with the end rules of SEGCURVE2 (nothing written for s outside [0, 1]);
// reads xa, ya, xb, yb of `seg`.
void SEGDERIV2(const SegmentMap& map, const SegmentEnds& seg, GradedPoint& out);

// f(s1) - f(s0) of the graded map of a segment (parameter length T,
// geometric length L, grading scale and blend factor v as the evaluators
// use them) for 0 <= s0 <= s1 <= 1, without the cancellation of two
// rounded values: next to a corner f is of the size s^q, far below the
// rounding of f itself. The two parameters are given by their distances
// from the segment's ends, a0 = t0 - ta, a1 = t1 - ta, b0 = tb - t0,
// b1 = tb - t1, and by d = t1 - t0 >= 0 (each exact where the parameters lie
// close to a corner or to each other). The grading series gives the u^(q-1)
// part in closed form; the rest of f', smooth on either half of the
// segment, is integrated by a 12-point Gauss rule (exact for integer q up
// to 8). Relative accuracy about 1e-14 however small the difference.
double graded_advance(double q, double T, double L, double scale, double v, double a0, double a1, double b0,
                      double b1, double d);

// Grades the parameter t inside corner interval i of `corners`: tau runs from
// t(i) to t(i+1) as the graded fraction does, dtau is its derivative in t.
// Stores the outcome into grading.error and returns it.
std::uint8_t GRADESEGMENT(const CornerTable& corners, CornerGrading& grading, double t,
                          double q, int i, double& tau, double& dtau,
                          GradeFunction G = GRADEMESH);

// Prepares `grading` for a fresh node-table build with exponent q: scale
// 10, cache reset requested, c1 = G(1, q), c2 = J(1).
void start_grading(CornerGrading& grading, double q, GradeFunction G = GRADEMESH);

}  // namespace grating
