// Six-value kernels against the direct mode sum (real kappa^2) and the
// Hankel lattice sum (Im kappa > 0), their swap symmetry, the reduced and
// complex forms, and the coincident-image terms. Errors relative to
// max(1, |reference|).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kernels/green_fixture.hpp"

namespace grating {
namespace {

using namespace grating::test;

// The six values from K, K_x, K_y of the pair (at X) and of the swapped pair (at -X).
void six_from_ref(const KernelRef& a, const KernelRef& b, double nu, double X, double Y, double xs, double ys,
                  double xo, double yo, cplx out[6]) {
  const double sg = Y >= 0.0 ? 1.0 : -1.0, sgSwap = -Y >= 0.0 ? 1.0 : -1.0;
  const cplx em = std::polar(1.0, -nu * X), ep = std::conj(em);
  out[0] = em * a.K;
  out[1] = em * (sg * xs * a.Ky - ys * a.Kx);
  out[2] = ep * b.K;
  out[3] = ep * (sgSwap * xo * b.Ky - yo * b.Kx);  // value2 of the swapped pair
  out[4] = em * (xs * a.Kx + sg * ys * a.Ky);
  out[5] = ep * (xo * b.Kx + sgSwap * yo * b.Ky);  // value5 of the swapped pair
}

struct Case {
  cplx k2;
  double nu;
  bool lattice;  // Hankel lattice reference (Im kappa > 0), else direct mode sum
};

TEST(Green6, AgreesWithIndependentReferences) {
  const Case cases[] = {{5.3, 0.37, false},          {0.05, 0.3, false},         {30.0, 1.5, false},
                        {cplx(1.5, 2.5), 0.1, true}, {cplx(-3.0, 2.0), 2.3, true}, {cplx(7.3, 3.0), -0.4, true},
                        // a metal (kappa = 0.22 + 6.71i): the direct lattice sum of the kernel
                        // itself, against the mode sum and (Y = 0) the reference lattice sum
                        {cplx(0.22, 6.71) * cplx(0.22, 6.71), 0.5, false},
                        {cplx(0.22, 6.71) * cplx(0.22, 6.71), 0.5, true}};
  const double xs = 0.8, ys = -0.35, xo = 1.1, yo = 0.6;
  for (const Case& c : cases) {
    const Medium m(c.k2, c.nu, 60, 1e-13);
    const double q = m.complex() ? std::abs(c.k2) : c.k2.real();
    const double ySwitch = std::sqrt(-std::log(0.5e-13) / (20.0 * q));
    for (double f : {0.0, 0.4, 0.97, 1.03, 2.0}) {
      for (double sign : {1.0, -1.0}) {
        const double Y = sign * f * ySwitch;
        if (!c.lattice && std::fabs(Y) < 0.02) continue;  // the direct sum needs y > 0
        for (double X : {0.7, -2.6, 3.4}) {
          const KernelValues6 v = m.six(X, Y, xs, ys, xo, yo);
          const double y = std::fabs(Y);
          const KernelRef a = c.lattice ? hankel_lattice(c.k2, c.nu, X, y) : mode_sum(c.k2, c.nu, X, y);
          const KernelRef b = c.lattice ? hankel_lattice(c.k2, c.nu, -X, y) : mode_sum(c.k2, c.nu, -X, y);
          cplx ref[6];
          six_from_ref(a, b, c.nu, X, Y, xs, ys, xo, yo, ref);
          for (int k = 0; k < 6; ++k)
            EXPECT_LE(rel_err(v.value[k], ref[k]), 1e-10)
                << c.k2 << " Y=" << Y << " X=" << X << " value" << k + 1;
        }
      }
    }
  }
}

TEST(Green6, SwappingThePointsExchangesTheValues) {
  for (cplx k2 : {cplx(5.3), cplx(1.5, 2.5)}) {
    const Medium m(k2, 0.37, 60, 1e-12);
    for (double Y : {0.1, -0.6, 1.3}) {
      const double X = 0.9, xs = 0.8, ys = -0.35, xo = 1.1, yo = 0.6;
      const KernelValues6 a = m.six(X, Y, xs, ys, xo, yo);
      const KernelValues6 b = m.six(-X, -Y, xo, yo, xs, ys);
      const int pairs[3][2] = {{1, 3}, {2, 4}, {5, 6}};
      for (const auto& p : pairs) {
        EXPECT_LE(rel_err(a(p[0]), b(p[1])), 1e-12) << k2 << " " << Y;
        EXPECT_LE(rel_err(a(p[1]), b(p[0])), 1e-12) << k2 << " " << Y;
      }
    }
  }
}

TEST(Green6, ReducedAndComplexFormsAgreeWithTheFullRealKernel) {
  for (double k2 : {5.3, 0.05}) {  // 0.05: evanescent order 0
    const Medium m(k2, 0.37, 60, 1e-12);
    // The same medium through the complex path: complex table and records.
    std::vector<cplx> ct(4 * 60), work(4 * 60);
    KernelConstants cc;
    int32_t M, nterms;
    ASSERT_EQ(KERNSUMC(m.alpha(), 1.0, k2, 0.0, 60, M, nterms, ct.data(), cc, work.data(), m.eps), 0);
    KernelMedium cm = m.kc.upper;
    cm.M = M;
    cm.switchWord = 0;
    cm.complexFlag = 1;
    EwaldParamsComplex epc;
    EwaldCounts ecc;
    EwaldCoefficientsComplex coc;
    EWALDINITC(k2, m.nu, epc, ecc, coc, m.eps);
    for (double Y : {0.0, 0.3, -1.1, 2.5}) {
      const double X = -1.4, sg = Y >= 0 ? 1 : -1, xs = 0.8, ys = -0.35, xo = 1.1, yo = 0.6;
      const KernelValues6 full = m.six(X, Y, xs, ys, xo, yo);
      KernelValues6 reduced{}, cx{};
      ASSERT_EQ(GREEN3R(KernelSetupR{k2, m.alpha(), m.kc.upper, m.table.data(), m.kc.upperConstants, m.ep, m.ec, m.eco,
                                     m.eps},
                        KernelPair6{1, X, Y, std::fabs(Y), sg * xs, sg * xo, xs, xo, ys, yo}, reduced),
                0);
      ASSERT_EQ(GREEN3C(KernelSetupC{k2, m.alpha(), cm, ct.data(), cc, epc, ecc, coc, m.eps},
                        KernelPair6{1, X, Y, std::fabs(Y), sg * xs, sg * xo, xs, xo, ys, yo}, cx),
                0);
      for (int k : {1, 2, 5}) EXPECT_EQ(reduced(k), full(k)) << k2 << " " << Y;
      for (int k = 1; k <= 6; ++k) EXPECT_LE(rel_err(cx(k), full(k)), 1e-11) << k2 << " Y=" << Y << " " << k;
    }
  }
}

TEST(Green6, CoincidentImageAndNegativeZero) {
  const Medium m(5.3, 0.37, 60, 1e-12);
  const double h = 1e-7;
  const double xs = 1.0, ys = 0.2, xo = 1.0, yo = 0.23;
  const KernelValues6 on = m.six(h, 0.2 * h, xs, ys, xo, yo, 1);
  const KernelValues6 off = m.six(h, 0.2 * h, xs, ys, xo, yo, 0);
  for (int k : {1, 3, 5, 6}) EXPECT_EQ(on(k), off(k)) << k;
  EXPECT_GT(std::abs(on(2) - off(2)), 1.0);
  EXPECT_GT(std::abs(on(4) - off(4)), 1.0);
  // The tangential value keeps its principal singularity 2/(t_o - t_s) (~ 2/h for unit speed).
  EXPECT_NEAR(std::abs(on(5)) * h / std::hypot(1.0, 0.2), 2.0 / std::hypot(1.0, 0.2), 1e-3);
  // Parallel tangents, flag clear: no limit term, values finite.
  const KernelValues6 para = m.six(h, 0.2 * h, xs, ys, xs, ys, 0);
  for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::isfinite(std::abs(para(k))));
  // Y = -0 counts as Y >= 0.
  const KernelValues6 pz = m.six(0.8, 0.0, xs, ys, xo, yo), nz = m.six(0.8, -0.0, xs, ys, xo, yo);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(pz(k), nz(k)) << k;
}

}  // namespace
}  // namespace grating
