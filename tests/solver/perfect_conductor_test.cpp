// Curved profiles over a perfectly conducting substrate. At interface level,
// with the kernels at 1e-14: a flat line through the whole chain against the
// exact reflection with its phase, the energy balance of a lossless
// sinusoid, one against eight threads. Through the library's entry as a
// host runs it: a nearly flat sinusoid against the plane conductor
// (classical and conical), a film over it against the transfer-matrix
// recursion with r = -1 / +1, reciprocity and energy of an asymmetric
// profile, two levels of one run, and the failures of this path (a NaN in
// the coefficients) with its code and lines.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "assembly/perfect_assembly.hpp"
#include "interface_fixture.hpp"
#include "solver/interface_ops.hpp"
#include "solver_run_fixture.hpp"

namespace grating::testing_interface {
namespace {

// The chain of a curved perfect conductor on a node table, at kernel
// accuracy 1e-14: FILPERF, RHPERF, SOLVEPERF and RAYLCOEF of the lowest
// interface; U receives R. rayleigh_scratch: the complex size lent to
// RAYLCOEF (at least 2N).
Block conductor_reflection(const Config& c, const OrderWindow& wa, const std::vector<double>& table, int N,
                           std::int64_t rayleigh_scratch) {
  const int nsum = 200;
  const double eps = 1e-14;
  KernelCommon kc;
  kc.lower.switchWord = 1;  // the conductor below has no kernels
  std::vector<double> t1(8 * nsum), t2(8 * nsum), work(8 * nsum);
  const cplx m1 = c.m(c.above);
  int32_t code = -1, nterms = 0;
  KERNPARAM(kc, true, c.alpha, c.kappa2, {m1, 1.0}, {t1.data(), t2.data()}, {work.data(), 0, nsum, eps}, code, nterms);
  EXPECT_EQ(code, 0);
  std::vector<double> wlog(N), lwork(log_weights_work_size(N));
  std::vector<cplx> wcot(N);
  EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), lwork.data()), 0);
  static const CornerTable smooth{};
  Block A(N, 2 * N), V(N, N), D(N, N);
  PerfectAssembly a;
  a.N = N;
  a.nodes = NodeView{table.data(), N, 1};
  a.q = c.kappa2;
  a.m1 = m1;
  a.Wlog = wlog.data();
  a.table1 = t1.data();
  a.table2 = t2.data();
  a.kernels = &kc;
  a.corners = &smooth;
  a.eps = eps;
  a.work = A.data();
  a.V = V.data();
  a.D = D.data();
  EXPECT_EQ(FILPERF(a), 0);
  // The work matrix is [V | D - I].
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) {
      EXPECT_EQ(A(i, j), V(i, j));
      EXPECT_EQ(A(i, N + j), D(i, j));
    }
  const auto ba = c.betas(c.above, wa);
  Block B(2 * N, 2 * wa.count, cplx(7.0)), unused(1, 1);
  const InterfaceOrders orders{N, a.nodes, c.alpha, 0.0, wa, OrderWindow{}, ba.data(), nullptr};
  RHPERF(orders, false, B.data(), unused.data());
  EXPECT_EQ(unused(1, 1), 0.0);  // the second block is left alone
  std::vector<int32_t> ipiv(2 * N);
  EXPECT_EQ(SOLVEPERF(false, false, N, wa.count, ipiv.data(), A.data(), D.data(), B.data(), unused.data(), kOpenUnit),
            0);
  Block R(2 * wa.count, 2 * wa.count, cplx(7.0));
  std::vector<cplx> scratch(rayleigh_scratch);
  RAYLCOEF(orders, true, 1, 0, B.data(), R.data(), unused.data(), scratch.data(), rayleigh_scratch);
  // Outgoing orders done a few at a time or all in one product agree.
  Block wide(2 * wa.count, 2 * wa.count);
  std::vector<cplx> wide_scratch(static_cast<std::size_t>(N) * N);
  RAYLCOEF(orders, true, 1, 0, B.data(), wide.data(), unused.data(), wide_scratch.data(),
           static_cast<std::int64_t>(wide_scratch.size()));
  EXPECT_LT(max_diff(R, wide), 1e-12);  // rounding only: the evanescent entries reach 10
  return R;
}

