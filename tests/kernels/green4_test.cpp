// Four-value kernels against independent references: a slow direct mode
// sum, a lattice sum of Hankel functions (Im kappa > 0), Ewald evaluations
// with forced, very different splittings, and finite differences.
// Errors are measured relative to max(1, |reference|): the values are O(1)
// and some of them pass through zero.
#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/kernels/green_fixture.hpp"

namespace grating {
namespace {

using namespace grating::test;
constexpr double kPi = std::numbers::pi;

TEST(Green4, WorkedExampleOnBothPaths) {
  const Medium m(5.3, 0.37, 60, 1e-12);
  EXPECT_NEAR(m.ep.d, 1.1320754717, 1e-10);
  // y = 0.9 takes the series, y = 0.5 the Ewald evaluation.
  struct Case { double y; cplx v1, v2; };
  const Case cases[] = {{0.9, {1.2556536733, -1.0244958962}, {-0.7357124326, 1.1040783582}},
                        {0.5, {0.9908103303, -2.1456030007}, {-1.0747537959, 0.5753090343}}};
  for (const Case& c : cases) {
    const KernelValues4 v = m.four(0.7, c.y, 0.3, 0.0, 0.45, 0.0);
    EXPECT_LE(std::abs(v(1) - c.v1), 1e-9) << c.y;
    EXPECT_LE(std::abs(v(2) - c.v2), 1e-9) << c.y;
  }
}

struct SeriesCase {
  cplx k2;
  double nu;
  int nsum;
};

// Both sides of the series/Ewald switch, real, complex and negative kappa^2,
// u != 0, evanescent order 0, orders beyond a short table.
const SeriesCase kSeriesCases[] = {
    {5.3, 0.37, 60},  {5.3, 2.37, 60},           {0.05, 0.3, 60},      {cplx(1.5, 2.5), 0.1, 60},
    {-3.0, 0.3, 60},  {cplx(7.3, 0.5), -1.2, 60}, {2.0, 0.37, 5},       {cplx(2.0, 0.01), 0.37, 5},
    {30.0, 0.5, 60},  {cplx(0.4, 0.0), -0.5, 60}, {cplx(60.0, 3.0), 0.2, 60}, {1e-4, 0.3, 60}};

TEST(Green4, AgreesWithDirectModeSumAcrossTheSwitch) {
  for (const SeriesCase& sc : kSeriesCases) {
    const Medium m(sc.k2, sc.nu, sc.nsum, 1e-13);
    const double q = m.complex() ? std::abs(sc.k2) : sc.k2.real();
    const double ySwitch = std::sqrt(-std::log(0.5e-13) / (20.0 * q));
    for (double f : {0.3, 0.8, 0.999, 1.001, 1.5, 3.0}) {
      double y = f * ySwitch;
      // The direct sum needs e^{-N y} small: for tiny kappa^2 (switch far out) take y = 3 f.
      if (y > 12.0) y = 3.0 * f;
      if (y < 0.02) continue;
      for (double dx : {0.7, -2.9, 3.5, -4.0, 0.0}) {
        const double cy1 = 0.3, cy2 = -0.8, cx1 = 0.45, cx2 = 1.1;
        const KernelValues4 v = m.four(dx, y, cy1, cy2, cx1, cx2);
        cplx ref[4];
        four_from_ref(mode_sum(sc.k2, sc.nu, dx, y), mode_sum(sc.k2, sc.nu, -dx, y), sc.nu, dx, cy1, cy2, cx1, cx2,
                      ref);
        for (int k = 0; k < 4; ++k)
          EXPECT_LE(rel_err(v.value[k], ref[k]), 1e-10)
              << "k2=" << sc.k2 << " nu=" << sc.nu << " y=" << y << " dx=" << dx << " value" << k + 1;
      }
    }
  }
}

TEST(Green4, SmallWaveNumbersHoldTheRunAccuracy) {
  // kappa^2 far below 1 with the run's accuracy 1e-8: every image above the
  // accuracy must be summed (images at z ~ 10 are of size 1e-6).
  for (double k2 : {1e-4, 0.05}) {
    const Medium m(k2, 0.3, 60, 1e-8);
    for (double y : {1.0, 2.0}) {
      for (double dx : {0.7, -2.5, 3.0}) {
        const KernelValues4 v = m.four(dx, y, 0.3, 0.2, 0.4, 0.1);
        cplx ref[4];
        four_from_ref(mode_sum(k2, 0.3, dx, y), mode_sum(k2, 0.3, -dx, y), 0.3, dx, 0.3, 0.2, 0.4, 0.1, ref);
        for (int k = 0; k < 4; ++k) EXPECT_LE(rel_err(v.value[k], ref[k]), 1e-8) << k2 << " " << y << " " << dx;
      }
    }
  }
}

TEST(Green4, AgreesWithHankelLatticeSumForAbsorbingMedia) {
  // Im kappa > 0: the image sum of H0 converges fast, also at y = 0.
  for (cplx k2 : {cplx(1.5, 2.5), cplx(7.3, 3.0), cplx(-3.0, 2.0), cplx(0.3, 1.0)}) {
    const Medium m(k2, 0.27, 60, 1e-13);
    for (double y : {0.0, 1e-3, 0.2, 0.6}) {
      for (double dx : {0.4, -1.3, 3.0, -3.1, 6.0}) {
        const double cy1 = -0.6, cy2 = 0.25, cx1 = 0.9, cx2 = 0.5;
        const KernelValues4 v = m.four(dx, y, cy1, cy2, cx1, cx2);
        cplx ref[4];
        four_from_ref(hankel_lattice(k2, 0.27, dx, y), hankel_lattice(k2, 0.27, -dx, y), 0.27, dx, cy1, cy2, cx1,
                      cx2, ref);
        for (int k = 0; k < 4; ++k)
          EXPECT_LE(rel_err(v.value[k], ref[k]), 1e-10) << k2 << " y=" << y << " dx=" << dx << " value" << k + 1;
      }
    }
  }
}

// Media whose images beyond 2 pi fall below the accuracy (a metal at
// lambda = period, kappa = 0.22 + 6.71i, and two others near the reach's
// limit) take the direct lattice sum of Hankel functions at every offset.
// Checked against the Ewald splitting forced at every offset (y = 0 and
// near pairs) and the slow direct mode sum (y > 0), on both sides of the
// series switch, across the image wrap, and at the run's two accuracies.
TEST(Green4, StronglyAbsorbingMediaAgreeWithEwaldAndModeSums) {
  struct AbsorbingCase {
    cplx kappa;
    double nu, eps, tol;
  };
  const AbsorbingCase cases[] = {{{0.22, 6.71}, 0.5, 1e-8, 1e-8},   {{0.22, 6.71}, 0.5, 1e-13, 1e-11},
                                 {{0.1, 3.7}, -1.3, 1e-8, 1e-8},    {{2.0, 8.0}, 0.27, 1e-13, 1e-11},
                                 {{-0.5, 5.4}, 0.37, 1e-13, 1e-11}};
  for (const AbsorbingCase& c : cases) {
    const cplx k2 = c.kappa * c.kappa;
    const Medium m(k2, c.nu, 60, c.eps);
    const double ySwitch = std::sqrt(-std::log(0.5 * c.eps) / (20.0 * std::abs(k2)));
    for (double y : {0.0, 1e-6, 1e-3, 0.05, 0.5 * ySwitch, 1.01 * ySwitch, 0.6, 2.5, 4.5}) {
      for (double dx : {0.4, -1.3, 3.0, -3.1, 3.2, 6.0, -6.2, 0.0}) {
        if (dx == 0.0 && y == 0.0) continue;
        const double cy1 = -0.6, cy2 = 0.25, cx1 = 0.9, cx2 = 0.5;
        const KernelValues4 v = m.four(dx, y, cy1, cy2, cx1, cx2);
        KernelValues4 ew{};
        ASSERT_EQ(
            EWALD1C(KernelSetupC{k2, 0.0, m.kc.upper, m.ctable(), m.kc.upperConstants, m.epc, m.ec, m.ecoc, m.eps},
                    m.nu, KernelPair4{1, dx, y, cy1, cy2, cx1, cx2}, ew),
            0);
        cplx ref[4] = {};
        if (y >= 0.05)
          four_from_ref(mode_sum(k2, c.nu, dx, y), mode_sum(k2, c.nu, -dx, y), c.nu, dx, cy1, cy2, cx1, cx2, ref);
        for (int k = 0; k < 4; ++k) {
          // The Ewald splitting loses accuracy far from the line y = 0.
          if (y < 1.0) {
            EXPECT_LE(rel_err(v.value[k], ew.value[k]), c.tol)
                << c.kappa << " y=" << y << " dx=" << dx << " value" << k + 1 << " (Ewald)";
          }
          if (y >= 0.05) {
            EXPECT_LE(rel_err(v.value[k], ref[k]), c.tol)
                << c.kappa << " y=" << y << " dx=" << dx << " value" << k + 1 << " (mode sum)";
          }
        }
      }
    }
  }
}

// The image sum takes its wave number and reach from the Ewald records
// when they were set up for the call's kappa^2 and accuracy, and forms its
// own otherwise: records that match nothing (imageEps NaN), records of
// another accuracy or of another kappa^2 give the same bits as the records
// of the call.
TEST(Green4, ImageSumTakesItsReachFromMatchingRecordsOnly) {
  const cplx k2 = cplx(0.22, 6.71) * cplx(0.22, 6.71);
  for (double eps : {1e-8, 1e-13}) {
    const Medium m(k2, 0.5, 60, eps);
    EwaldParamsComplex none = m.epc, other = m.epc, shifted = m.epc;
    none.imageEps = std::numeric_limits<double>::quiet_NaN();
    other.imageEps = eps == 1e-8 ? 1e-13 : 1e-8;  // a reach for the other accuracy
    other.imageReach = image_reach(cplx(m.epc.kappaRe, m.epc.kappaIm), other.imageEps);
    shifted.imageK2Re += 1.0;  // records of another medium
    shifted.kappaRe = 0.0;
    for (double y : {0.0, 1e-3, 0.5}) {
      for (double dx : {0.4, -3.1, 6.0}) {
        if (dx == 0.0 && y == 0.0) continue;
        const KernelValues4 v = m.four(dx, y, -0.6, 0.25, 0.9, 0.5);
        for (const EwaldParamsComplex* ep : {&none, &other, &shifted}) {
          KernelValues4 w{};
          ASSERT_EQ(GREEN1C(KernelSetupC{k2, m.kc.alpha, m.kc.upper, m.ctable(), m.kc.upperConstants, *ep, m.ec, m.ecoc,
                                         m.eps},
                            KernelPair4{1, dx, y, -0.6, 0.25, 0.9, 0.5}, w),
                    0);
          for (int k = 0; k < 4; ++k) EXPECT_EQ(v.value[k], w.value[k]) << eps << " " << y << " " << dx << " " << k;
        }
      }
    }
  }
}

TEST(Green4, StronglyAbsorbingMediumAtACoincidentImageTakesTheEwaldLimits) {
  // The image j = 1 of dx = 2 pi - 2e-6 lies within the coincidence radius
  // (E^2 r^2 below 1e-10): the splitting's own coincident terms hold there,
  // exactly as forced.
  const cplx k2 = cplx(0.22, 6.71) * cplx(0.22, 6.71);
  const Medium m(k2, 0.5, 60, 1e-8);
  for (int piece : {0, 1}) {
    const double dx = 2.0 * kPi - 2e-6, y = 1e-7;
    const KernelValues4 v = m.four(dx, y, 0.3, 0.2, 1.0, 1.0, piece);
    KernelValues4 ew{};
    ASSERT_EQ(EWALD1C(KernelSetupC{k2, 0.0, m.kc.upper, m.ctable(), m.kc.upperConstants, m.epc, m.ec, m.ecoc, m.eps},
                      m.nu, KernelPair4{piece, dx, y, 0.3, 0.2, 1.0, 1.0}, ew),
              0);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(std::isfinite(std::abs(v.value[k]))) << piece << " value" << k + 1;
      EXPECT_EQ(v.value[k], ew.value[k]) << piece << " value" << k + 1;
    }
  }
}

TEST(Green4, StronglyAbsorbingMediumAtAHugeOffsetEndsWithTheImageCap) {
  // No fill makes such an offset; the kernel answers it as the splitting
  // does, with the image cap's status, and never indexes that many images.
  const cplx k2 = cplx(0.22, 6.71) * cplx(0.22, 6.71);
  const Medium m(k2, 0.5, 60, 1e-8);
  for (double dx : {1e12, -1e12, 1e300}) {
    KernelValues4 v{}, ew{};
    const int32_t st =
        GREEN1C(KernelSetupC{k2, m.kc.alpha, m.kc.upper, m.ctable(), m.kc.upperConstants, m.epc, m.ec, m.ecoc, m.eps},
                KernelPair4{1, dx, 0.0, 0.3, 0.2, 1.0, 1.0}, v);
    const int32_t stEwald =
        EWALD1C(KernelSetupC{k2, 0.0, m.kc.upper, m.ctable(), m.kc.upperConstants, m.epc, m.ec, m.ecoc, m.eps}, m.nu,
                KernelPair4{1, dx, 0.0, 0.3, 0.2, 1.0, 1.0}, ew);
    EXPECT_NE(st, 0) << dx;
    EXPECT_EQ(st, stEwald) << dx;
    EXPECT_TRUE(std::isnan(v(1).real())) << dx;
  }
}

// Ewald records of a real kappa^2 = a with a forced splitting parameter d.
void forced_splitting(double a, double s, double d, double eps, EwaldParams& p, EwaldCounts& n,
                      EwaldCoefficients& c) {
  EWALDINITR(a, s, p, n, c, eps);
  p.d = d;
  p.sqrtd = std::sqrt(d);
  p.ad = a * d;
  p.e2 = 0.25 / d;
  p.xmax = 60.0;  // every image that matters at all
  n.nmin = 6;
  double ci = 1.0;
  int i = 1;
  for (; i <= kEwaldMaxCoefficients; ++i) {
    c.c[i - 1] = ci *= p.ad / i;
    if (i * ci < 1e-3 * eps && i >= 6) break;
  }
  n.N = std::min(i, kEwaldMaxCoefficients);
}

TEST(Green4, IndependentOfTheSplittingParameter) {
  const double eps = 1e-14;
  for (double a : {5.3, 0.05, 1.7}) {
    const Medium m(a, 0.37, 60, eps);
    EwaldParams p1, p2;
    EwaldCounts n1, n2;
    EwaldCoefficients c1, c2;
    forced_splitting(a, 0.37, 0.3, eps, p1, n1, c1);
    forced_splitting(a, 0.37, std::min(9.0 / a, 8.0), eps, p2, n2, c2);
    for (double y : {0.0, 0.05, 0.3}) {
      for (double dx : {0.2, -1.9, 3.1}) {
        KernelValues4 v1{}, v2{};
        ASSERT_EQ(
            GREENMAT1R(KernelSetupR{a, m.alpha(), m.kc.upper, m.table.data(), m.kc.upperConstants, p1, n1, c1, eps},
                       KernelPair4{1, dx, y, 0.3, -0.7, 0.45, 0.2}, v1),
            0);
        ASSERT_EQ(
            GREENMAT1R(KernelSetupR{a, m.alpha(), m.kc.upper, m.table.data(), m.kc.upperConstants, p2, n2, c2, eps},
                       KernelPair4{1, dx, y, 0.3, -0.7, 0.45, 0.2}, v2),
            0);
        for (int k = 0; k < 4; ++k)
          EXPECT_LE(rel_err(v1.value[k], v2.value[k]), 1e-11) << a << " y=" << y << " dx=" << dx << " " << k + 1;
      }
    }
  }
}

TEST(Green4, DerivativeValuesMatchFiniteDifferences) {
  // Five-point differences of K = e^{i nu x} value1: truncation O(h^4) and
  // rounding O(1e-16/h) leave about 1e-11 at h = 1e-3.
  for (cplx k2 : {cplx(5.3), cplx(1.5, 2.5)}) {
    const Medium m(k2, 1.37, 60, 1e-14);
    auto K = [&](double x, double y) { return std::polar(1.0, m.nu * x) * m.four(x, y, 0, 0, 0, 0)(1); };
    const double h = 1e-3;
    for (double y : {0.15, 0.4}) {
      for (double dx : {0.6, -2.2}) {
        const cplx Kx = (K(dx - 2 * h, y) - 8.0 * K(dx - h, y) + 8.0 * K(dx + h, y) - K(dx + 2 * h, y)) / (12 * h);
        const cplx Ky = (K(dx, y - 2 * h) - 8.0 * K(dx, y - h) + 8.0 * K(dx, y + h) - K(dx, y + 2 * h)) / (12 * h);
        const double cy1 = 0.8, cx1 = -0.35;
        const KernelValues4 v = m.four(dx, y, cy1, 0.0, cx1, 0.0);
        const cplx ref = std::polar(1.0, -m.nu * dx) * (cy1 * Ky - cx1 * Kx);
        EXPECT_LE(rel_err(v(2), ref), 1e-9) << k2 << " " << y << " " << dx;
      }
    }
  }
}

// Next to a strongly graded corner the quadrature points come within a few
// hundred roundings of the coordinates (down to about 1e-13). There the
// kernel must still be its singular part plus a smooth rest: value 1 moves
// by 2 log(r/r0) from r0 = 1e-10 to r (the rest changes by O(r0)), value 2
// is 2 (c_y1 y - c_x1 x)/r^2 to relative O(r).
TEST(Green4, SingularTermsHoldAtRoundingScaleDistances) {
  for (cplx k2 : {cplx(5.3), cplx(1.5, 2.5)}) {
    const Medium m(k2, 0.37, 60, 1e-12);
    for (double phi : {0.3, 1.2, 2.9}) {
      const double c = std::cos(phi), s = std::sin(phi), cy1 = 0.6, cx1 = -0.8;
      const double r0 = 1e-10;
      const KernelValues4 v0 = m.four(r0 * c, r0 * s, cy1, 0.0, cx1, 0.0);
      for (double r : {1e-14, 5e-14, 4e-13, 1e-11}) {
        const KernelValues4 v = m.four(r * c, r * s, cy1, 0.0, cx1, 0.0);
        EXPECT_LE(std::abs(v(1) - v0(1) - 2.0 * std::log(r / r0)), 1e-8) << k2 << " " << phi << " " << r;
        const double pole = 2.0 * (cy1 * s - cx1 * c) / r;
        EXPECT_LE(std::abs(v(2) / pole - 1.0), 1e-9) << k2 << " " << phi << " " << r;
      }
    }
  }
}

TEST(Green4, ContinuousAcrossTheImageWrap) {
  for (cplx k2 : {cplx(5.3), cplx(1.5, 2.5)}) {
    const Medium m(k2, 0.81, 60, 1e-13);
    for (double edge : {kPi, -kPi}) {
      const KernelValues4 a = m.four(std::nextafter(edge, 0.0), 0.2, 0.3, 0.4, 0.5, 0.6);
      const KernelValues4 b = m.four(edge, 0.2, 0.3, 0.4, 0.5, 0.6);
      const KernelValues4 c = m.four(edge + (edge > 0 ? 1e-12 : -1e-12), 0.2, 0.3, 0.4, 0.5, 0.6);
      for (int k = 0; k < 4; ++k) {
        EXPECT_LE(rel_err(a.value[k], b.value[k]), 1e-10) << k2 << " " << edge;
        EXPECT_LE(rel_err(c.value[k], b.value[k]), 1e-10) << k2 << " " << edge;
      }
    }
  }
}

TEST(Green4, CoincidentImageAndPieceFlag) {
  const Medium m(5.3, 0.37, 60, 1e-12);
  // Offset 1e-7 along a tangent (1, 0.2): z ~ 2e-15, a coincident image.
  const double h = 1e-7, dx = h, y = 0.2 * h;
  const double cy1 = 1.0, cx1 = 0.2;   // source tangent
  const double cy2 = 1.0, cx2 = 0.23;  // observation tangent, slightly turned
  const KernelValues4 on = m.four(dx, y, cy1, cy2, cx1, cx2, 1);
  const KernelValues4 off = m.four(dx, y, cy1, cy2, cx1, cx2, 0);
  EXPECT_EQ(on(1), off(1));
  EXPECT_EQ(on(3), off(3));
  EXPECT_GT(std::abs(on(2) - off(2)), 1.0);
  EXPECT_GT(std::abs(on(4) - off(4)), 1.0);
  // Flag clear: the limit term is kt/(t . offset) = (cy1 cx2 - cy2 cx1)/(cy1 dx + cx1 y) times e^{-z}.
  const KernelValues4 para = m.four(dx, y, cy1, cy1, cx1, cx1, 0);  // parallel tangents: no limit term
  const double lim = (cy1 * cx2 - cy2 * cx1) / (cy1 * dx + cx1 * y);
  EXPECT_NEAR(std::abs(off(2) - para(2)), std::abs(lim), 1e-6 * std::abs(lim));
  // An offset normal to the source tangent has no limit along the curve: finite, no limit term.
  const KernelValues4 normal = m.four(-0.2 * h, h, 1.0, 1.0, 0.2, 0.23, 0);
  const KernelValues4 normalPara = m.four(-0.2 * h, h, 1.0, 1.0, 0.2, 0.2, 0);
  EXPECT_TRUE(std::isfinite(normal(2).real()) && std::isfinite(normal(2).imag()));
  EXPECT_LT(std::abs(normal(2) - normalPara(2)), 1e-6);
}

TEST(Green4, IncomingWaveCorrection) {
  // switch -1: propagating orders carry -e^{-i beta y}, on both paths.
  Medium m(5.3, 0.37, 60, 1e-13);
  m.kc.upper.switchWord = -1;
  for (double y : {0.3, 1.2}) {
    const double dx = 0.8, cy1 = 0.3, cy2 = 0.6, cx1 = -0.4, cx2 = 0.5;
    const KernelValues4 v = m.four(dx, y, cy1, cy2, cx1, cx2);
    cplx ref[4];
    four_from_ref(mode_sum(5.3, 0.37, dx, y, 4000, true), mode_sum(5.3, 0.37, -dx, y, 4000, true), 0.37, dx, cy1,
                  cy2, cx1, cx2, ref);
    for (int k = 0; k < 4; ++k) EXPECT_LE(rel_err(v.value[k], ref[k]), 1e-10) << y << " value" << k + 1;
  }
}

TEST(Green4, ReducedFormsMatchTheFullKernel) {
  const Medium m(5.3, 0.37, 60, 1e-12);
  for (double y : {0.3, 1.0}) {
    KernelValues4 full{}, two{}, ew{};
    ASSERT_EQ(GREENMAT1R(KernelSetupR{5.3, m.alpha(), m.kc.upper, m.table.data(), m.kc.upperConstants, m.ep, m.ec,
                                      m.eco, m.eps},
                         KernelPair4{1, 0.7, y, 0.3, 0.2, 0.45, 0.1}, full),
              0);
    two.value[2] = two.value[3] = cplx(-5, -5);
    ASSERT_EQ(
        GREEN1R(KernelSetupR{5.3, m.alpha(), m.kc.upper, m.table.data(), m.kc.upperConstants, m.ep, m.ec, m.eco, m.eps},
                KernelPair4{1, 0.7, y, 0.3, 0.2, 0.45, 0.1}, two),
        0);
    EXPECT_EQ(two(1), full(1));
    EXPECT_EQ(two(2), full(2));
    EXPECT_EQ(two(3), cplx(-5, -5));  // left as it was
    ASSERT_EQ(EWALD1R(KernelSetupR{5.3, 0.0, m.kc.upper, m.table.data(), m.kc.upperConstants, m.ep, m.ec, m.eco, m.eps},
                      m.nu, KernelPair4{1, 0.7, y, 0.3, 0.2, 0.45, 0.1}, ew),
              0);
    EXPECT_LE(rel_err(ew(1), full(1)), 1e-11);
    EXPECT_LE(rel_err(ew(2), full(2)), 1e-11);
  }
}

TEST(Green4, SameResultsFromOneAndEightThreads) {
  // A metal as well: its kernels take the lattice sum of Hankel functions.
  const Medium real(5.3, 0.37, 60, 1e-12), cx(cplx(1.5, 2.5), 0.1, 60, 1e-12),
      metal(cplx(0.22, 6.71) * cplx(0.22, 6.71), 0.5, 60, 1e-12);
  const int n = 400;
  auto fill = [&](int threads) {
    std::vector<cplx> out(12 * n);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < n; ++i) {
      const double dx = -6.0 + 12.0 * i / n, y = 0.01 + 1.5 * ((i * 37) % n) / n;
      const KernelValues4 a = real.four(dx, y, 0.3, 0.2, 0.45, 0.1);
      const KernelValues4 b = cx.four(dx, y, 0.3, 0.2, 0.45, 0.1);
      const KernelValues4 c = metal.four(dx, y, 0.3, 0.2, 0.45, 0.1);
      for (int k = 0; k < 4; ++k) {
        out[12 * i + k] = a.value[k];
        out[12 * i + 4 + k] = b.value[k];
        out[12 * i + 8 + k] = c.value[k];
      }
    }
    return out;
  };
  const auto one = fill(1), eight = fill(8);
  ASSERT_EQ(one.size(), eight.size());
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i], eight[i]) << i;
}

