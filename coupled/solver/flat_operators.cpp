// The operators of flat interfaces (see flat_operators.hpp).
#include "coupled/solver/flat_operators.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/fft.hpp"
#include "common/math_constants.hpp"
#include "kernels/kernel_params.hpp"

namespace grating::coupled {
namespace {

using math::kTwoPi;
const cplx kI(0, 1);

// 1 / beta_mu of the medium at order mu.
cplx inverse_beta(cplx kappa2, double mu_s) {
  cplx w;
  CRECIP(w, std::sqrt(kappa2 - mu_s * mu_s));
  return w;
}

// The circulant matrix M(j, i) = f(mod(j - i, n) + 1), leading dimension ld.
void circulant(int n, const cplx* f, cplx* M, int ld) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) M[static_cast<std::int64_t>(i) * ld + j] = f[(j - i + n) % n];
}

double* save_area(double* work, int complex_values) { return work + 2 * complex_values; }

}  // namespace

int flat_work_doubles(int complex_values, int n) { return 2 * complex_values + fft_save_size(n); }

int FLATFFTOP1(int n, double q, double alpha, cplx m, const KernelMedium& medium, cplx* V, double* work) {
  const cplx kappa2 = q * m;
  const double s = medium.u + alpha;
  cplx* c = reinterpret_cast<cplx*>(work);
  double* save = save_area(work, n);
  if (const int st = fft_init(n, save); st != kFftOk) return st;
  for (int k = 1; k <= n; ++k) c[k - 1] = (kI / static_cast<double>(n)) * inverse_beta(kappa2, fourier_order(k, n) + s);
  if (const int st = fft_backward(n, c, save); st != kFftOk) return st;
  circulant(n, c, V, n);
  return kFftOk;
}

int FLATFFTOP2(bool matrices, int n, double q, double alpha, cplx m, const KernelMedium& medium, cplx* A,
               cplx* B, double* work) {
  const cplx kappa2 = q * m;
  const double s = medium.u + alpha;
  cplx* c = reinterpret_cast<cplx*>(work);
  cplx* e = c + n;
  double* save = save_area(work, 2 * n);
  if (const int st = fft_init(n, save); st != kFftOk) return st;
  for (int k = 1; k <= n; ++k) {
    const double mu_s = fourier_order(k, n) + s;
    const cplx ib = inverse_beta(kappa2, mu_s) / static_cast<double>(n);
    c[k - 1] = kI * ib;
    e[k - 1] = mu_s * ib;
  }
  fft_backward(n, c, save);
  fft_backward(n, e, save);
  if (matrices) {
    circulant(n, c, A, n);
    circulant(n, e, B, 2 * n);
  } else {
    std::copy_n(c, n, A);
    std::copy_n(e, n, B);
  }
  return kFftOk;
}

int FLATFFTOPPQ(int np, int nq, cplx kappa2, double s, double d, cplx* A, cplx* B, cplx* T, cplx* work,
                cplx* work2) {
  const int lb = 2 * nq;
  // The three coefficient vectors of the n_p orders: a (single layer), b
  // (tangential), c (double layer).
  auto coefficients = [&](int n, cplx* a, cplx* b, cplx* c) {
    for (int k = 1; k <= n; ++k) {
      const double mu_s = fourier_order(k, n) + s;
      const cplx beta = std::sqrt(kappa2 - mu_s * mu_s);
      cplx ib;
      CRECIP(ib, beta);
      const cplx E = std::exp(kI * beta * d) / static_cast<double>(n);
      a[k - 1] = kI * E * ib;
      if (b) b[k - 1] = mu_s * E * ib;
      if (c) c[k - 1] = -E;
    }
  };
  if (np == nq) {
    const int n = np;
    double* save = reinterpret_cast<double*>(work2);
    if (const int st = fft_init(n, save); st != kFftOk) return st;
    cplx *fa = work, *fb = work + n, *fc = work + 2 * n;
    coefficients(n, fa, fb, fc);
    for (cplx* f : {fa, fb, fc}) fft_backward(n, f, save);
    for (int c = 0; c < n; ++c)
      for (int r = 0; r < n; ++r) {
        const std::int64_t col = static_cast<std::int64_t>(c) * lb;
        B[col + r] = fc[(r - c + n) % n];
        B[col + n + r] = fa[(r - c + n) % n];
        T[col + r] = fb[(r - c + n) % n];
        A[static_cast<std::int64_t>(c) * n + r] = fa[(c - r + n) % n];
      }
    return kFftOk;
  }
  // Rows of B and T: per node r of q, the n_p coefficients times
  // e^{i mu t^q_r}, transformed forward over the nodes of p.
  cplx *a = work, *b = work + np, *c = work + 2 * np;
  coefficients(np, a, b, c);
  // A holds the save area of length n_p until it is filled: refuse what it
  // cannot hold rather than write past it.
  if (2LL * nq * np < fft_save_size(np)) return kFftBadLength;
  double* save_p = reinterpret_cast<double*>(A);
  if (const int st = fft_init(np, save_p); st != kFftOk) return st;
  for (int r = 0; r < nq; ++r) {
    const double tq = kTwoPi * r / nq;
    for (int k = 1; k <= np; ++k) {
      const cplx e = std::exp(kI * (fourier_order(k, np) * tq));
      work2[k - 1] = a[k - 1] * e;
      work2[np + k - 1] = b[k - 1] * e;
      work2[2 * np + k - 1] = c[k - 1] * e;
    }
    for (int v = 0; v < 3; ++v) fft_forward(np, work2 + v * np, save_p);
    for (int col = 0; col < np; ++col) {
      const std::int64_t at = static_cast<std::int64_t>(col) * lb;
      B[at + nq + r] = work2[col];
      T[at + r] = work2[np + col];
      B[at + r] = work2[2 * np + col];
    }
  }
  // Columns of A: per node c of p, the n_q coefficients times e^{i nu t^p_c},
  // transformed forward over the nodes of q.
  cplx* dq = work;
  cplx* column = work + nq;
  coefficients(nq, dq, nullptr, nullptr);
  double* save_q = reinterpret_cast<double*>(work2);
  if (const int st = fft_init(nq, save_q); st != kFftOk) return st;
  for (int col = 0; col < np; ++col) {
    const double tp = kTwoPi * col / np;
    for (int k = 1; k <= nq; ++k) column[k - 1] = dq[k - 1] * std::exp(kI * (fourier_order(k, nq) * tp));
    fft_forward(nq, column, save_q);
    std::copy_n(column, nq, A + static_cast<std::int64_t>(col) * nq);
  }
  return kFftOk;
}

int FFTCOLUMNS(bool forward, int n, cplx* A, int lda, cplx* work, const double* save) {
  auto rows = forward ? fft_backward : fft_forward;
  auto cols = forward ? fft_forward : fft_backward;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) work[c] = A[static_cast<std::int64_t>(c) * lda + r];
    if (const int st = rows(n, work, save); st != kFftOk) return st;
    for (int c = 0; c < n; ++c) A[static_cast<std::int64_t>(c) * lda + r] = work[c];
  }
  for (int c = 0; c < n; ++c)
    if (const int st = cols(n, A + static_cast<std::int64_t>(c) * lda, save); st != kFftOk) return st;
  return kFftOk;
}

}  // namespace grating::coupled
