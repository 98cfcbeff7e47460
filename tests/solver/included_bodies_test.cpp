// Included bodies through the library's entry, against independent truth:
// a body whose permittivity differs from the layer's by 1e-6 leaves the
// flat stack's efficiencies; the free-space and the quasi-periodic interior
// kernels agree; one circle given three ways agrees; two far-apart circles
// agree with two stacked single-circle layers; an equal body solved on the
// kept factors gives what its own assembly gives; a failed Hankel
// evaluation ends the solve with 200; 1 and 8 threads agree.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/analytic_bodies.hpp"
#include "geometry/profile_records.hpp"
#include "body_inputs.hpp"
#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

struct Setting {
  int N = 64;
  bool te = true;
  bool hankel = true;
  double theta = 10.0;
  double phi = 0.0;
  C eps_bottom = 1.0;
  int imod = 4;
  int nscat = 2;
};

class BodyRuns : public SolverRuns {
 protected:
  Solved run(const std::string& g, int nprof, const Setting& c) {
    ParamRecord r = polarised(base(1.0, c.eps_bottom, c.theta), c.te);
    r.nprof = nprof;
    r.ndis = c.N;
    r.imod = c.imod;
    r.nscat = c.nscat;
    r.phi = c.phi;
    r.lambda = 632.8;
    r.period = 1000.0;
    r.lhelm = c.hankel ? 0 : 1;
    const Solved s = solve(r, g);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
  // A node data file of the circle of ELL 0.4 0.4 0 s with n nodes, exactly
  // as the ellipse set-up tabulates it (17 digits survive the round trip).
  static std::string circle_file(int n, double s) {
    ProfileRecords rec;
    std::vector<double> t(7 * static_cast<std::size_t>(n));
    const double p[] = {0.4, 0.4, 0.0, s};
    double xtop = 0, ymax = 0, ymin = 0;
    int st = 0;
    ELLIPSEPROFILE(rec, n, p, Mat1<double>(t.data(), n, 7), xtop, ymax, ymin, st);
    EXPECT_EQ(st, 0);
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("circle_" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".dat"))
                                 .string();
    std::ofstream f(name);
    f << "# circle\nINCLUSION\nNODES: " << n << "\n";
    char buf[400];
    for (int k = 1; k <= n; ++k) {
      auto c = [&](int col) { return t[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(col - 1) * n]; };
      std::snprintf(buf, sizeof buf, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g 9999 %.17g\n", k,
                    2 * std::numbers::pi * (k - 1) / n, c(1), c(2), c(3), c(4), c(5), c(6), c(7));
      f << buf;
    }
    return name;
  }
};

// The structure from the substrate up: a plane, `below` nm of the layer
// `host`, the body line with its material and `above` nm of the host
// layer, a plane.
std::string body_in_layer(const std::string& body, C host, C inside, double below = 500.0, double above = 500.0) {
  return "PLA\n" + layer(below, host) + body + "\n" + layer(above, inside) + "PLA\n";
}

const char* kCircle = "ELL 0.4 0.4 0 0";
const char* kEllipse = "ELL 0.3 0.5 30 0.1";
const char* kRectangle = "REC 0.3 0.4 4 0.05";
const char* kPolygon = "INC 4 4 0.05\n0.35 0\n0.5 0.15\n0.65 0\n0.5 -0.15";
const char* kTwoCircles = "2CI 0.5 0.5 0.3 0";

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

