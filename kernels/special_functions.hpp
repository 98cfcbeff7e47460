// Special functions of the kernels: machine constants, the exponential
// integral E1 and the Faddeeva function w(z). All are pure functions, safe to
// call from any number of threads.
#pragma once
#include <cstdint>

namespace grating {

// Integer machine constants by inquiry number 1..16 (PORT convention);
// 0 for any other code.
int32_t I1MACH(int32_t code);

// Double machine constants: 1 smallest normal, 2 largest finite, 3 2^-53,
// 4 2^-52, 5 log10(2); 0 for any other code.
double D1MACH(int32_t code);

// E1(x) for x > 0 by three rational approximations (relative error below
// 1e-14). x <= 0 is outside the contract.
double EXPINTE1(double x);

// w(x + iy) = exp(-z^2) erfc(-iz), Poppe and Wijers' algorithm.
// flag := 0, or -1 when the result would overflow: |x| or |y| > 5e153 (re,
// im then NaN), or the reflection for y < 0 overflows (re, im then hold
// w(-z) without the reflection term). With flag -1 re, im are no value of w.
void FADDEEVA(double x, double y, double& re, double& im, int32_t& flag);

// w(x + iy) as FADDEEVA (the same contract, flag and outputs), faster where
// the kernels' Ewald mode sums put their arguments: for |x| < 6.5 and
// 0 <= y < 6.5 by a Taylor series about the nearest point of a grid of
// spacing 0.1, whose values FADDEEVA gives once per process; the
// derivatives follow from w' = -2z w + 2i/sqrt(pi). Faster there and as
// accurate (a few 1e-15 of |w|, as FADDEEVA). Elsewhere FADDEEVA itself.
void FADDEEVAGRID(double x, double y, double& re, double& im, int32_t& flag);

// erfcx(t) = exp(t^2) erfc(t) = w(it) for 0 <= t <= 5e153, the Faddeeva
// function on the positive imaginary axis (every evanescent order of a
// real-path medium's Ewald mode sum lands there), about five times faster
// than FADDEEVA(0, t) and as accurate (relative error below 1e-15). t < 0 or
// beyond 5e153 (where FADDEEVA flags its overflow) is outside the contract.
double ERFCX(double t);

}  // namespace grating
