// Kernel parameters: Bloch split, Rayleigh tables, series constants (against
// a slow direct summation in extended precision) and the status codes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "kernels/kernel_params.hpp"

namespace grating {
namespace {

using lcplx = std::complex<long double>;

lcplx beta_of(lcplx k2, long double x) {
  lcplx b = std::sqrt(k2 - x * x);
  if (b.imag() < 0) b = -b;
  return b;
}

// C1 and C2 summed directly over n <= N, with the leading 1/n^3 tail of the
// terms added in closed form (the next tail term is O(N^-4)).
void direct_constants(lcplx k2, long double a, lcplx& C1, lcplx& C2) {
  const lcplx I(0, 1);
  const int N = 200000;
  C1 = -I / beta_of(k2, a);
  C2 = -a / beta_of(k2, a) - 2.0L * I * a;
  for (int n = 1; n <= N; ++n) {
    const lcplx bm = beta_of(k2, a - n), bp = beta_of(k2, a + n);
    C1 += 2.0L / n - I / bm - I / bp;
    C2 += -(a + n) / bp - (a - n) / bm;
  }
  const long double tail3 = 1.0L / (2.0L * N * N) - 1.0L / (2.0L * N * N * N);  // sum_{n>N} n^-3
  C1 -= (k2 + 2.0L * a * a) * tail3;
  C2 -= 2.0L * I * k2 * a * tail3;
}

struct Medium {
  std::vector<double> table, work;
  explicit Medium(int nsum) : table(8 * nsum, -77.0), work(8 * nsum) {}
};

TEST(KernelParams, BlochSplit) {
  struct Case { double v; int u; double alpha; };
  const Case cases[] = {{0.5, 0, 0.5}, {-0.5, -1, 0.5}, {1.5, 2, -0.5}, {2.5, 3, -0.5},
                        {0.3, 0, 0.3}, {-1.7, -2, 0.3}, {0.0, 0, 0.0}, {3.2, 3, 0.2}};
  for (const Case& c : cases) {
    KernelCommon kc;
    Medium up(60), lo(60);
    int32_t code, nterms;
    KERNPARAM(kc, true, c.v, 1.0, {7.3, 2.0}, {up.table.data(), lo.table.data()}, {up.work.data(), 0, 60, 1e-8}, code,
              nterms);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(kc.upper.u, c.u) << c.v;
    EXPECT_EQ(kc.lower.u, c.u) << c.v;
    EXPECT_EQ(kc.upper.minusU, -c.u);
    EXPECT_NEAR(kc.alpha, c.alpha, 1e-15) << c.v;
  }
}

TEST(KernelParams, RealPathWorkedExample) {
  Medium m(60);
  KernelConstants k;
  int32_t M, nterms;
  ASSERT_EQ(KERNSUMR(0.3, 7.3, 60, M, nterms, m.table.data(), k, m.work.data(), 1e-8), 0);
  EXPECT_EQ(M, 4);
  const double block1[] = {2.6095976701, 2.1, 0.1, -2.5278449320};
  const double block2[] = {2.3685438565, 1.4177446879, -1.8947295321};
  for (int n = 0; n < 4; ++n) EXPECT_NEAR(m.table[n], block1[n], 1e-10);
  for (int n = 0; n < 3; ++n) EXPECT_NEAR(m.table[60 + n], block2[n], 1e-10);
  for (int n = 0; n < 60; ++n) {  // reciprocals, same storage rule
    EXPECT_NEAR(m.table[120 + n] * m.table[n], 1.0, 1e-14);
    EXPECT_NEAR(m.table[180 + n] * m.table[60 + n], 1.0, 1e-14);
  }
  EXPECT_NEAR(k.c[0], 2.6851443164, 1e-10);
  // The constants carry the series accuracy 1e-8 on top of 8 printed decimals.
  EXPECT_NEAR(k.c[2], 2.72862554, 3e-8);
  EXPECT_NEAR(k.c[3], -12.35935672, 3e-8);
  EXPECT_NEAR(k.c[4], 25.79488321, 3e-8);
  EXPECT_NEAR(k.c[5], 0.81557568, 3e-8);
}

TEST(KernelParams, EvanescentOrderZeroWorkedExample) {
  Medium m(60);
  KernelConstants k;
  int32_t M, nterms;
  ASSERT_EQ(KERNSUMR(0.3, 0.05, 60, M, nterms, m.table.data(), k, m.work.data(), 1e-8), 0);
  EXPECT_EQ(M, 1);
  EXPECT_NEAR(k.c[0], -0.2, 1e-15);
  EXPECT_NEAR(k.c[1], -5.0, 1e-13);
  EXPECT_NEAR(k.c[2], -5.33665298, 3e-8);
  EXPECT_EQ(k.c[3], 0.0);
  EXPECT_EQ(k.c[4], 0.0);
  EXPECT_NEAR(k.c[5], 0.85347882, 3e-8);
}

TEST(KernelParams, ConstantsAgreeWithDirectSummation) {
  struct Case { double alpha, q, mre, mim; bool complexPath; };
  const Case cases[] = {
      {0.3, 1.0, 7.3, 0.0, false},   {0.3, 1.0, 0.05, 0.0, false},  {-0.5, 2.0, 12.5, 0.0, false},
      {0.5, 1.0, 40.0, 0.0, false},  {0.3, 1.0, 7.3, 0.5, true},    {0.3, 1.0, -3.0, 0.0, true},
      {-0.41, 3.0, 2.0, 1.5, true},  {0.12, 1.0, 0.01, 0.002, true}, {0.5, 1.0, 30.0, 0.0, true}};
  for (const Case& c : cases) {
    Medium m(100);
    KernelConstants k;
    int32_t M, nterms, status;
    lcplx C1, C2;
    direct_constants(lcplx(c.q * c.mre, c.q * c.mim), c.alpha, C1, C2);
    std::complex<double> g1, g2;
    if (c.complexPath) {
      status = KERNSUMC(c.alpha, c.q, c.mre, c.mim, 100, M, nterms, reinterpret_cast<cplx*>(m.table.data()), k,
                        reinterpret_cast<cplx*>(m.work.data()), 1e-15);
      g1 = {k.c[4], k.c[5]};
      g2 = {k.c[6], k.c[7]};
    } else {
      status = KERNSUMR(c.alpha, c.q * c.mre, 100, M, nterms, m.table.data(), k, m.work.data(), 1e-15);
      g1 = {k.c[2], k.c[3]};
      g2 = {k.c[4], k.c[5]};
    }
    ASSERT_EQ(status, 0);
    EXPECT_GT(nterms, 100);
    const std::complex<double> r1(C1.real(), C1.imag()), r2(C2.real(), C2.imag());
    EXPECT_LE(std::abs(g1 - r1), 1e-12 * std::max(1.0, std::abs(r1))) << c.mre << " " << c.mim;
    EXPECT_LE(std::abs(g2 - r2), 1e-12 * std::max(1.0, std::abs(r2))) << c.mre << " " << c.mim;
  }
}

TEST(KernelParams, ComplexPathWorkedExamples) {
  Medium m(60);
  KernelConstants k;
  int32_t M, nterms;
  ASSERT_EQ(KERNSUMC(0.3, 1.0, 7.3, 0.5, 60, M, nterms, reinterpret_cast<cplx*>(m.table.data()), k,
                     reinterpret_cast<cplx*>(m.work.data()), 1e-8), 0);
  EXPECT_EQ(M, 4);
  EXPECT_NEAR(k.c[0], 2.68675606, 1e-8);
  EXPECT_NEAR(k.c[1], 0.09304901, 1e-8);
  EXPECT_NEAR(k.c[4], 1.58703577, 3e-8);
  EXPECT_NEAR(k.c[5], -3.42415658, 3e-8);
  EXPECT_NEAR(k.c[6], 1.47752905, 3e-8);
  EXPECT_NEAR(k.c[7], -1.69954890, 3e-8);

  // Negative real material factor: complex path with a purely imaginary beta0.
  KernelCommon kc;
  Medium up(60), lo(60);
  int32_t code;
  KERNPARAM(kc, true, 0.3, 1.0, {-3.0, 2.0}, {up.table.data(), lo.table.data()}, {up.work.data(), 5, 60, 1e-8}, code,
            nterms);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(kc.upper.complexFlag, 1);
  EXPECT_EQ(kc.upper.switchWord, 0);
  EXPECT_EQ(kc.upper.M, 2);
  EXPECT_EQ(kc.lower.switchWord, 5);  // real path keeps the caller's switch
  EXPECT_NEAR(kc.upperConstants.c[0], 0.0, 1e-15);
  EXPECT_NEAR(kc.upperConstants.c[1], 1.7578395831, 1e-10);
  EXPECT_NEAR(kc.upperConstants.c[5], 0.0, 1e-12);  // C1 real
  EXPECT_NEAR(kc.upperConstants.c[6], 0.0, 1e-12);  // C2 imaginary
  const cplx* t = reinterpret_cast<const cplx*>(up.table.data());
  for (int n = 0; n < 120; ++n) EXPECT_GE(t[n].imag(), 0.0);  // exponents, not reciprocals
}

TEST(KernelParams, SetUpRecordsAndSwitches) {
  KernelCommon kc;
  kc.lower.switchWord = 1;  // perfectly conducting substrate: lower medium not set up
  kc.lowerConstants.c[0] = 42.0;
  Medium up(60), lo(60);
  int32_t code, nterms;
  KERNPARAM(kc, true, 0.3, 1.0, {7.3, 2.0}, {up.table.data(), lo.table.data()}, {up.work.data(), 0, 60, 1e-8}, code,
            nterms);
  ASSERT_EQ(code, 0);
  EXPECT_GT(nterms, 60);
  const KernelMedium expected{60, 120, 180, 4, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&kc.upper, &expected, sizeof expected), 0);
  EXPECT_EQ(kc.lower.switchWord, 1);
  EXPECT_EQ(kc.lower.M, 0);
  EXPECT_EQ(kc.lowerConstants.c[0], 42.0);
  EXPECT_EQ(lo.table[0], -77.0);

