// A cornered profile slot for the tests of quelmara's corner quadrature and
// corner corrections: a lamellar ridge in a slot of its own record, its
// window curve, both media, the scratch of the corrections, and slow
// references: the slot's curve at any parameter, the kernels of a target
// node and a curve point in each of the forms the blocks use, and adaptive
// product integrals of a kernel with a cubic cardinal function.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

#include "assembly/lagrange3.hpp"
#include "coupled/geometry/coupled_setups.hpp"
#include "coupled/solver/corner_corrections.hpp"
#include "kernels/green.hpp"
#include "tests/assembly/graded_fixture.hpp"
#include "tests/assembly/quadrature_reference.hpp"

namespace grating::coupled::corner_testing {

using cplx = std::complex<double>;
using grating::testing::Kronrod;
using testing_graded::kPi;
using testing_graded::Media;
constexpr double kTwoPi = 2 * kPi;
inline const cplx kSentinel(-99.0, 77.0);

struct Pt {
  double x = 0, y = 0, xp = 0, yp = 0;
};

// The lamellar ridge {height, width, q, shift} (in periods) in the current
// slot of a record of its own, on n nodes, window half width m.
struct CornerSlot {
  int n, m;
  std::unique_ptr<CoupledProfiles> record = std::make_unique<CoupledProfiles>();
  SplineCurve spline;
  std::vector<double> table;
  std::unique_ptr<SlotWindowCurve> curve, down;
  std::vector<std::int32_t> interval;
  std::vector<double> tables;
  std::vector<cplx> values;
  CornerWork work;

  CornerSlot(int n_, int m_, double q, double height = 0.25, double width = 0.5, double shift = 0.0)
      : n(n_), m(m_), table(7 * static_cast<std::size_t>(n_)) {
    const double par[4] = {height, width, q, shift};
    double xt = 0, yh = 0, yl = 0;
    EXPECT_EQ(LAMELLARPROFILE(record->current, n, n, par, Mat1<double>(table.data(), n, 7), xt, yh, yl), 0);
    curve = std::make_unique<SlotWindowCurve>(*record, record->current, spline, kQuadCapacity);
    down = std::make_unique<SlotWindowCurve>(*record, record->current, spline, kQuadCapacityDown);
    scratch(8 * n);
  }
  // Fresh scratch with point capacity M; what lies past the window blocks
  // holds the sentinel.
  void scratch(int M) {
    const int w = 2 * m + 1;
    interval.assign(M, -7);
    tables.assign(3 * static_cast<std::size_t>(M), -7.0);
    values.assign(3 * static_cast<std::size_t>(M + w * w) + 50, kSentinel);
    if (M == 8 * n) {
      work = corner_work_in(n, interval.data(), tables.data(), values.data());
      return;
    }
    work.list = QuadPointList(M, tables.data(), tables.data() + M, interval.data(), tables.data() + 2 * M);
    work.PV = values.data();
    work.PK = work.PV + M;
    work.PT = work.PK + M;
    work.windows = work.PT + M;
  }
  // The entries of the scratch past the three window blocks.
  std::size_t window_end() const { return values.size() - 50; }
  const CornerTable& corners() const { return record->current.rec.corners; }
  double q() const { return record->current.q; }
  int corner(int k) const { return corners().node(k); }
  GradedFillSetup setup(const Media& md) const { return GradedFillSetup{md.kc, corners(), md.eps}; }

