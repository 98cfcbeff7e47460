// A fixed composite 4-point Gauss rule on [-2, 2] (the support of a cubic
// trial function, in mesh widths) graded geometrically toward one interior
// point p = -1/2, -1/4, +1/4 or +1/2, for integrands singular at p: the
// kernel at one of the four sub-points of a corner node.
#pragma once

namespace grating {

// Most points a graded rule has (31 panels of 4 points, k = 2 and 3).
inline constexpr int kGradedGaussMaxPoints = 124;

// The rule graded toward p = -1/2, -1/4, +1/4, +1/2 for k = 1, 2, 3, 4:
// count = 112 (k = 1, 4) or 124 (k = 2, 3) ascending nodes in (-2, 2) and
// their weights (summing to 4), from position 0 of arrays of at least
// kGradedGaussMaxPoints doubles. No node equals p. Any other k gives
// count = 0 and writes nothing. Pure; any thread.
void GRADEDGAUSS(int k, int& count, double* nodes, double* weights);

}  // namespace grating
