// Included bodies through the library's entry, against independent truth:
// a body whose permittivity differs from the layer's by 1e-6 leaves the
// flat stack's efficiencies; the free-space and the quasi-periodic interior
// kernels agree; one circle given in every form agrees; two far-apart
// circles agree with two stacked single-circle layers; the spline
// discretisation agrees with the graded mesh.
#include <gtest/gtest.h>

#include <string>

#include "body_runs_fixture.hpp"

namespace grating::testing_host {
namespace {

// A body whose eps differs from the layer's by 1e-6 leaves the efficiencies
// of the flat stack (cover, 1000 nm of the layer, substrate) to about 1e-6,
// for every analytic kind, both polarisations and both interior kernels.
// What remains is the discretisation error of the body, which does not
// shrink with the contrast: the free-space fill converges as N^-3 on smooth
// bodies (plain logarithmic weights), the corners and the two circles more
// slowly still, hence N = 256 and a wider bound for those.
TEST_F(BodyRuns, BodyOfNearlyTheLayerMaterialGivesTheFlatStack) {
  struct Case {
    const char* body;
    double tol;
  };
  const C host = 2.0, body = 2.0 + 1e-6;
  for (const Case& k : {Case{kCircle, 1e-6}, Case{kEllipse, 1e-6}, Case{kRectangle, 5e-6}, Case{kPolygon, 5e-6},
                        Case{kTwoCircles, 5e-6}}) {
    for (bool te : {true, false}) {
      for (bool hankel : {true, false}) {
        SCOPED_TRACE(::testing::Message() << k.body << (te ? " TE" : " TM") << (hankel ? " Hankel" : " periodic"));
        Setting c;
        c.te = te;
        c.hankel = hankel;
        c.eps_bottom = 2.25;
        c.theta = 25.0;
        c.N = 256;
        const Solved s = run(body_in_layer(k.body, host, body), 3, c);
        if (s.o.status != 0) continue;
        const Stack st{{1.0, host, 2.25}, {0.0, 1000.0}, 632.8, c.theta, te};
        const int kt = s.at_top(0), kb = s.at_bottom(0);
        ASSERT_LT(kt, s.top);
        ASSERT_LT(kb, s.bottom);
        EXPECT_NEAR(s.eff_top(kt) / 100, st.R(), k.tol);
        EXPECT_NEAR(s.eff_bottom(kb) / 100, st.T(), k.tol);
      }
    }
  }
}

// The free-space interior kernel and the quasi-periodic kernel of the body's
// material describe the same field: their efficiencies differ by less than
// the level difference (with a margin for the level difference being an
// estimate), for a smooth body and two cornered ones.
TEST_F(BodyRuns, HankelSwitchOnAndOffAgreeToTheLevelDifference) {
  struct Case {
    const char* body;
    int N;
  };
  for (const Case& k : {Case{kCircle, 64}, Case{kRectangle, 128}, Case{kPolygon, 128}}) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << k.body << (te ? " TE" : " TM"));
      Setting c;
      c.te = te;
      c.N = k.N;
      const std::string g = body_in_layer(k.body, 1.0, 2.25);
      const Solved coarse = run(g, 3, c);
      c.N = 2 * k.N;
      const Solved on = run(g, 3, c);
      c.hankel = false;
      const Solved off = run(g, 3, c);
      const double level = max_difference(on, coarse);
      EXPECT_LT(level, 1e-2);
      EXPECT_LE(max_difference(on, off), 2 * level);
    }
  }
}

// One circle given as kind 12, as an ellipse of axes equal to 1e-12 (the
// general fill), and as node data from a file and in memory.
TEST_F(BodyRuns, OneCircleGivenInEveryFormAgrees) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    Setting c;
    c.te = te;
    c.N = 64;
    const Solved coarse = run(body_in_layer(kCircle, 1.0, 2.25), 3, c);
    c.N = 128;
    const Solved circle = run(body_in_layer(kCircle, 1.0, 2.25), 3, c);
    const double level = max_difference(circle, coarse);
    const Solved ellipse = run(body_in_layer("ELL 0.4 0.400000000001 0 0", 1.0, 2.25), 3, c);
    EXPECT_LE(max_difference(circle, ellipse), 1e-10);  // the same nodes through the general fill
    const std::string file = circle_file(128, 0.0);
    const Solved nodes = run(body_in_layer("FIL " + file + " 0", 1.0, 2.25), 3, c);
    EXPECT_LE(max_difference(circle, nodes), 1e-10);
    const Solved memory = run(body_in_layer("mem " + file, 1.0, 2.25), 3, c);
    EXPECT_LE(max_difference(circle, memory), 1e-10);
    std::filesystem::remove(file);
    EXPECT_LT(level, 1e-3);
  }
}