TEST(PerfectConductorInterface, FlatLineReflectsWithTheExactPhase) {
  // A flat line y = c taken through the curved chain: E_z and B_z vanish
  // resp. have no normal derivative there, so order n is reflected with
  // -exp(-2i beta_n c) and +exp(-2i beta_n c), evanescent orders included,
  // and no order couples to another or to the other component.
  const Medium air{1.0, 1.0}, glass{2.25, 1.0};
  const Config configs[] = {{2.5, 0.3, 0.0, air, air, air},    // classical
                            {2.5, 0.3, 0.5, air, air, air},    // conical, gamma = sin(30 deg)
                            {1.7, -0.45, 0.0, glass, air, glass}};
  const OrderWindow wa = window(-4, 3);
  // The flat-line single layer converges faster than any power (4e-5 at
  // N = 32, 3e-9 at 128, 3e-14 at 512); D - I is exactly -I there.
  const int N = 512;
  const double c0 = 0.3;
  const std::vector<double> table = sine_nodes(N, c0, 0.0);
  for (const Config& c : configs) {
    SCOPED_TRACE(::testing::Message() << "kappa2 " << c.kappa2 << ", gamma " << c.gamma);
    const Block R = conductor_reflection(c, wa, table, N, 2 * N);
    const int M = wa.count;
    double err = 0;
    for (int p = 1; p <= M; ++p)
      for (int k = 1; k <= M; ++k) {
        const cplx b = c.beta(c.above, wa.first + p - 1);
        const cplx r = p == k ? std::exp(cplx(0, -2) * b * c0) : 0.0;
        err = std::max({err, std::abs(R(p, k) + r), std::abs(R(M + p, M + k) - r)});
        EXPECT_EQ(R(M + p, k), 0.0);
        EXPECT_EQ(R(p, M + k), 0.0);
      }
    EXPECT_LT(err, 1e-12);
  }
}

TEST(PerfectConductorInterface, LosslessSinusoidConservesEnergy) {
  // y = a sin t over a perfect conductor below air or glass: the reflected
  // power of the propagating orders, |R(p,k)|^2 beta_p / beta_k summed over
  // p, is the incident power for each incident propagating order k, in
  // both components, classical and conical.
  const Medium air{1.0, 1.0}, glass{2.25, 1.0};
  const Config configs[] = {{2.5, 0.3, 0.0, air, air, air}, {2.5, 0.3, 0.5, air, air, air},
                            {1.7, -0.45, 0.0, glass, air, glass}};
  const OrderWindow wa = window(-5, 4);
  for (const Config& c : configs) {
    std::vector<double> defects;
    for (int N : {64, 256}) {
      const Block R = conductor_reflection(c, wa, sine_nodes(N, 0.1, 0.6), N, 2 * N);
      const int M = wa.count;
      double defect = 0;
      for (int k = 1; k <= M; ++k) {
        const cplx bk = c.beta(c.above, wa.first + k - 1);
        if (bk.imag() != 0) continue;
        for (int pol : {0, 1}) {
          double sum = 0;
          for (int p = 1; p <= M; ++p) {
            const cplx bp = c.beta(c.above, wa.first + p - 1);
            if (bp.imag() == 0) sum += std::norm(R(pol * M + p, pol * M + k)) * bp.real() / bk.real();
          }
          defect = std::max(defect, std::abs(sum - 1.0));
        }
      }
      defects.push_back(defect);
    }
    SCOPED_TRACE(::testing::Message() << "kappa2 " << c.kappa2 << ", gamma " << c.gamma);
    EXPECT_LT(defects[1], 1e-12);
    EXPECT_LT(defects[1], 1e-3 * defects[0]);
  }
}

TEST(PerfectConductorInterface, OneAndEightThreadsAgree) {
  // The fill and the right-hand sides run parallel loops over columns and
  // orders; the thread count must not change the blocks.
  const Medium air{1.0, 1.0};
  const Config c{2.5, 0.3, 0.0, air, air, air};
  const OrderWindow wa = window(-5, 4);
  const int N = 96;
  const int before = omp_get_max_threads();
  omp_set_num_threads(1);
  const Block one = conductor_reflection(c, wa, sine_nodes(N, 0.1, 0.6), N, N * N);
  omp_set_num_threads(8);
  const Block eight = conductor_reflection(c, wa, sine_nodes(N, 0.1, 0.6), N, N * N);
  omp_set_num_threads(before);
  EXPECT_LT(max_diff(one, eight), 1e-13);
}

}  // namespace
}  // namespace grating::testing_interface

