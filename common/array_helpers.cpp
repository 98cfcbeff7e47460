// Parallel array helpers: SETNULL and the two forms of ADDIDENT.
#include "common/array_helpers.hpp"

#include <omp.h>

#include <cstddef>
#include <cstring>

namespace grating {

namespace {

// Below this many elements a thread clears its range element by element; the
// memory-fill call only pays off for longer ranges.
constexpr std::ptrdiff_t kFillThreshold = 12;

// The contiguous range [lo, hi) of thread id among nt threads over n
// elements: the first n mod nt threads take one element more.
void static_range(std::ptrdiff_t n, int nt, int id, std::ptrdiff_t& lo, std::ptrdiff_t& hi) {
  const std::ptrdiff_t base = n / nt;
  const std::ptrdiff_t rem = n % nt;
  lo = id * base + (id < rem ? id : rem);
  hi = lo + base + (id < rem ? 1 : 0);
}

}  // namespace

void SETNULL(int n, double* x) {
  if (n < 1) return;
  const std::ptrdiff_t len = n;
#pragma omp parallel default(none) shared(len, x)
  {
    std::ptrdiff_t lo = 0, hi = 0;
    static_range(len, omp_get_num_threads(), omp_get_thread_num(), lo, hi);
    if (hi - lo > kFillThreshold) {
      // All-zero bytes are +0.0 in IEEE 754.
      std::memset(x + lo, 0, static_cast<std::size_t>(hi - lo) * sizeof(double));
    } else {
      for (std::ptrdiff_t i = lo; i < hi; ++i) x[i] = 0.0;
    }
  }
}

void ADDIDENT(int m, int ld, double s, std::complex<double>* A) {
  if (m < 1) return;
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(ld) + 1;
#pragma omp parallel for schedule(static) default(none) shared(m, step, s, A)
  for (int i = 0; i < m; ++i) {
    std::complex<double>& a = A[i * step];
    a.real(a.real() + s);
  }
}

void ADDIDENT(int n, double s, std::complex<double>* A) { ADDIDENT(n, n, s, A); }

}  // namespace grating
