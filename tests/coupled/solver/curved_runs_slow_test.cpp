// Curved profiles through quelma. Where the profiles lie in separate strips
// ostrel solves the same grating by another method (the layers coupled
// through their Rayleigh expansions), and the two agree to the
// level-to-level difference; where they overlap, which only quelma
// handles, the conservation laws are the check: the energy balance of a
// lossless stack, the absorbed energy of a lossy one against 1 - R - T, and
// total reflection by a perfectly conducting substrate. The spline
// collocation (a negative corner window) is checked against the graded
// mesh, against ostrel's own spline collocation, and on a spline profile
// through points of a sinusoid against the sinusoid. Cornered profiles run
// with corner windows (imod 4) as well as without.
#include <dlfcn.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <sstream>

#include "coupled/frame/quel_records.hpp"
#include "coupled/host/quel_host_driver.hpp"
#include "common/log.hpp"
#include "coupled/solver/quel_solver.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "frame/run_state.hpp"
#include "geometry/spline_curve.hpp"
#include "tests/coupled/solver/mounts.hpp"
#include "tests/coupled/solver/spline_through_sine.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// Two sinusoids whose height ranges overlap: the troughs of the upper one
// (amplitude 75 nm, 100 nm above the lower) reach below the crests of the
// lower one (amplitude 100 nm); the two stay at least 75 nm apart.
std::string overlapping(C layer_eps) { return "SIN 0.2\n" + layer(100.0, layer_eps) + "SIN 0.15\n"; }
// The same as one-term Fourier profiles (cosines of depth 0.2 and 0.15, the
// grating shifted by a quarter period), on the graded mesh or by spline
// collocation (corner window -1; the sinusoidal kind's own crowded
// parametrisation suits the cubic cardinal functions less well).
std::string overlapping_fourier(C layer_eps, bool spline) {
  const std::string head = spline ? "FOU 1 0 4096 -1\n" : "FOU 1\n";
  return head + "C 1 0.1\n" + layer(100.0, layer_eps) + head + "C 1 0.075\n";
}

// A lamellar ridge (200 nm high, half a period wide, corners graded with
// exponent 3) under a sinusoid of amplitude 150 nm whose zero level is
// 250 nm above the ridge's base: its crest stands over the ridge, its
// troughs over the gaps reach down to 100 nm, below the ridge's top; the
// two stay about 45 nm apart near the ridge's upper corners.
std::string ridge_under_sinusoid(C layer_eps) {
  return "LAM 0.2 0.5 3.0\n" + layer(250.0, layer_eps) + "SIN 0.3 0.25\n";
}

class CurvedRuns : public LibraryRuns<QuelmaraLib> {
 protected:
  void SetUp() override {
    LibraryRuns<QuelmaraLib>::SetUp();
    other_ = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(other_, nullptr) << dlerror();
    ostrel_ = reinterpret_cast<SolverEntry>(dlsym(other_, "ostrel"));
    ASSERT_NE(ostrel_, nullptr);
  }
  void TearDown() override {
    if (other_) dlclose(other_);
    LibraryRuns<QuelmaraLib>::TearDown();
  }
  Solved ostrel(const ParamRecord& r, const std::string& g) { return solve_with(ostrel_, r, g, "ores.txt"); }
  // quelma and ostrel at N and 2N: their difference at 2N against the
  // larger of the two level-to-level differences.
  void expect_agreement(const ParamRecord& r, const std::string& g) {
    ParamRecord fine = r;
    fine.ndis = 2 * r.ndis;
    const Solved q1 = solve(r, g), q2 = solve(fine, g), o1 = ostrel(r, g), o2 = ostrel(fine, g);
    for (const Solved* s : {&q1, &q2, &o1, &o2}) ASSERT_EQ(s->o.status, 0) << s->o.log;
    ASSERT_EQ(q2.top, o2.top);
    ASSERT_EQ(q2.bottom, o2.bottom);
    const double level = std::max(max_difference(q1, q2), max_difference(o1, o2));
    EXPECT_LE(max_difference(q2, o2), level);
    EXPECT_GT(level, 0.0);
    if (r.imod > 0)
      std::printf("  N %3d  imod %d  level difference %.3e  quelma - ostrel %.3e\n", fine.ndis, r.imod, level,
                  max_difference(q2, o2));
  }
  void* other_ = nullptr;
  SolverEntry ostrel_ = nullptr;
};