// Every field amplitude of two runs agrees to tol.
void expect_same_fields(const Solved& a, const Solved& b, double tol) {
  ASSERT_EQ(a.top, b.top);
  ASSERT_EQ(a.bottom, b.bottom);
  for (int k = 0; k < a.top; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(std::abs(a.field_top(k, c) - b.field_top(k, c)), 0.0, tol) << k;
  for (int k = 0; k < a.bottom; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(std::abs(a.field_bottom(k, c) - b.field_bottom(k, c)), 0.0, tol) << k;
  EXPECT_LE(max_difference(a, b), tol);
}

// A circle solved on the factors (and, untranslated, the densities) kept
// from an equal circle right below it gives what its own assembly gives:
// the reference holds the same nodes as node data (another kind, so
// nothing is reused). Between two equal circles, a flat interface, a
// rectangle or a circle of another radius (each overwriting the system)
// must stop the reuse: the last circle again agrees with its own assembly.
TEST_F(BodyRuns, EqualBodySolvedOnKeptFactorsMatchesItsOwnAssembly) {
  const int N = 64;
  struct Case {
    const char* what;
    std::string between;  // profiles between the two circles, each with its layer line
    int extra;            // their count
    double shift;         // horizontal shift of the second circle (periods)
  };
  const std::string host = "600.0 (1.0,0) 1.0\n";
  const Case cases[] = {
      {"identical", "", 0, 0.0},
      {"translated", "", 0, 0.1},
      {"flat between", "PLA\n" + layer(600.0, 1.3), 1, 0.0},
      {"rectangle between", std::string(kRectangle) + "\n" + layer(600.0, 2.25), 1, 0.0},
      {"other circle between", "ELL 0.3 0.3 0 0\n" + layer(600.0, 2.25), 1, 0.0},
      {"flat and rectangle between", "PLA\n" + layer(600.0, 1.3) + kRectangle + "\n" + layer(600.0, 2.25), 2, 0.1},
  };
  for (const Case& k : cases) {
    for (bool te : {true, false}) {
      for (double phi : {0.0, 20.0}) {
        SCOPED_TRACE(::testing::Message() << k.what << (te ? " TE" : " TM") << " phi " << phi);
        Setting c;
        c.te = te;
        c.N = N;
        c.phi = phi;
        c.eps_bottom = C(1.5, 0.0);
        char second[64];
        std::snprintf(second, sizeof second, "ELL 0.4 0.4 0 %.2f\n", k.shift);
        const std::string head = "PLA\n" + host + kCircle + "\n" + layer(600.0, 2.25) + k.between;
        const std::string tail = layer(600.0, 2.25) + "PLA\n";
        const Solved reused = run(head + second + tail, 4 + k.extra, c);
        const std::string file = circle_file(N, k.shift);
        const Solved own = run(head + "FIL " + file + " 0\n" + tail, 4 + k.extra, c);
        std::filesystem::remove(file);
        if (reused.o.status != 0 || own.o.status != 0) continue;
        expect_same_fields(reused, own, 1e-12);
      }
    }
  }
}

// With the spline discretisation, a circle solved on the factors (and,
// untranslated, the densities) kept from an equal circle right below it
// gives what an ellipse of equal axes gives, which is assembled anew (another
// kind); the two fills differ by rounding (up to 2e-9, see below). Below a
// graded-mesh circle of the same node table nothing is reused: the kept
// factors belong to the other discretisation (reused, the result was the
// graded one, 7e-4 away at N = 64).
TEST_F(BodyRuns, EqualSplineBodySolvedOnKeptFactorsMatchesItsOwnAssembly) {
  for (const char* first : {"ELL 0.4 0.4 0 0 4096 -1", "ELL 0.4 0.4 0 0"}) {
    for (double shift : {0.0, 0.1}) {
      for (bool te : {true, false}) {
        SCOPED_TRACE(::testing::Message() << first << " shift " << shift << (te ? " TE" : " TM"));
        Setting c;
        c.te = te;
        c.N = 64;
        c.phi = 20.0;
        char second[80], own[80];
        std::snprintf(second, sizeof second, "ELL 0.4 0.4 0 %.2f 4096 -1\n", shift);
        std::snprintf(own, sizeof own, "ELL 0.4 0.400000000001 0 %.2f 4096 -1\n", shift);
        const std::string head = "PLA\n600.0 (1.0,0) 1.0\n" + std::string(first) + "\n" + layer(600.0, 2.25);
        const std::string tail = layer(600.0, 2.25) + "PLA\n";
        const Solved reused = run(head + second + tail, 4, c);
        const Solved assembled = run(head + own + tail, 4, c);
        expect_same_fields(reused, assembled, 1e-8);
      }
    }
  }
}

// A Hankel evaluation that cannot be made (two nodes of the body at one
// point) ends the solve with 200 and its line; nothing unwritten is read.
TEST_F(BodyRuns, FailedHankelEvaluationEndsWith200) {
  const int N = 32;
  const std::string good = circle_file(N, 0.0);
  std::ifstream in(good);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  in.close();
  std::filesystem::remove(good);
  // Node 2 (line 5) moved onto node 1 (line 4): same x and y columns.
  std::istringstream n1(lines[3]), n2(lines[4]);
  std::vector<std::string> f1, f2;
  for (std::string w; n1 >> w;) f1.push_back(w);
  for (std::string w; n2 >> w;) f2.push_back(w);
  f2[2] = f1[2];
  f2[3] = f1[3];
  std::string joined;
  for (const std::string& w : f2) joined += w + " ";
  lines[4] = joined;
  const std::string bad = good + ".bad";
  std::ofstream out(bad);
  for (const std::string& l : lines) out << l << "\n";
  out.close();
  ParamRecord r = polarised(base(1.0, 2.25, 10.0), true);
  r.nprof = 3;
  r.ndis = N;
  const Solved s = solve(r, body_in_layer("FIL " + bad + " 0", 1.0, 2.25));
  std::filesystem::remove(bad);
  EXPECT_EQ(s.o.status, 200) << s.o.console << s.o.log;
  EXPECT_NE(s.o.console.find("Error in computing the Hankel function on profile  2"), std::string::npos)
      << s.o.console;
}

// One and eight threads give the same amplitudes: a rectangle (corner
// windows of the body) and two circles (circulant fill), both kernels; and
// with the spline discretisation a circle (one row and its copies), a
// rectangle graded at 1.5 (sub-point extrapolation at the corners) and a
// spline body.
TEST_F(BodyRuns, OneAndEightThreadsGiveTheSameAmplitudes) {
  const int saved = omp_get_max_threads();
  for (const std::string& body : {std::string(kRectangle), std::string(kTwoCircles),
                                  std::string("ELL 0.4 0.4 0 0 4096 -1"), std::string("REC 0.3 0.4 1.5 0.05 4096 -1"),
                                  spline_circle(20, -1)}) {
    for (bool hankel : {true, false}) {
      SCOPED_TRACE(::testing::Message() << body.substr(0, 30) << (hankel ? " Hankel" : " periodic"));
      Setting c;
      c.N = 64;
      c.hankel = hankel;
      c.phi = 15.0;
      omp_set_num_threads(1);
      const Solved one = run(body_in_layer(body, 1.0, 2.25), 3, c);
      omp_set_num_threads(8);
      const Solved eight = run(body_in_layer(body, 1.0, 2.25), 3, c);
      omp_set_num_threads(saved);
      expect_same_fields(one, eight, 1e-13);
    }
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
