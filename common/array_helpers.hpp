// Parallel helpers on large arrays: clearing a double array and adding a real
// multiple of the identity to a complex column-major matrix. Each call opens
// one OpenMP region with a static schedule; inside another parallel region
// the runtime forms no new team and the same loop runs on the calling thread.
#pragma once
#include <complex>

namespace grating {

// x(1..n) := 0.0. A complex array of k elements is cleared with n = 2k.
// Nothing happens for n < 1.
void SETNULL(int n, double* x);

// A(i,i) := A(i,i) + s for i = 1..n on an n x n complex matrix with leading
// dimension n; only the real parts change. Nothing happens for n < 1.
void ADDIDENT(int n, double s, std::complex<double>* A);

// The form with a separate leading dimension: the first m diagonal entries of
// a matrix with leading dimension ld (ld >= m), so a leading block of a larger
// matrix can be updated. Nothing happens for m < 1.
void ADDIDENT(int m, int ld, double s, std::complex<double>* A);

}  // namespace grating
