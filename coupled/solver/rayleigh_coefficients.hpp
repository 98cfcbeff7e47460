// The Rayleigh coefficients of quelmara's solver: from the densities on the
// top profile, the coefficients of the reflected orders in the cover
// (RAYCOEF1); from the densities on the lowest profile after the
// back-substitution, those of the transmitted orders in the substrate
// (RAYCOEF2).
//
// Both cover the window of every propagating order of the medium plus nscat
// orders on each side: B = hi - lo + 2 nscat + 1 orders m = lo - nscat ..
// hi + nscat, with (lo, hi) the propagating range of the order counting
// (ORDRANGE), so that the window indices agree with the results side. The
// coefficient array R holds four blocks of B values: block 1 the first
// field component of solution column 1, block 2 its second component,
// blocks 3 and 4 the same for column 2; R(q, i) is order lo - nscat + i - 1.
//
// Node tables are column-major with `ld` rows; the routines read the n rows
// 1, 1 + stride, .. (x, y, x', and y' in RAYCOEF1). beta_m = csqrt(k^2 -
// (alpha + m)^2) with k^2 = ka kb: >= 0 for propagating orders, i |..| for
// evanescent ones. Serial; the dense products are two ZGEMMs per call.
#pragma once
#include <complex>

#include "coupled/solver/block_system.hpp"

namespace grating::coupled {

// A coefficient that is not a number: the routine stops there.
constexpr int kCoefficientNaN = -16;

// The window of orders of a medium: first order and count B (<= 0: none).
struct OrderWindow {
  int first = 0, count = 0;
};
OrderWindow order_window(double ka, double kb, double alpha, int nscat);

// The orders a coefficient routine forms: the window
// order_window(ka, kb, alpha, nscat), order m with exponent
// beta = sqrt(ka kb - (alpha + m)^2).
struct RayleighOrders {
  int nscat;
  double alpha, ka, kb;
};

// The node columns the coefficients read: n nodes, the x, y (and x', y')
// columns of T with ld rows each, node j (from 0) at row j * stride.
struct NodeColumns {
  int n, ld, stride;
  const double* T;
};

// RAYCOEF1: D := [A w_1, -P w_1, A w_2, -P w_2] (eight n-segments, formed
// also when the window is empty); then, per order of the cover's window,
//   R1 = i/(2n) (c1 <E, D1>/beta + <U, D3> - c3 <V, D4>)
//   R2 = i/(2n) (c2 <E, D2>/beta + <U, D4> + c4 <V, D3>)
//   R3, R4 likewise from D5..D8,
// with E_j = exp(-i (m x_j + beta y_j)), U_j = -i (t y'_j/beta - x'_j) E_j,
// V_j = -i (t x'_j/beta + y'_j) E_j, t = alpha + m, <a, b> = sum a_j b_j.
// P and A are 2n x 2n (leading dimension 2n), w the two solution columns
// (4n values), R 4B values, D 8n and W 3n values of work. Returns 0 or
// kCoefficientNaN (coefficients stored so far stay, the rest is untouched).
int RAYCOEF1(const RayleighOrders& o, const NodeColumns& nodes, const Coupling& c, const cplx* w, const cplx* P,
             const cplx* A, cplx* R, cplx* D, cplx* W);

// RAYCOEF2: per order of the substrate's window, R_q = i <E, F_q>/(n beta)
// with E_j = exp(-i (m x_j - beta y_j)), from the x and y columns of T (ld
// rows) and the four n-segments F_1..F_4 of the densities F. W: n values.
// Returns 0 or kCoefficientNaN as RAYCOEF1.
int RAYCOEF2(const RayleighOrders& o, const NodeColumns& nodes, const cplx* F, cplx* R, cplx* W);

}  // namespace grating::coupled
