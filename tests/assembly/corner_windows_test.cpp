// The corner-window loops on a lamellar profile: the pieces a window is cut
// into at the period seam; window entries against adaptive integrals of the
// kernel against the cubic cardinal function (also across the seam and in
// a corner row of T, whose Cauchy part is checked against its principal
// value); the corner terms of the diagonal; 1 and 8 threads; overlapping
// windows (the later one wins, nothing is written past the window blocks);
// the statuses; the same construction with the free-space kernels of an
// included body's interior.
#include "assembly/corner_windows.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <cstdio>
#include <utility>
#include <vector>

#include "assembly/body_fills.hpp"
#include "assembly/corner_quadrature.hpp"
#include "assembly/lagrange3.hpp"
#include "geometry/profile_curve.hpp"
#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/kernel_params.hpp"
#include "tests/assembly/quadrature_reference.hpp"
#include "tests/assembly/cardinal_fixture.hpp"
#include "tests/geometry/profile_fixtures.hpp"

namespace grating {
namespace {

using namespace cardinal_testing;

TEST(CornerWindows, PiecesOfAWindowSplitAtTheSeam) {
  struct Case {
    int N, m, c;
    std::vector<WindowPiece> pieces;
  };
  const Case cases[] = {
      {20, 2, 1, {{1, 3, 1, 3}, {1, 3, 19, 20}, {19, 20, 1, 3}, {19, 20, 19, 20}}},
      {30, 3, 30, {{1, 3, 1, 3}, {1, 3, 27, 30}, {27, 30, 1, 3}, {27, 30, 27, 30}}},
      {30, 3, 4, {{1, 7, 1, 7}}},     // node m + 1: no split
      {30, 3, 27, {{24, 30, 24, 30}}},  // node N - m
      {5, 2, 3, {{1, 5, 1, 5}}},      // N = w: the whole matrix
      {6, 2, 1, {{1, 3, 1, 3}, {1, 3, 5, 6}, {5, 6, 1, 3}, {5, 6, 5, 6}}},  // N = w + 1
  };
  for (const Case& c : cases) {
    WindowPiece out[4];
    const int n = window_pieces(c.N, c.m, c.c, out);
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.N << " " << c.c;
    int entries = 0;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(out[k].r1, c.pieces[k].r1);
      EXPECT_EQ(out[k].r2, c.pieces[k].r2);
      EXPECT_EQ(out[k].c1, c.pieces[k].c1);
      EXPECT_EQ(out[k].c2, c.pieces[k].c2);
      entries += (out[k].r2 - out[k].r1 + 1) * (out[k].c2 - out[k].c1 + 1);
    }
    const int w = std::min(2 * c.m + 1, c.N);
    EXPECT_EQ(entries, w * w);
  }
}

// C_F = -(1/pi) PV int_{-2}^{2} L(b)/(F - b) db. L vanishes at b = F for
// F = 1, 2, so every integrand is bounded; the pieces meet at the kinks.
TEST(CornerWindows, CauchyTableIsThePrincipalValue) {
  auto L = [](long double b) -> long double {
    b = std::fabs(b);
    if (b <= 1) return (1 - b * b) * (2 - b) / 2;
    if (b <= 2) return (1 - b) * (2 - b) * (3 - b) / 6;
    return 0;
  };
  for (int F = 0; F <= 14; ++F) {
    long double ref = 0;
    if (F > 0)
      ref = -Kronrod::integrate([&](long double b) { return b == F ? 0.0L : L(b) / (F - b); }, -2, 2,
                                {-1, 0, 1, static_cast<long double>(F)}, 1e-15L) /
            std::numbers::pi_v<long double>;
    EXPECT_NEAR(kCauchyCorrection[F], static_cast<double>(ref), 1e-13) << F;
  }
}

cplx entry(const std::vector<cplx>& B, int w, const WindowPiece& p, int i, int j) {
  return B[static_cast<std::size_t>((i - p.r1) + (j - p.c1) * w)];
}

// Window entries of V and D of both media in the four pieces of a window
// across the seam (corner at node 1) against adaptive integrals of the same
// kernel values against L_j.
// The near-corner rule is coarse a few nodes away from its row (two-point
// panels), so entries there agree only to about 1e-3 at any N; a column
// taken from the wrong side of the seam or an interval counted twice would
// be off by the whole entry. Next to the row the rule converges quickly.
struct EntryErrors {
  double rel = 0;                 // largest relative error of the sampled entries
  double near_v = 0, near_d = 0;  // largest absolute errors next to the row (i <= 4)

