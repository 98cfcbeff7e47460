// Whole runs on profiles graded with q >= 4, whose corner windows take the
// raised orders of corner_order_parameter. First a glass rectangle body
// graded with q = 5 against the limit of the same body graded with q = 4. Above q = 4 the segment maps leave a
// corner with the s^5 factor of their blend, which differs from leg to leg
// (141 against 23 here): a row of a corner window next to the corner then
// sees the kernel across the corner peak inside the first interval of the
// other leg, and the window rules of the order table left the same
// relative error there on every mesh. The efficiencies stayed 1.1e-6 of
// the incident power off from N = 560 to 960 (where the table's order
// steps) while the energy balance closed to 2e-8; with the raised orders
// of corner_order_parameter they come within 1e-8 of the limit at N = 960.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class StrongGrading : public SolverRuns {
 public:
  Solved rectangle(double q, int N) {
    ParamRecord r = polarised(base(1.0, 2.25, 10.0), true);
    r.nprof = 3;
    r.ndis = N;
    r.imod = 4;
    r.period = 1000.0;
    char body[64];
    std::snprintf(body, sizeof body, "REC 0.2 0.4 %g\n", q);
    const std::string g = "PLA\n" + layer(300.0, 1.44) + body + layer(300.0, 2.0) + "PLA\n";
    const Solved s = solve(r, g);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
  // A single glass profile with corner windows of half width 4, theta 10.
  Solved profile(const std::string& g, bool te, int N) {
    ParamRecord r = polarised(base(1.0, 2.25, 10.0), te);
    r.nprof = 1;
    r.ndis = N;
    r.imod = 4;
    r.period = 1000.0;
    const Solved s = solve(r, g);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
};

TEST_F(StrongGrading, RectangleGradedWithFiveReachesTheLimitOfFour) {
  // The q = 4 run at N = 1280 is within about 5e-9 of its own limit (its
  // level differences 2e-9 to 4e-9 from N = 960 on).
  const Solved limit = rectangle(4.0, 1280);
  const Solved coarse = rectangle(5.0, 640), fine = rectangle(5.0, 960);
  const double off_coarse = max_difference(coarse, limit), off_fine = max_difference(fine, limit);
  std::printf("q 5 against q 4 at N = 1280: N = 640 %.2e, N = 960 %.2e (defects %.1e, %.1e)\n", off_coarse,
              off_fine, defect(coarse), defect(fine));
  // Measured 8.0e-8 and 1.1e-8; before the raised orders 1.1e-6 at both.
  EXPECT_LT(off_coarse, 3e-7);
  EXPECT_LT(off_fine, 5e-8);
  EXPECT_LT(defect(fine), 1e-7);
}

// A glass trapezoid ridge graded with q = 4 (obtuse top corners, reflex base
// corners, one on the period seam) at N = 240 and 480 against N = 960 of the
// same profile, itself within about 1e-8 of the limit at N = 2880. With the
// table's orders the rows next to a corner kept an error that does not fall
// with N until the order steps after 512: 7.8e-6 and 2.5e-7 off (TE; TM
// 6.9e-6 and 2.1e-7) while the energy balance closed to 6e-7 and 6e-8.
TEST_F(StrongGrading, TrapezoidGradedWithFourConvergesBelowTheOrderStep) {
  const std::string trapezoid = "POL 4 4.0 0.0\n0.0 0.0\n0.3 0.15\n0.6 0.15\n0.9 0.0\n";
  for (bool te : {true, false}) {
    const auto run = [&](int N) { return profile(trapezoid, te, N); };
    const Solved fine = run(960), coarse = run(240), mid = run(480);
    const double off_coarse = max_difference(coarse, fine), off_mid = max_difference(mid, fine);
    std::printf("trapezoid q 4 %s against N = 960: N = 240 %.2e, N = 480 %.2e (defects %.1e, %.1e)\n",
                te ? "TE" : "TM", off_coarse, off_mid, defect(coarse), defect(mid));
    // Measured 3.3e-7 and 6.1e-8 (TE), 2.8e-7 and 4.2e-8 (TM) from the limit.
    EXPECT_LT(off_coarse, 1e-6) << (te ? "TE" : "TM");
    EXPECT_LT(off_mid, 1.2e-7) << (te ? "TE" : "TM");
  }
}

// The same trapezoid graded with q = 3: its top corners (beta 1.61, the
// bounded part's p = 2 less than a half above) take three weighted nodes
// on the kink's own powers, its bottom corners (the bounded part leads the
// kink's 2.52) the one-sided basis. With the pair of weights on {beta, p}
// and the cubic cardinals across the bottom corners it stayed 1.3e-7 off
// (TE, energy defect 1.2e-7; TM defect 9.9e-8) at N = 480, and its error
// fell only by 1.3 from N = 240. A flatter trapezoid, whose top corners
// turn by 20 degrees (beta 1.70, beyond the cap of the other corner rules),
// was 2.5e-7 off (TE) at N = 480 while they were left to the cubic
// cardinals and the plain weights.
TEST_F(StrongGrading, TrapezoidGradedWithThreeConvergesPastItsObtuseCorners) {
  struct Case {
    const char* name;
    std::string geometry;
    double coarse, mid_te, mid_tm, defect_te, defect_tm;  // bounds
  };
  // Measured from the limits (q = 4, N = 2880) at N = 240 and 480:
  // 26.6 degrees 1.4e-7 and 6.1e-8 (TE, defects 2.0e-7 and 5.1e-8), 1.3e-7
  // and 2.1e-8 (TM, defects 1.3e-7 and 3.2e-8); 20 degrees 3.2e-7 and
  // 6.0e-8 (TE, defect at 480 4.1e-8), 1.4e-7 and 3.8e-8 (TM, 5.2e-8).
  const Case cases[] = {
      {"26.6 degrees", "POL 4 3.0 0.0\n0.0 0.0\n0.3 0.15\n0.6 0.15\n0.9 0.0\n", 2.5e-7, 9e-8, 5e-8, 8e-8, 6e-8},
      {"20 degrees", "POL 4 3.0 0.0\n0.0 0.0\n0.3 0.109\n0.6 0.109\n0.9 0.0\n", 5e-7, 9e-8, 6e-8, 7e-8, 8e-8},
  };
  for (const Case& c : cases) {
    for (bool te : {true, false}) {
      const auto run = [&](int N) { return profile(c.geometry, te, N); };
      const Solved fine = run(1920), coarse = run(240), mid = run(480);
      const double off_coarse = max_difference(coarse, fine), off_mid = max_difference(mid, fine);
      std::printf("trapezoid q 3, %s, %s against N = 1920: N = 240 %.2e, N = 480 %.2e (defects %.1e, %.1e)\n",
                  c.name, te ? "TE" : "TM", off_coarse, off_mid, defect(coarse), defect(mid));
      EXPECT_LT(off_coarse, c.coarse) << c.name << (te ? " TE" : " TM");
      EXPECT_LT(off_mid, te ? c.mid_te : c.mid_tm) << c.name << (te ? " TE" : " TM");
      EXPECT_LT(defect(mid), te ? c.defect_te : c.defect_tm) << c.name << (te ? " TE" : " TM");
    }
  }
}

}  // namespace
}  // namespace grating::testing_host
