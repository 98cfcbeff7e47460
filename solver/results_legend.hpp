// Fixed lines of the results file: the method line and legend written once
// per run, and the material (" MAT:") lines.
#pragma once
#include <complex>

namespace grating {

// Method line(s), legend and, in a single-polarisation run, the " POL:"
// line (delta, psi in degrees) with its console line.
void OUTDESC(bool single_polarisation, bool with_hankel, double delta, double psi);

// One " MAT:" line for a medium given by a = sqrt(eps), b = sqrt(mu):
// k = 0 the substrate (perfectly conducting when the substrate's
// perfect-conductor word is 1), else the cover when is_cover, else layer k
// (perfect_layer = 1: a perfect conductor).
void OUTMAT(bool is_cover, int perfect_layer, int k, std::complex<double> a,
            std::complex<double> b);

}  // namespace grating