// One profile on glass: a sinusoid, a Fourier profile, and a lamellar
// ridge without corner windows (imod 0), which both libraries then solve on
// the graded mesh alone.
TEST_F(CurvedRuns, OneProfileGivesOstrelsEfficiencies) {
  for (const char* g : {"SIN 0.3\n", "FOU 2\nC 1 0.08\nS 2 0.05\n", "LAM 0.2 0.5 3.0\n"}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << g << m.name);
      expect_agreement(mounted(base(1.0, 2.25, 10.0), m, 40), g);
    }
  }
}

// In classical mounting the coupling blocks of the profile operators are
// never filled; with every fresh heap block holding a pattern (glibc's
// M_PERTURB: bytes 0x7f, doubles near 1.4e306) instead of what the heap
// happened to hold, the efficiencies are those of the run without it.
TEST_F(CurvedRuns, ClassicalRunsReadNoUnfilledCouplingBlock) {
  for (const Mount& m : {kMounts[0], kMounts[1]}) {
    SCOPED_TRACE(m.name);
    ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
    r.imod = 4;
    const Solved plain = solve(r, "LAM 0.2 0.5 3.0\n");
    if (mallopt(M_PERTURB, 0x80) != 1) GTEST_SKIP() << "this allocator has no M_PERTURB";
    const Solved filled = solve(r, "LAM 0.2 0.5 3.0\n");
    mallopt(M_PERTURB, 0);
    ASSERT_EQ(plain.o.status, 0) << plain.o.log;
    ASSERT_EQ(filled.o.status, 0) << filled.o.log;
    EXPECT_EQ(plain.ct, filled.ct);
    EXPECT_EQ(plain.cb, filled.cb);
  }
}

// Cornered profiles with corner windows: a lamellar ridge and a triangle.
// quelma's windows are ostrelin's window integrals on the profile slot, so
// the two libraries agree to the level difference.
TEST_F(CurvedRuns, CorneredProfilesWithWindowsGiveOstrelsEfficiencies) {
  for (const char* g : {"LAM 0.2 0.5 3.0\n", "TRI 0.2 0.3 3.0\n"}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << g << m.name);
      ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
      r.imod = 4;
      expect_agreement(r, g);
    }
  }
}

// Two cornered profiles in separate strips, a film between them: the
// windows of the lower ridge seen from the film (ECKDRIVERHDOWN) and those
// of the upper triangle's single layer (ECKSERIAL1) come in as well. ostrel
// couples the strips through five evanescent orders beyond the propagating
// ones; the two libraries then differ by 1e-5 (by 4e-6 without windows,
// with eight orders), the level difference by 4e-4 to 2e-3.
TEST_F(CurvedRuns, SeparatedCorneredStackWithWindowsGivesOstrelsEfficiencies) {
  const std::string g = "LAM 0.2 0.5 3.0\n" + layer(400.0, 2.0) + "TRI 0.15 0.3 3.0\n";
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
    r.nprof = 2;
    r.nscat = 5;
    r.imod = 4;
    expect_agreement(r, g);
  }
}

// A ridge over a plane film surface: its blocks toward the film are the
// single layer's (ECKSERIAL1 corrects them), those toward the cover
// TWOPROFOP's. The lossless stack closes its energy balance to 1.5e-6 at
// N = 160 with both corrected (2e-5 without the single layer's windows).
TEST_F(CurvedRuns, CorneredProfileOverAFilmConservesEnergy) {
  ParamRecord r = mounted(base(1.0, 2.25, 10.0), kMounts[0], 160);
  r.nprof = 2;
  r.imod = 4;
  const Solved s = solve(r, "PLA\n" + layer(400.0, 2.0) + "LAM 0.2 0.5 3.0\n");
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  EXPECT_LT(defect(s), 5e-6);
}