  // Entry (i, j) of the V and D blocks against the adaptive integrals of
  // `kernel`(tau, value) times the cardinal function of column j.
  template <class F, class Kernel>
  void add(const F& f, const std::vector<cplx>& bV, const std::vector<cplx>& bD, int w, const WindowPiece& p,
           int i, int j, const Kernel& kernel) {
    const cplx rv = cardinal_integral(f, i, j, [&](double t) { return kernel(t, 1); });
    const cplx rd = cardinal_integral(f, i, j, [&](double t) { return kernel(t, 2); });
    const double ev = std::abs(entry(bV, w, p, i, j) - rv), ed = std::abs(entry(bD, w, p, i, j) - rd);
    rel = std::max({rel, ev / std::abs(rv), ed / std::max(std::abs(rd), 1e-3)});
    if (std::abs(i - j) == 1 && i <= 4) near_v = std::max(near_v, ev), near_d = std::max(near_d, ed);
  }
};

EntryErrors entry_errors(int N) {
  Fixture f(N, 3, 2.0);
  const int w = f.w();
  WindowPiece pieces[4];
  EntryErrors e;
  EXPECT_EQ(window_pieces(f.N, f.m, f.corner(1), pieces), 4);
  std::vector<cplx> bV(w * w), bD(w * w), bT(w * w);
  for (int med : {1, 2}) {
    const CornerWindowCall c = f.medium(med);
    for (const WindowPiece& p : pieces) {
      EXPECT_EQ(FILECK1(c, med, p, bV.data(), bD.data()), 0);
      for (const std::pair<int, int>& ij : std::vector<std::pair<int, int>>{{2, 1}, {4, 3}, {3, N - 1}, {N - 1, 2}, {N - 2, N}}) {
        const int i = ij.first, j = ij.second;  // plain names: lambdas below capture them
        if (i < p.r1 || i > p.r2 || j < p.c1 || j > p.c2) continue;
        e.add(f, bV, bD, w, p, i, j, [&](double tau, int value) { return kernel4_value(f, med, i, tau, value); });
      }
    }
  }

  return e;
}

TEST(CornerWindows, EntriesAgainstAdaptiveIntegrals) {
  const EntryErrors coarse = entry_errors(40), fine = entry_errors(160);
  std::printf("N 40: rel %.2e near V %.2e D %.2e\nN 160: rel %.2e near V %.2e D %.2e\n", coarse.rel,
              coarse.near_v, coarse.near_d, fine.rel, fine.near_v, fine.near_d);
  EXPECT_LT(coarse.rel, 0.1);
  EXPECT_LT(fine.rel, 0.01);
  EXPECT_LT(fine.near_v, 1e-2 * coarse.near_v);
  EXPECT_LT(fine.near_d, 1e-2 * coarse.near_d);
}

// The rows of a window across the seam (corner at node 1, m = 3: rows
// N-2..4) also get the cardinal entries of the w = 7 columns on each side of
// it (5..11 after, N-9..N-3 before), through the whole loop: against the
// adaptive integrals, next to the window (whose cardinal supports reach the
// row's own mesh intervals, graded like the row's), far out and across the
// seam; nothing further out or in the other rows is written. (A rule that
// placed the columns on the wrong side of the row would integrate the row's
// own intervals, which the supports next to the window reach, without their
// grading: those entries would stop converging.)
EntryErrors beyond_errors(int N) {
  Fixture f(N, 3, 2.0);
  f.corners.count = 1;  // the ridge's other windows would stop the columns short at N = 40
  EntryErrors e;
  const std::size_t n2 = static_cast<std::size_t>(N) * N;
  for (int med : {1, 2}) {
    std::vector<cplx> V(n2, kSentinel), D(n2, kSentinel);
    EXPECT_EQ(FILECK1ALL(f.medium(med), med, V.data(), D.data()), 0);
    const WindowPiece whole{1, N, 1, N};
    for (const std::pair<int, int>& ij : std::vector<std::pair<int, int>>{
             {4, 5}, {3, 5}, {4, 8}, {1, 11}, {N - 1, 6}, {N - 2, N - 3}, {N - 2, N - 9}, {2, N - 4}}) {
      const int i = ij.first, j = ij.second;
      e.add(f, V, D, N, whole, i, j, [&](double tau, int value) { return kernel4_value(f, med, i, tau, value); });
    }
    auto at = [&](int i, int j) { return V[static_cast<std::size_t>((i - 1) + (j - 1) * N)]; };
    for (int i = 1; i <= N; ++i) {
      const bool row = i <= 4 || i >= N - 2;
      for (int j = 5; j <= N - 3; ++j) {
        const bool written = row && (j <= 11 || j >= N - 9);
        EXPECT_EQ(at(i, j) != kSentinel, written) << i << " " << j;
      }
    }
  }
  return e;
}

TEST(CornerWindows, EntriesBeyondTheWindowAgainstAdaptiveIntegrals) {
  const EntryErrors coarse = beyond_errors(40), fine = beyond_errors(160);
  std::printf("beyond N 40: rel %.2e near V %.2e D %.2e\nbeyond N 160: rel %.2e near V %.2e D %.2e\n",
              coarse.rel, coarse.near_v, coarse.near_d, fine.rel, fine.near_v, fine.near_d);
  EXPECT_LT(coarse.rel, 0.1);
  EXPECT_LT(fine.rel, 0.01);
  EXPECT_LT(fine.near_v, 1e-2 * coarse.near_v);
  EXPECT_LT(fine.near_d, 1e-2 * coarse.near_d);
}

// The corner terms of the diagonal: medium 1 adds theta, medium 2 with
// q >= 2 takes off sin(theta pi/q)/sin(pi/q), below 2 replaces the entry by
// the sub-point extrapolation (which is no closed form, so only its
// independence from theta is checked).
TEST(CornerWindows, CornerTermsOfTheDiagonal) {
  for (double q : {2.0, 1.5}) {
    Fixture f(40, 2, q);
    ASSERT_EQ(f.q(), q);
    const int w = f.w(), c = 1;
    WindowPiece p{1, 3, 1, 3};
    std::vector<cplx> V0(w * w), D0(w * w), V1(w * w), D1(w * w);
    for (int med : {1, 2}) {
      f.corners.term(1) = 0.0;
      ASSERT_EQ(FILECK1(f.medium(med), med, p, V0.data(), D0.data()), 0);
      f.corners.term(1) = -0.5;
      ASSERT_EQ(FILECK1(f.medium(med), med, p, V1.data(), D1.data()), 0);
      const cplx shift = entry(D1, w, p, c, c) - entry(D0, w, p, c, c);
      const double expected = med == 1 ? -0.5 : q >= 2 ? -std::sin(-0.5 * kPi / q) / std::sin(kPi / q) : 0.0;
      EXPECT_NEAR(std::abs(shift - expected), 0.0, 1e-14) << med << " q " << q;
      if (med == 2 && q == 2.0) {
        EXPECT_NEAR(shift.real(), 0.7071067811865476, 1e-14);
      }
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
          EXPECT_EQ(entry(V1, w, p, i, j), entry(V0, w, p, i, j));
          if (i != j || i != c) {
            EXPECT_EQ(entry(D1, w, p, i, j), entry(D0, w, p, i, j));
          }
        }
    }
  }
}

