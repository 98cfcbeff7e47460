// quelmara's run and sweep frames with the check pass, the solver and the
// results writers replaced by doubles that record what they are given.
// Parameter lines are built as the host driver builds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/host/quel_run_memory.hpp"
#include "host/host_driver.hpp"
#include "tests/host/driver_run.hpp"
#include "tests/support/test_library.hpp"

namespace {

using namespace grating;
using namespace grating::coupled;

struct Seen {
  std::vector<int> solve_n, solve_level;
  std::vector<double> solve_lambda;
  std::vector<int> statuses;  // status of the k-th solve (0 beyond)
  int geometry_calls = 0, lowered_nmax = 0, legend_calls = 0, results_calls = 0;
  std::vector<double> eff_seen;  // first efficiency value the writer found
  std::vector<double> A1_re;
};
Seen& seen() {
  static Seen s;
  return s;
}

void geometry_double(GeometryCall& g) {
  ++seen().geometry_calls;
  if (seen().lowered_nmax > 0) g.nmax = seen().lowered_nmax;
}
void solver_double(SolverCall& c, SolverWork& w) {
  Seen& s = seen();
  s.solve_n.push_back(c.n);
  s.solve_level.push_back(c.level);
  s.solve_lambda.push_back(c.lambda);
  // The level's arrays are usable over their whole size, the pool has P + 1 slots.
  w.block40[8LL * c.n * c.n - 1] = 1.0;
  EXPECT_EQ(w.pool.slots(), c.nprof + 1);
  const std::size_t k = s.solve_n.size() - 1;
  c.status = k < s.statuses.size() ? s.statuses[k] : 0;
}
void results_double(ResultsCall& r) {
  ++seen().results_calls;
  seen().eff_seen.push_back(r.zfeldj[0]);
  seen().A1_re.push_back(r.A.real());
  r.zfeldj[0] += 1.0;  // the next level must find this
}

class QuelFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    set_test_library(quelmara_traits());
    seen() = Seen();
    entries = default_sweep_entries();
    SweepEntries& e = entries;
    e.quelgeometry = geometry_double;
    e.quelsolver = solver_double;
    e.outlegend = [](bool, double, double) { ++seen().legend_calls; };
    e.outmat = [](bool, int, int, cplx, cplx) {};
    e.outresults = results_double;
    e.release_curve = [] {};
    unit_table().results = UnitRegistry::kConsole;
    host_log().text.clear();
    rec = testing_host::glass_record(1, 0, 0, 0, 400);
    rec.nscat = 0;
    rec.delta = 45;
  }
  void TearDown() override {
    set_test_library(ostrelin_traits());
    unit_table().results = 7;
  }

  // Runs the memory frame on the record's lines; returns its result, or
  // the fatal code (as 10000 + code).
  int run(int n, int levels, bool check_only = false) {
    lines = build_param_lines(rec, "out.res");
    if (!delta_line.empty()) lines.delta = fixed_width(delta_line, 100);
    if (!lambda_line.empty()) lines.lambda = fixed_width(lambda_line, 100);
    RunSetup s;
    s.check_only = check_only;
    s.n = n;
    s.nmax = n * levels;
    s.nsum = 2000;
    s.imod = 4;
    s.nscat = 1;
    RunLines rl;
    std::string work(150, ' ');
    rl.period = lines.period.data();
    rl.delta = lines.delta.data();
    rl.psi = lines.psi.data();
    rl.cover = lines.cover.data();
    rl.substrate = lines.substrate.data();
    rl.lambda = lines.lambda.data();
    rl.phi = lines.phi.data();
    rl.theta = lines.theta.data();
    rl.energy = lines.energy.data();
    rl.work = work.data();
    int top = 0, bottom = 0;
    ResultArrays res;
    testing::internal::CaptureStdout();
    int result = 0;
    try {
      result = coupled::rahmen_alloc(s, top, bottom, res, rl, entries);
    } catch (const FatalError& e) {
      result = 10000 + e.code();
    }
    out = testing::internal::GetCapturedStdout();
    return result;
  }

  SweepEntries entries;  // what the frame calls: the doubles above, or the library's own
  ParamRecord rec;
  std::string delta_line, lambda_line;
  ParamLines lines;
  std::string out;
};

