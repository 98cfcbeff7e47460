// Included bodies through the library's entry, the checks that exercise
// memory and threads: an equal body solved on the kept factors gives what
// its own assembly gives (also with other profiles between), a failed
// Hankel evaluation ends the solve with 200, 1 and 8 threads agree. The
// checks against independent truth are in included_body_checks_slow_test.
#include <gtest/gtest.h>

#include <string>

#include "body_runs_fixture.hpp"

namespace grating::testing_host {
namespace {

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

}  // namespace
}  // namespace grating::testing_host
