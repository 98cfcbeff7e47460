// The rows next to a corner of the windowed graded-mesh blocks V and D of
// both media (medium 1: the double layer, normal at the source, with the
// corner term; medium 2: its adjoint, normal at the observation node, with
// the corner's sine term), applied to a smooth periodic density on the
// graded lamellar profile (q = 3), against adaptive Gauss-Kronrod integrals
// of the same rows. The two forms of the double layer err alike: the faster
// convergence of a direct formulation (quelmara's profiles above another,
// whose unknowns are the field's trace and normal derivative) over the
// single-layer density of the medium below (ostrelin's interfaces,
// quelmara's lowest profile) does not come from the windows of either
// block: that density itself behaves like |t - t_c|^(2q/3 - 1) next to a
// convex corner (its extension above the profile solves a Dirichlet problem
// in the 270 degree wedge there), and the graded mesh resolves it to
// O(N^(-2q/3)).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "assembly/cardinal_rows.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/log_weights.hpp"
#include "tests/assembly/cardinal_fixture.hpp"

namespace grating {
namespace {

using namespace cardinal_testing;

// A smooth periodic trace (the blocks act on densities with the Bloch phase taken off).
cplx trace(double x, double y) {
  return cplx(1.0 + 0.5 * std::cos(x) + 0.3 * y + 0.2 * y * y, 0.4 * std::sin(x) - 0.1 * y);
}

enum Density { kTrace, kTraceTimesSpeed };

cplx density(const Fixture& f, double tau, Density d) {
  const Curve c = curve(tau, f.q());
  cplx u = trace(c.x, c.y);
  if (d == kTraceTimesSpeed) u *= std::hypot(c.xp, c.yp);
  return u;
}

// Adaptive 7/15 Gauss-Kronrod of a pair of complex values on [a, b].
struct Pair {
  cplx a, b;
};
template <class F>
Pair kronrod(const F& f, double a, double b, double tol, int depth) {
  static const double xk[8] = {0.991455371120812639, 0.949107912342758525, 0.864864423359769073, 0.741531185599394440,
                               0.586087235467691130, 0.405845151377397167, 0.207784955007898468, 0.0};
  static const double wk[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184, 0.140653259715525919,
                               0.169004726639267903, 0.190350578064785410, 0.204432940075298892, 0.209482141084727828};
  static const double wg[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945, 0.417959183673469388};
  const double c = 0.5 * (a + b), r = 0.5 * (b - a);
  const Pair fc = f(c);
  Pair k{wk[7] * fc.a, wk[7] * fc.b}, g{wg[3] * fc.a, wg[3] * fc.b};
  for (int i = 0; i < 7; ++i) {
    const Pair l = f(c - r * xk[i]), u = f(c + r * xk[i]);
    k.a += wk[i] * (l.a + u.a);
    k.b += wk[i] * (l.b + u.b);
    if (i % 2 == 1) {
      g.a += wg[i / 2] * (l.a + u.a);
      g.b += wg[i / 2] * (l.b + u.b);
    }
  }
  k.a *= r, k.b *= r, g.a *= r, g.b *= r;
  const double err = std::max(std::abs(k.a - g.a), std::abs(k.b - g.b));
  if (depth >= 30 || err <= tol * (b - a) + 1e-15) return k;
  const Pair L = kronrod(f, a, c, tol, depth + 1), R = kronrod(f, c, b, tol, depth + 1);
  return Pair{L.a + R.a, L.b + R.b};
}

// (1/2 pi) int K(x_i, tau) u(tau) d tau over one period centred on the row,
// values 1 and 2 of medium med's kernel, cut at the row and the corners.
Pair reference_row(const Fixture& f, int med, int i, Density d) {
  const double h = 2 * kPi / f.N, ti = (i - 1) * h;
  std::vector<double> cuts{ti - kPi, ti, ti + kPi};
  for (int k = 1; k <= f.corners.count; ++k)
    for (int s = -1; s <= 1; ++s) {
      const double t = f.corners.t(k) + 2 * kPi * s;
      if (t > ti - kPi + 1e-15 && t < ti + kPi - 1e-15 && std::fabs(t - ti) > 1e-15) cuts.push_back(t);
    }
  std::sort(cuts.begin(), cuts.end());
  const auto g = [&](double tt) {
    if (tt == ti) return Pair{0.0, 0.0};
    const double tau = std::fmod(tt + 4 * kPi, 2 * kPi);
    const cplx u = density(f, tau, d);
    return Pair{kernel4_value(f, med, i, tau, 1) * u, kernel4_value(f, med, i, tau, 2) * u};
  };
  Pair s{0.0, 0.0};
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const Pair p = kronrod(g, cuts[k], cuts[k + 1], 1e-10, 0);
    s.a += p.a;
    s.b += p.b;
  }
  return Pair{s.a / (2 * kPi), s.b / (2 * kPi)};
}

struct RowErrors {
  double V = 0, D = 0, Dc = 0;
  int iV = 0, iD = 0;
};

RowErrors row_errors(int N, double q, int med, Density d, bool windows, int reach) {
  Fixture f(N, 4, q);
  CornerWindowCall c = f.medium(med);
  std::vector<double> wlog(N), work(log_weights_work_size(N));
  std::vector<cplx> wcot(N);
  EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data()), 0);
  std::vector<cplx> V(N * N), D(N * N);
  EXPECT_EQ(FILMATRIX1(med, N, NodeView{f.prof.table.data(), N, 1}, wlog.data(),
                       {f.k1, f.k2, f.t1.data(), f.t2.data()}, V.data(), D.data(), med == 2 ? f.ew2 : f.ew1, f.setup),
            0);
  if (windows) {
    EXPECT_EQ(FILECK1ALL(c, med, V.data(), D.data()), 0);
  }
  std::vector<cplx> u(N);
  for (int j = 1; j <= N; ++j) u[j - 1] = density(f, (j - 1) * 2 * kPi / N, d);
  RowErrors e;
  const int cn = f.corners.node(2);
  const int rows = 2 * reach + 1;
  std::vector<Pair> ref(rows);