// Stacks of separated profiles: two sinusoids over a plane interface, glass
// and a lossy film between them (each coupling of a plane or curved profile
// to a curved one), and a plane film surface over a sinusoid (a curved
// profile below a plane one). ostrel couples its layers through a window of
// evanescent orders; five beyond the propagating ones take its truncation
// below the level difference.
TEST_F(CurvedRuns, SeparatedStacksGiveOstrelsEfficiencies) {
  const std::string stacks[] = {
      "PLA\n" + layer(250.0, 2.0) + "SIN 0.15\n" + layer(300.0, C(1.7, 0.05)) + "SIN 0.2 0.1\n",
      "SIN 0.15\n" + layer(250.0, 2.0) + "PLA\n"};
  for (const std::string& g : stacks) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << g << m.name);
      ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
      r.nprof = g[0] == 'P' ? 3 : 2;
      r.nscat = 5;
      expect_agreement(r, g);
    }
  }
}

// Overlapping sinusoids by spline collocation converge to what the graded
// mesh gives: the graded mesh, spectrally accurate on smooth profiles, is
// the reference (its own level difference is far below the spline's), and
// the spline collocation differs from it by no more than its own level
// difference. (At N = 40 and 80 the spline errs by some 3e-6 at both: the
// rule's order windows widen between them, so the level difference there
// says little; from 80 to 160 it falls a hundredfold.)
TEST_F(CurvedRuns, SplineCollocationConvergesToTheGradedMesh) {
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 80);
    r.nprof = 2;
    const std::string spline = overlapping_fourier(1.7, true), graded = overlapping_fourier(1.7, false);
    const Solved s1 = solve(r, spline), g1 = solve(r, graded);
    r.ndis = 160;
    const Solved s2 = solve(r, spline), g2 = solve(r, graded);
    for (const Solved* x : {&s1, &s2, &g1, &g2}) ASSERT_EQ(x->o.status, 0) << x->o.log;
    const double spline_level = max_difference(s1, s2), graded_level = max_difference(g1, g2);
    EXPECT_LT(graded_level, 0.1 * spline_level);
    EXPECT_LE(max_difference(s2, g2), spline_level);
    EXPECT_GT(spline_level, 0.0);
  }
}

// One profile by spline collocation on glass, smooth (a one-term Fourier
// sinusoid) and with graded corners (a triangle, a trapezoid: the spline
// fills treat the corners themselves, no corner window is asked for):
// ostrel's spline collocation of the same grating.
TEST_F(CurvedRuns, OneSplineProfileGivesOstrelsEfficiencies) {
  for (const char* g : {"FOU 1 0 4096 -1\nC 1 0.15\n", "TRI 0.2 0.3 5.0 0 4096 -1\n",
                        "POL 4 5.0 0 4096 -1\n0 0\n0.2 0.25\n0.5 0.25\n0.7 0\n"}) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << g << m.name);
      ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
      r.imod = 4;
      expect_agreement(r, g);
    }
  }
}

// Stacks of separated spline-collocated profiles (two sinusoids with a
// lossy film between them, and a plane film surface over a sinusoid),
// solved by quelma and by ostrel's own spline collocation.
TEST_F(CurvedRuns, SplineStacksGiveOstrelsEfficiencies) {
  const std::string stacks[] = {
      "FOU 1 0 4096 -1\nC 1 0.075\n" + layer(300.0, C(1.7, 0.05)) + "FOU 1 0.1 4096 -1\nC 1 0.1\n",
      "FOU 1 0 4096 -1\nC 1 0.075\n" + layer(250.0, 2.0) + "PLA\n"};
  for (const std::string& g : stacks) {
    for (const Mount& m : kMounts) {
      SCOPED_TRACE(::testing::Message() << g.substr(0, 20) << m.name);
      ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
      r.nprof = 2;
      r.nscat = 5;
      expect_agreement(r, g);
    }
  }
}

