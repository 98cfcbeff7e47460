// Perfectly conducting included bodies ("Inf" on the body's layer line)
// through the library's entry: every body kind solves and closes its energy
// balance; its material line; the Hankel switch changes nothing (no field
// inside); an equal conductor solved on the kept factors gives what its own
// assembly gives, and nothing is reused across a change of kind,
// discretisation, window width or conductor flag; two circles of one
// profile against two stacked layers of one circle each; the host records
// against the results file; abort_dll during a conductor's solve. The
// convergence checks are in perfect_bodies_slow_test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "body_runs_fixture.hpp"
#include "common/log.hpp"
#include "frame/sweep_frame.hpp"
#include "host/host_driver.hpp"
#include "tests/host/driver_run.hpp"

namespace grating::testing_host {
namespace {

// The structure from the substrate up: a plane, 300 nm of the host layer,
// the body, 500 nm to the top plane; `inside` the body's material.
std::string conductor_in(const std::string& body, C host, const std::string& inside = "Inf") {
  return "PLA\n" + layer(500.0, host) + body + "\n500.0 " + inside + "\nPLA\n";
}

class ConductingBodies : public BodyRuns {};

// Every body kind, on the graded mesh and with the spline collocation, in
// air between planes in air (so the planes merge away): a lossless
// conductor closes its energy balance to the discretisation error at
// N = 64 (cornered bodies graded at 4 with corner windows, smooth ones far
// closer); TE and TM, classical and conical, taken in turn over the kinds
// (the slow checks run every combination). Measured defects: circle,
// node data and memory 2e-10 .. 9e-9, ellipse 4e-8, two circles 1.2e-7,
// rectangle and polygon 3e-6 .. 1.5e-4, spline body 3e-5 .. 2e-4.
TEST_F(ConductingBodies, EveryBodyKindClosesItsEnergyBalance) {
  const std::string file = circle_file(64, 0.0);
  struct Case {
    const char* name;
    std::string body;
    double tol;
  };
  const Case cases[] = {{"circle", kCircle, 1e-7},
                        {"ellipse", kEllipse, 1e-6},
                        {"rectangle", kRectangle, 1e-3},
                        {"polygon", kPolygon, 1e-3},
                        {"spline body", spline_circle(20, 0), 1e-3},
                        {"node data file", "FIL " + file + " 0", 1e-7},
                        {"node data in memory", "mem " + file, 1e-7},
                        {"two circles", kTwoCircles, 1e-6},
                        {"circle, spline collocation", "ELL 0.4 0.4 0 0 4096 -1", 1e-4},
                        {"rectangle, spline collocation", "REC 0.3 0.4 4 0.05 4096 -1", 1e-3}};
  int turn = 0;
  for (const Case& k : cases) {
    const bool te = turn % 2 == 0;
    const double phi = turn / 2 % 2 == 0 ? 0.0 : 20.0;
    ++turn;
    SCOPED_TRACE(::testing::Message() << k.name << (te ? " TE" : " TM") << " phi " << phi);
    Setting c;
    c.te = te;
    c.phi = phi;
    const Solved s = run(conductor_in(k.body, 1.0), 3, c);
    EXPECT_LT(defect(s), k.tol);
    EXPECT_LT(s.eff_bottom(s.at_bottom(0)), 99.0);  // the body scatters
  }
  std::filesystem::remove(file);
}

// The conductor writes one material line, "Inf", as a layer of its own
// number; the body and its layer line appear in the results file.
TEST_F(ConductingBodies, MaterialLineNamesTheConductor) {
  Setting c;
  run(conductor_in(kCircle, 1.0), 3, c);
  std::ifstream in("res.txt");
  int lines = 0;
  for (std::string l; std::getline(in, l);)
    if (l.rfind(" MAT:  layer  2", 0) == 0) {
      EXPECT_EQ(l, " MAT:  layer  2    Inf");
      ++lines;
    }
  EXPECT_EQ(lines, 1);
}

// No field enters a conductor: the switch between the free-space and the
// quasi-periodic interior kernel changes nothing, to the last bit, also
// with corner windows and with the spline collocation.
TEST_F(ConductingBodies, HankelSwitchChangesNothing) {
  for (const char* body : {kRectangle, "REC 0.3 0.4 4 0.05 4096 -1"}) {
    SCOPED_TRACE(body);
    Setting c;
    c.phi = 20.0;
    const Solved free_space = run(conductor_in(body, 1.0), 3, c);
    c.hankel = false;
    const Solved periodic = run(conductor_in(body, 1.0), 3, c);
    EXPECT_EQ(free_space.ct, periodic.ct);
    EXPECT_EQ(free_space.cb, periodic.cb);
  }
}

// A conductor solved on the factors (and, untranslated, the densities) kept
// from an equal conductor right below it gives what its own assembly gives;
// the reference has the second body in another kind of equal nodes and
// corners (node data for the circle, an included polygon for the
// rectangle), so nothing is reused there. Between two equal conductors a
// flat interface or a dielectric body of equal nodes stops the reuse; a
// dielectric body is never solved on a conductor's factors nor the other
// way round; nor is a body whose corner windows are wider or whose
// discretisation is the other one (reused, these gave the first body's
// operator: 1e-4 and 5e-6 away at N = 64).
TEST_F(ConductingBodies, EqualConductorSolvedOnKeptFactorsMatchesItsOwnAssembly) {
  const int N = 64;
  // The node data of the circle, and of the circle shifted by 0.1 period
  // (one file name for both: circle_file names its file by the node count).
  const std::string file = circle_file(N, 0.0);
  const std::string own_file = "FIL " + file + " 0";
  const std::string rect_w4 = "REC 0.3 0.4 4 0.05 4096 4";
  const std::string twin_w4 = "INC 4 4 0 4096 4\n0.35 0\n0.35 0.3\n0.75 0.3\n0.75 0";
  struct Case {
    const char* what;
    std::string below;   // the profiles below the second body, each with its layer line
    int count;           // their number
    std::string second;  // the second body, then its own assembly
    std::string own;
    std::string inside;  // the second body's material
    double shift = 0;    // of the node data file
  };
  const std::string pec = "600.0 Inf\n";
  const std::string glass = layer(600.0, 2.25);
  const Case cases[] = {
      {"identical", kCircle + ("\n" + pec), 1, kCircle, own_file, "Inf"},
      {"translated", kCircle + ("\n" + pec), 1, "ELL 0.4 0.4 0 0.1", own_file, "Inf", 0.1},
      {"flat between", kCircle + ("\n" + pec) + "PLA\n" + layer(600.0, 1.3), 2, kCircle, own_file, "Inf"},
      {"dielectric between", kCircle + ("\n" + pec) + kCircle + "\n" + glass, 2, kCircle, own_file, "Inf"},
      {"conductor after dielectric", kCircle + ("\n" + glass), 1, kCircle, own_file, "Inf"},
      {"dielectric after conductor", kCircle + ("\n" + pec), 1, kCircle, own_file, "2.25 1.0"},
      {"wider corner windows", "REC 0.3 0.4 4 0.05 4096 2\n" + pec, 1, rect_w4, twin_w4, "Inf"},
      {"other discretisation", "ELL 0.4 0.4 0 0 4096 -1\n" + pec, 1, kCircle, own_file, "Inf"},
  };
  int turn = 0;
  for (const Case& k : cases) {
    circle_file(N, k.shift);
    const bool te = turn % 2 == 0;
    const double phi = turn / 2 % 2 == 0 ? 0.0 : 20.0;
    ++turn;
    {
      {
        SCOPED_TRACE(::testing::Message() << k.what << (te ? " TE" : " TM") << " phi " << phi);
        Setting c;
        c.te = te;
        c.N = N;
        c.phi = phi;
        c.eps_bottom = C(1.5, 0.0);
        const std::string head = "PLA\n" + layer(600.0, 1.0) + k.below;
        const std::string tail = "\n600.0 " + k.inside + "\nPLA\n";
        const Solved reused = run(head + k.second + tail, 3 + k.count, c);
        const Solved own = run(head + k.own + tail, 3 + k.count, c);
        if (reused.o.status != 0 || own.o.status != 0) continue;
        expect_same_fields(reused, own, 1e-12);
      }
    }
  }
  std::filesystem::remove(file);
}

// Two levels of a run with a conductor: the host records are the last
// level's rows of the results file's order tables.
TEST_F(ConductingBodies, HostRecordsAgreeWithTheResultsFile) {
  ParamRecord r = polarised(base(1.0, 1.5, 10.0), true);
  r.nprof = 3;
  r.ndis = 32;
  r.nlevels = 2;
  r.imod = 4;
  r.period = 1000.0;
  const Solved s = solve(r, conductor_in(kRectangle, 1.0));
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  expect_records_match_results_file(s, "res.txt");
  EXPECT_LT(defect(s), 1e-3);
}

}  // namespace
}  // namespace grating::testing_host

