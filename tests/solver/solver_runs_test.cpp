// Whole computations through the library's entry, as a host runs them,
// against closed forms: a flat interface against the Fresnel coefficients,
// films and stacks against the transfer-matrix (Airy) recursion, a flat
// perfect conductor, a profile between equal media merged into its layer,
// the host records against the results file, and the failures a grating can
// provoke with their codes and lines.
#include "solver_run_fixture.hpp"

#include <fstream>

namespace grating::testing_host {
namespace {

// ------------------------------------------------------------------- tests

TEST_F(SolverRuns, FlatInterfaceGivesTheFresnelCoefficients) {
  struct Case {
    double eps_top;
    C eps_bottom;
    double theta;
  };
  const Case cases[] = {
      {1.0, 2.25, 0.0},   {1.0, 2.25, 30.0},  {1.0, 2.25, -60.0}, {1.0, 2.25, 89.0},
      {2.25, 1.0, 20.0},  {2.25, 1.0, 41.0},  // below the critical angle of 41.81 degrees
      {2.25, 1.0, 50.0},  {2.25, 1.0, 80.0},  // beyond it: total reflection, nothing transmitted
      {1.0, C(2.25, 0.4), 35.0},               // absorbing substrate: no transmitted order
  };
  for (const Case& c : cases) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "eps " << c.eps_top << " / " << c.eps_bottom << ", theta "
                                        << c.theta << (te ? " TE" : " TM"));
      Stack st{{c.eps_top, c.eps_bottom}, {0.0}, 632.8, c.theta, te};
      C r, t;
      st.solve(r, t);
      const Solved s = solve(polarised(base(c.eps_top, c.eps_bottom, c.theta), te), "PLA\n");
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const int k = s.at_top(0), kb = s.at_bottom(0);
      ASSERT_LT(k, s.top);
      EXPECT_NEAR(s.eff_top(k), 100 * std::norm(r), 1e-10);  // percent: 1e-12 of the power
      const double a = incident_amplitude(c.theta, te);
      const double ct = std::cos(c.theta * kDeg);
      // E_z is the TE coefficient itself; for TM, B_z = -E_x / cos(theta).
      const C coef = te ? s.field_top(k, 2) : -s.field_top(k, 0) / ct;
      EXPECT_LT(std::abs(coef - a * r), 1e-12);
      const bool transmits = c.eps_bottom.imag() == 0 && c.eps_top * std::pow(std::sin(c.theta * kDeg), 2) <
                                                             c.eps_bottom.real();
      if (!transmits) {
        EXPECT_EQ(kb, s.bottom);  // order 0 does not propagate below
        if (c.eps_bottom.imag() == 0) {
          EXPECT_NEAR(s.eff_top(k), 100.0, 1e-10);
        }
        continue;
      }
      ASSERT_LT(kb, s.bottom);
      EXPECT_NEAR(s.eff_bottom(kb), 100 * st.T(), 1e-10);
      EXPECT_NEAR(s.sum(), 100.0, 1e-10);
      if (te) {
        EXPECT_LT(std::abs(s.field_bottom(kb, 2) - a * t), 1e-12);
      }
    }
  }
}