namespace grating::testing_host {
namespace {

const C kConductor(-1e9, -1e9);  // both parts below -1e8: a perfect conductor

class PerfectConductor : public SolverRuns {};

TEST(Cisnan, TellsNotANumberFromEveryNumber) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double re, im;
    bool is_nan;
  };
  const Case cases[] = {{nan, 0.0, true},    {0.0, nan, true},  {nan, nan, true}, {nan, inf, true},
                        {0.0, 0.0, false},   {1.0, -2.0, false}, {inf, 0.0, false}, {-inf, inf, false},
                        {5e-324, -1.7e308, false}};
  for (const Case& c : cases) EXPECT_EQ(CISNAN(C(c.re, c.im)), c.is_nan) << c.re << " " << c.im;
}

// The whole runs use the entry's kernel accuracy, 1e-8 of each kernel
// value; a curved interface then reaches about 3e-10 in its coefficients
// (glass does the same), which bounds what these runs can show. The double
// layer vanishes on a flat line, so B_z (TM) is exact there at any N.
constexpr int kFineN = 160;
constexpr double kKernelFloor = 1e-9;

TEST_F(PerfectConductor, NearlyFlatSinusoidReflectsLikeThePlane) {
  // Depth 1e-9 of the period goes through the assembly and the solves; the
  // plane conductor reflects E_z with -1 and B_z with +1.
  for (double theta : {0.0, 25.0, -50.0}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "theta " << theta << (te ? " TE" : " TM"));
      ParamRecord r = polarised(base(1.0, kConductor, theta), te);
      r.ndis = kFineN;
      const Solved s = solve(r, "SIN 1e-9\n");
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      EXPECT_EQ(s.bottom, 0);
      const int k = s.at_top(0);
      ASSERT_LT(k, s.top);
      const double a = incident_amplitude(theta, te);
      const C coef = te ? s.field_top(k, 2) : -s.field_top(k, 0) / std::cos(theta * kDeg);
      EXPECT_LT(std::abs(coef - a * (te ? -1.0 : 1.0)), te ? kKernelFloor : 1e-12);
      EXPECT_NEAR(s.sum(), 100.0, 100 * kKernelFloor);
    }
  }
}

TEST_F(PerfectConductor, NearlyFlatSinusoidInConicalMountingMatchesThePlane) {
  // The plane's run takes the exact -1 / +1 shortcut; the specular order's
  // field components must agree with it for s, p and a mixed polarisation.
  for (double delta : {90.0, 0.0, 35.0}) {
    SCOPED_TRACE(::testing::Message() << "delta " << delta);
    ParamRecord r = base(1.0, kConductor, 20.0);
    r.ndis = kFineN;
    r.phi = 30.0;
    r.delta = delta;
    r.psi = 70.0;
    const Solved plane = solve(r, "PLA\n");
    const Solved s = solve(r, "SIN 1e-9\n");
    ASSERT_EQ(plane.o.status, 0) << plane.o.log;
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    ASSERT_EQ(s.top, plane.top);
    const int k = s.at_top(0);
    ASSERT_LT(k, s.top);
    for (int c = 0; c < 3; ++c) EXPECT_LT(std::abs(s.field_top(k, c) - plane.field_top(k, c)), kKernelFloor);
    EXPECT_NEAR(s.sum(), 100.0, 100 * kKernelFloor);
  }
}

