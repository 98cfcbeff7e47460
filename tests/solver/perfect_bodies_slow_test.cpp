// Perfectly conducting included bodies against independent truth, printed
// as the tables the notes quote: a row of conducting cylinders (radius 0.2
// period) in air between planes in air (the planes merge away) closes its
// energy balance and converges, TE and TM, classical and conical, theta 10
// and 30 deg; a tilted conducting ellipse is reciprocal; the graded mesh and
// the spline collocation agree on the circle and on a rectangle; lossy
// metal cylinders of growing |eps| approach the conductor; two conducting
// circles of one profile agree with two stacked layers of one circle each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/sweep_frame.hpp"
#include "host/host_driver.hpp"
#include "solver_run_fixture.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/solver/kernel_accuracy_seam.hpp"

namespace grating::testing_host {
namespace {

// The body in air between two planes in air; `inside` its material.
std::string in_air(const std::string& body, const std::string& inside = "Inf") {
  return "PLA\n300.0 1.0 1.0\n" + body + "\n500.0 " + inside + "\nPLA\n";
}
const char* const kCylinder = "ELL 0.4 0.4 0 0";

struct Setting {
  bool te = true;
  double theta = 10.0;
  double phi = 0.0;
};

// ---------------------------------------------------------------- energy

class ConductorBalance : public ::testing::Test {
 protected:
  void SetUp() override { entries_.solver.scatsolv = solver_with_accuracy; }
  void TearDown() override {
    kernel_accuracy_override() = 0.0;
    std::filesystem::remove_all(dir_);
  }
  // The efficiencies (percent) of both sides at N, or none when the run failed.
  std::vector<double> run(int N, const Setting& c, double accuracy) {
    kernel_accuracy_override() = accuracy;
    ParamRecord r = glass_record(3, N, 1, 4, 632.8);
    r.eps_bot_re = 1.0;
    r.theta = c.theta;
    r.phi = c.phi;
    r.delta = c.te ? 90.0 : 0.0;
    HostArrays a;
    if (run_driver(with_entries(HOSTDRIVER, entries_), r, in_air(kCylinder).c_str(), a, dir_) != 0) return {};
    std::vector<double> e;
    for (int k = 0; k < 8; ++k) e.push_back(a.ct[10 * k]);
    for (int k = 0; k < 8; ++k) e.push_back(a.cb[10 * k]);
    return e;
  }
  static double defect(const std::vector<double>& e) {
    double s = 0;
    for (double x : e) s += x;
    return std::fabs(s - 100.0) / 100.0;
  }
  std::filesystem::path dir_ = scratch_dir("conductor_balance");
  FrameEntries entries_ = default_frame_entries();  // the solver with the kernel accuracy seam
};

// The row of conducting cylinders converges faster than any power of 1/N
// and closes its balance to the kernel accuracy: with the host's kernel
// line (series to 1e-8) to 2e-10 .. 4.5e-10 in classical and 5e-12 ..
// 5e-11 in conical mounting, with the series summed to 1e-13 to 1e-13.
// Measured level difference 128 -> 256 and defect at N = 256 (host line /
// 1e-13):
//   theta 10, phi  0  TE 5.5e-11  2.0e-10 / 3.6e-14   TM 9.7e-11 2.3e-10 / 4.4e-16
//   theta 10, phi 30  TE 3.5e-11  4.2e-12 / 1.0e-15   TM 5.4e-11 4.8e-12 / 6.6e-15
//   theta 30, phi  0  TE           3.9e-10 / 1.0e-13   TM         2.2e-10 / 2.2e-16
TEST_F(ConductorBalance, CylinderRowClosesItsEnergyBalance) {
  std::printf("conducting cylinders in air: level difference 128 -> 256, defect at 256 (host line / 1e-13)\n");
  for (double theta : {10.0, 30.0})
    for (double phi : {0.0, 30.0})
      for (bool te : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "theta " << theta << " phi " << phi << (te ? " TE" : " TM"));
        const Setting c{te, theta, phi};
        const std::vector<double> coarse = run(128, c, 0.0), host = run(256, c, 0.0), fine = run(256, c, 1e-13);
        ASSERT_FALSE(coarse.empty() || host.empty() || fine.empty());
        double diff = 0;
        for (std::size_t k = 0; k < host.size(); ++k) diff = std::max(diff, std::fabs(host[k] - coarse[k]) / 100.0);
        std::printf("  theta %2.0f phi %2.0f %s   %.2e   %.2e / %.2e\n", theta, phi, te ? "TE" : "TM", diff,
                    defect(host), defect(fine));
        EXPECT_LT(diff, 1e-9);
        EXPECT_LT(defect(host), 1e-9);   // the kernel line's floor
        EXPECT_LT(defect(fine), 1e-10);  // the balance itself
      }
}

// ------------------------------------------------------- through the entry

class ConductorRuns : public SolverRuns {
 public:
  Solved at(const Setting& c, int N, const std::string& grating, int nprof = 3, int nscat = 2) {
    ParamRecord r = polarised(base(1.0, 1.0, c.theta), c.te);
    r.nprof = nprof;
    r.ndis = N;
    r.imod = 4;
    r.nscat = nscat;
    r.phi = c.phi;
    r.period = 1000.0;
    const Solved s = solve(r, grating);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
  double specular(const Solved& s) { return s.eff_top(s.at_top(0)) / 100.0; }
};

// Reciprocity: the specular efficiency of a body without mirror symmetry
// (an ellipse tilted by 30 deg) is the same for theta and -theta, to the
// kernel accuracy (measured at N = 256: 1.6e-11 TE, 3.6e-11 TM).
TEST_F(ConductorRuns, TiltedEllipseIsReciprocal) {
  for (double theta : {10.0, 30.0})
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "theta " << theta << (te ? " TE" : " TM"));
      const Solved plus = at({te, theta, 0.0}, 256, in_air("ELL 0.3 0.5 30 0.1"));
      const Solved minus = at({te, -theta, 0.0}, 256, in_air("ELL 0.3 0.5 30 0.1"));
      const double gap = std::fabs(specular(plus) - specular(minus));
      std::printf("tilted conducting ellipse, theta %.0f %s: R0 %.12f, |R0(theta) - R0(-theta)| %.2e\n", theta,
                  te ? "TE" : "TM", specular(plus), gap);
      EXPECT_LT(gap, 2e-10);
      // Without a mirror symmetry the order -1 at theta and the order 1 at
      // -theta differ (both propagate at 10 and 30 deg).
      ASSERT_LT(plus.at_top(-1), plus.top);
      ASSERT_LT(minus.at_top(1), minus.top);
      EXPECT_GT(std::fabs(plus.eff_top(plus.at_top(-1)) - minus.eff_top(minus.at_top(1))), 1e-3);
    }
}

