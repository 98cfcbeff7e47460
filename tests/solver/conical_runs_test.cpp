// Conical mounting through the library's entry: flat interfaces and films
// against the Fresnel and transfer-matrix results for the incident field
// resolved into s and p (the plane of incidence turned out of the x-y
// plane), the limit phi -> 0 against the classical TE and TM runs, and the
// superposition of two base polarisations.
#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// The angle of incidence measured from the normal: cos = cos(theta) cos(phi).
double incidence(double theta, double phi) {
  return std::acos(std::cos(theta * kDeg) * std::cos(phi * kDeg)) / kDeg;
}

ParamRecord conical(ParamRecord r, double phi, double delta, double psi) {
  r.phi = phi;
  r.delta = delta;
  r.psi = psi;
  return r;
}

class ConicalRuns : public SolverRuns {};

TEST_F(ConicalRuns, FlatInterfacesAndFilmsGiveTheSAndPResults) {
  struct Case {
    std::vector<C> eps;     // cover .. substrate
    std::vector<double> t;  // t[1] .. t[L-1] in nm
    double theta, phi;
  };
  const Case cases[] = {
      {{1.0, 2.25}, {0.0}, 20.0, 30.0},
      {{1.0, 2.25}, {0.0}, -35.0, 60.0},
      {{1.0, 2.25}, {0.0}, 10.0, 89.0},
      {{2.25, 1.0}, {0.0}, 30.0, 40.0},  // beyond the critical angle: total reflection
      {{1.0, 2.0, 2.25}, {0.0, 150.0}, 25.0, 60.0},
      {{1.0, C(2.0, 0.3), 2.25}, {0.0, 240.0}, -15.0, 45.0},
      {{1.0, 2.1, 1.3, 2.25}, {0.0, 80.0, 210.0}, 40.0, 20.0},
  };
  for (const Case& c : cases) {
    std::string g = "PLA\n";
    for (std::size_t j = c.eps.size() - 2; j >= 1; --j) g += layer(c.t[j], c.eps[j]) + "PLA\n";
    const double inc = incidence(c.theta, c.phi);
    const Stack s_pol{c.eps, c.t, 632.8, inc, true}, p_pol{c.eps, c.t, 632.8, inc, false};
    const bool transmits = c.eps.back().imag() == 0 &&
                           c.eps[0].real() * std::pow(std::sin(inc * kDeg), 2) < c.eps.back().real();
    // delta = 90: s; delta = 0: p; in between both, without cross terms on a
    // flat stack whatever the phase.
    for (double delta : {90.0, 0.0, 35.0}) {
      SCOPED_TRACE(::testing::Message() << c.eps.size() - 1 << " interfaces, theta " << c.theta << ", phi "
                                        << c.phi << ", delta " << delta);
      ParamRecord r = conical(base(c.eps[0].real(), c.eps.back(), c.theta), c.phi, delta, 70.0);
      r.nprof = static_cast<int>(c.eps.size()) - 1;
      const Solved s = solve(r, g);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const double ws = std::pow(std::sin(delta * kDeg), 2), wp = std::pow(std::cos(delta * kDeg), 2);
      const int k = s.at_top(0);
      ASSERT_LT(k, s.top);
      EXPECT_NEAR(s.eff_top(k), 100 * (ws * s_pol.R() + wp * p_pol.R()), 1e-10);
      if (transmits) {
        const int kb = s.at_bottom(0);
        ASSERT_LT(kb, s.bottom);
        EXPECT_NEAR(s.eff_bottom(kb), 100 * (ws * s_pol.T() + wp * p_pol.T()), 1e-10);
      } else {
        EXPECT_EQ(s.at_bottom(0), s.bottom);
      }
      bool lossless = true;
      for (const C& e : c.eps) lossless = lossless && e.imag() == 0;
      if (lossless) {
        EXPECT_NEAR(s.sum(), 100.0, 1e-10);
      }
    }
  }
}

TEST_F(ConicalRuns, SmallPhiGivesTheClassicalRuns) {
  // Below 1e-6 degrees the run frame takes phi as 0 and solves classically;
  // just above, the conical path must agree to the square of the angle.
  const std::string stack = "SIN 0.25\n300.0 (2.0,0.02) 1.0\nSIN 0.15 0.2\n";
  for (const std::string& g : {std::string("SIN 0.3\n"), stack}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << g << (te ? " TE" : " TM"));
      ParamRecord r = polarised(base(1.0, 2.25, 20.0), te);
      r.nprof = g == stack ? 2 : 1;
      r.ndis = 40;
      const Solved classical = solve(r, g);
      const Solved tilted = solve(conical(r, 2e-5, r.delta, 0.0), g);
      ASSERT_EQ(classical.o.status, 0) << classical.o.log;
      ASSERT_EQ(tilted.o.status, 0) << tilted.o.log;
      ASSERT_EQ(classical.top, tilted.top);
      ASSERT_EQ(classical.bottom, tilted.bottom);
      for (int k = 0; k < classical.top; ++k) EXPECT_NEAR(tilted.eff_top(k), classical.eff_top(k), 1e-7) << k;
      for (int k = 0; k < classical.bottom; ++k)
        EXPECT_NEAR(tilted.eff_bottom(k), classical.eff_bottom(k), 1e-7) << k;
    }
  }
}

TEST_F(ConicalRuns, FieldsAreTheSuperpositionOfTwoBasePolarisations) {
  // The incident amplitudes of (delta, psi) are sin(delta) times those of
  // (90, 0) plus cos(delta) e^{i psi} times those of (0, 0); the scattered
  // fields follow linearly.
  ParamRecord r = base(1.0, 2.25, 15.0);
  r.ndis = 40;
  const Solved s = solve(conical(r, 30.0, 90.0, 0.0), "SIN 0.3\n");
  const Solved p = solve(conical(r, 30.0, 0.0, 0.0), "SIN 0.3\n");
  const double delta = 50.0, psi = 120.0;
  const Solved m = solve(conical(r, 30.0, delta, psi), "SIN 0.3\n");
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  ASSERT_EQ(p.o.status, 0);
  ASSERT_EQ(m.o.status, 0);
  const C a = std::sin(delta * kDeg), b = std::cos(delta * kDeg) * std::polar(1.0, psi * kDeg);
  for (int k = 0; k < m.top; ++k)
    for (int comp = 0; comp < 3; ++comp)
      EXPECT_LT(std::abs(m.field_top(k, comp) - (a * s.field_top(k, comp) + b * p.field_top(k, comp))), 1e-12);
  for (int k = 0; k < m.bottom; ++k)
    for (int comp = 0; comp < 3; ++comp)
      EXPECT_LT(std::abs(m.field_bottom(k, comp) - (a * s.field_bottom(k, comp) + b * p.field_bottom(k, comp))),
                1e-12);
  // Energy of the sinusoid: conserved to the level's accuracy.
  EXPECT_NEAR(m.sum(), 100.0, 1e-4);
}

}  // namespace
}  // namespace grating::testing_host
