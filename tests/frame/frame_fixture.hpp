// A run of the frame with the lower layers replaced by doubles: the check
// pass, the solver, the combination and the results writer record what they
// are given. Parameter lines are built as the host driver builds them.
#pragma once
#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "frame/sweep_frame.hpp"
#include "host/run_memory.hpp"

namespace grating::testing_frame {

struct SolveRecord {
  int n_level, level, lo, hi;
  bool mat_lines;
  double lambda, lambda_prev;
  double zfeldj0;  // first pool value the results writer saw at this level
};

struct Doubles {
  std::vector<SolveRecord> solves;
  std::vector<int> statuses;         // status returned by the k-th solve (0 beyond)
  int margin_increase = -9999;       // what the solver leaves in iwork(3)
  int layer_count = 0;               // layers the check pass reports
  std::vector<double> layer_table;   // their media (4 doubles each)
  int structure_nprof_written = 0;   // fill this many table columns (for the size check)
  int combine_status = 0;
  std::vector<std::complex<double>> A, B;
  std::vector<double> pool_seen;     // zfeldj(1) as the results writer found it
  int outresults_calls = 0;
  std::vector<std::string> order;    // "check", "solve", "combine", "results"
};

inline Doubles& doubles() {
  static Doubles d;
  return d;
}

inline void structure_double(StructureArgs& a) {
  Doubles& d = doubles();
  d.order.push_back("check");
  units().write_record(unit_table().results, "STRUCTURE");
  for (int k = 0; k < 4 * d.structure_nprof_written; ++k) a.layer_table[k] = 1.0;
  for (std::size_t k = 0; k < d.layer_table.size(); ++k) a.layer_table[k] = d.layer_table[k];
  a.layer_count = d.layer_count;
  a.y0 = 0.0;
  a.has_inclusion = false;
}

inline void solver_double(LevelCall& c, LevelArrays& arrays) {
  Doubles& d = doubles();
  d.order.push_back("solve");
  d.solves.push_back({c.n_level, c.level, c.lo, c.hi, c.mat_lines, c.lambda, c.lambda_prev, 0});
  // The level's arrays must be usable over their whole size.
  arrays.orders[2 * arrays.L - 1] = 1;
  arrays.m[7].doubles()[8LL * arrays.L * arrays.L - 1] = 1.0;
  c.zfeldj.doubles()[0] = -1.0;  // the solver may use the block as work space
  c.iwork[2] = d.margin_increase;
  const std::size_t k = d.solves.size() - 1;
  c.status = k < d.statuses.size() ? d.statuses[k] : 0;
}

inline void combine_double(CombineCall& c) {
  Doubles& d = doubles();
  d.order.push_back("combine");
  d.A.push_back(c.A);
  d.B.push_back(c.B);
  c.status = d.combine_status;
}

inline void results_double(ResultsCall& r) {
  Doubles& d = doubles();
  d.order.push_back("results");
  ++d.outresults_calls;
  d.pool_seen.push_back(r.zfeldj[0]);
  r.zfeldj[0] = 100.0 * r.n_level;  // the value the next level should find
}

// "  v1 " value " #" as the host driver writes a single-value sweep line.
inline std::string v1(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "  v1 %20.12f #", x);
  return buf;
}

class FrameRun : public ::testing::Test {
 public:
  std::string period, lambda, phi, theta, delta, psi, energy, cover, substrate;
  RunSetup setup;
  std::string results_path;
  std::vector<int> orders_top = std::vector<int>(64), orders_bottom = std::vector<int>(64);
  std::vector<double> coef = std::vector<double>(640), coef_b = std::vector<double>(640);
  int n_top = 0, n_bottom = 0;
  std::string stdout_text;
  int results_unit = 7;     // 6: results on standard output
  std::string input_text;   // records of the input unit, for the real check pass
  FrameEntries entries;     // what the frame calls: the doubles above, or the library's own

 protected:
  void SetUp() override {
    period = "     1000.000000000000          1        0.000000000000 #";
    lambda = v1(600);
    phi = theta = delta = psi = v1(0);
    energy = "  v1 (      1.000000000000,      0.000000000000) #";
    cover = "      1.000000000000        1.000000000000 #";
    substrate = " (      2.250000000000,      0.000000000000) (      1.000000000000,      0.000000000000) #";
    setup = RunSetup();
    results_unit = 7;
    input_text.clear();
    doubles() = Doubles();
    entries = default_frame_entries();
    entries.read_structure = structure_double;
    entries.solver.scatsolv = solver_double;
    entries.solver.combrayl = combine_double;
    entries.solver.outresults = results_double;
    setup.n = 10;
    setup.nmax = 30;
    setup.nsum = 20;
    setup.imod = 1;
    setup.nscat = 1;
    setup.hankel = true;
    results_path = ::testing::TempDir() + "frame_results_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    host_log().text.clear();
  }
  void TearDown() override {
    memory_layer().byte_limit = INT64_MAX;
    units().close_all();
    std::remove(results_path.c_str());
  }

 public:
  static std::string pad(std::string s, int n) {
    s.resize(static_cast<std::size_t>(n), ' ');
    return s;
  }

  // Runs rahmen_alloc; returns its result, or the fatal code it rethrew
  // (as 10000 + code, to tell the two apart).
  int run() {
    unit_table().input = 4;
    unit_table().results = results_unit;
    units().open(4, "", OpenStatus::Scratch);
    if (!input_text.empty()) {
      units().write_record(4, input_text);
      units().rewind(4);
    }
    if (results_unit == 7) units().open(7, results_path, OpenStatus::Replace);
    std::string l[10] = {pad(period, 100), pad(delta, 100), pad(psi, 100),    pad(cover, 100),
                         pad(substrate, 100), pad(lambda, 100), pad(phi, 100), pad(theta, 100),
                         pad(energy, 100), pad("", 150)};
    RunLines lines{l[0].data(), l[1].data(), l[2].data(), l[3].data(), l[4].data(),
                   l[5].data(), l[6].data(), l[7].data(), l[8].data(), l[9].data()};
    ResultArrays res{orders_top.data(), orders_bottom.data(), coef.data(), coef_b.data(),
                     orders_top.data(), orders_bottom.data(), coef.data(), coef_b.data()};
    int result = 0;
    ::testing::internal::CaptureStdout();
    try {
      result = rahmen_alloc(setup, n_top, n_bottom, res, lines, entries);
    } catch (const FatalError& e) {
      result = 10000 + e.code();
    }
    stdout_text = ::testing::internal::GetCapturedStdout();
    units().close(7);
    return result;
  }

  std::vector<std::string> results_lines() const {
    std::ifstream in(results_path);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
  }
  // The results lines that start with one of the five-character codes.
  std::vector<std::string> coded_lines() const {
    std::vector<std::string> v;
    for (const std::string& s : results_lines())
      if (s.size() >= 5 && s[0] == ' ' && s[4] == ':') v.push_back(s);
    return v;
  }
  bool log_has(const std::string& line) const {
    return host_log().text.find(line + "\n") != std::string::npos;
  }
};

}  // namespace grating::testing_frame
