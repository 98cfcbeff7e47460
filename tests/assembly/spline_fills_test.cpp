// The spline-collocation fills on a sinusoid and a lamellar profile: entries
// against adaptive integrals of the kernel against the cubic cardinal
// function (near the diagonal, far from it and across the seam); the
// corner terms of the diagonal; the corner flags; 1 and 8 threads; a rule
// that needs more points than the lists hold.
#include "assembly/spline_fills.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "assembly/body_fills.hpp"
#include "assembly/near_quadrature.hpp"
#include "assembly/perfect_assembly.hpp"
#include "assembly/system_assembly.hpp"
#include "common/status_codes.hpp"
#include "tests/assembly/cardinal_fixture.hpp"
#include "tests/assembly/circle_eigenvalues.hpp"

namespace grating {
namespace {

using namespace cardinal_testing;

// The free-space fill of a body's interior, kappa^2 = the fixture's k2.
constexpr int kBody = 4;

// The blocks of one medium's fill on fresh N x N arrays holding the
// sentinel: V, D and T of medium 1 (FILSPLINE3), V and D of `medium`
// (FILSPLINE1) or of a body's interior (kBody, FILHANKSPLINE1).
struct Blocks {
  std::vector<cplx> V, D, T;
  std::unique_ptr<bool[]> flags;
  int st = 99;
  Blocks(Fixture& f, int fill, int medium = 1) {
    const std::size_t n2 = static_cast<std::size_t>(f.N) * f.N;
    V.assign(n2, kSentinel), D = V, T = V;
    flags = std::make_unique<bool[]>(static_cast<std::size_t>(f.N));
    if (fill == 3) {
      st = FILSPLINE3(f.medium(1), V.data(), D.data(), T.data(), flags.get());
    } else if (fill == kBody) {
      st = FILHANKSPLINE1(f.medium(2), f.k2, V.data(), D.data());
    } else {
      st = FILSPLINE1(f.medium(medium), medium, V.data(), D.data());
    }
  }
  cplx v(const Fixture& f, int i, int j) const { return V[static_cast<std::size_t>(i - 1 + (j - 1) * f.N)]; }
  cplx d(const Fixture& f, int i, int j) const { return D[static_cast<std::size_t>(i - 1 + (j - 1) * f.N)]; }
};

// The largest relative error of V and D entries (i, j) of both media
// against adaptive integrals of the kernel against L_j. Rows are no corner
// rows. The rule integrates the touching intervals of a row only to a few
// 1e-4 of an entry at any N, so this catches a column taken from the wrong
// side of the seam, an interval counted twice or a wrong tangent (errors
// of the size of the entry), not the rule's own accuracy, which the whole
// computations measure.
double entry_error(Fixture& f, const std::vector<std::pair<int, int>>& entries) {
  double worst = 0;
  for (int med : {1, 2}) {
    const Blocks b(f, 1, med);
    EXPECT_EQ(b.st, 0);
    for (const auto& ij : entries) {
      const int i = ij.first, j = ij.second;  // plain names: the lambdas below capture them
      const cplx rv = cardinal_integral(f, i, j, [&](double t) { return kernel4_value(f, med, i, t, 1); });
      const cplx rd = cardinal_integral(f, i, j, [&](double t) { return kernel4_value(f, med, i, t, 2); });
    worst = std::max({worst, std::abs(b.v(f, i, j) - rv) / std::abs(rv),
                        std::abs(b.d(f, i, j) - rd) / std::max(std::abs(rd), 1e-3)});
    }
  }
  return worst;
}

TEST(SplineFills, EntriesAgainstAdaptiveIntegrals) {
  for (int N : {40, 80}) {
    // One fixture at a time: each sets up the process-wide profile.
    const double es = entry_error(*std::make_unique<Fixture>(testing::sinusoid(N), 0),
                                  {{5, 6}, {5, 3}, {5, 4}, {5, 7}, {5, 12}, {2, N}, {N - 1, 2}, {N / 2 + 3, 3}});
    const double ec = entry_error(*std::make_unique<Fixture>(N, 0, 2.0), {{5, 12}, {N / 2 + 3, 3}});
    std::printf("N %d: sinusoid %.2e  lamellar %.2e\n", N, es, ec);
    EXPECT_LT(es, 1e-3);
    EXPECT_LT(ec, 2e-3);
  }
}

// Rows of V and D applied to the nodal values phi_k of a smooth density,
// against the adaptive integral of the kernel times the density's cubic
// interpolant sum_k phi_k L_k over the whole period (rows next to the
// seam and inside). Single entries keep an error of a few 1e-4 of
// themselves at any N (a cardinal function changes on the scale of h, so
// the rule's short low-order panels see it as rough); in a row's sum
// against a smooth density these errors cancel down to what the rule makes
// of a smooth integrand, which falls fast while its orders rise with N. On
// the single layer the logarithm is what remains: the node's own two
// intervals integrate it far beyond the rule's order (with 3-point
// geometric sub-panels there, V erred by 9.0e-4, 6.7e-5, 2.1e-6, falling
// like h at large N); the low-order panels next to them leave about 2e-7
// at N = 160.
struct RowErrors {
  double v = 0, d = 0;  // largest error relative to the largest reference
};
RowErrors row_errors(Fixture& f, const std::vector<int>& rows) {
  const int N = f.N;
  const double h = 2 * kPi / N;
  std::vector<cplx> phi(static_cast<std::size_t>(N));
  for (int k = 1; k <= N; ++k) {
    const double t = (k - 1) * h;
    phi[static_cast<std::size_t>(k - 1)] = cplx(std::cos(t) + 0.4, 0.7 * std::sin(2 * t));
  }
  auto interpolant = [&](double t) {
    const int m = std::min(static_cast<int>(t / h), N - 1);  // t in [0, 2 pi)
    cplx s = 0;
    for (int d = 0; d < 4; ++d) {
      const int k = (m + d - 1 + N) % N + 1;
      s += phi[static_cast<std::size_t>(k - 1)] * LAGRANGE3(N, k, t);
    }
    return s;
  };
  double err[2] = {0, 0}, size[2] = {0, 0};
  for (int med : {1, 2}) {
    const Blocks b(f, 1, med);
    EXPECT_EQ(b.st, 0);
    for (int i : rows) {
      const double ti = (i - 1) * h;
      std::vector<long double> cuts;
      for (int k = 1; k < N; ++k) cuts.push_back(ti + k * h);
      for (int value : {1, 2}) {
        auto part = [&, i = i](bool re) {
          return Kronrod::integrate(
              [&](long double t) {
                double tau = std::fmod(static_cast<double>(t), 2 * kPi);
                // The singular point itself, which the rounding of t may hit.
                if (std::fabs(tau - ti) < 1e-14 || 2 * kPi - tau < 1e-14) return 0.0L;
                const cplx v = interpolant(tau) * kernel4_value(f, med, i, tau, value);
                return static_cast<long double>(re ? v.real() : v.imag());
              },
              ti, ti + 2 * kPi, cuts, 1e-11L);
        };
        const cplx ref = cplx(static_cast<double>(part(true)), static_cast<double>(part(false))) / (2 * kPi);
        cplx sum = 0;
        for (int k = 1; k <= N; ++k)
          sum += (value == 1 ? b.v(f, i, k) : b.d(f, i, k)) * phi[static_cast<std::size_t>(k - 1)];
        err[value - 1] = std::max(err[value - 1], std::abs(sum - ref));
        size[value - 1] = std::max(size[value - 1], std::abs(ref));
      }
    }
  }
  return {err[0] / size[0], err[1] / size[1]};
}

TEST(SplineFills, RowsAgainstASmoothDensity) {
  // Measured: V 5.6e-5, 2.3e-5, 2.1e-7 and D 2.7e-6, 1.3e-7, 1.4e-8.
  const struct {
    int N;
    double v, d;
  } cases[] = {{40, 2e-4, 1e-5}, {80, 4e-5, 4e-7}, {160, 6e-7, 4e-8}};
  for (const auto& c : cases) {
    const int N = c.N;
    const RowErrors e = row_errors(*std::make_unique<Fixture>(testing::sinusoid(N), 0), {1, 2, N / 2 + 3, N});
    std::printf("N %d: V %.2e  D %.2e\n", N, e.v, e.d);
    EXPECT_LT(e.v, c.v) << N;
    EXPECT_LT(e.d, c.d) << N;
  }
}

// Corner terms of the diagonal: FILSPLINE3 and medium 1 add theta, medium
// 2 with q >= 2 takes off sin(theta pi/q)/sin(pi/q), below 2 replaces the
// entry by the sub-point extrapolation, which does not depend on theta.
// Nothing else changes.
TEST(SplineFills, CornerTermsOfTheDiagonal) {
  for (double q : {2.0, 1.5, 3.0}) {
    for (int fill : {3, 1, kBody}) {
      // The body's free-space kernels on a closed quadrilateral (they take
      // no offsets below rounding, and a body's rules stop grading there).
      Fixture f = fill == kBody ? Fixture(testing::closed_polygon(24, 24, q), 0) : Fixture(24, 0, q);
      const int c = (f.corners.node(1) - 1) + 1;
      for (int med : {1, 2}) {
        if ((fill == 3 || fill == kBody) && med == 2) continue;
        f.corners.term(1) = 0.0;
        const Blocks b0(f, fill, med);
        f.corners.term(1) = -0.5;
        const Blocks b1(f, fill, med);
        ASSERT_EQ(b0.st, 0);
        ASSERT_EQ(b1.st, 0);
        const cplx shift = b1.d(f, c, c) - b0.d(f, c, c);
        // The body's interior takes the adjoint form of medium 2.
        const bool adjoint = med == 2 || fill == kBody;
        const double expected = !adjoint ? -0.5 : q >= 2 ? -std::sin(-0.5 * kPi / q) / std::sin(kPi / q) : 0.0;
        EXPECT_NEAR(std::abs(shift - expected), 0.0, 1e-14) << fill << " " << med << " q " << q;
        for (int i = 1; i <= f.N; ++i) {
          for (int j = 1; j <= f.N; ++j) {
            ASSERT_EQ(b1.v(f, i, j), b0.v(f, i, j));
            if (i != c || j != c) {
              ASSERT_EQ(b1.d(f, i, j), b0.d(f, i, j));
            }
          }
        }
        if (fill == 3) {
          EXPECT_EQ(b1.T, b0.T);
        }
      }
    }
  }
}

// FILSPLINE3 flags exactly the corner nodes; a sinusoid has none.
TEST(SplineFills, CornerFlags) {
  Fixture lam(40, 0, 2.0);
  const Blocks b(lam, 3);
  ASSERT_EQ(b.st, 0);
  std::vector<int> flagged, corners;
  for (int j = 1; j <= lam.N; ++j)
    if (b.flags[static_cast<std::size_t>(j - 1)]) flagged.push_back(j);
  for (int k = 1; k <= lam.corners.count; ++k) corners.push_back(lam.corners.node(k));
  EXPECT_EQ(flagged, corners);
  EXPECT_EQ(corners.size(), 4u);
  Fixture sin(testing::sinusoid(40), 0);
  const Blocks s(sin, 3);
  ASSERT_EQ(s.st, 0);
  for (int j = 0; j < sin.N; ++j) EXPECT_FALSE(s.flags[static_cast<std::size_t>(j)]);
}

// The kernel pass runs on the team; every store into the blocks is made on
// the calling thread in a fixed order, so any team gives the same bits.
TEST(SplineFills, OneAndEightThreadsAgree) {
  const int saved = omp_get_max_threads();
  for (double q : {1.5, 3.0}) {  // sub-point extrapolation and closed form
    Fixture body(testing::closed_polygon(32, 32, q), 0);
    omp_set_num_threads(1);
    const Blocks oneB(body, kBody);
    omp_set_num_threads(8);
    const Blocks eightB(body, kBody);
    Fixture f(32, 0, q);  // now the process-wide profile
    omp_set_num_threads(1);
    const Blocks one3(f, 3), one1(f, 1, 2);
    omp_set_num_threads(8);
    const Blocks eight3(f, 3), eight1(f, 1, 2);
    ASSERT_EQ(oneB.st, 0);
    ASSERT_EQ(eightB.st, 0);
    EXPECT_EQ(oneB.V, eightB.V);
    EXPECT_EQ(oneB.D, eightB.D);
    ASSERT_EQ(one3.st, 0);
    ASSERT_EQ(one1.st, 0);
    ASSERT_EQ(eight3.st, 0);
    ASSERT_EQ(eight1.st, 0);
    EXPECT_EQ(one3.V, eight3.V);
    EXPECT_EQ(one3.D, eight3.D);
    EXPECT_EQ(one3.T, eight3.T);
    EXPECT_EQ(one1.V, eight1.V);
    EXPECT_EQ(one1.D, eight1.D);
  }
  omp_set_num_threads(saved);
}

// A rule that needs more points than the lists hold ends the fill at that
// row with kNearQuadCapacity: the rows before it are complete (as with
// room enough), that row and the rest are zero, and no corner term has been
// added to them. Lists of 8N points are too short for N = 8.
TEST(SplineFills, CapacityFailureEndsTheFillAtItsRow) {
  Fixture f(40, 0, 3.0);
  const Blocks full(f, 3);
  ASSERT_EQ(full.st, 0);
  // The rows of the corner at node 1 and the rows next to corners need the
  // most points; find a row j > 1 whose rule does not fit a smaller list.
  int counts[41] = {};
  {
    const CornerPoints& P = f.call.points;
    const NearRule rule(P.M, P.tau, P.wV, P.panel, P.wD);
    for (int j = 1; j <= f.N; ++j) ASSERT_EQ(NEARQUAD(f.N, j, rule, counts[j]), 0);
  }
  int j0 = 2;
  while (j0 <= f.N && counts[j0] <= counts[1]) ++j0;
  const int limit = j0 <= f.N ? counts[j0] - 1 : counts[1] - 1;
  const int failing = j0 <= f.N ? j0 : 1;
  if (failing > 1) {
    ASSERT_GE(limit, *std::max_element(counts + 1, counts + failing));
  }
  f.call.points.M = limit;
  for (int fill : {3, 1}) {
    const Blocks cut(f, fill, 1);
    EXPECT_EQ(cut.st, kNearQuadCapacity) << fill;
    for (int j = 1; j <= f.N; ++j) {
      for (int i = 1; i <= f.N; ++i) {
        const cplx expected = i < failing ? full.v(f, i, j) : cplx(0.0);
        ASSERT_EQ(cut.v(f, i, j), expected) << i << " " << j;
        if (i >= failing) {
          ASSERT_EQ(cut.d(f, i, j), cplx(0.0));
        }
      }
    }
  }

  Fixture coarse(8, 0, 3.0);
  EXPECT_EQ(Blocks(coarse, 3).st, kNearQuadCapacity);
  EXPECT_EQ(Blocks(coarse, 1, 2).st, kNearQuadCapacity);
}


// The spline branch of both assemblies on the fixture's profile and media
// (wave-number scale 1, material factors kappa1^2 and kappa2^2): FILSYSTEM
// hands back D1 - I and T1 of FILSPLINE3 and D2 - I of FILSPLINE1, FILPERF
// [V | D - I] of FILSPLINE1 with medium 1. The scratch unit polled for
// cancellation is the console (always open).
struct Assemblies {
  Fixture& f;
  std::vector<cplx> S, V1, V2, D1, D2, T1;
  explicit Assemblies(Fixture& fx)
      : f(fx), S(std::max(4 * fx.N * fx.N, 38 * fx.N), kSentinel), V1(fx.N * fx.N), V2(fx.N * fx.N),
        D1(fx.N * fx.N), D2(fx.N * fx.N), T1(fx.N * fx.N) {}
  int system() {
    SystemAssembly a;
    a.spline = true;
    a.N = f.N;
    a.nodes = f.call.nodes;
    a.m = -1;
    a.q = 1.0;
    a.mat = {std::sqrt(f.k1), std::sqrt(f.k2), 1.0, 1.0, f.k1, f.k2, 1.0, 1.0};
    a.table1 = f.t1.data();
    a.table2 = f.t2.data();
    a.kernels = &f.kc;
    a.corners = &f.corners;
    a.eps = f.eps;
    a.S = S.data();
    a.S_size = static_cast<std::int64_t>(S.size());
    a.V1 = V1.data(), a.V2 = V2.data(), a.D1 = D1.data(), a.D2 = D2.data(), a.T1 = T1.data();
    a.scratch_unit = 6;
    return FILSYSTEM(a);
  }
  int perfect() {
    PerfectAssembly a;
    a.spline = true;
    a.N = f.N;
    a.nodes = f.call.nodes;
    a.m = -1;
    a.q = 1.0;
    a.m1 = f.k1;
    a.table1 = f.t1.data();
    a.table2 = f.t2.data();
    a.kernels = &f.kc;
    a.corners = &f.corners;
    a.eps = f.eps;
    a.work = S.data();
    a.work_size = static_cast<std::int64_t>(S.size());
    a.V = V1.data();
    a.D = T1.data();
    return FILPERF(a);
  }
};

TEST(SplineFills, AssembliesTakeTheSplineBranch) {
  Fixture f(24, 0, 3.0);
  // The assemblies set up their Ewald records from the split Bloch number
  // u + fraction, the fixture from nu: equal up to rounding.
  Assemblies a(f);
  ASSERT_EQ(a.system(), 0);
  const Blocks b3(f, 3), b1(f, 1, 2);
  for (int j = 1; j <= f.N; ++j) {
    for (int i = 1; i <= f.N; ++i) {
      const std::size_t e = static_cast<std::size_t>(i - 1 + (j - 1) * f.N);
      const double id = i == j ? 1.0 : 0.0;
      ASSERT_NEAR(std::abs(a.D1[e] - (b3.D[e] - id)), 0.0, 1e-12);
      ASSERT_NEAR(std::abs(a.T1[e] - b3.T[e]), 0.0, 1e-12);
      ASSERT_NEAR(std::abs(a.D2[e] - (b1.D[e] - id)), 0.0, 1e-12);
    }
  }
  ASSERT_EQ(a.perfect(), 0);
  const Blocks p1(f, 1, 1);
  const std::size_t n2 = static_cast<std::size_t>(f.N) * f.N;
  for (std::size_t e = 0; e < n2; ++e) {
    const double id = e % (f.N + 1) == 0 ? 1.0 : 0.0;
    ASSERT_NEAR(std::abs(a.S[e] - p1.V[e]), 0.0, 1e-12);
    ASSERT_NEAR(std::abs(a.S[n2 + e] - (p1.D[e] - id)), 0.0, 1e-12);
  }
}

TEST(SplineFills, CapacityFailureThroughTheAssembliesWithOneAndEightThreads) {
  const int saved = omp_get_max_threads();
  Fixture f(8, 0, 3.0);  // rules of about 9N points against lists of 8N
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    Assemblies a(f);
    EXPECT_EQ(a.system(), kNearQuadCapacity) << threads;
    EXPECT_EQ(a.perfect(), kNearQuadCapacity) << threads;
  }
  omp_set_num_threads(saved);
}


// The body's interior on a circle: the one-row shortcut (kind 12) and the
// row-by-row fill of the same curve (kind 11) agree to rounding, and both
// blocks applied to e^{i n t} approach the eigenvalues of Graf's theorem,
// for a real and a complex wave number. What limits V is the logarithm on
// the low-order panels next to the node's two intervals, an error that
// falls like h between the steps of the rule's orders (6e-5 .. 2e-3 at
// N = 32, 1e-5 .. 1.5e-4 at N = 128; with the node's own intervals
// integrated by 3-point sub-panels it was 1e-4 .. 4e-4 there); a wrong
// kernel, side or tangent stays at the size of the eigenvalue.
TEST(SplineFills, BodyCircleShortcutAndBesselEigenvalues) {
  for (cplx kr : {cplx(2.5, 0.0), cplx(4.0, 0.5)}) {
    for (int n : {0, 1, 3}) {
      double prev = 0, err = 0;
      for (int N : {32, 64, 128}) {
        Fixture f(testing::ellipse(N, 0.4, 0.4), 0);
        ASSERT_EQ(f.corners.kind, kKindCircle);
        const double rho = std::hypot(f.prof.table[2 * N], f.prof.table[3 * N]);  // |x'| on a circle
        f.k2 = (kr / rho) * (kr / rho);
        const Blocks circ(f, kBody);
        f.corners.kind = kKindEllipse;
        const Blocks gen(f, kBody);
        ASSERT_EQ(circ.st, 0);
        ASSERT_EQ(gen.st, 0);
        double d = 0, size = 0;
        for (std::size_t e = 0; e < circ.V.size(); ++e) {
          d = std::max({d, std::abs(circ.V[e] - gen.V[e]), std::abs(circ.D[e] - gen.D[e])});
          size = std::max(size, std::abs(gen.V[e]));
        }
        EXPECT_LT(d, 1e-11 * size) << N;  // curve points rounded differently per row
        cplx lamV, lamD;
        circle_testing::circle_eigenvalues(n, kr, rho, lamV, lamD);
        err = std::max(circle_testing::eigen_error(N, gen.V, n, lamV) / std::abs(lamV),
                       circle_testing::eigen_error(N, gen.D, n, lamD) / std::max(std::abs(lamD), 1e-2));
        std::printf("k rho %.1f%+.1fi n %d N %d: %.2e\n", kr.real(), kr.imag(), n, N, err);
        if (N > 32) {
          EXPECT_LT(err, prev / 1.9) << "n " << n << " N " << N;
        }
        prev = err;
      }
      EXPECT_LT(err, 2e-4) << n;
    }
  }
}

// Entries of the body's interior fill on a rectangle (corners graded at
// q = 3) against adaptive integrals of the free-space kernels against L_j,
// near the diagonal, far from it and across the seam, in rows at least
// three nodes from a corner (next to one the rule, shared with the
// quasi-periodic fill, integrates the graded intervals only to about 1e-2).
TEST(SplineFills, BodyEntriesAgainstAdaptiveIntegrals) {
  const int N = 48;
  Fixture f(testing::rectangle(N, N, 3.0), 0);
  const double q = f.q();
  const cplx k = interior_wave_number(f.k2);
  const Blocks b(f, kBody);
  ASSERT_EQ(b.st, 0);
  const double* t = f.prof.table.data();
  double worst = 0;
  for (const auto& [i, j] : std::vector<std::pair<int, int>>{{7, 8}, {7, 5}, {7, 7}, {7, 20}, {31, 30}, {31, 20}, {44, 3}, {5, N - 2}}) {
    for (int c = 1; c <= f.corners.count; ++c) {
      ASSERT_GE(std::abs(f.corners.node(c) - i), 3) << i;
    }
    auto kernel = [&, i = i](double tau, bool single) {
      const Curve s = curve(tau, q);
      cplx v, d;
      EXPECT_EQ(free_space_kernels(k, t[i - 1] - s.x, t[i - 1 + N] - s.y, t[i - 1 + 2 * N], t[i - 1 + 3 * N], v, d), 0);
      return single ? v : d;
    };
    const cplx rv = cardinal_integral(f, i, j, [&](double tau) { return kernel(tau, true); });
    const cplx rd = cardinal_integral(f, i, j, [&](double tau) { return kernel(tau, false); });
    worst = std::max({worst, std::abs(b.v(f, i, j) - rv) / std::abs(rv),
                      std::abs(b.d(f, i, j) - rd) / std::max(std::abs(rd), 1e-3)});
  }
  EXPECT_LT(worst, 5e-3);  // the worst: a column whose support reaches a corner
}

// A wave number too large for the Hankel routine (|k r| beyond its range)
// ends the body's fill with the Hankel status, with any team size.
TEST(SplineFills, FailedHankelEvaluationIsAStatusWithOneAndEightThreads) {
  const int saved = omp_get_max_threads();
  Fixture f(testing::ellipse(32, 0.3, 0.4), 0);
  f.k2 = 1e22;
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    const Blocks b(f, kBody);
    EXPECT_EQ(b.st, status::kKernelHankel) << threads;
  }
  omp_set_num_threads(saved);
}

}  // namespace
}  // namespace grating