// Runs both loops on fresh N x N blocks holding the sentinel.
struct Loops {
  std::vector<cplx> V1, D1, T1, V2, D2;
  int st3 = 99, st1 = 99;
  Loops(Fixture& f) {
    const std::size_t n2 = static_cast<std::size_t>(f.N) * f.N;
    V1.assign(n2, kSentinel), D1 = V1, T1 = V1, V2 = V1, D2 = V1;
    st3 = FILECK3ALL(f.medium(1), V1.data(), D1.data(), T1.data());
    st1 = FILECK1ALL(f.medium(2), 2, V2.data(), D2.data());
  }
};

TEST(CornerWindows, OneAndEightThreadsAgree) {
  const int saved = omp_get_max_threads();
  for (double q : {1.5, 3.0}) {  // sub-point extrapolation and closed form
    Fixture f(48, 4, q);
    omp_set_num_threads(1);
    const Loops one(f);
    omp_set_num_threads(8);
    const Loops eight(f);
    ASSERT_EQ(one.st1, 0);
    ASSERT_EQ(one.st3, 0);
    ASSERT_EQ(eight.st1, 0);
    ASSERT_EQ(eight.st3, 0);
    double d = 0;
    for (std::size_t k = 0; k < one.V1.size(); ++k) {
      d = std::max({d, std::abs(one.V1[k] - eight.V1[k]), std::abs(one.D1[k] - eight.D1[k]),
                    std::abs(one.T1[k] - eight.T1[k]), std::abs(one.V2[k] - eight.V2[k]),
                    std::abs(one.D2[k] - eight.D2[k])});
    }
    EXPECT_LE(d, 1e-13) << q;
  }
  omp_set_num_threads(saved);
}

