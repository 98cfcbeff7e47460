// The operators of flat interfaces (plane profiles, y = const) in quelmara's
// solver. On a horizontal line the boundary integral operators of a medium
// are convolutions in the curve parameter, diagonal in the Fourier modes of
// the period: their coefficients come in closed form from the Rayleigh
// exponents beta_mu = csqrt(kappa^2 - (mu + s)^2) of the medium, and FFTs
// turn them into nodal matrices at O(n log n) per generating vector instead
// of n^2 kernel evaluations. The blocks have the layout and meaning of the
// graded-mesh fills (rows: observation node, columns: source node).
//
// Nodes t_j = 2 pi (j - 1) / n; the FFT index k = 1..n carries the order
// mu_k = k - 1 for k <= (n + 1) / 2, else k - 1 - n. s = u + alpha is the
// full Bloch shift. No routine tests for beta_mu = 0 (a Rayleigh anomaly of
// the medium): the solver keeps its media away from it.
//
// The routines run on the calling thread and read only their arguments.
#pragma once
#include <complex>

#include "kernels/kernel_records.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The order mu_k of FFT index k (1..n).
inline int fourier_order(int k, int n) { return k <= (n + 1) / 2 ? k - 1 : k - 1 - n; }

// Work sizes in doubles: `complex_values` complex values followed by the
// FFT save area of length n.
int flat_work_doubles(int complex_values, int n);

// FLATFFTOP1: the single-layer matrix of a flat profile in the medium with
// kappa^2 = q m and Bloch shift medium.u + alpha:
//   V(j, i) = sum_mu (i / (n beta_mu)) exp(i mu (t_j - t_i)),
// n x n with leading dimension n. work: flat_work_doubles(n, n) doubles.
// Returns the FFT wrapper's status (0).
int FLATFFTOP1(int n, double q, double alpha, cplx m, const KernelMedium& medium, cplx* V, double* work);

// FLATFFTOP2: the single-layer operator (coefficients i / (n beta)) into A
// and the tangential operator (coefficients (mu + s) / (n beta)) into B: as
// circulant n x n matrices (A with leading dimension n, B with 2n) when
// `matrices`, else only their generating vectors A(1..n), B(1..n) (A(k) =
// the matrix entry (k, 1)). work: flat_work_doubles(2n, n) doubles.
int FLATFFTOP2(bool matrices, int n, double q, double alpha, cplx m, const KernelMedium& medium, cplx* A,
               cplx* B, double* work);

// FLATFFTOPPQ: the coupling blocks between a flat profile p (n_p nodes) and
// a flat profile q (n_q nodes) at vertical distance d in a medium with
// kappa^2 (complex) and Bloch shift s, with E_mu = exp(i beta_mu d):
//   B(r, c)       = sum_mu (-E_mu / n_p) e^{i mu (t^q_r - t^p_c)}          double layer p -> q
//   B(n_q + r, c) = sum_mu (i E_mu / (n_p beta_mu)) e^{i mu (t^q_r - t^p_c)}  single layer p -> q
//   T(r, c)       = sum_mu ((mu + s) E_mu / (n_p beta_mu)) e^{...}         tangential p -> q
//   A(r, c)       = sum_nu (i E_nu / (n_q beta_nu)) e^{i nu (t^p_c - t^q_r)}  single layer q -> p
// mu over the n_p orders, nu over the n_q orders; r = 1..n_q, c = 1..n_p.
// A is n_q x n_p (leading dimension n_q), B 2n_q x n_p and T n_q x n_p
// (both leading dimension 2n_q). Equal node counts take circulant
// generating vectors; different ones transform per node of the other
// profile. work: 3 max(n_p, n_q) complex values; work2: 3 n_p complex
// values and at least the save area of length n_q; with n_p != n_q, A
// serves as the save area of length n_p before it is filled: when its
// n_q n_p complex values cannot hold fft_save_size(n_p) doubles (n_q <= 2)
// nothing is written and kFftBadLength is returned.
int FLATFFTOPPQ(int np, int nq, cplx kappa2, double s, double d, cplx* A, cplx* B, cplx* T, cplx* work,
                cplx* work2);

// FFTCOLUMNS: between nodal and Fourier-mode form of the n x n matrix A
// (leading dimension lda): `forward` transforms each row backward and then
// each column forward; otherwise rows forward, then columns backward.
// Unnormalised (both ways in turn multiply by n^2); a circulant matrix
// becomes diagonal. work: n complex values; `save` initialised for n.
int FFTCOLUMNS(bool forward, int n, cplx* A, int lda, cplx* work, const double* save);

}  // namespace grating::coupled
