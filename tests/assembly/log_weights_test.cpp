// The correction weights against the closed-form action of the two kernels
// on trigonometric polynomials:
//   (1/2 pi) int log(4 sin^2((t - tau)/2)) e^{i m tau} dtau = -e^{imt}/|m|  (0 for m = 0),
//   (1/2 pi) p.v. int cot((tau - t)/2) e^{i m tau} dtau     = i sgn(m) e^{imt},
// with the fill's 1/N-scaled kernel values added back off the diagonal.
#include "assembly/log_weights.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "common/fft.hpp"

namespace grating {
namespace {

using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The weights in the solver's layout: one double array, Wlog first and Wcot
// N doubles later (so only 8-byte aligned for odd N).
struct Weights {
  std::vector<double> store;
  std::vector<double> work;
  int N;
  explicit Weights(int n) : store(3 * n + 1), work(log_weights_work_size(n)), N(n) {
    // A poisoned Wcot: its content must not matter.
    for (int k = 0; k < N; ++k) cot()[k] = cd(123.0, -7.0);
    status = LOGWEIGHTS(N, log(), cot(), work.data());
  }
  double* log() { return store.data(); }
  cd* cot() { return reinterpret_cast<cd*>(store.data() + N); }
  int status = -1;
};

TEST(LogWeights, WorkedValuesForFourAndFivePoints) {
  struct Case {
    int N;
    std::vector<double> wlog, wcot;
  };
  const Case cases[] = {
      {4, {-0.625, -0.048287, 0.028426, -0.048287}, {0, -0.25, 0, 0.25}},
      {5, {-0.6, -0.026505, 0.004617, 0.004617, -0.026505}, {0, -0.34026, 0.210292, -0.210292, 0.34026}},
  };
  for (const auto& c : cases) {
    Weights w(c.N);
    ASSERT_EQ(w.status, 0);
    for (int k = 0; k < c.N; ++k) {
      EXPECT_NEAR(w.log()[k], c.wlog[k], 1e-6) << "N=" << c.N << " k=" << k;
      EXPECT_NEAR(w.cot()[k].real(), c.wcot[k], 1e-6) << "N=" << c.N << " k=" << k;
    }
  }
}

// Every observation node, every mode the grid resolves: the corrected rule
// reproduces the closed forms. For even N the mode cos(N tau/2) is included
// (log kernel: -(2/N) cos(N t/2); cot kernel: -sin(N t/2) = 0 at nodes).
TEST(LogWeights, IntegrateTrigonometricPolynomialsExactly) {
  for (int N : {1, 2, 3, 4, 5, 8, 17, 64, 101, 128}) {
    Weights w(N);
    ASSERT_EQ(w.status, 0) << N;
    const double h = 2 * kPi / N;
    double worst_log = 0, worst_cot = 0;
    for (int m = -(N - 1) / 2; m <= N / 2; ++m) {
      const bool nyquist = (2 * m == N);
      auto f = [&](int j) { return nyquist ? cd(std::cos(m * h * j), 0) : std::polar(1.0, m * h * j); };
      for (int obs = 0; obs < N; ++obs) {
        cd slog = 0, scot = 0;
        for (int src = 0; src < N; ++src) {
          const int k = ((obs - src) % N + N) % N;
          double wl = w.log()[k], wc = w.cot()[k].real();
          if (k != 0) {
            const double d = (obs - src) * h;
            wl += std::log(4 * std::pow(std::sin(d / 2), 2)) / N;
            wc += 1.0 / std::tan(-d / 2) / N;
          }
          slog += wl * f(src);
          scot += wc * f(src);
        }
        const cd fo = f(obs);
        const cd want_log = m == 0 ? cd(0) : (nyquist ? -(2.0 / N) * fo : -fo / double(std::abs(m)));
        const cd want_cot = (m == 0 || nyquist) ? cd(0) : cd(0, m > 0 ? 1 : -1) * fo;
        worst_log = std::max(worst_log, std::abs(slog - want_log));
        worst_cot = std::max(worst_cot, std::abs(scot - want_cot));
      }
    }
    EXPECT_LT(worst_log, 1e-13) << "N=" << N;
    EXPECT_LT(worst_cot, 1e-13) << "N=" << N;
  }
}

TEST(LogWeights, SymmetryAndTheDiagonalCotangentWeight) {
  for (int N : {6, 7, 256, 1023}) {
    Weights w(N);
    ASSERT_EQ(w.status, 0);
    EXPECT_NEAR(w.cot()[0].real(), 0.0, 1e-15);
    for (int k = 0; k < N; ++k) EXPECT_NEAR(w.cot()[k].imag(), 0.0, 1e-14) << k;
    for (int k = 1; k < N; ++k) {
      EXPECT_NEAR(w.log()[k], w.log()[N - k], 1e-15) << "N=" << N << " k=" << k;
      EXPECT_NEAR(w.cot()[k].real(), -w.cot()[N - k].real(), 1e-14) << "N=" << N << " k=" << k;
    }
  }
}

// A smooth non-polynomial density converges spectrally to the closed form:
// f = exp(cos tau) = sum_m I_|m|(1) e^{i m tau}, so the log-kernel integral
// at t = 0 is -2 sum_{m >= 1} I_m(1)/m.
TEST(LogWeights, SmoothDensityConvergesSpectrally) {
  double exact = 0;
  for (int m = 1; m <= 30; ++m) exact -= 2 * std::cyl_bessel_i(double(m), 1.0) / m;
  double previous = 0;
  for (int N : {4, 8, 16, 32}) {
    Weights w(N);
    double s = w.log()[0] * std::exp(1.0);
    for (int j = 1; j < N; ++j) {
      const double t = 2 * kPi * j / N;
      s += (w.log()[j] + std::log(4 * std::pow(std::sin(t / 2), 2)) / N) * std::exp(std::cos(t));
    }
    const double err = std::abs(s - exact);
    if (previous > 0) {
      EXPECT_LT(err, previous / 100) << N;  // far faster than any algebraic rate
    }
    previous = std::max(err, 1e-15);
  }
  EXPECT_LT(previous, 1e-14);
}

TEST(LogWeights, RefusesAnEmptyGridWithoutWriting) {
  std::vector<double> work(log_weights_work_size(1)), wlog(1, 5.0);
  std::vector<cd> wcot(1, cd(5.0, 5.0));
  EXPECT_EQ(LOGWEIGHTS(0, wlog.data(), wcot.data(), work.data()), kFftBadLength);
  EXPECT_EQ(wlog[0], 5.0);
  EXPECT_EQ(wcot[0], cd(5.0, 5.0));
}

}  // namespace
}  // namespace grating

// The closed form of the cotangent weights that the corner windows add back
// against the transform, on even and odd grids (the transform rounds to a
// few 1e-14 at N = 640).
TEST(LogWeights, CotangentWeightsInClosedForm) {
  for (int N : {4, 5, 16, 33, 640}) {
    std::vector<double> wlog(N), work(grating::log_weights_work_size(N));
    std::vector<std::complex<double>> wcot(N);
    ASSERT_EQ(grating::LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data()), 0);
    for (int k = 0; k < N; ++k)
      EXPECT_NEAR(grating::cotangent_weight(N, k), wcot[k].real(), 1e-13)
          << N << " " << k;
  }
}
