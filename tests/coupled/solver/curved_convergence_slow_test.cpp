// Convergence of quelma on overlapping sinusoids (the troughs of the upper
// one below the crests of the lower one) over a plane interface, by N:
// the largest change of an efficiency from the level before and the
// energy defect of the lossless stack, in TE, TM and conical mounting.
// Smooth profiles converge faster than any power of 1/N until the
// kernel accuracy of the host's kernel line (1e-8) bounds the balance.
#include <cstdio>

#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

using QuelmaConvergence = LibraryRuns<QuelmaraLib>;

TEST_F(QuelmaConvergence, OverlappingSinusoidsConvergeByN) {
  const std::string g = "PLA\n" + layer(200.0, 2.0) + "SIN 0.2\n" + layer(100.0, 1.7) + "SIN 0.15\n";
  struct Mount {
    const char* name;
    double phi, delta, psi;
  };
  for (const Mount m : {Mount{"TE", 0, 90, 0}, Mount{"TM", 0, 0, 0}, Mount{"conical", 30, 35, 20}}) {
    SCOPED_TRACE(m.name);
    std::printf("%s\n     N   level difference   energy defect\n", m.name);
    Solved before;
    double last_change = 1;
    for (int n : {40, 80, 160, 320}) {
      ParamRecord r = base(1.0, 2.25, 10.0);
      r.nprof = 3;
      r.ndis = n;
      r.phi = m.phi;
      r.delta = m.delta;
      r.psi = m.psi;
      const Solved s = solve(r, g);
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      const double change = n == 40 ? 0 : max_difference(before, s);
      std::printf("  %4d   %16.3e   %13.3e\n", n, change, defect(s));
      if (n > 40) last_change = change;
      before = s;
    }
    EXPECT_LT(last_change, 1e-9);
    EXPECT_LT(defect(before), 1e-9);
  }
}

}  // namespace
}  // namespace grating::testing_host
