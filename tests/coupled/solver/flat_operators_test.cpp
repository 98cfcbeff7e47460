// The flat-interface operators against their Fourier series summed
// directly over the orders (odd and even n, real and absorbing media,
// equal and different node counts), and the circulant structure that the
// mode transform diagonalises.
#include "coupled/solver/flat_operators.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/fft.hpp"

namespace grating::coupled {
namespace {

// Rebuilds each flat-interface matrix entry from an explicit sum over the discrete orders and
// compares it with what the FFT-based routines return. The orders and beta helpers supply the
// sums, so the expected values take no transform from the code under test. Blocks are stored by
// columns, and buffers prefilled with odd constants show which entries a routine leaves alone. The
// last test transforms a matrix to orders and back, reusing one save area that fft_init must fill
// first.
constexpr double kTwoPi = 6.283185307179586476925286766559;
const cplx kI(0, 1);

// The orders of an n-point discretisation, written out.
std::vector<int> orders(int n) {
  // Nonnegative orders come first, then the negative ones, as in an FFT: n = 4 gives 0, 1, -2, -1
  // and n = 5 gives 0, 1, 2, -2, -1. An even n has -n/2 without its partner +n/2.
  std::vector<int> o;
  for (int mu = 0; mu <= (n - 1) / 2; ++mu) o.push_back(mu);
  for (int mu = -(n / 2); mu < 0; ++mu) o.push_back(mu);
  return o;
}

// The principal root turns a negative real argument with imaginary part +0 into +i times a
// positive number, so exp(i beta d) decays for evanescent orders.
cplx beta(cplx kappa2, double mu_s) { return std::sqrt(kappa2 - mu_s * mu_s); }

struct Medium {
  double q;
  cplx m;
  int u;
  double alpha;
};
// The sums divide by beta, so no mu + u + alpha may hit a root of q m. The first entry has q m =
// 2.3 and shift 0.17, the last 0.8 and -0.55, and both stay clear of it.
const Medium kMedia[] = {{2.3, {1.0, 0.0}, 0, 0.17}, {5.1, {2.25, 0.3}, 1, -0.31}, {0.8, {1.0, 0.0}, -1, 0.45}};

TEST(FlatOperators, OrderMappingOddAndEven) {
  for (int n : {1, 2, 5, 8}) {
    const std::vector<int> o = orders(n);
    // fourier_order counts k from 1, the vector from 0.
    for (int k = 1; k <= n; ++k) EXPECT_EQ(fourier_order(k, n), o[k - 1]) << n << " " << k;
  }
  EXPECT_EQ(fourier_order(3, 4), -2);  // the order -n/2 of an even n
}

TEST(FlatOperators, SingleLayerAndTangentialEqualTheirSeries) {
  for (const Medium& md : kMedia) {
    for (int n : {7, 8, 16}) {
      SCOPED_TRACE(::testing::Message() << "n=" << n << " q=" << md.q);
      KernelMedium medium;
      medium.u = md.u;
      const double s = md.u + md.alpha;
      const cplx kappa2 = md.q * md.m;
      std::vector<cplx> V(n * n), A(n * n), B(2 * n * n, cplx(7, 7)), gA(n, cplx(3, 3)), gB(2 * n, cplx(3, 3));
      std::vector<double> work(flat_work_doubles(2 * n, n));
      ASSERT_EQ(FLATFFTOP1(n, md.q, md.alpha, md.m, medium, V.data(), work.data()), 0);
      ASSERT_EQ(FLATFFTOP2(true, n, md.q, md.alpha, md.m, medium, A.data(), B.data(), work.data()), 0);
      ASSERT_EQ(FLATFFTOP2(false, n, md.q, md.alpha, md.m, medium, gA.data(), gB.data(), work.data()), 0);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          cplx v = 0, t = 0;
          for (int mu : orders(n)) {
            // Only j - i enters, which makes the matrix circulant: its first column, i = 0,
            // determines the rest.
            const cplx e = std::exp(kI * (mu * kTwoPi * (j - i) / n)) / beta(kappa2, mu + s) / double(n);
            v += kI * e;
            t += (mu + s) * e;
          }
          EXPECT_LT(std::abs(V[i * n + j] - v), 1e-13);
          EXPECT_LT(std::abs(A[i * n + j] - v), 1e-13);
          EXPECT_LT(std::abs(B[i * 2 * n + j] - t), 1e-13);
          // With the flag false, FLATFFTOP2 delivers just this first column, in gA and gB.
          if (i == 0) {
            EXPECT_LT(std::abs(gA[j] - v), 1e-13);
            EXPECT_LT(std::abs(gB[j] - t), 1e-13);
          }
        }
      // Generating vectors only: nothing else is written.
      for (int k = n; k < 2 * n; ++k) EXPECT_EQ(gB[k], cplx(3, 3));
      EXPECT_EQ(B[n], cplx(7, 7));  // rows n+1..2n of B's columns stay
    }
  }
}

TEST(FlatOperators, CouplingBlocksEqualTheirSeries) {
  const cplx kappa2(4.7, 0.2);
  const double s = 0.37;
  for (auto [np, nq] : {std::pair{8, 8}, std::pair{9, 9}, std::pair{8, 12}, std::pair{15, 6}}) {
    for (double d : {0.0, 0.4}) {
      SCOPED_TRACE(::testing::Message() << "np=" << np << " nq=" << nq << " d=" << d);
      const int m = std::max(np, nq);
      // w2 is counted in complex numbers but fft_save_size in doubles, hence the half, with one
      // added to cover an odd size.
      std::vector<cplx> A(nq * np), B(2 * nq * np), T(2 * nq * np, cplx(5, 5)), w(3 * m),
          w2(std::max(3 * np, fft_save_size(nq) / 2 + 1));
      ASSERT_EQ(FLATFFTOPPQ(np, nq, kappa2, s, d, A.data(), B.data(), T.data(), w.data(), w2.data()), 0);
      for (int r = 0; r < nq; ++r)
        for (int c = 0; c < np; ++c) {
          const double tq = kTwoPi * r / nq, tp = kTwoPi * c / np;
          cplx dl = 0, sl = 0, tg = 0, back = 0;
          for (int mu : orders(np)) {
            const cplx b = beta(kappa2, mu + s), E = std::exp(kI * b * d) / double(np);
            const cplx ph = std::exp(kI * (mu * (tq - tp)));
            // For np = nq and d = 0 this sum collapses to minus the identity, since the phases
            // cancel unless r = c.
            dl += -E * ph;
            sl += kI * E / b * ph;
            tg += (mu + s) * E / b * ph;
          }
          for (int nu : orders(nq)) {
            const cplx b = beta(kappa2, nu + s);
            // This block runs the other way, from q to p, so it sums over the nq orders and the
            // phase changes sign.
            back += kI * std::exp(kI * b * d) / (double(nq) * b) * std::exp(kI * (nu * (tp - tq)));
          }
          EXPECT_LT(std::abs(B[c * 2 * nq + r] - dl), 1e-13);
          EXPECT_LT(std::abs(B[c * 2 * nq + nq + r] - sl), 1e-13);
          EXPECT_LT(std::abs(T[c * 2 * nq + r] - tg), 1e-13);
          // A keeps the q node as its row index although q is the source here, so it is the
          // transpose of the q-to-p map.
          EXPECT_LT(std::abs(A[c * nq + r] - back), 1e-13);
          EXPECT_EQ(T[c * 2 * nq + nq + r], cplx(5, 5));  // T fills its first n_q rows only
        }
    }
  }
  // A save area that the first block cannot hold is refused.
  std::vector<cplx> A(16), B(32), T(32), w(48), w2(48);
  EXPECT_EQ(FLATFFTOPPQ(16, 1, kappa2, s, 0.1, A.data(), B.data(), T.data(), w.data(), w2.data()), kFftBadLength);
}

TEST(FlatOperators, ModeTransformDiagonalisesTheCirculant) {
  // lda exceeds n by three guard rows per column.
  const int n = 12, lda = 15;
  KernelMedium medium;
  std::vector<double> work(flat_work_doubles(n, n));
  std::vector<cplx> V(n * n), M(lda * n, cplx(9, 9)), row(n);
  ASSERT_EQ(FLATFFTOP1(n, 3.1, 0.2, cplx(1.5, 0.1), medium, V.data(), work.data()), 0);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) M[c * lda + r] = V[c * n + r];
  std::vector<double> save(fft_save_size(n));
  ASSERT_EQ(fft_init(n, save.data()), 0);
  ASSERT_EQ(FFTCOLUMNS(true, n, M.data(), lda, row.data(), save.data()), 0);
  const cplx kappa2 = 3.1 * cplx(1.5, 0.1);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) {
      // The circulant's eigenvalue for an order is i / beta; the unnormalised transforms over rows
      // and columns leave one factor n, here 12.
      const cplx want = r == c ? double(n) * kI / beta(kappa2, fourier_order(r + 1, n) + 0.2) : cplx(0, 0);
      EXPECT_LT(std::abs(M[c * lda + r] - want), 1e-12) << r << " " << c;
    }
  EXPECT_EQ(M[n], cplx(9, 9));  // rows beyond n untouched
  // Back to nodes: n^2 times the circulant.
  ASSERT_EQ(FFTCOLUMNS(false, n, M.data(), lda, row.data(), save.data()), 0);
  // Going there and back gains a factor n in each index, 144 in total, so the tolerance is wider
  // than for the single transform.
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r) EXPECT_LT(std::abs(M[c * lda + r] - double(n * n) * V[c * n + r]), 1e-11);
}

}  // namespace
}  // namespace grating::coupled