  // The curve at tau taken into [0, 2 pi) (the windows fold their points the
  // same way; the kernels carry the Bloch phase of the x offset).
  Pt at(double tau) const {
    double t = std::fmod(tau + 2 * kTwoPi, kTwoPi);
    Pt p;
    EXPECT_EQ(slot_point(*record, record->current, spline, t, q(), p.x, p.y, p.xp, p.yp), kPointOk) << tau;
    return p;
  }
  Pt node(int i) const {
    const std::size_t r = static_cast<std::size_t>(i - 1);
    return Pt{table[r], table[r + n], table[r + 2 * n], table[r + 3 * n]};
  }
  bool is_corner(int i) const {
    for (int k = 1; k <= corners().count; ++k)
      if (corner(k) == i) return true;
    return false;
  }
};

// The kernel forms of the blocks: four values with the source's tangent in
// the derivative (the double layer K of FILVK), four values with the
// target's (the adjoint K' of the second medium), six values (V, K, T).
enum class Form { kFourSource, kFourTarget, kSix };

// Value `value` of the kernel of `medium` (1 upper, 2 lower) between target
// node i (its tabulated tangent; the one-sided tangent of the point's side
// in a corner row) and the curve point at tau.
inline cplx kernel_value(const CornerSlot& f, const Media& md, int medium, Form form, int i, double tau, int value) {
  const bool lower = medium == 2;
  const KernelMedium& km = lower ? md.kc.lower : md.kc.upper;
  const KernelConstants& kk = lower ? md.kc.lowerConstants : md.kc.upperConstants;
  const cplx k2 = lower ? md.k2 : md.k1;
  const double* table = lower ? md.t2.data() : md.t1.data();
  const EwaldRecords& ew = lower ? md.ew2 : md.ew1;
  const double h = kTwoPi / f.n, ti = (i - 1) * h;
  const double tf = std::fmod(tau + 2 * kTwoPi, kTwoPi);
  Pt o = f.node(i);
  if (f.is_corner(i)) {
    double d = ti - tf;
    if (d > 2) d -= kTwoPi;
    if (d < -2) d += kTwoPi;
    const Pt side = f.at(d > 0 ? ti - 1e-11 : ti + 1e-11);
    o.xp = side.xp, o.yp = side.yp;
  }
  const Pt s = f.at(tau);
  const double dx = o.x - s.x, dy = o.y - s.y, sg = dy >= 0 ? 1.0 : -1.0;
  // Within 1e-9 of the target's parameter the kernel is left out: next to
  // a graded corner the curve point rounds onto the node (or its image one
  // period over), where the kernel is not defined, and the kernels slow
  // down by orders of magnitude at such distances; the piece left out of
  // an integral (about 1e-8 of a log-singular one) is far below what is
  // compared.
  const auto defined = [](cplx v) { return std::isfinite(v.real()) && std::isfinite(v.imag()) ? v : cplx(0.0); };
  double dt = ti - tf;
  dt -= kTwoPi * std::nearbyint(dt / kTwoPi);
  if (std::fabs(dt) < 1e-9 || (dx == 0 && dy == 0)) return 0.0;
  int32_t piece = 0;
  SAMEPIECE(piece, ti, tf, f.corners().count, f.corners().t.data());
  const bool cx = km.complexFlag == 1;
  const cplx* ctable = reinterpret_cast<const cplx*>(table);
  int st = 0;
  if (form == Form::kSix) {
    KernelValues6 v;
    st = cx ? GREEN3C(KernelSetupC{k2, md.kc.alpha, km, ctable, kk, ew.complex, ew.counts, ew.coeffsComplex, md.eps},
                      KernelPair6{piece, dx, dy, std::fabs(dy), sg * s.xp, sg * o.xp, s.xp, o.xp, s.yp, o.yp}, v)
            : GREEN3R(KernelSetupR{k2, md.kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, md.eps},
                      KernelPair6{piece, dx, dy, std::fabs(dy), sg * s.xp, sg * o.xp, s.xp, o.xp, s.yp, o.yp}, v);
    EXPECT_EQ(st, 0);
    return defined(v(value));
  }
  const Pt& P = form == Form::kFourSource ? s : o;  // the tangent of the derivative
  const Pt& Q = form == Form::kFourSource ? o : s;
  KernelValues4 v;
  st = cx ? GREEN1C(KernelSetupC{k2, md.kc.alpha, km, ctable, kk, ew.complex, ew.counts, ew.coeffsComplex, md.eps},
                    KernelPair4{piece, dx, std::fabs(dy), sg * P.xp, sg * Q.xp, P.yp, Q.yp}, v)
          : GREEN1R(KernelSetupR{k2, md.kc.alpha, km, table, kk, ew.real, ew.counts, ew.coeffs, md.eps},
                    KernelPair4{piece, dx, std::fabs(dy), sg * P.xp, sg * Q.xp, P.yp, Q.yp}, v);
  EXPECT_EQ(st, 0);
  return defined(v(value));
}

// (1/2 pi) int g(tau) d tau over [a, b], real and imaginary parts adaptively,
// split at the given points.
inline cplx adaptive(const std::function<cplx(double)>& g, double a, double b, const std::vector<long double>& cuts,
                     long double tol = 1e-10L) {
  auto part = [&](bool re) {
    return Kronrod::integrate(
        [&](long double t) {
          const cplx v = g(static_cast<double>(t));

          return static_cast<long double>(re ? v.real() : v.imag());
        },
        a, b, cuts, tol);
  };
  return cplx(static_cast<double>(part(true)), static_cast<double>(part(false))) / kTwoPi;
}

// The cuts of an integral over the curve: the target's parameter, the mesh
// nodes from lo to hi and the corners (also one period either side).
inline std::vector<long double> curve_cuts(const CornerSlot& f, double ti, int lo, int hi) {
  const double h = kTwoPi / f.n;
  std::vector<long double> cuts{ti};
  for (int k = lo; k <= hi; ++k) cuts.push_back(k * h);
  for (int k = 1; k <= f.corners().count; ++k)
    for (int s = -1; s <= 1; ++s) cuts.push_back(f.corners().t(k) + kTwoPi * s);
  return cuts;
}

// (1/2 pi) PV int L_j(tau) g(tau) d tau over the support of L_j, target node
// i taken at its image next to column j. With `cauchy` the integrand's
// Cauchy part c 2/(t_i - tau) (c = q in a corner row, 1 elsewhere) is
// taken off and its principal value against L_j added back from the
// symmetric form 2c (L_j(t_i - u) - L_j(t_i + u))/u, which is bounded.
inline cplx cardinal_entry(const CornerSlot& f, int i, int j, const std::function<cplx(double)>& g,
                           bool cauchy = false) {
  const double h = kTwoPi / f.n, tj = (j - 1) * h;
  double ti = (i - 1) * h;
  ti += kTwoPi * std::nearbyint((tj - ti) / kTwoPi);
  const double c = f.is_corner(i) ? f.q() : 1.0;
  auto L = [&](double t) { return LAGRANGE3(f.n, j, std::fmod(t + 2 * kTwoPi, kTwoPi)); };
  std::vector<long double> cuts = curve_cuts(f, ti, j - 3, j + 1);
  const cplx regular = adaptive(
      [&](double t) {
        const cplx z = cauchy ? cplx(c * 2.0 / (ti - t)) : cplx(0.0);
        return t == ti ? cplx(0.0) : L(t) * (g(t) - z);
      },
      tj - 2 * h, tj + 2 * h, cuts, 1e-8L);
  if (!cauchy) return regular;
  // PV over [tj - 2h, tj + 2h]: symmetric about ti out to r, then the rest.
  const double a = tj - 2 * h, b = tj + 2 * h;
  double pv = 0;
  if (ti > a && ti < b) {
    const double r = std::min(ti - a, b - ti);
    pv += static_cast<double>(Kronrod::integrate(
        [&](long double u) {
          const double uu = static_cast<double>(u);
          return uu == 0 ? 0.0L : static_cast<long double>(2 * c * (L(ti - uu) - L(ti + uu)) / uu);
        },
        0, r, {h, 2 * h, 3 * h}, 1e-12L));
    const double lo = ti - a > r ? a : ti + r, hi = ti - a > r ? ti - r : b;
    pv += static_cast<double>(Kronrod::integrate(
        [&](long double t) { return static_cast<long double>(2 * c * L(static_cast<double>(t)) / (ti - t)); }, lo, hi,
        {tj - h, tj, tj + h}, 1e-12L));
  } else {
    pv += static_cast<double>(Kronrod::integrate(
        [&](long double t) { return static_cast<long double>(2 * c * L(static_cast<double>(t)) / (ti - t)); }, a, b,
        {tj - h, tj, tj + h}, 1e-12L));
  }
  return regular + pv / kTwoPi;
}

inline std::size_t at(int i, int j, int ld) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(ld);
}

}  // namespace grating::coupled::corner_testing
