// Slow references of the fills of quelmara's profile slots: a profile
// y = lift + a sin t, smooth densities, and (1/2pi) times adaptive integrals
// of a kernel value against a density over the source curve.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "kernels/green.hpp"
#include "tests/assembly/graded_fixture.hpp"
#include "tests/assembly/quadrature_reference.hpp"

namespace grating::coupled {
namespace slot_testing {

using cplx = std::complex<double>;
using testing_graded::kPi;
using testing_graded::Media;
using grating::testing::Kronrod;

// The curve y = lift + a sin t, x = t.
struct Sine {
  double a, lift;
  double y(double t) const { return lift + a * std::sin(t); }
  double yp(double t) const { return a * std::cos(t); }
};

inline double density(double t) { return std::exp(std::cos(t)) * (1.0 + 0.3 * std::sin(2 * t)); }

// A point of a curve and its derivatives along the curve's parameter.
struct CurvePt {
  double x, y, xp, yp;
};
using CurveFn = std::function<CurvePt(double)>;

// -(1/2pi) * integral over the period of the source curve's parameter of
// value `which` of the kernel (observation o, source src(tau)) times
// w(tau), with the four-value kernel (source tangent in the derivative, or
// the observation's when `adjoint`) or the six-value one; real wave
// numbers. The integral is cut at t0, the observation's parameter when it
// lies on the source curve.
inline cplx reference(const Media& m, bool lower, bool six, int which, const CurvePt& o, double t0,
                      const CurveFn& src, double (*w)(double), bool adjoint = false) {
  const KernelMedium& km = lower ? m.kc.lower : m.kc.upper;
  const KernelConstants& kk = lower ? m.kc.lowerConstants : m.kc.upperConstants;
  const EwaldRecords& ew = lower ? m.ew2 : m.ew1;
  const double* table = lower ? m.t2.data() : m.t1.data();
  const double kappa = (lower ? m.k2 : m.k1).real();
  auto value = [&](long double tau) {
    const double s = static_cast<double>(tau);
    const CurvePt p = src(s);
    const double dx = o.x - p.x, dy = o.y - p.y, sg = dy >= 0 ? 1.0 : -1.0;
    cplx g;
    if (six) {
      KernelValues6 v;
      EXPECT_EQ(GREENMAT3R(KernelSetupR{kappa, m.kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, m.eps},
                           KernelPair6{0, dx, dy, sg * dy, sg * p.xp, sg * o.xp, p.xp, o.xp, p.yp, o.yp}, v),
                0);
      g = v(which);
    } else {
      // The tangent of the derivative first, then the other one.
      const CurvePt& P = adjoint ? o : p;
      const CurvePt& Q = adjoint ? p : o;
      KernelValues4 v;
      EXPECT_EQ(GREENMAT1R(KernelSetupR{kappa, m.kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, m.eps},
                           KernelPair4{0, dx, sg * dy, sg * P.xp, sg * Q.xp, P.yp, Q.yp}, v),
                0);
      g = v(which);
    }
    return g * w(s);
  };
  std::vector<long double> cuts{static_cast<long double>(t0)};
  const long double re = Kronrod::integrate([&](long double t) { return (long double)value(t).real(); }, 0,
                                            testing::kTwoPiL, cuts, 1e-12L);
  const long double im = Kronrod::integrate([&](long double t) { return (long double)value(t).imag(); }, 0,
                                            testing::kTwoPiL, cuts, 1e-12L);
  return -cplx(static_cast<double>(re), static_cast<double>(im)) / (2 * kPi);
}

// The same with observation at t0 on `obs` and source on `src`, both
// sinusoids parametrised by x.
inline cplx reference(const Media& m, bool lower, bool six, int which, const Sine& obs, double t0, const Sine& src,
                      double (*w)(double)) {
  return reference(m, lower, six, which, CurvePt{t0, obs.y(t0), 1.0, obs.yp(t0)}, t0,
                   [&src](double s) { return CurvePt{s, src.y(s), 1.0, src.yp(s)}; }, w);
}

// Row j of the block (leading dimension ld) applied to w at the n nodes.
inline cplx row_times(const std::vector<cplx>& A, int ld, int n, int j, double (*w)(double)) {
  cplx s = 0;
  for (int i = 1; i <= n; ++i) s += A[(j - 1) + static_cast<std::size_t>(i - 1) * ld] * w(2 * kPi * (i - 1) / n);
  return s;
}

inline double one(double) { return 1.0; }

// The largest entry difference of two blocks of one size.
inline double max_difference(const std::vector<cplx>& a, const std::vector<cplx>& b) {
  double d = 0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

}  // namespace slot_testing
}  // namespace grating::coupled
