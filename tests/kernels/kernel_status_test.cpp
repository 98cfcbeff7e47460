// Every cap of the kernels, reached: each ends the kernel with its status
// and NaN values, never with a partial sum. The records are made by hand
// where a cap lies beyond what KERNPARAM would set up (a wave number far
// beyond any grating); for orders beyond the (empty) table the kernels
// compute the exponents themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "common/status_codes.hpp"
#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/special_functions.hpp"

namespace grating {
namespace {

constexpr double kEps = 1e-8;
constexpr double kAlpha = 0.3;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool all_nan(const KernelValues4& v, int count) {
  for (int k = 1; k <= count; ++k) {
    if (!std::isnan(v(k).real()) || !std::isnan(v(k).imag())) return false;
  }
  return true;
}

// A complex-path medium kappa^2 = k2 with an empty table: every order's
// exponent is computed by the kernel.
struct ComplexMedium {
  KernelMedium md;
  KernelConstants kc;
  cplx k2;
  cplx table[1] = {};
  EwaldParamsComplex ep;
  EwaldCounts ec;
  EwaldCoefficientsComplex eco;
  explicit ComplexMedium(cplx kappa2, double eps = kEps) : k2(kappa2) {
    md.complexFlag = 1;
    cplx b0 = std::sqrt(k2 - kAlpha * kAlpha);
    if (b0.imag() < 0) b0 = -b0;
    const cplx r0 = 1.0 / b0;
    kc.c[0] = b0.real();
    kc.c[1] = b0.imag();
    kc.c[2] = r0.real();
    kc.c[3] = r0.imag();
    EWALDINITC(k2, kAlpha, ep, ec, eco, eps);
  }
  int32_t four(double dx, double y, KernelValues4& v, double eps = kEps) const {
    return GREEN1C(KernelSetupC{k2, kAlpha, md, table, kc, ep, ec, eco, eps},
                   KernelPair4{1, dx, y, 0.3, 0.2, 0.45, 0.1}, v);
  }
};

// A real-path medium kappa^2 = k2 < alpha^2 (every order evanescent) with
// an empty table.
struct RealMedium {
  KernelMedium md;
  KernelConstants kc;
  double k2;
  double table[1] = {};
  EwaldParams ep;
  EwaldCounts ec;
  EwaldCoefficients eco;
  explicit RealMedium(double kappa2, double eps = kEps) : k2(kappa2) {
    const double g = std::sqrt(kAlpha * kAlpha - k2);  // beta0 = i g, stored as -g
    kc.c[0] = -g;
    kc.c[1] = -1.0 / g;  // 1/beta0 = -i/g, stored as its imaginary part
    EWALDINITR(k2, kAlpha, ep, ec, eco, eps);
  }
  int32_t four(double dx, double y, KernelValues4& v) const {
    return GREENMAT1R(KernelSetupR{k2, kAlpha, md, table, kc, ep, ec, eco, kEps},
                      KernelPair4{1, dx, y, 0.3, 0.2, 0.45, 0.1}, v);
  }
};

TEST(KernelStatus, OrdinaryPairsOnBothPathsFinish) {
  for (double y : {0.05, 2.0}) {  // Ewald path, mode series
    KernelValues4 v;
    EXPECT_EQ(ComplexMedium(cplx(5.3, 0.4)).four(0.7, y, v), 0) << y;
    EXPECT_FALSE(all_nan(v, 1));
    EXPECT_EQ(RealMedium(0.05).four(0.7, y, v), 0) << y;
    EXPECT_FALSE(all_nan(v, 1));
  }
}

TEST(KernelStatus, SeriesLongerThanItsCap) {
  // A far pair (20 |kappa^2| y^2 above -ln(eps/2)) at kappa^2 = 1e16 needs
  // about 1e8 orders.
  const ComplexMedium m(cplx(1e16, 1.0));
  KernelValues4 v;
  EXPECT_EQ(m.four(0.5, 1e-6, v), status::kKernelSeriesCap);
  EXPECT_TRUE(all_nan(v, 4));
}

TEST(KernelStatus, EwaldModeSumLongerThanItsCap) {
  // A near pair at |kappa^2| = 1e15: the Gaussian e^{-m^2 d}, d = 6e-15,
  // falls below the accuracy only after about 6e7 orders.
  // At 1e8 some 2e4 orders suffice.
  const ComplexMedium m(cplx(1e15, 1.0));
  ASSERT_EQ(m.ec.status, 0);
  KernelValues4 v;
  EXPECT_EQ(m.four(0.5, 0.0, v), status::kKernelSpectralCap);
  EXPECT_TRUE(all_nan(v, 4));
  EXPECT_EQ(ComplexMedium(cplx(1e8, 1.0)).four(0.5, 0.0, v), 0);
  EXPECT_FALSE(all_nan(v, 1));
}

TEST(KernelStatus, ImageSumThatNeverReachesTheCutOff) {
  // Records from EWALDINITC always have a finite cut-off; a hand-made one
  // without it runs the image loop into its cap.
  ComplexMedium m(cplx(5.3, 0.4));
  m.ep.xmax = std::numeric_limits<double>::infinity();
  KernelValues4 v;
  EXPECT_EQ(m.four(0.7, 0.05, v), status::kKernelImageCap);
  EXPECT_TRUE(all_nan(v, 4));
}

TEST(KernelStatus, TaylorCoefficientsShortOfTheAccuracy) {
  // |kappa^2 d| = 6: 70 coefficients reach 8.6e-44 at best.
  for (double eps : {1e-15, 1e-43}) {
    EwaldParams p;
    EwaldCounts n;
    EwaldCoefficients c;
    EXPECT_EQ(EWALDINITR(5.3, 0.1, p, n, c, eps), 0) << eps;
    EXPECT_EQ(n.status, 0);
    EXPECT_LE(n.N, kEwaldMaxCoefficients);
  }
  for (double eps : {1e-45, 0.0, -1e-8, kNaN}) {
    EwaldParams p;
    EwaldCounts n;
    EwaldCoefficients c;
    EXPECT_EQ(EWALDINITR(5.3, 0.1, p, n, c, eps), status::kKernelTaylorCap) << eps;
    EXPECT_EQ(n.status, status::kKernelTaylorCap);
    EXPECT_EQ(n.N, kEwaldMaxCoefficients);
    EwaldParamsComplex pc;
    EwaldCoefficientsComplex cc;
    EXPECT_EQ(EWALDINITC(cplx(5.3, 0.4), 0.1, pc, n, cc, eps), status::kKernelTaylorCap) << eps;
  }
  // A kernel handed such records refuses every near pair; far pairs do not
  // read them.
  const ComplexMedium m(cplx(5.3, 0.4), 0.0);
  ASSERT_EQ(m.ec.status, status::kKernelTaylorCap);
  KernelValues4 v;
  EXPECT_EQ(m.four(0.7, 0.05, v), status::kKernelTaylorCap);
  EXPECT_TRUE(all_nan(v, 4));
  EXPECT_EQ(m.four(0.7, 2.0, v), 0);
}

TEST(KernelStatus, FaddeevaOverflowIsTheKernelsStatus) {
  // The exponents the kernel computes keep the Faddeeva argument
  // beta sqrt(d) + i y E small (the mode sum's reach bounds them); the
  // order-0 exponent of the medium's constants is taken as given. One of
  // 1e160 gives an argument beyond what FADDEEVA can square: it raises its
  // flag, and the kernel must neither read its outputs nor go on.
  double re = 0.0, im = 0.0;
  int32_t flag = 0;
  FADDEEVA(1e160, 0.05, re, im, flag);
  ASSERT_EQ(flag, -1);
  RealMedium m(0.05);
  KernelValues4 v;
  for (double y : {0.0, 0.05}) {
    EXPECT_EQ(m.four(0.7, y, v), 0) << y;
    m.kc.c[0] = 1e160;  // a propagating beta0 of 1e160
    m.kc.c[1] = 1e-160;
    EXPECT_EQ(m.four(0.7, y, v), status::kKernelFaddeevaOverflow) << y;
    EXPECT_TRUE(all_nan(v, 4));
    m = RealMedium(0.05);
  }
}

TEST(KernelStatus, NonFiniteOffsetOrWaveNumber) {
  const ComplexMedium m(cplx(5.3, 0.4));
  KernelValues4 v;
  for (double dx : {kNaN, std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(m.four(dx, 0.05, v), status::kKernelNonFinite);
    EXPECT_EQ(m.four(0.7, dx, v), status::kKernelNonFinite);
    EXPECT_TRUE(all_nan(v, 4));
  }
  ComplexMedium bad(cplx(5.3, 0.4));
  bad.k2 = cplx(kNaN, 0.0);
  EXPECT_EQ(bad.four(0.7, 2.0, v), status::kKernelNonFinite);
}

TEST(KernelStatus, SixValueAndReducedFormsPassTheStatusOn) {
  const ComplexMedium m(cplx(1e16, 1.0));
  KernelValues6 v6;
  EXPECT_EQ(GREEN3C(KernelSetupC{m.k2, kAlpha, m.md, m.table, m.kc, m.ep, m.ec, m.eco, kEps},
                    KernelPair6{1, 0.5, 1e-6, 1e-6, 1, 1, 1, 1, 0, 0}, v6),
            status::kKernelSeriesCap);
  const RealMedium r(0.05);
  KernelValues4 v4;
  EXPECT_EQ(GREEN1R(KernelSetupR{r.k2, kAlpha, r.md, r.table, r.kc, r.ep, r.ec, r.eco, kEps},
                    KernelPair4{1, kNaN, 0.1, 0, 0, 0, 0}, v4),
            status::kKernelNonFinite);
  const KernelSetupR rs{r.k2, kAlpha, r.md, r.table, r.kc, r.ep, r.ec, r.eco, kEps};
  EXPECT_EQ(RAYLEIGHSERR(rs, KernelPair4{0, kNaN, 0.1, 0, 0, 0, 0}, 5, v4), status::kKernelNonFinite);
  EXPECT_EQ(RAYLEIGHSERR(rs, KernelPair4{0, 0.7, 0.1, 0, 0, 0, 0}, 5, v4), 0);
}

}  // namespace
}  // namespace grating
