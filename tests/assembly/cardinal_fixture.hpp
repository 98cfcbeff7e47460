// The set-up shared by the tests of the fills that expand the density in
// the cubic cardinal functions (corner windows, spline collocation): a
// profile set up as the process-wide profile, both media's kernel records,
// the point lists of a call, and adaptive integrals of a kernel against L_j.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "assembly/corner_windows.hpp"
#include "assembly/lagrange3.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/kernel_params.hpp"
#include "tests/assembly/quadrature_reference.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating::cardinal_testing {

using cplx = std::complex<double>;
using testing::Kronrod;
constexpr double kPi = std::numbers::pi;
inline const cplx kSentinel(-99.0, 77.0);

// A lamellar profile set up as the process-wide profile, both media's
// kernel records, and the work of the corner loops.
struct Fixture {
  int N, m;
  testing::SetUpProfile prof;
  KernelCommon kc;
  std::vector<double> t1, t2, kwork;
  EwaldRecords ew1, ew2;
  cplx k1, k2;
  double nu = 0.31, eps = 1e-13;
  CornerTable corners;
  std::vector<std::int32_t> panel;
  std::vector<double> tau, wV, wD;
  std::vector<cplx> G1, G2, G5, zmod;
  GradedFillSetup setup;
  CornerWindowCall call;

  Fixture(int n, int m_, double q, cplx kappa1 = 3.1, cplx kappa2 = cplx(5.2, 0.3))
      : Fixture(testing::lamellar(n, n, q), m_, kappa1, kappa2) {}
  // Any set-up profile of N = n nodes.
  Fixture(testing::SetUpProfile p, int m_, cplx kappa1 = 3.1, cplx kappa2 = cplx(5.2, 0.3))
      : N(p.N), m(m_), prof(std::move(p)), t1(640), t2(640), kwork(640), k1(kappa1), k2(kappa2),
        panel(8 * N), tau(8 * N), wV(8 * N), wD(8 * N), G1(8 * N), G2(8 * N), G5(8 * N),
        zmod(3 * (2 * m_ + 1) * (2 * m_ + 1) + 50, kSentinel), setup{kc, corners, eps} {
    EXPECT_EQ(prof.status, 0);
    profile_records() = *prof.rec;
    corners = prof.rec->corners;
    int32_t code = -1, nterms = 0;
    KERNPARAM(kc, true, nu, 1.0, {k1, k2}, {t1.data(), t2.data()}, {kwork.data(), 0, 80, eps}, code, nterms);
    EXPECT_EQ(code, 0);
    init(ew1, kc.upper, k1);
    init(ew2, kc.lower, k2);
    call.N = N;
    call.nodes = NodeView{prof.table.data(), N, 1};
    call.m = m;
    call.points = CornerPoints{8 * N, panel.data(), tau.data(), wV.data(), wD.data(), G1.data(), G2.data(), G5.data()};
    call.zmod = zmod.data();
    call.kappa1 = k1;
    call.kappa2 = k2;
    call.table1 = t1.data();
    call.table2 = t2.data();
    call.ewald = &ew1;
    call.setup = &setup;
  }
  void init(EwaldRecords& e, const KernelMedium& med, cplx k) const {
    if (med.complexFlag == 1) {
      EWALDINITC(k, nu, e.complex, e.counts, e.coeffsComplex, eps);
    } else {
      EWALDINITR(k.real(), nu, e.real, e.counts, e.coeffs, eps);
    }
  }
  CornerWindowCall medium(int which) {
    CornerWindowCall c = call;
    c.ewald = which == 2 ? &ew2 : &ew1;
    return c;
  }
  int w() const { return 2 * m + 1; }
  double q() const { return corners.refinement(1); }
  int corner(int k) const { return corners.node(k); }
};

struct Curve {
  double x = 0, y = 0, xp = 0, yp = 0;
};
inline Curve curve(double t, double q) {
  Curve c;
  t = std::fmod(t + 4 * kPi, 2 * kPi);
  EXPECT_EQ(PROFCURVE(t, q, c.x, c.y, c.xp, c.yp), 0);
  return c;
}

// (1/2 pi) int L_j(tau) f(tau) d tau over the support of L_j, cut at the
// row's node, the corners and the mesh nodes.
inline cplx cardinal_integral(const Fixture& f, int i, int j, const std::function<cplx(double)>& g) {
  const double h = 2 * kPi / f.N, tj = (j - 1) * h;
  double ti = (i - 1) * h;
  ti += 2 * kPi * std::nearbyint((tj - ti) / (2 * kPi));  // the row's image next to the column
  std::vector<long double> cuts{ti};
  for (int k = -2; k <= 2; ++k) cuts.push_back(tj + k * h);
  for (int k = 1; k <= f.corners.count; ++k)
    for (int s = -1; s <= 1; ++s) cuts.push_back(f.corners.t(k) + 2 * kPi * s);
  auto part = [&](bool re) {
    return Kronrod::integrate(
        [&](long double t) {
          const double tt = static_cast<double>(t);
          const cplx v = LAGRANGE3(f.N, j, std::fmod(tt + 4 * kPi, 2 * kPi)) * g(tt);
          return static_cast<long double>(re ? v.real() : v.imag());
        },
        tj - 2 * h, tj + 2 * h, cuts, 1e-10L);
  };
  return cplx(static_cast<double>(part(true)), static_cast<double>(part(false))) / (2 * kPi);
}

// Value `value` of medium med's four-value kernel for observation node i
// (its tabulated tangent) and the curve point at tau, with the normal of
// value 2 at the observation node for medium 2 and at tau for medium 1.
inline cplx kernel4_value(const Fixture& f, int med, int i, double tau, int value) {
  const KernelMedium& km = med == 2 ? f.kc.lower : f.kc.upper;
  const KernelConstants& kk = med == 2 ? f.kc.lowerConstants : f.kc.upperConstants;
  const cplx k2 = med == 2 ? f.k2 : f.k1;
  const double* table = med == 2 ? f.t2.data() : f.t1.data();
  const EwaldRecords& ew = med == 2 ? f.ew2 : f.ew1;
  const double h = 2 * kPi / f.N;
  const Curve o{f.call.nodes.x(i), f.call.nodes.y(i), f.call.nodes.xp(i), f.call.nodes.yp(i)};
  const Curve s = curve(tau, f.q());
  const Curve& P = med == 2 ? o : s;  // the tangent whose normal value 2 takes
  const Curve& Q = med == 2 ? s : o;
  const double dx = o.x - s.x, dy = o.y - s.y, sg = dy >= 0 ? 1.0 : -1.0;
  int32_t piece = 0;
  SAMEPIECE(piece, (i - 1) * h, std::fmod(tau + 4 * kPi, 2 * kPi), f.corners.count, f.corners.t.data());
  KernelValues4 v;
  const int st = km.complexFlag == 1
                     ? GREEN1C(KernelSetupC{k2, f.kc.alpha, km, reinterpret_cast<const cplx*>(table), kk, ew.complex,
                                            ew.counts, ew.coeffsComplex, f.eps},
                               KernelPair4{piece, dx, std::fabs(dy), sg * P.xp, sg * Q.xp, P.yp, Q.yp}, v)
                     : GREEN1R(KernelSetupR{k2, f.kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, f.eps},
                               KernelPair4{piece, dx, std::fabs(dy), sg * P.xp, sg * Q.xp, P.yp, Q.yp}, v);
  EXPECT_EQ(st, 0) << "row " << i << " tau " << tau;
  return v(value);
}

}  // namespace grating::cardinal_testing