// A spline profile through 65 points of a sinusoid (y = 0.15 sin 2 pi x)
// is that sinusoid to the interpolation error of the spline, some 1e-8
// periods: the efficiencies of the two agree to the level difference of
// the spline profile's own solve (its pieces join with a jump in the third
// derivative, so the graded mesh converges on it only algebraically).
TEST_F(CurvedRuns, SplineThroughPointsOfASinusoidAgreesWithIt) {
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    const ParamRecord coarse = mounted(base(1.0, 2.25, 10.0), m, 200), fine = mounted(coarse, m, 400);
    const std::string g = spline_through_sine(64, 0.3);
    const Solved sine = solve(fine, "SIN 0.3\n"), s1 = solve(coarse, g), s2 = solve(fine, g);
    for (const Solved* x : {&sine, &s1, &s2}) ASSERT_EQ(x->o.status, 0) << x->o.log;
    EXPECT_LE(max_difference(s2, sine), max_difference(s1, s2));
  }
}

// The absorbed energy that quelma prints (from the boundary data of the top
// and lowest profiles) is what the orders do not carry away, to the level
// difference and the print's rounding.
TEST_F(CurvedRuns, LossyOverlappingStackAbsorbsWhatIsNotDiffracted) {
  const std::string g = overlapping(C(1.7, 0.2));
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    ParamRecord r = mounted(base(1.0, 2.25, 10.0), m, 40);
    r.nprof = 2;
    const Solved coarse = solve(r, g);
    r.ndis = 80;
    const Solved s = solve(r, g);
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    std::ifstream in("res.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string code = m.phi != 0 ? "\n TAC: " : (m.delta == 90 ? "\n TAE: " : "\n TAM: ");
    const auto at = text.rfind(code);
    ASSERT_NE(at, std::string::npos) << text;
    std::istringstream line(text.substr(at + code.size(), text.find('\n', at + 1) - at - code.size()));
    double v[3] = {};
    line >> v[0] >> v[1] >> v[2];
    ASSERT_TRUE(line) << text.substr(at, 80);
    EXPECT_GT(v[2], 1.0);  // the film absorbs noticeably
    EXPECT_NEAR(v[2], 100.0 - s.sum(), 100 * max_difference(coarse, s) + 5.1e-6);
  }
}

// ------------------------------------------------- with accurate kernels

// The host's kernel line asks for the kernel series to 1e-8; overlapping
// profiles bring pairs of nodes so close that the balance then stays near
// 4e-10. These runs go through the host driver in the process with the
// series summed to 1e-13, so that the balance shows the discretisation.
void accurate_solver(coupled::SolverCall& call, coupled::SolverWork& work) {
  run_state().kernel_accuracy = 1e-13;
  coupled::QUELSOLVER(call, work);
}

double power(const HostArrays& a) {
  double s = 0;
  for (int k = 0; k < 8; ++k) s += a.ct[10 * k] + a.cb[10 * k];
  return s;
}

class AccurateKernels : public ::testing::Test {
 protected:
  void SetUp() override { entries_.quelsolver = accurate_solver; }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
  }
  // The efficiencies in percent of the finest level (ndis), or an empty
  // record on failure (the code then in `code`).
  HostArrays run(const ParamRecord& r, const std::string& g, int& code) {
    HostArrays a;
    code = run_driver(with_entries(coupled::HOSTDRIVER, entries_), r, g.c_str(), a, dir_);
    return a;
  }
  // The lossless stack g at N nodes in mounting m: the orders carry away
  // the incident power to `percent` (percent of the incident power).
  void expect_balance(const std::string& g, const Mount& m, int N, double percent) {
    SCOPED_TRACE(m.name);
    const ParamRecord r = mounted(glass_record(2, N, 1, 0, 632.8), m, N);
    int code = -1;
    const HostArrays a = run(r, g, code);
    ASSERT_EQ(code, 0);
    EXPECT_NEAR(power(a), 100.0, percent);
  }
  std::filesystem::path dir_ = scratch_dir("curved_accurate");
  coupled::SweepEntries entries_ = coupled::default_sweep_entries();  // the solver with accurate kernels
};

