// The cubic trial function of the spline discretisation: on the periodic
// grid t_k = 2 pi (k - 1)/N (k = 1..N, step h = 2 pi/N), L_k is the local
// cubic Lagrange cardinal function of node k. On every grid interval the
// density sum_k phi_k L_k is the cubic through the two end nodes and one
// further node on each side; L_k is 1 at t_k, 0 at every other node,
// continuous, even about t_k and zero outside the four intervals around it.
//
// Inline because the fills call it once per quadrature point and candidate
// column in their innermost loops.
#pragma once
#include <cmath>

#include "common/math_constants.hpp"

namespace grating {

// L_k(t) for N >= 4 nodes, k in 1..N, t in [0, 2 pi) or within one period
// of that range. Pure, no failure.
inline double LAGRANGE3(int N, int k, double t) {
  // The period as a double; the grid offset b is in steps of h.
  using math::kTwoPi;
  double b = t * N / kTwoPi - (k - 1);
  // Shift by whole periods until |b| <= N - 2 (beyond that every copy of the
  // node is more than two steps away, or the value is zero either way). For
  // t in [0, 2 pi) one shift is enough; a t up to one period outside that
  // range may need a second one, e.g. t = 2 pi + 1.9 pi for node 1.
  for (int shift = 0; shift < 2; ++shift) {
    if (b > N - 2) {
      b -= N;
    } else if (b < 2 - N) {
      b += N;
    }
  }
  b = std::fabs(b);
  if (b <= 1.0) return (1.0 - b * b) * (2.0 - b) * 0.5;       // nearer end node, nodes -1, 0, 1, 2
  if (b <= 2.0) return (1.0 - b) * (2.0 - b) * (3.0 - b) / 6.0;  // outer node, nodes 0, 1, 2, 3
  return 0.0;
}

}  // namespace grating