// The graded mesh and the spline collocation agree to the spline's level
// difference (the slower of the two) on the circle and on a rectangle
// graded at q = 4 with corner windows (imod 4). Measured, circle at N = 512:
// graded - spline 1.1e-8 TE and 4.0e-10 TM against spline level
// differences of 1.5e-8 and 6.1e-9.
TEST_F(ConductorRuns, GradedMeshAndSplineCollocationAgree) {
  struct Case {
    const char* body;
    std::vector<int> Ns;
  };
  const Case cases[] = {{kCylinder, {256, 512}}, {"REC 0.3 0.4 4 0.05", {256, 512}}};
  for (const Case& k : cases)
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << k.body << (te ? " TE" : " TM"));
      Solved g[2], s[2];
      for (int i = 0; i < 2; ++i) {
        g[i] = at({te, 10.0, 0.0}, k.Ns[i], in_air(k.body));
        s[i] = at({te, 10.0, 0.0}, k.Ns[i], in_air(std::string(k.body) + " 4096 -1"));
      }
      const double level_g = max_difference(g[1], g[0]), level_s = max_difference(s[1], s[0]);
      const double gap = max_difference(g[1], s[1]);
      std::printf("%s %s N = %d: graded level %.2e, spline level %.2e, graded - spline %.2e\n", k.body,
                  te ? "TE" : "TM", k.Ns[1], level_g, level_s, gap);
      EXPECT_LE(gap, 2 * std::max(level_g, level_s));
    }
}

// Lossy metal cylinders, eps = -10^k (1 - 0.01 i), approach the conductor
// as |eps| grows: the largest difference of an efficiency falls by about
// sqrt(10) per decade (the surface impedance 1/sqrt(eps)). At N = 512 the
// metal of k = 2 is converged to 3e-6 (TE) and 2e-5 (TM), k = 3 to 7e-4
// and 3e-3; larger k need the skin depth (0.3 nm at k = 5) resolved on the boundary.
TEST_F(ConductorRuns, MetalCylindersApproachTheConductor) {
  for (bool te : {true, false}) {
    const Setting c{te, 10.0, 0.0};
    const Solved pec = at(c, 256, in_air(kCylinder));
    double gap[2];
    for (int k = 2; k <= 3; ++k) {
      const double e = std::pow(10.0, k);
      char eps[80];
      std::snprintf(eps, sizeof eps, "(%.17g,%.17g) 1.0", -e, 0.01 * e);
      const Solved metal = at(c, 512, in_air(kCylinder, eps));
      gap[k - 2] = max_difference(metal, pec);
      std::printf("metal cylinder %s, eps = -1e%d (1 - 0.01i): absorbed %.2e, max |eff - eff_PEC| %.2e\n",
                  te ? "TE" : "TM", k, 1.0 - metal.sum() / 100.0, gap[k - 2]);
      EXPECT_GT(1.0 - metal.sum() / 100.0, 0.0);  // a lossy metal absorbs
    }
    EXPECT_LT(gap[1], gap[0] / 2.0);
    EXPECT_LT(gap[0], te ? 0.02 : 0.08);
  }
}

// Two conducting circles in one profile (kind 21, 0.5 period apart in
// height, the second shifted by half a period) against two layers with one
// conducting circle each at the same places, which meet only through the
// orders they carry (6 evanescent orders a side): the two models agree to
// the level difference. The stacked layers run the conductor's blocks for
// waves from below as well.
TEST_F(ConductorRuns, TwoCirclesAgreeWithTwoStackedConductorLayers) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    const Setting c{te, 10.0, 20.0};
    const Solved pair = at(c, 128, "PLA\n500.0 1.0 1.0\n2CI 0.5 0.5 0.3 0\n500.0 Inf\nPLA\n", 3, 6);
    const std::string stacked =
        "PLA\n250.0 1.0 1.0\nELL 0.3 0.3 0 0.25\n500.0 Inf\nELL 0.3 0.3 0 -0.25\n250.0 Inf\nPLA\n";
    const Solved coarse = at(c, 64, stacked, 4, 6);
    const Solved two = at(c, 128, stacked, 4, 6);
    const double level = max_difference(two, coarse), gap = max_difference(pair, two);
    std::printf("two conducting circles %s: one profile - two layers %.2e, level difference %.2e\n",
                te ? "TE" : "TM", gap, level);
    EXPECT_LE(gap, 2 * level + 1e-9);
  }
}

}  // namespace
}  // namespace grating::testing_host
