// The save-area transforms against a direct O(n^2) sum in long double: sign
// and lack of normalisation of both directions, the round trip, arrays of
// any alignment, save areas that were not set up, and shared plans used
// from several threads at once.
#include "common/fft.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace grating {
namespace {

using cd = std::complex<double>;

std::vector<cd> random_values(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<cd> v(static_cast<std::size_t>(n));
  for (auto& z : v) z = cd(u(gen), u(gen));
  return v;
}

// sum_j f_j exp(sign 2 pi i j k / n), with the angle reduced exactly in
// integers so that the reference does not lose accuracy for large n.
std::vector<cd> direct_dft(const std::vector<cd>& f, int sign) {
  const long n = static_cast<long>(f.size());
  std::vector<long double> cs(f.size()), sn(f.size());
  for (long m = 0; m < n; ++m) {
    const long double a = 2.0L * std::numbers::pi_v<long double> * m / n;
    cs[m] = std::cos(a);
    sn[m] = sign * std::sin(a);
  }
  std::vector<cd> out(f.size());
  for (long k = 0; k < n; ++k) {
    long double re = 0, im = 0;
    for (long j = 0; j < n; ++j) {
      const long m = (j * k) % n;
      re += f[j].real() * cs[m] - f[j].imag() * sn[m];
      im += f[j].real() * sn[m] + f[j].imag() * cs[m];
    }
    out[k] = cd(static_cast<double>(re), static_cast<double>(im));
  }
  return out;
}

double max_diff(const cd* a, const std::vector<cd>& b) {
  double m = 0;
  for (std::size_t i = 0; i < b.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

TEST(Fft, BothDirectionsMatchTheDirectSumAndRoundTripTimesN) {
  for (int n : {1, 2, 3, 7, 64, 100, 1000}) {
    std::vector<double> save(fft_save_size(n));
    ASSERT_EQ(fft_init(n, save.data()), kFftOk) << n;
    const auto f = random_values(n, 17u + static_cast<unsigned>(n));
    // Rounding of an n-point transform grows like log n; 1e-14 n is far
    // below any error of sign, index or normalisation (those are O(1)).
    const double tol = 1e-14 * n + 1e-15;

    auto c = f;
    ASSERT_EQ(fft_forward(n, c.data(), save.data()), kFftOk);
    EXPECT_LT(max_diff(c.data(), direct_dft(f, -1)), tol) << "forward n=" << n;

    ASSERT_EQ(fft_backward(n, c.data(), save.data()), kFftOk);
    auto scaled = f;
    for (auto& z : scaled) z *= static_cast<double>(n);
    EXPECT_LT(max_diff(c.data(), scaled), tol) << "round trip n=" << n;

    auto b = f;
    ASSERT_EQ(fft_backward(n, b.data(), save.data()), kFftOk);
    EXPECT_LT(max_diff(b.data(), direct_dft(f, +1)), tol) << "backward n=" << n;
  }
}

// A complex vector that starts an odd number of doubles into a work array
// is only 8-byte aligned; the transform must not assume SIMD alignment.
TEST(Fft, ArraysAtAnyAlignmentGiveTheSameTransform) {
  const int n = 64;
  std::vector<double> save(fft_save_size(n));
  ASSERT_EQ(fft_init(n, save.data()), kFftOk);
  const auto f = random_values(n, 5u);
  const auto want = direct_dft(f, -1);
  std::vector<double> work(2 * n + 1);
  for (int offset : {0, 1}) {
    auto* c = reinterpret_cast<cd*>(work.data() + offset);
    for (int i = 0; i < n; ++i) c[i] = f[i];
    ASSERT_EQ(fft_forward(n, c, save.data()), kFftOk);
    EXPECT_LT(max_diff(c, want), 1e-13) << "offset " << offset;
  }
}

TEST(Fft, RefusesBadLengthsAndSaveAreasNotSetUpForTheLength) {
  std::vector<double> save(fft_save_size(8), 0.0);
  EXPECT_EQ(fft_init(0, save.data()), kFftBadLength);
  EXPECT_EQ(fft_init(-3, save.data()), kFftBadLength);

  std::vector<cd> c(8, cd(1.0, 2.0));
  // Never initialised, garbage, or initialised for another length: refused,
  // data untouched.
  EXPECT_EQ(fft_forward(8, c.data(), save.data()), kFftNotInitialised);
  std::vector<double> garbage(fft_save_size(8), std::nan(""));
  EXPECT_EQ(fft_backward(8, c.data(), garbage.data()), kFftNotInitialised);
  ASSERT_EQ(fft_init(4, save.data()), kFftOk);
  EXPECT_EQ(fft_forward(8, c.data(), save.data()), kFftNotInitialised);
  for (const auto& z : c) EXPECT_EQ(z, cd(1.0, 2.0));

  // A failed initialisation leaves no usable area behind.
  ASSERT_EQ(fft_init(4, save.data()), kFftOk);
  EXPECT_EQ(fft_init(0, save.data()), kFftBadLength);
  EXPECT_EQ(fft_forward(4, c.data(), save.data()), kFftNotInitialised);
}

// Threads that plan new lengths while others transform with shared plans
// get the serial results.
TEST(Fft, ConcurrentInitialisationAndTransformsAgreeWithSerial) {
  const int lengths[] = {48, 81, 97, 128, 243, 250, 512, 999};
  constexpr int kThreads = 8;
  std::vector<std::vector<cd>> want;
  for (int n : lengths) want.push_back(direct_dft(random_values(n, static_cast<unsigned>(n)), -1));

  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> team;
  for (int t = 0; t < kThreads; ++t) {
    team.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) {
        const int which = (t + rep) % 8;
        const int n = lengths[which];
        std::vector<double> save(fft_save_size(n));
        auto c = random_values(n, static_cast<unsigned>(n));
        if (fft_init(n, save.data()) != kFftOk || fft_forward(n, c.data(), save.data()) != kFftOk ||
            max_diff(c.data(), want[which]) > 1e-14 * n)
          ++failures[t];
      }
    });
  }
  for (auto& th : team) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace grating