TEST_F(SolverRuns, FilmsAndStacksGiveTheTransferMatrixResult) {
  struct Case {
    std::vector<C> eps;       // cover .. substrate
    std::vector<double> t;    // t[1] .. t[L-1] in nm
    double theta;
  };
  const Case cases[] = {
      {{1.0, 2.0, 2.25}, {0.0, 150.0}, 20.0},                      // lossless film
      {{1.0, C(2.0, 0.3), 2.25}, {0.0, 240.0}, -35.0},             // absorbing film
      {{1.0, 2.1, 1.3, 2.25}, {0.0, 80.0, 210.0}, 50.0},                      // two films
      {{1.0, 2.1, 1.3, C(3.0, 0.05), 2.25}, {0.0, 80.0, 210.0, 95.0}, 50.0},  // three films
      {{1.0, 2.1, 1.3, C(3.0, 0.05), 2.25}, {0.0, 80.0, 210.0, 95.0}, 0.0},
      {{1.0, 2.1, 1.3, 2.25}, {0.0, 80.0, 210.0}, 0.0},
  };
  for (const Case& c : cases) {
    // Profiles are listed from the substrate upward, each with the layer
    // above it.
    std::string g = "PLA\n";
    double total = 0;
    for (std::size_t j = c.eps.size() - 2; j >= 1; --j) {
      g += layer(c.t[j], c.eps[j]) + "PLA\n";
      total += c.t[j];
    }
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.eps.size() - 2 << " films, theta " << c.theta << (te ? " TE" : " TM"));
      ParamRecord r = polarised(base(1.0, c.eps.back(), c.theta), te);
      r.nprof = static_cast<int>(c.eps.size()) - 1;
      const Solved s = solve(r, g);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const Stack st{c.eps, c.t, 632.8, c.theta, te};
      C rl, tl;
      st.solve(rl, tl);
      const int k = s.at_top(0), kb = s.at_bottom(0);
      ASSERT_LT(k, s.top);
      ASSERT_LT(kb, s.bottom);
      EXPECT_NEAR(s.eff_top(k), 100 * st.R(), 1e-10);
      EXPECT_NEAR(s.eff_bottom(kb), 100 * st.T(), 1e-10);
      bool lossless = true;
      for (const C& e : c.eps) lossless = lossless && e.imag() == 0;
      if (lossless) {
        EXPECT_NEAR(s.sum(), 100.0, 1e-10);
      }
      // The coefficients refer to the cover's reference height, the top of
      // the stack: r carries the incident and the reflected phase across it.
      if (te) {
        const double a = incident_amplitude(c.theta, true);
        const C k0 = st.ky(0);
        EXPECT_LT(std::abs(s.field_top(k, 2) - a * rl * std::exp(C(0, -2) * k0 * total)), 1e-12);
        EXPECT_LT(std::abs(s.field_bottom(kb, 2) - a * tl * std::exp(C(0, -1) * k0 * total)), 1e-12);
      }
    }
  }
}

TEST_F(SolverRuns, FlatPerfectConductorReflectsEverything) {
  for (bool te : {true, false}) {
    const Solved s = solve(polarised(base(1.0, C(-1e9, -1e9), 25.0), te), "PLA\n");
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    EXPECT_EQ(s.bottom, 0);
    const int k = s.at_top(0);
    EXPECT_NEAR(s.sum(), 100.0, 1e-12);
    const C coef = te ? s.field_top(k, 2) : -s.field_top(k, 0) / std::cos(25.0 * kDeg);
    EXPECT_LT(std::abs(coef - (te ? -1.0 : 1.0)), 1e-14);

    // An absorbing film on the conductor: the transfer-matrix recursion with
    // the conductor's reflection, phase included.
    ParamRecord r = polarised(base(1.0, C(-1e9, -1e9), 25.0), te);
    r.nprof = 2;
    const Solved f = solve(r, "PLA\n" + layer(170.0, C(2.0, 0.3)) + "PLA\n");
    ASSERT_EQ(f.o.status, 0) << f.o.log;
    const Stack st{{1.0, C(2.0, 0.3), 1.0}, {0.0, 170.0}, 632.8, 25.0, te, true};
    C rl, tl;
    st.solve(rl, tl);
    const int kf = f.at_top(0);
    EXPECT_NEAR(f.eff_top(kf), 100 * std::norm(rl), 1e-10);
    const C cf = te ? f.field_top(kf, 2) : -f.field_top(kf, 0) / std::cos(25.0 * kDeg);
    EXPECT_LT(std::abs(cf - rl * std::exp(C(0, -2) * st.ky(0) * 170.0)), 1e-12);
  }
}