TEST_F(QuelFrame, LevelsOfEachConfigurationCarryTheEfficiencyBuffer) {
  EXPECT_EQ(run(100, 3), 0) << out;
  EXPECT_EQ(seen().solve_n, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(seen().solve_level, (std::vector<int>{1, 2, 3}));
  // Single polarisation: cleared at the first level, carried to the next.
  EXPECT_EQ(seen().eff_seen, (std::vector<double>{0.0, 1.0, 2.0}));
  EXPECT_NE(out.find(" DIS:       100\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" DIS:       200\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Basis  discretization :  300      ----"), std::string::npos) << out;
  EXPECT_EQ(out.find(" POL:"), std::string::npos);
  EXPECT_NE(out.find(" RHS:  "), std::string::npos);
  EXPECT_EQ(seen().legend_calls, 1);
}

TEST_F(QuelFrame, LoweredNmaxStopsAtTheLastMultipleOfN) {
  seen().lowered_nmax = 250;
  EXPECT_EQ(run(100, 3), 0) << out;
  EXPECT_EQ(seen().solve_n, (std::vector<int>{100, 200}));
  EXPECT_NE(out.find(" Maximal number of nodes reduces from   300 to    250"), std::string::npos) << out;
}

TEST_F(QuelFrame, TwoPolarisationAnglesGiveTwoResultsPerLevel) {
  delta_line = "  v2 0 90 #";
  EXPECT_EQ(run(100, 2), 0) << out;
  EXPECT_EQ(seen().results_calls, 4);  // two pairs at each of two levels
  EXPECT_NE(out.find(" POL:    0.00000    0.00000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" POL:   90.00000    0.00000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" Polarization angles:  delta = 90.000,  psi =   0.000"), std::string::npos);
  // Without single polarisation the efficiency buffer is not carried.
  EXPECT_EQ(seen().A1_re.size(), 4u);
}

TEST_F(QuelFrame, SolverStatuses) {
  struct Case {
    int status;
    int expected;
    const char* log;
  };
  const Case cases[] = {{160, 10160, "nsum zu klein"},
                        {185, 10170, "Illegal arguments for solution of linear system"},
                        {230, 10200, "Place for quadrature to small"},
                        {300, 10300, "computation cancelled on demand"},
                        {420, 10025, "Overflow problems occured."},
                        {500, 0, nullptr},
                        {-3, -1, nullptr}};
  for (const Case& c : cases) {
    seen() = Seen();
    seen().statuses = {c.status};
    host_log().text.clear();
    EXPECT_EQ(run(100, 2), c.expected) << c.status;
    if (c.log) {
      EXPECT_NE(host_log().text.find(c.log), std::string::npos) << host_log().text;
    }
    // A failing or negative status ends the configuration at its first level.
    EXPECT_EQ(seen().solve_n.size(), c.expected == 0 ? 2u : 1u) << c.status;
  }
}

TEST_F(QuelFrame, RayleighAnomalyMovesTheWavelength) {
  rec.lambda = 500;  // order -2 grazes at normal incidence under a period of 1000
  EXPECT_EQ(run(100, 1), 0) << out;
  ASSERT_EQ(seen().solve_lambda.size(), 1u);
  EXPECT_DOUBLE_EQ(seen().solve_lambda[0], 500 * 1.0001);
  EXPECT_NE(out.find(" WAL:     500.0500000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" wavelength lambda changed from    500.000 to    500.0500000000"), std::string::npos);
}

// A spline in the profile-curve module and its copy for the lower slot,
// as a solve over a spline profile leaves them.
void build_splines() {
  const std::vector<double> t = {0, 1, 2, 3, 4}, x = {0, 1, 2, 3, 4}, y = {0, 0.3, -0.2, 0.1, 0};
  int node[1] = {1};
  double term[1];
  ASSERT_EQ(curve_init(spline_curve(), 5, 0, t.data(), x.data(), y.data(), nullptr, false, 40, node, term), 0);
  save_lower_spline();
  ASSERT_TRUE(lower_spline().built());
}

bool released(const SplineCurve& c) {
  return c.segments.capacity() == 0 && c.coef_x.capacity() == 0 && c.coef_y.capacity() == 0 &&
         c.node_t.capacity() == 0 && c.arc.capacity() == 0 && c.piece_end.capacity() == 0;
}

// Every solve finds both splines released by the frame after the solve
// before it, over three wavelengths of two levels each, and nothing is left
// after the run.
TEST_F(QuelFrame, NoSplineStorageSurvivesASolve) {
  SweepEntries kept = entries;
  entries = default_sweep_entries();
  kept.release_curve = entries.release_curve;
  entries = kept;
  entries.quelsolver = [](SolverCall& c, SolverWork& w) {
    EXPECT_TRUE(released(spline_curve()));
    EXPECT_TRUE(released(lower_spline()));
    build_splines();
    solver_double(c, w);
  };
  lambda_line = "  v3 600 650 700 #";
  EXPECT_EQ(run(100, 2), 0) << out;
  EXPECT_EQ(seen().solve_lambda.size(), 6u);
  EXPECT_TRUE(released(spline_curve()));
  EXPECT_TRUE(released(lower_spline()));
}

// A code raised inside the solver ends the run without leaving a spline.
TEST_F(QuelFrame, NoSplineStorageSurvivesASolveThatRaises) {
  SweepEntries kept = entries;
  entries = default_sweep_entries();
  kept.release_curve = entries.release_curve;
  entries = kept;
  entries.quelsolver = [](SolverCall&, SolverWork&) {
    build_splines();
    fatal_error(status::kScratchUnreadable);
  };
  EXPECT_EQ(run(100, 2), 10000 + status::kScratchUnreadable) << out;
  EXPECT_TRUE(released(spline_curve()));
  EXPECT_TRUE(released(lower_spline()));
}

TEST_F(QuelFrame, SmallAzimuthIsClassicalMounting) {
  rec.phi = 5e-7;
  EXPECT_EQ(run(100, 1), 0);
  EXPECT_NE(out.find(" PHI:     0.0000\n"), std::string::npos) << out;
}

TEST_F(QuelFrame, SetUpRefusals) {
  EXPECT_EQ(run(100, 1), 0);
  rec.period = 0;
  EXPECT_EQ(run(100, 1), 10015);
  EXPECT_NE(host_log().text.find("Error reading period and number of profiles!"), std::string::npos);
  rec.period = 1000;
  rec.nprof = 0;
  EXPECT_EQ(run(100, 1), 10010);
  rec.nprof = 1;
  rec.lambda = 2e6;  // outside (0, 1e6)
  EXPECT_EQ(run(100, 1), 10050);
  EXPECT_NE(host_log().text.find("Parameters for lambda are not ok!"), std::string::npos);
  rec.lambda = 400;
  rec.delta = 100;
  EXPECT_EQ(run(100, 1), 10080);
  rec.delta = 45;
  rec.lambda = 900;  // few enough orders for Nmax = 9
  EXPECT_EQ(run(9, 1), 10035);  // single polarisation needs Nmax >= 10
  EXPECT_NE(host_log().text.find("Please choose larger nmax"), std::string::npos);
}

TEST_F(QuelFrame, CheckOnlyRunStopsAfterTheCheckPass) {
  rec.lambda = 2e6;  // sweeps are not checked
  EXPECT_EQ(run(100, 1, true), 0);
  EXPECT_EQ(seen().geometry_calls, 1);
  EXPECT_TRUE(seen().solve_n.empty());
  EXPECT_FALSE(units().is_open(15));
}

// The real solver on a scratch the check pass left empty: no profile
// record to read, so the run ends with the scratch code and its line.
TEST_F(QuelFrame, SolverOnAnEmptyScratchEndsTheRunWithTheScratchCode) {
  entries = default_sweep_entries();
  entries.quelgeometry = geometry_double;
  entries.outlegend = [](bool, double, double) {};
  EXPECT_EQ(run(100, 1), 10100);
  EXPECT_NE(host_log().text.find("Errors with scratch geometry data"), std::string::npos) << host_log().text;
}

// A node-data profile whose file is gone when the solver rereads it (the
// check pass had found it): the solver has no profile to build on, so the
// run ends with the scratch code and the reading line, not with results.
TEST_F(QuelFrame, NodeFileGoneBeforeTheSolverEndsTheRun) {
  entries = default_sweep_entries();
  entries.quelgeometry = [](GeometryCall& g) {
    units().write_record(g.unit, "PROFILES");
    units().write_record(g.unit, "FIL      vanished_nodes.dat");
  };
  entries.outlegend = [](bool, double, double) {};
  EXPECT_EQ(run(100, 1), 10100);
  EXPECT_NE(host_log().text.find("Errors with scratch geometry data"), std::string::npos) << host_log().text;
  EXPECT_NE(out.find("There are some problems reading the input!"), std::string::npos);
}

}  // namespace