// Balances in percent: 1e-8 is 1e-10 of the incident power.
TEST_F(AccurateKernels, LosslessOverlappingStackConservesEnergy) {
  for (const Mount& m : kMounts) expect_balance(overlapping(1.7), m, 160, 1e-8);
}

// A lossless stack of a spline-collocated sinusoid under a plane film
// surface: the balance closes below 1e-10 at N = 480.
TEST_F(AccurateKernels, LosslessSplineStackConservesEnergy) {
  const std::string g = "FOU 1 0 4096 -1\nC 1 0.075\n" + layer(300.0, 1.7) + "PLA\n";
  for (const Mount& m : kMounts) expect_balance(g, m, 480, 1e-8);
}

// A spline sinusoid above a plane film: the film's solve goes through the
// spline block of the single layer, whose error reaches the efficiencies.
// Defects at N = 160, 320, 640: TE 3.4e-8, 1.6e-8, 3.9e-9, TM 2.7e-8,
// 1.5e-8, 3.9e-9 (with 3-point sub-panels at the node TE gave 2.9e-7,
// 1.4e-7, 1.0e-7).
TEST_F(AccurateKernels, LosslessSplineProfileAboveAFilmConservesEnergy) {
  const std::string g = "PLA\n" + layer(300.0, 1.7) + "FOU 1 0 4096 -1\nC 1 0.075\n";
  for (const Mount& m : {kMounts[0], kMounts[1]}) expect_balance(g, m, 640, 1e-6);
}

// The cornered ridge under the overlapping sinusoid, with corner windows:
// the lossless stack conserves energy to within the level difference
// between N = 80 and 160 (the slow tests take the levels further). The
// profile below is corrected through the lower slot, whose corners must
// carry the exponent of the profile's own set-up.
TEST_F(AccurateKernels, LosslessCorneredOverlappingStackConservesEnergy) {
  for (const Mount& m : kMounts) {
    SCOPED_TRACE(m.name);
    ParamRecord r = mounted(glass_record(2, 80, 1, 4, 632.8), m, 80);
    int code = -1;
    const HostArrays coarse = run(r, ridge_under_sinusoid(1.7), code);
    ASSERT_EQ(code, 0) << host_log().text;
    r.ndis = 160;
    const HostArrays a = run(r, ridge_under_sinusoid(1.7), code);
    ASSERT_EQ(code, 0);
    double level = 0;
    for (int k = 0; k < 8; ++k)
      level = std::max({level, std::fabs(a.ct[10 * k] - coarse.ct[10 * k]), std::fabs(a.cb[10 * k] - coarse.cb[10 * k])});
    std::printf("  %s: level difference %.3e, energy defect %.3e (percent)\n", m.name, level, std::fabs(power(a) - 100));
    EXPECT_LE(std::fabs(power(a) - 100.0), level);
  }
}

// Over a perfect conductor nothing is transmitted: one sinusoid, and two
// with a film between them, reflect all the incident power.
TEST_F(AccurateKernels, PerfectConductorUnderCurvedProfilesReflectsEverything) {
  const std::string gratings[] = {"SIN 0.3\n", "SIN 0.2\n" + layer(300.0, 1.7) + "SIN 0.15\n"};
  for (const Mount& m : kMounts) {
    for (int p = 0; p < 2; ++p) {
      SCOPED_TRACE(::testing::Message() << m.name << ", profiles " << p + 1);
      ParamRecord r = mounted(glass_record(p + 1, 160, 1, 0, 632.8), m, 160);
      r.theta = 10.0;
      r.eps_bot_re = r.eps_bot_im = -1e9;
      int code = -1;
      const HostArrays a = run(r, gratings[p], code);
      ASSERT_EQ(code, 0);
      EXPECT_NEAR(power(a), 100.0, 1e-8);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(a.cb[10 * k], 0.0);
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