// Windows of corners at nodes 10 and 12 (m = 2) overlap in 10..12: the
// second window's values are left there, the first window's elsewhere;
// every window entry is written, outside the windows only the columns next
// to them that no window holds, and the corner work is not written past its
// three blocks.
TEST(CornerWindows, OverlappingWindowsAndTheCornerWork) {
  Fixture f(40, 2, 2.0);
  const int w = f.w();
  CornerTable ct = f.corners;
  ct.count = 2;
  ct.node(1) = 10;
  ct.node(2) = 12;
  f.corners = ct;
  Loops all(f);
  ASSERT_EQ(all.st1, 0);
  ASSERT_EQ(all.st3, 0);
  for (std::size_t k = 3 * w * w; k < f.zmod.size(); ++k) EXPECT_EQ(f.zmod[k], kSentinel) << k;

  std::vector<cplx> aV(w * w), aD(w * w), aT(w * w), bV(w * w), bD(w * w), bT(w * w);
  const WindowPiece first{8, 12, 8, 12}, second{10, 14, 10, 14};
  ASSERT_EQ(FILECK3(f.medium(1), first, aV.data(), aD.data(), aT.data()), 0);
  ASSERT_EQ(FILECK3(f.medium(1), second, bV.data(), bD.data(), bT.data()), 0);
  auto in = [](const WindowPiece& p, int i, int j) { return i >= p.r1 && i <= p.r2 && j >= p.c1 && j <= p.c2; };
  for (int i = 1; i <= f.N; ++i)
    for (int j = 1; j <= f.N; ++j) {
      const std::size_t k = static_cast<std::size_t>((i - 1) + (j - 1) * f.N);
      if (in(second, i, j)) {
        EXPECT_EQ(all.T1[k], entry(bT, w, second, i, j)) << i << " " << j;
        EXPECT_EQ(all.D1[k], entry(bD, w, second, i, j)) << i << " " << j;
      } else if (in(first, i, j)) {
        EXPECT_EQ(all.V1[k], entry(aV, w, first, i, j)) << i << " " << j;
        EXPECT_EQ(all.T1[k], entry(aT, w, first, i, j)) << i << " " << j;
      } else {
        // Beyond the windows: the cardinal columns stop at the other window,
        // so only corner 10's before it (3..7) and corner 12's after it
        // (15..19) are written, each in its own window's rows.
        const bool beyond = (in(first, i, i) && j >= 3 && j <= 7) || (in(second, i, i) && j >= 15 && j <= 19);
        EXPECT_EQ(all.V1[k] != kSentinel, beyond) << i << " " << j;
        EXPECT_EQ(all.V2[k] != kSentinel, beyond) << i << " " << j;
      }
      if (in(first, i, j) || in(second, i, j)) {
        EXPECT_NE(all.D2[k], kSentinel);
      }
    }
}

// A window that reaches round the whole period (N = 12 < w + 3) is computed
// on a rule over one period: every entry matches the entry the same row and
// column get in a narrower window of a finer-grained split, so no interval
// is counted twice. Statuses: a mesh below 6 nodes and a point capacity
// too small end the loop with -10 before anything is copied.
TEST(CornerWindows, SmallMeshesAndStatuses) {
  {
    Fixture wide(12, 5, 2.0), narrow(12, 1, 2.0);
    const Loops a(wide), b(narrow);
    ASSERT_EQ(a.st1, 0);
    ASSERT_EQ(b.st1, 0);
    for (std::size_t k = 0; k < a.V2.size(); ++k)
      if (b.V2[k] != kSentinel) {  // the narrow windows' entries
        EXPECT_NEAR(std::abs(a.V2[k] - b.V2[k]), 0.0, 1e-13) << k;
        EXPECT_NEAR(std::abs(a.T1[k] - b.T1[k]), 0.0, 1e-13) << k;
      }
  }
  {
    Fixture f(40, 1, 2.0);
    f.call.N = 5;  // the loops refuse before they read the mesh
    const Loops l(f);
    EXPECT_EQ(l.st1, kCornerMeshTooCoarse);
    EXPECT_EQ(l.st3, kCornerMeshTooCoarse);
    for (const cplx v : l.V2) EXPECT_EQ(v, kSentinel);
  }
  // Every thread's point lists have the call's capacity.
  const int saved = omp_get_max_threads();
  for (int threads : {1, 8}) {
    omp_set_num_threads(threads);
    Fixture f(40, 2, 2.0);
    f.call.points.M = 20;
    const Loops l(f);
    EXPECT_EQ(l.st1, kNearCornerCapacity) << threads;
    EXPECT_EQ(l.st3, kNearCornerCapacity) << threads;
    for (const cplx v : l.V1) EXPECT_EQ(v, kSentinel);
  }
  omp_set_num_threads(saved);
}