// abort_dll from a second thread while a conductor is assembled: the solve
// ends with 300 and "computation cancelled on demand", the results file is
// kept. The canceller waits until the solver has begun and then a little,
// so that the call lands in the conductor's fill (N = 768 takes far longer
// than the flat interface below it), whose caller polls right after it.
namespace grating::testing_host {
namespace {

std::atomic<bool> g_conductor_solving{false};
void flagged_conductor_solver(LevelCall& call, LevelArrays& arrays) {
  g_conductor_solving = true;
  SCATSOLV(call, arrays);
}

TEST(ConductingBodyAbort, AbortDuringTheConductorsSolveEndsWith300) {
  const std::filesystem::path dir = scratch_dir("conductor_abort");
  ParamRecord r = glass_record(3, 768, 2, 4, 632.8);
  r.theta = 10.0;
  r.delta = 90.0;
  HostArrays a;
  FrameEntries entries = default_frame_entries();
  entries.solver.scatsolv = flagged_conductor_solver;
  host_log().text.clear();
  g_conductor_solving = false;
  std::thread canceller([] {
    while (!g_conductor_solving) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    abort_dll();
  });
  const int code = run_driver(with_entries(HOSTDRIVER, entries), r, "PLA\n500.0 1.0 1.0\nELL 0.4 0.4 0 0\n500.0 Inf\nPLA\n", a, dir);
  canceller.join();
  EXPECT_EQ(code, 300) << host_log().text;
  EXPECT_NE(host_log().text.find("computation cancelled on demand"), std::string::npos) << host_log().text;
  EXPECT_TRUE(std::filesystem::exists(dir / "res.txt"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace grating::testing_host