TEST_F(PerfectConductor, FilmOverNearlyFlatConductorGivesTheTransferMatrixResult) {
  struct Case {
    C eps;
    double t, theta;
  };
  const Case cases[] = {{C(2.0, 0.3), 170.0, 25.0}, {2.25, 240.0, -40.0}};
  for (const Case& c : cases) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "film " << c.eps << ", theta " << c.theta << (te ? " TE" : " TM"));
      ParamRecord r = polarised(base(1.0, kConductor, c.theta), te);
      r.ndis = kFineN;
      r.nprof = 2;
      const Solved s = solve(r, "SIN 1e-9\n" + layer(c.t, c.eps) + "PLA\n");
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const Stack st{{1.0, c.eps, 1.0}, {0.0, c.t}, 632.8, c.theta, te, true};
      C rl, tl;
      st.solve(rl, tl);
      const int k = s.at_top(0);
      ASSERT_LT(k, s.top);
      const double tol = te ? kKernelFloor : 1e-12;
      EXPECT_NEAR(s.eff_top(k), 100 * std::norm(rl), 100 * tol);
      const double a = incident_amplitude(c.theta, te);
      const C coef = te ? s.field_top(k, 2) : -s.field_top(k, 0) / std::cos(c.theta * kDeg);
      EXPECT_LT(std::abs(coef - a * rl * std::exp(C(0, -2) * st.ky(0) * c.t)), tol);
    }
  }
}

TEST_F(PerfectConductor, AsymmetricProfileIsReciprocalAndConservesEnergy) {
  // A two-term Fourier profile has no mirror symmetry: theta and -theta are
  // different problems whose specular efficiencies agree by reciprocity.
  const std::string profile = "FOU 2\nC 1 0.08\nS 2 0.05\n";
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    ParamRecord r = polarised(base(1.0, kConductor, 25.0), te);
    r.ndis = kFineN;
    const Solved a = solve(r, profile);
    r.theta = -25.0;
    const Solved b = solve(r, profile);
    ASSERT_EQ(a.o.status, 0) << a.o.log;
    ASSERT_EQ(b.o.status, 0) << b.o.log;
    EXPECT_GT(a.top, 2);  // several propagating orders share the power
    EXPECT_NEAR(a.eff_top(a.at_top(0)), b.eff_top(b.at_top(0)), 100 * kKernelFloor);
    EXPECT_NEAR(a.sum(), 100.0, 100 * kKernelFloor);
    EXPECT_NEAR(b.sum(), 100.0, 100 * kKernelFloor);
  }
}

TEST_F(PerfectConductor, SeveralLevelsWriteTheConductorAsInfinite) {
  // Two levels of one run: the second solve of the same substrate must not
  // carry anything over, and the material line names the conductor.
  ParamRecord r = polarised(base(1.0, kConductor, 10.0), false);
  r.ndis = 80;
  r.nlevels = 2;
  const Solved s = solve(r, "SIN 0.3\n");
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  r.nlevels = 1;
  r.ndis = 160;
  const Solved fine = solve(r, "SIN 0.3\n");
  ASSERT_EQ(fine.o.status, 0) << fine.o.log;
  for (int k = 0; k < s.top; ++k) EXPECT_NEAR(s.eff_top(k), fine.eff_top(k), 100 * kKernelFloor);
  std::ifstream in("res.txt");
  std::string line;
  int conductor_lines = 0;
  while (std::getline(in, line)) conductor_lines += line == " MAT:  bottom      Inf";
  EXPECT_GT(conductor_lines, 0);
}

TEST_F(PerfectConductor, FailuresEndWithTheirCodeAndLine) {
  struct Case {
    const char* what;
    const char* geometry;
    int ndis, nscat, imod, code;
    const char* log;
    const char* console;
  };
  const Case cases[] = {
      // Twenty periods deep: the evanescent plane waves overflow at the
      // nodes and the coefficients would be NaN.
      {"NaN", "SIN 20\n", 20, 10, 0, 180, "NaN in the Rayleigh coefficients of profile 1",
       "Linear system not solvable on layer   1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamRecord r = polarised(base(1.0, kConductor, 10.0), true);
    r.ndis = c.ndis;
    r.nscat = c.nscat;
    r.imod = c.imod;
    const Solved s = solve(r, c.geometry);
    EXPECT_EQ(s.o.status, c.code) << s.o.log << s.o.console;
    expect_framed(s.o, true);
    EXPECT_NE(s.o.log.find(c.log), std::string::npos) << s.o.log;
    if (c.console) {
      EXPECT_NE(s.o.console.find(c.console), std::string::npos) << s.o.console;
    }
    // Nothing of the failed solve reaches the host's arrays.
    for (double v : s.ct) EXPECT_FALSE(std::isnan(v));
    for (double v : s.ect) EXPECT_FALSE(std::isnan(v));
  }
}

}  // namespace
}  // namespace grating::testing_host