TEST(PieceTests, CornerBetween) {
  const int32_t rows[] = {3, 7};
  struct Case { int i, j; int expected; };
  for (Case c : {Case{2, 5, 1}, Case{5, 2, 1}, Case{2, 8, 0}, Case{4, 6, 0}, Case{3, 7, 0}, Case{4, 9, 1}}) {
    int32_t flag = -9;
    CORNERBETWEEN(flag, c.i, c.j, 1, 2, rows);
    EXPECT_EQ(flag, c.expected) << c.i << " " << c.j;
  }
  int32_t flag = -9;
  CORNERBETWEEN(flag, 1, 5, 1, 0, rows);
  EXPECT_EQ(flag, 0);
  // Stride: nodes 2 and 3 are rows 5 and 9 with stride 4: corner 7 between, 3 outside.
  CORNERBETWEEN(flag, 2, 3, 4, 2, rows);
  EXPECT_EQ(flag, 1);
}

TEST(PieceTests, SamePiece) {
  const double corners[] = {1.0, 4.0};
  struct Case { double t, s; int expected; };
  for (Case c : {Case{0.5, 5.0, 0}, Case{2.0, 5.0, 1}, Case{1.0, 2.0, 0}, Case{2.0, 3.0, 0}, Case{0.5, 2.0, 1},
                 Case{4.0 + 1e-17, 0.5, 0}}) {
    int32_t flag = -9;
    SAMEPIECE(flag, c.t, c.s, 2, corners);
    EXPECT_EQ(flag, c.expected) << c.t << " " << c.s;
  }
  int32_t flag = -9;
  SAMEPIECE(flag, 0.5, 5.0, 0, corners);
  EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace grating