// The loops over all windows (every row of every piece in one parallel
// region, blocks of each piece's own) leave exactly what the pieces one
// after another leave through the window blocks: windows cut at the seam
// (corner node 2), two overlapping windows (10, 12) and the columns beyond
// them, with 8 threads.
TEST(CornerWindows, AllWindowsAtOnceOnEightThreadsMatchThePiecesInTurn) {
  Fixture f(40, 2, 1.5);
  CornerTable ct = f.corners;
  ct.count = 3;
  ct.node(1) = 2;
  ct.node(2) = 10;
  ct.node(3) = 12;
  f.corners = ct;
  const int w = f.w(), N = f.N;
  const int saved = omp_get_max_threads();
  omp_set_num_threads(8);
  const Loops all(f);
  ASSERT_EQ(all.st1, 0);
  ASSERT_EQ(all.st3, 0);
  const std::size_t n2 = static_cast<std::size_t>(N) * N;
  std::vector<cplx> V1(n2, kSentinel), D1 = V1, T1 = V1, V2 = V1, D2 = V1;
  cplx* bV = f.zmod.data();
  cplx* bD = bV + w * w;
  cplx* bT = bD + w * w;
  const CornerWindowCall c1 = f.medium(1), c2 = f.medium(2);
  window_rows_to_trapezoid(f.corners, N, 1, f.m, T1.data(), N);  // FILECK3ALL's first step
  ASSERT_EQ(corner_window_loop(
                f.corners, N, 1, f.m, [&](const WindowPiece& p, int side) { return FILECK3(c1, p, bV, bD, bT, side); },
                [&](const WindowPiece& p) {
                  copy_piece(p, w, bV, V1.data(), N);
                  copy_piece(p, w, bD, D1.data(), N);
                  copy_piece(p, w, bT, T1.data(), N);
                }),
            0);
  ASSERT_EQ(corner_window_loop(
                f.corners, N, 1, f.m, [&](const WindowPiece& p, int side) { return FILECK1(c2, 2, p, bV, bD, side); },
                [&](const WindowPiece& p) {
                  copy_piece(p, w, bV, V2.data(), N);
                  copy_piece(p, w, bD, D2.data(), N);
                }),
            0);
  omp_set_num_threads(saved);
  for (std::size_t k = 0; k < n2; ++k) {
    EXPECT_EQ(all.V1[k], V1[k]) << k;
    EXPECT_EQ(all.D1[k], D1[k]) << k;
    EXPECT_EQ(all.T1[k], T1[k]) << k;
    EXPECT_EQ(all.V2[k], V2[k]) << k;
    EXPECT_EQ(all.D2[k], D2[k]) << k;
  }
}

