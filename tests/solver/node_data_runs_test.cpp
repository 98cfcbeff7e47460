// Node-data profiles through the whole computation: the nodes of the
// sinusoid of depth 0.3 period, handed over as a node data file ("FIL",
// kind 7) and as a block in memory ("MEM" through get_hexaddr, kind 8), give
// the sinusoid's efficiencies. Node data carry no corner parameter and are
// solved on the graded mesh; the reader thins the 240 nodes to each level.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

// The sinusoid y = a sin t (a = 0.15 periods in units of period/(2 pi))
// sampled at N nodes: 7 columns of N values, x, y, x', y', the curvature
// term, log |r'|^2 and the tangential term.
std::vector<double> sinusoid_block(int N) {
  std::vector<double> b(7 * static_cast<std::size_t>(N));
  const double a = 0.15 * 2 * std::numbers::pi;
  for (int j = 0; j < N; ++j) {
    const double t = 2 * std::numbers::pi * j / N;
    const double yp = a * std::cos(t), ypp = -a * std::sin(t), g = 1 + yp * yp;
    const double col[7] = {t, a * std::sin(t), 1.0, yp, ypp / g, std::log(g), yp * ypp / g};
    for (int c = 0; c < 7; ++c) b[static_cast<std::size_t>(c * N + j)] = col[c];
  }
  return b;
}

// The same nodes as a node data file: "NODES:" and one record per node
// (k, t, x, y, x', y', curvature term, log |r'|^2, unused, tangential term).
void write_node_file(const std::string& name, const std::vector<double>& b, int N) {
  std::ofstream f(name);
  f.precision(17);
  f << "NODES: " << N << "\n";
  for (int j = 0; j < N; ++j) {
    auto c = [&](int col) { return b[static_cast<std::size_t>(col * N + j)]; };
    f << j + 1 << " " << c(0) << " " << c(0) << " " << c(1) << " " << c(2) << " " << c(3) << " " << c(4) << " "
      << c(5) << " 0 " << c(6) << "\n";
  }
}

TEST_F(SolverRuns, NodeDataOfTheSinusoidGiveItsEfficiencies) {
  constexpr int kNodes = 240;
  const std::vector<double> block = sinusoid_block(kNodes);
  write_node_file("sinusoid_nodes.dat", block, kNodes);
  const std::string mem = "MEM     " + address_of(const_cast<double*>(block.data())) + "   " +
                          std::to_string(kNodes) + "\n";
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    ParamRecord r = polarised(base(1.0, 2.25, 10.0), te);
    r.ndis = 40;
    const Solved coarse = solve(r, "SIN 0.3\n");
    r.ndis = 80;
    const Solved sine = solve(r, "SIN 0.3\n");
    const Solved file = solve(r, "FIL sinusoid_nodes.dat\n");
    const Solved memory = solve(r, mem);
    ASSERT_EQ(file.o.status, 0) << file.o.log;
    ASSERT_EQ(memory.o.status, 0) << memory.o.log;
    const double level = max_difference(coarse, sine);
    std::printf("%s: level difference %.3e, file %.3e, memory %.3e\n", te ? "TE" : "TM", level,
                max_difference(sine, file), max_difference(sine, memory));
    EXPECT_LT(max_difference(sine, file), level);
    EXPECT_LT(max_difference(sine, memory), level);
  }
}

}  // namespace
}  // namespace grating::testing_host