  // Next interface: the upper records move down, the upper medium is new.
  const KernelMedium oldUpper = kc.upper;
  const KernelConstants oldConst = kc.upperConstants;
  KERNPARAM(kc, false, 99.0, 1.0, {cplx(2.0, 0.1), 0.0}, {up.table.data(), lo.table.data()},
            {up.work.data(), 0, 60, 1e-8}, code, nterms);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(std::memcmp(&kc.lower, &oldUpper, sizeof oldUpper), 0);
  EXPECT_EQ(std::memcmp(&kc.lowerConstants, &oldConst, sizeof oldConst), 0);
  EXPECT_EQ(kc.upper.complexFlag, 1);
  EXPECT_NEAR(kc.alpha, 0.3, 1e-15);  // v not read on later calls

  // A layer below: u copied from the upper record.
  kc.upper.u = 4;
  kc.upper.minusU = -4;
  KERNPARAMC(kc, 1.0, 3.0, lo.table.data(), {up.work.data(), 0, 60, 1e-8}, code, nterms);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(kc.lower.u, 4);
  EXPECT_EQ(kc.lower.minusU, -4);
  EXPECT_EQ(kc.lower.complexFlag, 0);
}

TEST(KernelParams, StatusCodes) {
  Medium up(60), lo(60);
  int32_t code, nterms;
  // Upper material factor too small: 150, nothing changed.
  {
    KernelCommon kc;
    kc.upper.M = 17;
    KERNPARAM(kc, true, 0.3, 1.0, {5e-7, 2.0}, {up.table.data(), lo.table.data()}, {up.work.data(), 0, 60, 1e-8}, code,
              nterms);
    EXPECT_EQ(code, 150);
    EXPECT_EQ(nterms, 0);
    EXPECT_EQ(kc.upper.M, 17);
    EXPECT_EQ(kc.lower.M, 0);
  }
  // Lower one too small: 140, the upper medium is set up.
  {
    KernelCommon kc;
    KERNPARAM(kc, true, 0.3, 1.0, {7.3, cplx(3e-7, 4e-7)}, {up.table.data(), lo.table.data()},
              {up.work.data(), 0, 60, 1e-8}, code, nterms);
    EXPECT_EQ(code, 140);
    EXPECT_EQ(kc.upper.M, 4);
    EXPECT_EQ(kc.lower.M, 0);
    EXPECT_GT(nterms, 60);
  }
  // KERNPARAMC refuses with 150.
  {
    KernelCommon kc;
    KERNPARAMC(kc, 1.0, 5e-7, lo.table.data(), {up.work.data(), 0, 60, 1e-8}, code, nterms);
    EXPECT_EQ(code, 150);
    EXPECT_EQ(kc.lower.nsum, 0);
  }
  // Table too short: nsum = M (real and complex paths), and a far too large kappa^2.
  for (cplx m : {cplx(7.3, 0.0), cplx(7.3, 0.5), cplx(1e12, 0.0), cplx(1e12, 1.0)}) {
    KernelCommon kc;
    Medium u4(4), l4(4);
    KERNPARAM(kc, true, 0.3, 1.0, {m, 2.0}, {u4.table.data(), l4.table.data()}, {u4.work.data(), 0, 4, 1e-8}, code,
              nterms);
    EXPECT_EQ(code, 160) << m;
    EXPECT_EQ(kc.upper.nsum, 0);
    EXPECT_EQ(u4.table[0], -77.0);
  }
  // One more table entry is enough.
  KernelCommon kc;
  Medium u5(5), l5(5);
  KERNPARAM(kc, true, 0.3, 1.0, {7.3, 2.0}, {u5.table.data(), l5.table.data()}, {u5.work.data(), 0, 5, 1e-8}, code,
            nterms);
  EXPECT_EQ(code, 0);
}

TEST(KernelParams, SeriesCutIndexForTheFixedKernelLine) {
  // nsum = 2000, eps = 1e-8: the remainder needs no terms beyond the table up
  // to kappa^2 of about 100, more for larger kappa^2.
  struct Case { double kappa2; int cut; };
  for (Case c : {Case{100.0, 2001}, Case{1000.0, 2183}, Case{5000.0, 4873}}) {
    Medium m(2000);
    KernelConstants k;
    int32_t M, nterms;
    ASSERT_EQ(KERNSUMR(0.3, c.kappa2, 2000, M, nterms, m.table.data(), k, m.work.data(), 1e-8), 0);
    EXPECT_NEAR(nterms, c.cut, 2) << c.kappa2;
  }
}

TEST(KernelParams, ComplexReciprocal) {
  cplx w;
  CRECIP(w, cplx(3.0, -4.0));
  EXPECT_DOUBLE_EQ(w.real(), 3.0 / 25.0);
  EXPECT_DOUBLE_EQ(w.imag(), 4.0 / 25.0);
}

}  // namespace
}  // namespace grating
