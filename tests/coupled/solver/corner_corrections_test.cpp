// quelmara's corner drivers on a lamellar slot (corners at the period seam
// and inside the period).
//
// Independent truth: window entries of every block the drivers correct
// against slow adaptive product integrals of the kernel with the cubic
// cardinal function of the column (medium 2: with the kink basis next to
// its corners; the tangential kernel's Cauchy part taken as a principal
// value), in each block's sign and with the corner terms of the diagonal,
// with real and complex media; the corrected blocks applied to a smooth
// density (medium 2: one with the kink of its corner) nearer the adaptive
// integral over the curve than the fills alone. Beside that: 1 and 8 threads give the same blocks;
// windows across the seam and overlapping windows write only their entries
// (not the lower rows of the 2n-row arrays, nothing past the window
// blocks); a shortfall of the point lists leaves the blocks as they were.
#include "coupled/solver/corner_corrections.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <utility>

#include "assembly/corner_kink.hpp"
#include "assembly/lagrange3.hpp"
#include "coupled/solver/slot_fills.hpp"
#include "tests/coupled/solver/corner_slot_fixture.hpp"
#include "tests/input/console_capture.hpp"

namespace grating::coupled {
namespace {

using namespace corner_testing;
using testing_graded::Weights;

// The four correction drivers: ECKDRIVER3 with medium 1 and with medium 2,
// ECKDRIVERHDOWN, and the corner step of the single-layer operator.
enum Driver { kFirst, kSecond, kDown, kSingleLayer };

struct Blocks {
  int n;
  std::vector<cplx> V, K, T;  // K and T with 2n rows (K with n in the single-layer step)
  explicit Blocks(int nn) : n(nn), V(nn * nn, kSentinel), K(2 * nn * nn, kSentinel), T(2 * nn * nn, kSentinel) {}
  int ldk(Driver d) const { return d == kSingleLayer ? n : 2 * n; }
};

int run(Driver d, CornerSlot& f, const Media& md, Blocks& b) {
  const GradedFillSetup s = f.setup(md);
  const double* t = f.table.data();
  switch (d) {
    case kFirst:
    case kSecond:
      return ECKDRIVER3(d == kFirst ? 1 : 2, {f.n, NodeView{t, f.n, 1}, f.m},
                        {md.k1, md.k2, md.t1.data(), md.t2.data()}, {b.V.data(), b.K.data(), b.T.data()},
                        d == kFirst ? md.ew1 : md.ew2, s, f.work, *f.curve);
    case kDown:
      return ECKDRIVERHDOWN({f.n, NodeView{t, f.n, 1}, f.m}, md.k2, md.t2.data(), {b.V.data(), b.K.data(), b.T.data()},
                            md.ew2, s, f.work, *f.down);
    default:
      return ECKSERIAL1({f.n, NodeView{t, f.n, 1}, f.m}, md.k2, md.t2.data(), {b.V.data(), b.K.data()}, md.ew2, s,
                        f.work, *f.curve);
  }
}

struct Shape {
  int medium;
  Form form;
  bool tangential;
  double kSign;  // the sign of the double-layer window in its block
};
Shape shape(Driver d) {
  switch (d) {
    case kFirst: return {1, Form::kSix, true, -1.0};
    case kSecond: return {2, Form::kFourTarget, false, 1.0};
    case kDown: return {2, Form::kSix, true, -1.0};
    default: return {2, Form::kFourSource, false, -1.0};
  }
}

int wrap(int i, int n) { return ((i - 1) % n + n) % n + 1; }

// Medium 2 integrates the single-layer density of the medium below, whose
// kink at the corners the windows expand with the kink basis
// (assembly/corner_kink.hpp): the value of column j's basis function at t.
double kinked_basis(const KinkTable& kt, int n, int j, double t) {
  const double h = kTwoPi / n;
  const double tt = std::fmod(t + 2 * kTwoPi, kTwoPi);
  const int nu = static_cast<int>(std::floor(tt / h));  // the interval from node nu + 1
  KinkBasis b;
  if (!kink_basis(kt, nu, tt, b)) return LAGRANGE3(n, j, tt);
  for (int k = 0; k < b.n; ++k)
    if (b.col[k] == j) return b.w[k];
  return 0.0;
}

// The entry of column j in row i with the kink basis in place of L_j, over
// the cubic support of column j and the four intervals around a kinked
// corner it may reach.
cplx kinked_entry(const CornerSlot& f, const KinkTable& kt, int i, int j, const std::function<cplx(double)>& g) {
  const double h = kTwoPi / f.n, tj = (j - 1) * h;
  double ti = (i - 1) * h;
  ti += kTwoPi * std::nearbyint((tj - ti) / kTwoPi);
  double a = tj - 2 * h, b = tj + 2 * h;
  for (const KinkedCorner& c : kt.corners) {
    double tc = (c.node - 1) * h;
    tc += kTwoPi * std::nearbyint((tj - tc) / kTwoPi);
    if (std::abs(tc - tj) <= 3.5 * h) a = std::min(a, tc - 2 * h), b = std::max(b, tc + 2 * h);
  }
  const int lo = static_cast<int>(std::floor(a / h)), hi = static_cast<int>(std::ceil(b / h));
  return adaptive([&](double t) { return t == ti ? cplx(0.0) : kinked_basis(kt, f.n, j, t) * g(t); }, a, b,
                  curve_cuts(f, ti, lo, hi), 1e-8L);
}

// The largest relative error of sampled window entries of driver d against
// the product integrals: around the fourth corner, which the ridge's shift
// puts at the origin (a reference integral next to a graded corner cannot
// be refined past the rounding of large coordinates), the corner row and
// its neighbours; and two entries of the first corner's window across the
// period seam.
// Largest relative errors: of every sampled entry, and of the corner row's
// entries (its own double-layer entry and its column after the corner).
struct EntryErrors {
  double all = 0, corner_row = 0;
};
EntryErrors entry_error(Driver d, const Media& md, int n) {
  CornerSlot f(n, 3, 2.0, 0.25, 0.5, -0.75);
  Blocks b(n);
  EXPECT_EQ(run(d, f, md, b), 0);
  const Shape sh = shape(d);
  const double q = f.q(), pi = kPi;
  const int g = f.corner(4);
  EXPECT_NEAR(std::hypot(f.node(g).x, f.node(g).y), 0.0, 1e-14);
  const double theta = f.corners().term(4);
  std::vector<std::pair<int, int>> entries;
  for (const std::pair<int, int>& ij : {std::pair{0, 0}, {0, 1}, {1, 0}, {-1, 1}})
    entries.push_back({g + ij.first, g + ij.second});
  EXPECT_EQ(f.corner(1), 1);
  entries.push_back({2, n});
  entries.push_back({n, 2});
  EntryErrors e;
  for (const std::pair<int, int>& ij : entries) {
    double err = 0;
    const int i = ij.first, j = ij.second;
    auto kernel = [&](int value) {
      return [&, value](double tau) { return kernel_value(f, md, sh.medium, sh.form, i, tau, value); };
    };
    auto rel = [](cplx got, cplx ref) { return std::abs(got - ref) / std::max(std::abs(ref), 1e-2); };
    // Medium 2's windows take the kink basis at the slot's corners.
    const KinkTable kt = d == kSecond ? kink_table(f.corners(), n, 1, f.m) : KinkTable{};
    const auto entry = [&](int value) {
      return kt.corners.empty() ? cardinal_entry(f, i, j, kernel(value)) : kinked_entry(f, kt, i, j, kernel(value));
    };
    cplx rK = sh.kSign * entry(2);
    if (i == g && j == g) {
      // The corner's own double-layer entry: the corner term, or in the
      // adjoint form (q = 2) the closed form that replaces it. (The
      // singular entries of V and T there take the reference integral
      // minutes: the kernels slow down at the distances of a graded corner.)
      rK += sh.form == Form::kFourTarget ? -std::sin(theta * pi / q) / std::sin(pi / q) : -theta;
      err = rel(b.K[at(i, j, b.ldk(d))], rK);
      e.all = std::max(e.all, err);
      e.corner_row = std::max(e.corner_row, err);
      continue;
    }
    const cplx rV = -entry(1);
    err = std::max({err, rel(b.V[at(i, j, n)], rV), rel(b.K[at(i, j, b.ldk(d))], rK)});
    if (sh.tangential) {
      const cplx rT = cardinal_entry(f, i, j, kernel(5), true);
      err = std::max(err, rel(b.T[at(i, j, 2 * n)], rT));
    }
    e.all = std::max(e.all, err);
    if (i == g) e.corner_row = std::max(e.corner_row, err);
  }
  return e;
}

// The near-corner rule keeps two-point panels (and one-point ones) on the
// intervals next to the touching ones at these meshes, so entries one or
// two nodes from a graded corner agree to a few per cent at any N; a
// column taken from the wrong side of the seam, an interval counted twice
// or a wrong sign would be off by the whole entry. In the corner row, where
// both touching intervals are graded, the entries agree far better.
TEST(CornerCorrections, WindowEntriesAgainstAdaptiveProductIntegrals) {
  // The upper medium real and the lower complex, then the other way round.
  const Media media[2] = {Media(3.1, cplx(5.2, 0.3), 0.31), Media(cplx(2.9, 0.2), 4.4, 0.31)};
  for (int mi = 0; mi < 2; ++mi)
    for (Driver d : {kFirst, kSecond, kDown, kSingleLayer}) {
      const EntryErrors coarse = entry_error(d, media[mi], 48), fine = entry_error(d, media[mi], 96);
      std::printf("media %d driver %d: relative entry errors N 48 %.2e (corner row %.2e), N 96 %.2e (%.2e)\n", mi,
                  d, coarse.all, coarse.corner_row, fine.all, fine.corner_row);
      EXPECT_LT(coarse.all, 0.15) << mi << " " << d;
      EXPECT_LT(fine.all, 0.15) << mi << " " << d;
      EXPECT_LT(coarse.corner_row, 2e-3) << mi << " " << d;
      EXPECT_LT(fine.corner_row, 1e-3) << mi << " " << d;
    }
}

double density(double t) { return std::exp(std::cos(t)) * (1.0 + 0.3 * std::sin(2 * t)); }

// Row i of a block (leading dimension ld) applied to the density u at the nodes.
cplx row_times(const std::vector<cplx>& A, int ld, int n, int i, const std::function<double(double)>& u) {
  cplx s = 0;
  for (int j = 1; j <= n; ++j) s += A[at(i, j, ld)] * u(kTwoPi * (j - 1) / n);
  return s;
}

// The fill of driver d (QUELFILMATRIX3 with medium 1 or 2,
// QUELFILVKHDOWN3, FILVK) into b.
int fill(Driver d, CornerSlot& f, const Media& md, const Weights& w, Blocks& b) {
  const GradedFillSetup s = f.setup(md);
  const double* t = f.table.data();
  switch (d) {
    case kFirst:
    case kSecond:
      return QUELFILMATRIX3(d == kFirst ? 1 : 2, f.n, NodeView{t, f.n, 1}, w.wlog.data(), w.wcot.data(),
                            {md.k1, md.k2, md.t1.data(), md.t2.data()}, {b.V.data(), b.K.data(), b.T.data()},
                            d == kFirst ? md.ew1 : md.ew2, s);
    case kDown:
      return QUELFILVKHDOWN3(f.n, NodeView{t, f.n, 1}, w.wlog.data(), w.wcot.data(), md.k2, md.t2.data(),
                             {b.V.data(), b.K.data(), b.T.data()}, md.ew2, s);
    default:
      return FILVK(f.n, NodeView{t, f.n, 1}, w.wlog.data(), md.k2, md.t2.data(), b.V.data(), b.K.data(), md.ew2, s);
  }
}

// Near a corner the fills' trapezoidal entries of the double layers miss
// their nearly singular kernels; the corrected blocks applied to a smooth
// density come nearer the adaptive integral over the whole curve: -(1/2
// pi) int g f for the double layer K, +(1/2 pi) int g f for the adjoint K'.
// The row next to a corner (the corner row's own entry carries the
// corner's jump). Two nodes away the windows' two-point panels (about 1e-3
// on this mesh) are no better than the fill's entries. The single layer's
// window entries are checked entry by entry above: its fill, with the log
// weights, is already close next to a corner on this mesh.
TEST(CornerCorrections, CorrectedBlocksActOnASmoothDensityNearerTheCurveIntegral) {
  const Media md(3.1, cplx(5.2, 0.3), 0.31);
  const int n = 64;
  CornerSlot f(n, 3, 2.0);
  const Weights w(n);
  for (Driver d : {kFirst, kSecond, kDown, kSingleLayer}) {
    const Shape sh = shape(d);
    Blocks plain(n);
    ASSERT_EQ(fill(d, f, md, w, plain), 0);
    Blocks corrected = plain;
    ASSERT_EQ(run(d, f, md, corrected), 0);
    const int g = f.corner(1);  // at the origin (see above)
    // Medium 2's density vanishes at a kinked corner like |s|^beta, as the
    // single-layer density of the medium below does there on the graded
    // mesh; its windows expand it so (assembly/corner_kink.hpp).
    const KinkTable kt = d == kSecond ? kink_table(f.corners(), n, 1, f.m) : KinkTable{};
    double beta = 0.0;
    for (const KinkedCorner& c : kt.corners)
      if (c.node == g) beta = c.beta;
    const auto u = [beta](double t) { return density(t) * std::pow(std::abs(2 * std::sin(t / 2)), beta); };
    for (int i : {g + 1}) {
      const double ti = (i - 1) * kTwoPi / n;
      const cplx ref =
          sh.kSign * adaptive([&](double tau) { return kernel_value(f, md, sh.medium, sh.form, i, tau, 2) * u(tau); },
                              0.0, kTwoPi, curve_cuts(f, ti, 0, 0));
      const int ld = plain.ldk(d);
      const double e0 = std::abs(row_times(plain.K, ld, n, i, u) - ref);
      const double e1 = std::abs(row_times(corrected.K, ld, n, i, u) - ref);
      std::printf("driver %d row %d: fill %.2e corrected %.2e\n", d, i, e0, e1);
      EXPECT_LT(e1, 0.3 * e0) << "driver " << d << " row " << i;
    }
  }
}

// Every driver gives the same blocks with 1 and 8 threads (the kernel
// values of a row are computed in parallel, every sum into a window runs
// in one order), including the sub-point extrapolation (q = 1.5) and the
// closed form (q = 3) of the adjoint corner entry.
TEST(CornerCorrections, OneAndEightThreadsGiveTheSameBlocks) {
  const int saved = omp_get_max_threads();
  const Media md(3.1, cplx(5.2, 0.3), 0.31);
  for (double q : {1.5, 3.0}) {
    CornerSlot f(48, 4, q);
    for (Driver d : {kFirst, kSecond, kDown, kSingleLayer}) {
      Blocks one(48), eight(48);
      omp_set_num_threads(1);
      ASSERT_EQ(run(d, f, md, one), 0);
      omp_set_num_threads(8);
      ASSERT_EQ(run(d, f, md, eight), 0);
      double diff = 0;
      for (std::size_t k = 0; k < one.K.size(); ++k) {
        diff = std::max({diff, std::abs(one.K[k] - eight.K[k]), std::abs(one.T[k] - eight.T[k])});
        if (k < one.V.size()) diff = std::max(diff, std::abs(one.V[k] - eight.V[k]));
      }
      EXPECT_LE(diff, 1e-13) << "q " << q << " driver " << d;
    }
  }
  omp_set_num_threads(saved);
}

// A coarse mesh whose windows cross the seam and overlap (n = 24, m = 4:
// corners about six nodes apart): exactly the entries of the windows are
// written, the lower rows of the 2n-row arrays keep what they held, the
// scratch is not written past its three window blocks. T is the exception:
// the rest of each window row takes back its cotangent weights, so rows
// outside all windows are what stays untouched there.
TEST(CornerCorrections, WindowsAcrossTheSeamAndOverlappingWindowsStayInTheirBlocks) {
  const Media md(3.1, cplx(5.2, 0.3), 0.31);
  const int n = 24;
  CornerSlot f(n, 4, 2.0);
  std::set<std::pair<int, int>> windows;
  bool seam = false;
  std::set<int> window_rows;
  for (int k = 1; k <= f.corners().count; ++k) {
    const int g = f.corner(k);
    seam = seam || g - f.m < 1 || g + f.m > n;
    for (int a = -f.m; a <= f.m; ++a) window_rows.insert(wrap(g + a, n));
    for (int a = -f.m; a <= f.m; ++a)
      for (int b = -f.m; b <= f.m; ++b) windows.insert({wrap(g + a, n), wrap(g + b, n)});
  }
  ASSERT_TRUE(seam);
  ASSERT_LT(windows.size(), static_cast<std::size_t>(f.corners().count * (2 * f.m + 1) * (2 * f.m + 1)));
  for (Driver d : {kFirst, kSecond, kDown, kSingleLayer}) {
    Blocks b(n);
    ASSERT_EQ(run(d, f, md, b), 0);
    const Shape sh = shape(d);
    const int ldk = b.ldk(d);
    for (int i = 1; i <= (ldk == n ? n : 2 * n); ++i)
      for (int j = 1; j <= n; ++j) {
        const bool in = i <= n && windows.count({i, j}) > 0;
        if (i <= n) {
          EXPECT_EQ(b.V[at(i, j, n)] != kSentinel, in) << d << " V " << i << " " << j;
        }
        EXPECT_EQ(b.K[at(i, j, ldk)] != kSentinel, in) << d << " K " << i << " " << j;
        if (ldk == 2 * n && (in || i > n || window_rows.count(i) == 0)) {
          EXPECT_EQ(b.T[at(i, j, 2 * n)] != kSentinel, in && sh.tangential) << d << " T " << i << " " << j;
        }
      }
    for (std::size_t k = f.window_end(); k < f.values.size(); ++k) EXPECT_EQ(f.values[k], kSentinel) << k;
  }
}

// A point list that does not fit ends a driver with -10 (-40 on the lower
// slot) before its first window is copied, with the quadrature's console
// line; a mesh below 6 nodes is refused the same way.
TEST(CornerCorrections, ShortfallsLeaveTheBlocks) {
  const Media md(3.1, cplx(5.2, 0.3), 0.31);
  CornerSlot f(48, 3, 2.0);
  f.scratch(40);
  for (Driver d : {kFirst, kSecond, kDown, kSingleLayer}) {
    testing_support::ConsoleCapture console("corner_corrections_shortfall");
    Blocks b(48);
    EXPECT_EQ(run(d, f, md, b), d == kDown ? kQuadCapacityDown : kQuadCapacity) << d;
    for (const cplx v : b.V) ASSERT_EQ(v, kSentinel);
    for (const cplx v : b.K) ASSERT_EQ(v, kSentinel);
    EXPECT_EQ(console.lines().size(), 1u);
  }
  CornerSlot coarse(48, 3, 2.0);
  coarse.n = 5;
  Blocks b(5);
  EXPECT_EQ(run(kFirst, coarse, md, b), kCornerMeshTooCoarse);
  EXPECT_EQ(run(kDown, coarse, md, b), kQuadCapacityDown);
}

}  // namespace
}  // namespace grating::coupled
