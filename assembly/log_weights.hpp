// Correction weights of the graded-mesh Nystrom fills for the two weakly
// singular kernels of the periodic boundary operators, on the grid
// t_k = 2 pi k / N (k = 0..N-1, stored at index k):
//
//   Wlog_k   product-integration weight of log(4 sin^2((t - tau)/2)) at index
//            distance k, minus the 1/N-scaled kernel value (1/N) log(4 sin^2(k pi/N))
//            that the fill already adds (nothing subtracted at k = 0);
//   Wcot_k   the same for the cotangent kernel: weight of cot((tau - t)/2) at
//            k = (t - tau) N / 2 pi minus (1/N) cot(-k pi/N); only the real
//            parts carry information, the imaginary parts are rounding.
//
// Applied with the fill's 1/N-scaled kernel values, the weights integrate
// (1/2 pi) * integral over one period of kernel * f exactly for every
// trigonometric polynomial f of degree below N/2 (and cos(N tau/2)).
#pragma once
#include <complex>

namespace grating {

// Size of the work array of LOGWEIGHTS: a table of N - 1 doubles in its
// first N places and the transform's save area behind it.
constexpr int log_weights_work_size(int N) { return N + 4 * N + 15; }

// Writes Wlog (N doubles) and Wcot (N complex values; its earlier content
// is lost: it is the transform vector). work: log_weights_work_size(N)
// doubles. Returns 0, or the transform's status (kFftBadLength for N < 1,
// common/fft.hpp) with Wlog and Wcot unwritten. Cost: two transforms of
// length N and O(N) elementary functions; no allocation after the first
// call for a given N.
int LOGWEIGHTS(int N, double* Wlog, std::complex<double>* Wcot, double* work);

// The real part of Wcot_k (k = 0..N-1) in closed form: the trigonometric
// weights of the cotangent vanish at even k and are (2/N) cot(k pi/N) at odd
// k for even N, so that Wcot_k = (-1)^k cot(k pi/N)/N; for odd N,
// (-1)^k/(N sin(k pi/N)); 0 at k = 0.
double cotangent_weight(int N, int k);

}  // namespace grating
