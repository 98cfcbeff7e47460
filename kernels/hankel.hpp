// Hankel functions of the first kind of orders 0 and 1 for a complex
// argument, through K0 and K1 of zeta = -i z (Amos's algorithm, cut down to
// order 0, two members, unscaled).
//
// Contract: valid for Im z >= 0 (the included-body fills pass kappa*r with
// Im kappa >= 0). Pure function of z; its machine constants are fixed when
// the library is loaded, so any number of threads may call it.
#pragma once
#include <cstdint>

namespace grating {

// cyr/cyi(1) <- H0(z), cyr/cyi(2) <- H1(z). fnu, kode, m, n are not read
// (callers pass 0, 1, 1, 2).
// nz: members set to zero by underflow (0..2), or -2 when the recurrence
// start could not be found (outputs are then zero).
// ierr: 0; 1 |z| < 2^-52 (nothing written); 3 |z| > ~32768 (computed);
// 4 |z| > ~1.07e9 (nothing computed).
void ZHANKEL01(double zr, double zi, double fnu, int32_t kode, int32_t m, int32_t n, double* cyr, double* cyi,
               int32_t& nz, int32_t& ierr);

}  // namespace grating