#pragma omp parallel for schedule(dynamic, 1)
  for (int r = 0; r < rows; ++r) ref[r] = reference_row(f, med, cn - reach + r, d);
  for (int i = cn - reach; i <= cn + reach; ++i) {
    cplx Vu = 0, Du = 0;
    for (int j = 1; j <= N; ++j) {
      Vu += V[(i - 1) + (j - 1) * N] * u[j - 1];
      Du += D[(i - 1) + (j - 1) * N] * u[j - 1];
    }
    const Pair& rf = ref[i - cn + reach];
    const double ev = std::abs(Vu - rf.a), ed = std::abs(Du - rf.b);
    if (i == cn) {
      e.Dc = ed;
      continue;
    }
    if (ev > e.V) {
      e.V = ev;
      e.iV = i - cn;
    }
    if (ed > e.D) {
      e.D = ed;
      e.iD = i - cn;
    }
  }
  return e;
}

// Run by hand while the corner rules are worked on
// (--gtest_also_run_disabled_tests): its adaptive reference integrates every
// row to full accuracy and takes many minutes, too long for every build.
TEST(CornerRows, DISABLED_DirectAndAdjointDoubleLayerRowsErrAlike) {
  const int N = 160;
  const RowErrors direct = row_errors(N, 3.0, 1, kTrace, true, 4), adjoint = row_errors(N, 3.0, 2, kTrace, true, 4);
  std::printf("N %d rows within 4 of a corner: V %.2e / %.2e, D %.2e (direct) / %.2e (adjoint)\n", N, direct.V,
              adjoint.V, direct.D, adjoint.D);
  // Measured (rows within 12 of the corner, N = 80, 160, 320): direct D
  // 1.4e-3, 4.1e-4, 9.5e-5, adjoint D 1.2e-3, 3.5e-4, 7.6e-5.
  EXPECT_LT(adjoint.D, 3 * direct.D);
  EXPECT_LT(direct.D, 3 * adjoint.D);
  EXPECT_LT(direct.D, 2e-3);
}

}  // namespace
}  // namespace grating
