// The logarithmic and cotangent correction weights, from the Fourier
// coefficients of the two kernels by one backward transform each:
//   log(4 sin^2(t/2)) = -sum_{m != 0} e^{imt} / |m|,
//   cot(t/2)          = sum_{m != 0} -i sgn(m) e^{imt}   (principal value).
// For even N the mode N/2 is one node value, cos(N t/2); it carries the
// whole coefficient -2/N of the pair +-N/2, and nothing for the odd kernel.
#include "assembly/log_weights.hpp"

#include <cmath>
#include <numbers>

#include "common/fft.hpp"

namespace grating {

int LOGWEIGHTS(int N, double* Wlog, std::complex<double>* Wcot, double* work) {
  double* table = work;        // N - 1 values, k = 1..N-1 at table[k-1]
  double* save = work + N;     // the transform's save area
  const int status = fft_init(N, save);
  if (status != kFftOk) return status;

  const int h = (N + 1) / 2;
  const double rn = 1.0 / N;
  const double step = std::numbers::pi / N;

  // Logarithmic kernel.
  for (int k = 0; k < N; ++k) Wcot[k] = 0.0;
  for (int k = 1; k < h; ++k) Wcot[k] = Wcot[N - k] = -1.0 / k;
  if (N % 2 == 0) Wcot[N / 2] = -1.0 / (N / 2);
  fft_backward(N, Wcot, save);
  for (int k = 0; k < N; ++k) Wlog[k] = Wcot[k].real() * rn;
  for (int k = 1; k <= N / 2; ++k) table[k - 1] = table[N - k - 1] = 2.0 * rn * std::log(2.0 * std::sin(k * step));
  for (int k = 1; k < N; ++k) Wlog[k] -= table[k - 1];

  // Cotangent kernel.
  for (int k = 0; k < N; ++k) Wcot[k] = 0.0;
  for (int k = 1; k < h; ++k) {
    Wcot[k] = std::complex<double>(0.0, rn);
    Wcot[N - k] = std::complex<double>(0.0, -rn);
  }
  fft_backward(N, Wcot, save);
  for (int k = 1; k <= N / 2; ++k) {
    const double K = -std::cos(k * step) / std::sin(k * step) * rn;
    table[k - 1] = K;
    table[N - k - 1] = -K;
  }
  for (int k = 1; k < N; ++k) Wcot[k].real(Wcot[k].real() - table[k - 1]);
  return 0;
}

double cotangent_weight(int N, int k) {
  if (k % N == 0) return 0.0;
  const double a = std::numbers::pi * k / N;
  const double sign = k % 2 == 0 ? 1.0 : -1.0;
  return N % 2 == 0 ? sign * std::cos(a) / (std::sin(a) * N) : sign / (std::sin(a) * N);
}

}  // namespace grating