TEST_F(SolverRuns, ProfileBetweenEqualMediaIsMergedIntoItsLayer) {
  // A sinusoid inside a glass layer above a glass substrate is no interface
  // at all: the grating is the plane on top. Same for a sinusoid in the
  // middle of a layer of one material.
  ParamRecord r = base(1.0, 2.25, 15.0);
  r.nprof = 2;
  const Solved with = solve(r, "SIN 0.2\n250.0 2.25 1.0\nPLA\n");
  ASSERT_EQ(with.o.status, 0) << with.o.log;
  r.nprof = 1;
  const Solved without = solve(r, "PLA\n");
  ASSERT_EQ(without.o.status, 0) << without.o.log;
  EXPECT_NEAR(with.eff_top(0), without.eff_top(0), 1e-12);
  EXPECT_NEAR(with.eff_bottom(0), without.eff_bottom(0), 1e-12);

  ParamRecord r3 = base(1.0, 2.25, 15.0);
  r3.nprof = 3;
  const Solved three = solve(r3, "SIN 0.2\n250.0 1.69 1.0\nSIN 0.1\n150.0 1.69 1.0\nPLA\n");
  ParamRecord r2 = r3;
  r2.nprof = 2;
  const Solved two = solve(r2, "SIN 0.2\n400.0 1.69 1.0\nPLA\n");
  ASSERT_EQ(three.o.status, 0) << three.o.log;
  ASSERT_EQ(two.o.status, 0) << two.o.log;
  ASSERT_EQ(three.top, two.top);
  for (int k = 0; k < two.top; ++k) EXPECT_NEAR(three.eff_top(k), two.eff_top(k), 1e-12);
  for (int k = 0; k < two.bottom; ++k) EXPECT_NEAR(three.eff_bottom(k), two.eff_bottom(k), 1e-12);
}

TEST_F(SolverRuns, HostRecordsAgreeWithTheResultsFile) {
  ParamRecord r = polarised(base(1.0, 2.25, 10.0), true);
  r.ndis = 40;
  r.nlevels = 2;
  const Solved s = solve(r, "SIN 0.3\n");
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  expect_records_match_results_file(s, "res.txt");
}

TEST_F(SolverRuns, FailuresAGratingCanProvokeEndWithTheirCodeAndLine) {
  struct Case {
    const char* what;
    double theta;
    int ndis;
    const char* geometry;
    int nprof;
    int code;
    const char* log;
    const char* console;
  };
  const Case cases[] = {
      // A layer of eps = sin^2(theta) carries a mode-0 surface wave.
      {"surface wave", 30.0, 20, "SIN 0.1\n150.0 0.25 1.0\nPLA\n", 2, 130,
       "Incidence angles lead to mode 0 surface waves", "surface waves, can not be handled!"},
      // A layer of almost no index: k^2 - gamma^2 = 0 for the kernels.
      {"zero wave number", 10.0, 20, "SIN 0.1\n150.0 (1e-7,0.0) 1.0\nPLA\n", 2, 150,
       "for some material k^2-gamma^2=0", "k^2-gamma^2=0 for layer material"},
      // A layer of index 20 is not resolved by 20 nodes.
      {"too coarse", 10.0, 20, "SIN 0.1\n150.0 400.0 1.0\nSIN 0.1\n", 2, 155,
       "refraction index of layer material to large", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ParamRecord r = base(1.0, 2.25, c.theta);
    r.ndis = c.ndis;
    r.nprof = c.nprof;
    const Solved s = solve(r, c.geometry);
    EXPECT_EQ(s.o.status, c.code) << s.o.log << s.o.console;
    expect_framed(s.o, true);
    EXPECT_NE(s.o.log.find(c.log), std::string::npos) << s.o.log;
    if (c.console) {
      EXPECT_NE(s.o.console.find(c.console), std::string::npos) << s.o.console;
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
