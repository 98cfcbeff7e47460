// quelmara's legend of the results file and its " MAT:" lines, written by
// the shared writers in quelmara's wording.
#pragma once
#include <complex>

namespace grating::coupled {

// The legend of the line codes once per run and, in a single-polarisation
// run, the polarisation angles (delta, psi in degrees).
void OUTLEGEND(bool single, double delta, double psi);

// One " MAT:" line of the medium with sqrt(eps) = n and sqrt(mu) = m: k = 0
// the bottom (perfectly conducting when the lower medium's switch in
// quelmara's kernel records is 1), else the top when `top`, else layer k
// (conductor = 1: a perfect conductor).
void OUTMAT(bool top, int conductor, int k, std::complex<double> n, std::complex<double> m);

}  // namespace grating::coupled