// The interior windows of an included body (FILINCECK1) on a closed
// quadrilateral graded with q = 2: entries against adaptive integrals of the free-space
// kernels -i pi H0(k r) and -i pi k^2 (n . d) H1(k r)/(k r) (normal at the
// observation node, one-sided in the corner row) against L_j.
EntryErrors body_entry_errors(int N) {
  Fixture f(testing::closed_polygon(N, N, 2.0), 3);
  const int w = f.w();
  const double h = 2 * kPi / f.N, q = f.q();
  const cplx k = interior_wave_number(f.k2);
  WindowPiece pieces[4];
  EntryErrors e;
  EXPECT_EQ(window_pieces(f.N, f.m, f.corner(1), pieces), 4);
  std::vector<cplx> bV(w * w), bD(w * w);
  for (const WindowPiece& p : pieces) {
    EXPECT_EQ(FILINCECK1(f.call, p, bV.data(), bD.data()), 0);
    for (const std::pair<int, int>& ij : std::vector<std::pair<int, int>>{{2, 1}, {4, 3}, {3, N - 1}, {N - 1, 2}, {N - 2, N}}) {
      const int i = ij.first, j = ij.second;
      if (i < p.r1 || i > p.r2 || j < p.c1 || j > p.c2) continue;
      const double ti = (i - 1) * h;
      const Curve o{f.call.nodes.x(i), f.call.nodes.y(i), f.call.nodes.xp(i), f.call.nodes.yp(i)};
      auto kernel = [&](double tau, int value) {
        const Curve s = curve(tau, q);
        Curve t = o;
        if (i == f.corner(1)) {  // corner row: the tangent of the side the point lies on
          double d = ti - std::fmod(tau + 4 * kPi, 2 * kPi);
          if (d > 2) d -= 2 * kPi;
          if (d < -2) d += 2 * kPi;
          t = curve(d > 0 ? ti - 1e-9 : ti + 1e-9, q);
        }
        const double dx = o.x - s.x, dy = o.y - s.y;
        const cplx z = k * std::hypot(dx, dy);
        cplx h0, h1;
        EXPECT_EQ(hankel01(z, h0, h1), 0);
        if (value == 1) return cplx(0, -kPi) * h0;
        return cplx(0, -kPi) * f.k2 * (dx * t.yp - dy * t.xp) * h1 / z;
      };
      e.add(f, bV, bD, w, p, i, j, kernel);
    }
  }
  return e;
}

TEST(CornerWindows, BodyEntriesAgainstAdaptiveIntegrals) {
  const EntryErrors coarse = body_entry_errors(40), fine = body_entry_errors(160);
  std::printf("body N 40: rel %.2e near V %.2e D %.2e\nbody N 160: rel %.2e near V %.2e D %.2e\n", coarse.rel,
              coarse.near_v, coarse.near_d, fine.rel, fine.near_v, fine.near_d);
  EXPECT_LT(coarse.rel, 0.1);
  EXPECT_LT(fine.rel, 0.01);
  EXPECT_LT(fine.near_v, 1e-2 * coarse.near_v);
  // The quadrilateral's D entries next to its corners fall by about 4^3
  // over the two doublings.
  EXPECT_LT(fine.near_d, coarse.near_d / 40.0);
}

// The body's corner diagonal: with q >= 2 the term takes off
// sin(theta pi/q)/sin(pi/q), below 2 the sub-point extrapolation does not
// depend on theta; nothing else changes. The whole loop gives the same
// blocks with 1 and 8 threads.
TEST(CornerWindows, BodyCornerTermsAndOneAndEightThreads) {
  for (double q : {2.0, 1.5}) {
    Fixture f(testing::closed_polygon(40, 40, q), 2);
    const int w = f.w();
    WindowPiece p{1, 3, 1, 3};
    std::vector<cplx> V0(w * w), D0(w * w), V1(w * w), D1(w * w);
    f.corners.term(1) = 0.0;
    ASSERT_EQ(FILINCECK1(f.call, p, V0.data(), D0.data()), 0);
    f.corners.term(1) = -0.5;
    ASSERT_EQ(FILINCECK1(f.call, p, V1.data(), D1.data()), 0);
    const double expected = q >= 2 ? -std::sin(-0.5 * kPi / q) / std::sin(kPi / q) : 0.0;
    EXPECT_NEAR(std::abs(entry(D1, w, p, 1, 1) - entry(D0, w, p, 1, 1) - expected), 0.0, 1e-14) << q;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(entry(V1, w, p, i, j), entry(V0, w, p, i, j));
        if (i != 1 || j != 1) {
          EXPECT_EQ(entry(D1, w, p, i, j), entry(D0, w, p, i, j));
        }
      }
  }
  const int saved = omp_get_max_threads();
  Fixture f(testing::closed_polygon(48, 48, 1.5), 4);
  const std::size_t n2 = static_cast<std::size_t>(f.N) * f.N;
  std::vector<cplx> V[2], D[2];
  for (int r = 0; r < 2; ++r) {
    omp_set_num_threads(r == 0 ? 1 : 8);
    V[r].assign(n2, kSentinel);
    D[r] = V[r];
    ASSERT_EQ(FILINCECK1ALL(f.call, V[r].data(), D[r].data()), 0);
  }
  omp_set_num_threads(saved);
  for (std::size_t k = 0; k < n2; ++k) {
    EXPECT_EQ(V[0][k], V[1][k]) << k;
    EXPECT_EQ(D[0][k], D[1][k]) << k;
  }
}

}  // namespace
}  // namespace grating
