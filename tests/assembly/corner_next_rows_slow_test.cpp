// The rows next to a kinked corner's window (kKinkNextRows in
// assembly/corner_kink.hpp) of the windowed blocks V and D of the medium
// below, on the lamellar profile graded with q = 3, applied to a density
// with the kinks of the treated corners, against adaptive integrals of the
// same rows. The plain rule with the kink weights, which these rows had
// before, assumes a kernel smooth on the mesh scale at the corner; the first
// row past the window sees it vary across the corner within a mesh step or
// two, and the window's entries (kink basis, near-corner rule) come nearer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "assembly/corner_kink.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/log_weights.hpp"
#include "tests/assembly/cardinal_fixture.hpp"

namespace grating {
namespace {

using namespace cardinal_testing;

// |2 sin((tau - t_k)/2)|^beta_k at every treated corner times a smooth
// periodic factor, whose slope at the corners gives their legs different
// weights: the unknown (density times speed) of the medium below.
cplx kinked_density(const KinkTable& kt, const Fixture& f, double tau) {
  double kink = 1.0;
  for (const KinkedCorner& k : kt.corners) {
    const double tk = (k.node - 1) * 2 * kPi / f.N;
    kink *= std::pow(std::fabs(2 * std::sin(0.5 * (tau - tk))), k.beta);
  }
  return kink * cplx(1.0 + 0.4 * std::sin(tau) + 0.2 * std::cos(2 * tau), 0.3 * std::cos(tau));
}

struct Pair {
  cplx V, D;
};

// (1/2 pi) int K(x_i, tau) u(tau) d tau over one period centred on row i,
// values 1 and 2 of the lower medium's kernel, cut at the row and the
// corners.
Pair reference_row(const Fixture& f, const KinkTable& kt, int i) {
  const double h = 2 * kPi / f.N, ti = (i - 1) * h;
  std::vector<long double> cuts{ti};
  for (int k = 1; k <= f.corners.count; ++k)
    for (int s = -1; s <= 1; ++s) cuts.push_back(f.corners.t(k) + 2 * kPi * s);
  const auto part = [&](int value, bool re) {
    return Kronrod::integrate(
        [&](long double t) {
          const double tt = static_cast<double>(t);
          if (tt == ti) return 0.0L;
          const double tau = std::fmod(tt + 4 * kPi, 2 * kPi);
          const cplx v = kernel4_value(f, 2, i, tau, value) * kinked_density(kt, f, tau);
          return static_cast<long double>(re ? v.real() : v.imag());
        },
        ti - kPi, ti + kPi, cuts, 1e-11L);
  };
  const auto integral = [&](int value) {
    return cplx(static_cast<double>(part(value, true)), static_cast<double>(part(value, false))) / (2 * kPi);
  };
  return Pair{integral(1), integral(2)};
}

// The largest error of V and D over the two rows next to the window of the
// first treated corner: with the window's entries (now), and with the plain
// rule's (the fill's entries, as these rows had them before).
struct NextRowErrors {
  double V = 0, D = 0, plainV = 0, plainD = 0;
};

NextRowErrors next_row_errors(int N) {
  const int m = 4;
  Fixture f(N, m, 3.0);
  const KinkTable kt = kink_table(f.corners, N, 1, m);
  EXPECT_FALSE(kt.corners.empty());
  if (kt.corners.empty()) return {};
  CornerWindowCall c = f.medium(2);
  c.kinks = &kt;
  std::vector<double> wlog(N), work(log_weights_work_size(N));
  std::vector<cplx> wcot(N);
  EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data()), 0);
  const std::size_t NN = static_cast<std::size_t>(N) * N;
  std::vector<cplx> V(NN), D(NN);
  EXPECT_EQ(FILMATRIX1(2, N, NodeView{f.prof.table.data(), N, 1}, wlog.data(), {f.k1, f.k2, f.t1.data(), f.t2.data()},
                       V.data(), D.data(), f.ew2, f.setup),
            0);
  const std::vector<cplx> plainV = V, plainD = D;
  EXPECT_EQ(FILECK1ALL(c, 2, V.data(), D.data()), 0);
  scale_kink_columns(kt, V.data(), N, D.data(), N);

  // The unknown: the density with each treated corner's neighbours holding
  // their weight factors.
  std::vector<cplx> u(N);
  for (int j = 1; j <= N; ++j) u[j - 1] = kinked_density(kt, f, (j - 1) * 2 * kPi / N);
  for (const KinkedCorner& k : kt.corners)
    for (const int s : {-1, 1}) {
      u[wrap_node(N, k.node + s) - 1] *= k.factor;
      u[wrap_node(N, k.node + 2 * s) - 1] *= k.factor2;
    }

  NextRowErrors e;
  const int cn = kt.corners[0].node;
  for (const int side : {-1, 1}) {
    const int i = wrap_node(N, cn + side * (m + kKinkNextRows));
    cplx Vu = 0, Du = 0, pV = 0, pD = 0;
    for (int j = 1; j <= N; ++j) {
      const std::size_t at = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * N;
      Vu += V[at] * u[j - 1];
      Du += D[at] * u[j - 1];
      pV += plainV[at] * u[j - 1];
      pD += plainD[at] * u[j - 1];
    }
    const Pair r = reference_row(f, kt, i);
    e.V = std::max(e.V, std::abs(Vu - r.V));
    e.D = std::max(e.D, std::abs(Du - r.D));
    e.plainV = std::max(e.plainV, std::abs(pV - r.V));
    e.plainD = std::max(e.plainD, std::abs(pD - r.D));
  }
  return e;
}

TEST(CornerNextRows, WindowEntriesBringTheRowsNextToAKinkedCornerNearer) {
  // Measured: D 3.9e-6 and 2.6e-6 against the plain rule's 5.8e-5 and
  // 2.8e-5 at N = 160 and 320 (1.3e-6 against 1.3e-5 at 640); V 7.3e-6
  // and 1.2e-6 against 6.0e-6 and 1.6e-6. On the coarsest meshes (N = 80,
  // the window a ninth of the period) the plain rule is still the nearer.
  for (const int N : {160, 320}) {
    const NextRowErrors e = next_row_errors(N);
    std::printf("N %d rows next to the window: V %.2e (plain rule %.2e), D %.2e (plain rule %.2e)\n", N, e.V,
                e.plainV, e.D, e.plainD);
    EXPECT_LT(e.D, e.plainD / 5) << N;
    EXPECT_LT(e.V, 1.5 * e.plainV) << N;
  }
}

}  // namespace
}  // namespace grating