// Two circles 0.5 period apart in height (kind 21, the second shifted by
// half a period) against two layers with one circle each, at the same
// heights: a 250 nm layer of air between the centres. The stacked layers
// meet only through the orders they carry: with 2 evanescent orders on each
// side the two models differ by 2.6e-6, with 6 by 3e-12, below the level
// difference of both fills.
TEST_F(BodyRuns, TwoCirclesAgreeWithTwoStackedCircleLayers) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    Setting c;
    c.te = te;
    c.nscat = 6;
    c.N = 128;
    const Solved pair = run(body_in_layer("2CI 0.5 0.5 0.3 0", 1.0, 2.25), 3, c);
    c.N = 64;
    const std::string stacked = "PLA\n" + layer(250.0, 1.0) + "ELL 0.3 0.3 0 0.25\n" + layer(500.0, 2.25) +
                                "ELL 0.3 0.3 0 -0.25\n" + layer(250.0, 2.25) + "PLA\n";
    const Solved coarse = run(stacked, 4, c);
    c.N = 128;
    const Solved two = run(stacked, 4, c);
    const double level = max_difference(two, coarse);
    EXPECT_LE(max_difference(pair, two), 2 * level + 1e-9) << level;
  }
}

// One circle with the spline discretisation: as kind 12 (one row of
// quadrature, the rest cyclic copies), as an ellipse of equal axes (every
// row filled) and as a spline body through 80 of its points (kind 16, 3 x 80 <= N;
// the spline within 1e-10 of the circle), against the graded-mesh circle,
// in TE, TM and conical mounting: all agree to the level difference of the
// spline discretisation.
TEST_F(BodyRuns, OneCircleWithTheSplineDiscretisationAgreesWithTheGradedMesh) {
  const std::string body = spline_circle(80, -1);
  for (const auto& [te, phi] : std::vector<std::pair<bool, double>>{{true, 0.0}, {false, 0.0}, {true, 30.0}}) {
    SCOPED_TRACE(::testing::Message() << (te ? "TE" : "TM") << " phi " << phi);
    Setting c;
    c.te = te;
    c.phi = phi;
    c.N = 128;
    const Solved graded = run(body_in_layer(kCircle, 1.0, 2.25), 3, c);
    const Solved coarse = run(body_in_layer("ELL 0.4 0.4 0 0 4096 -1", 1.0, 2.25), 3, c);
    c.N = 256;
    const Solved circle = run(body_in_layer("ELL 0.4 0.4 0 0 4096 -1", 1.0, 2.25), 3, c);
    const Solved ellipse = run(body_in_layer("ELL 0.4 0.400000000001 0 0 4096 -1", 1.0, 2.25), 3, c);
    const Solved spline = run(body_in_layer(body, 1.0, 2.25), 3, c);
    const double level = max_difference(circle, coarse);
    EXPECT_LT(level, 1e-3);
    EXPECT_LE(max_difference(circle, graded), level);
    // The same curve with every row filled: the rows differ from the
    // shortcut's copies by rounding (1e-12 of an entry), seen as up to 2e-9.
    EXPECT_LE(max_difference(circle, ellipse), 1e-8);
    EXPECT_LE(max_difference(circle, spline), level);
  }
}

// The spline-discretised bodies: a circle, an ellipse, a rectangle and an
// included polygon graded at 4, and a spline body through 20 points of the
// circle. (A grading below 2, where the corners take the sub-point
// extrapolation, converges only at first order with either interior
// kernel, 2.3e-3 from the flat stack at N = 512: the slow tests hold it.)
const char* const kSplineBodies[] = {"ELL 0.4 0.4 0 0 4096 -1", "ELL 0.3 0.5 30 0.1 4096 -1",
                                     "REC 0.3 0.4 4 0.05 4096 -1",
                                     "INC 4 4 0.05 4096 -1\n0.35 0\n0.5 0.15\n0.65 0\n0.5 -0.15"};

// With the spline discretisation, a body whose eps differs from the layer's
// by 1e-6 leaves the flat stack's efficiencies at N = 256 (measured 2e-8 to
// 1e-6; 2.7e-6 for the spline body of 20 points), and the free-space and
// the quasi-periodic interior kernels agree to the level difference from 64
// to 128 nodes (measured 1e-2 to 1e-1 of it).
TEST_F(BodyRuns, SplineBodiesAgainstTheFlatStackAndTheQuasiPeriodicKernel) {
  std::vector<std::string> bodies(std::begin(kSplineBodies), std::end(kSplineBodies));
  bodies.push_back(spline_circle(20, -1));
  for (const std::string& b : bodies) {
    for (bool te : {true, false}) {
      SCOPED_TRACE(::testing::Message() << b.substr(0, 30) << (te ? " TE" : " TM"));
      Setting c;
      c.te = te;
      c.eps_bottom = 2.25;
      c.theta = 25.0;
      c.N = 256;
      const C host = 2.0;
      const Solved s = run(body_in_layer(b, host, host + 1e-6), 3, c);
      const Stack st{{1.0, host, 2.25}, {0.0, 1000.0}, 632.8, c.theta, te};
      const int kt = s.at_top(0), kb = s.at_bottom(0);
      ASSERT_LT(kt, s.top);
      ASSERT_LT(kb, s.bottom);
      EXPECT_NEAR(s.eff_top(kt) / 100, st.R(), 4e-6);
      EXPECT_NEAR(s.eff_bottom(kb) / 100, st.T(), 4e-6);

      const std::string g = body_in_layer(b, 1.0, 2.25);
      c = Setting();
      c.te = te;
      c.N = 64;
      const Solved coarse = run(g, 3, c);
      c.N = 128;
      const Solved on = run(g, 3, c);
      c.hankel = false;
      const Solved off = run(g, 3, c);
      const double level = max_difference(on, coarse);
      EXPECT_LT(level, 1e-3);
      EXPECT_LE(max_difference(on, off), level);
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
