// The run frame and the sweep frame with doubles for the check pass and the
// solver side: line order of the results file, level and polarisation
// loops, the Rayleigh retry, the refusals and their codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "solver/results_legend.hpp"
#include "frame_fixture.hpp"

using namespace grating;
using namespace grating::testing_frame;

namespace {

// Searching backwards from position 0 leaves only that position to try, so this is a prefix test
// that does not scan the rest of the string. An empty prefix matches every line.
bool starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(FrameRun, CheckOnlyRunEchoesTheSweepsAndStopsAfterTheCheck) {
  setup.check_only = true;
  setup.nmax = setup.n;
  EXPECT_EQ(run(), 0);
  const auto lines = results_lines();
  ASSERT_GE(lines.size(), 8u);
  // v1(600) is 27 characters long: 5 for "  v1 ", 20 for the number and 2 for " #". Taking 26
  // drops the "#" but keeps the blank before it, so the echo is expected to end in that blank.
  EXPECT_EQ(lines[0], "lambda            |" + v1(600).substr(0, 26));
  EXPECT_TRUE(starts(lines[1], "theta             |  v1 "));
  EXPECT_TRUE(starts(lines[2], "phi               |"));
  EXPECT_TRUE(starts(lines[3], "delta             |"));
  EXPECT_TRUE(starts(lines[4], "psi               |"));
  // The energy echo shows the value as written, parentheses included.
  EXPECT_EQ(lines[5], "energy            |   v1 (      1.000000000000,      0.000000000000) ");
  EXPECT_EQ(lines[6], "Period / profiles |   1000.0000   1       0.0000");
  // Each double appends its name when called, so a list holding just "check" proves that the
  // solver, the combination and the results writer were not reached.
  EXPECT_EQ(doubles().order, std::vector<std::string>{"check"});
  EXPECT_TRUE(coded_lines().empty());  // no " WAL:" and no legend
  EXPECT_FALSE(units().is_open(15));
}

TEST_F(FrameRun, CheckOnlyRunThroughTheRealCheckPass) {
  // Discards the doubles installed by SetUp, so the library's own check pass reads the records
  // that run() writes to unit 4 and rewinds.
  entries = default_frame_entries();
  setup.check_only = true;
  setup.nmax = setup.n = 16;
  // With unit 6 run() opens no results file, so the echo lines are looked for in the captured
  // standard output instead of results_lines().
  results_unit = 6;  // the check pass deletes its results file at the end
  input_text = "Profiles and layers\nSIN 0.1\n";
  EXPECT_EQ(run(), 0) << host_log().text;
  EXPECT_NE(stdout_text.find("lambda            |" + v1(600).substr(0, 26) + "\n"),
            std::string::npos);
  EXPECT_NE(stdout_text.find("Period / profiles |   1000.0000   1       0.0000\n"),
            std::string::npos);
  EXPECT_EQ(stdout_text.find(" WAL:"), std::string::npos);
  EXPECT_FALSE(units().is_open(15));
}

// SetUp leaves n = 10 and nmax = 30, which gives the levels 10, 20 and 30. The lines that belong
// to the data set appear once, while " DIS:" appears once per level.
TEST_F(FrameRun, ThreeLevelsInLineOrderWithThePoolCarriedAcrossLevels) {
  ASSERT_EQ(run(), 0);
  std::vector<std::string> codes;
  for (const auto& s : coded_lines()) codes.push_back(s.substr(0, 5));
  const std::vector<std::string> expected = {" POL:", " WAL:", " PHI:", " THE:", " RHS:", " NSC:",
                                             " DIS:", " MAT:", " DIS:", " DIS:"};
  EXPECT_EQ(codes, expected);
  const auto coded = coded_lines();
  EXPECT_EQ(coded[1], " WAL:     600.000");
  EXPECT_EQ(coded[2], " PHI:     0.0000");
  EXPECT_EQ(coded[6], " DIS:        10");
  EXPECT_EQ(coded[8], " DIS:        20");
  EXPECT_EQ(coded[9], " DIS:        30");
  // Normal incidence, delta = psi = 0: A = 0, B = -1.
  EXPECT_TRUE(starts(coded[4], " RHS:    ( 0.0000, 0.0000)  (-1.0000,")) << coded[4];
  EXPECT_TRUE(starts(coded[7], " MAT:  top     "));

  const auto& s = doubles().solves;
  ASSERT_EQ(s.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s[k].n_level, 10 * (k + 1));
    EXPECT_EQ(s[k].level, k + 1);
  }
  EXPECT_TRUE(s[0].mat_lines);
  EXPECT_FALSE(s[1].mat_lines);
  // kappa = 5/3 above and 2.5 below: orders -1..1 and -2..2; nscat 1.
  EXPECT_EQ(s[0].lo, -3);
  // The wider range, -2..2 of the substrate, is extended by the nscat margin of 1 on both sides,
  // giving -3..3. The counts below hold the propagating orders alone: 3 for -1..1 and 5 for -2..2.
  EXPECT_EQ(s[0].hi, 3);
  EXPECT_EQ(n_top, 3);
  EXPECT_EQ(n_bottom, 5);
  // The results writer finds the cleared vector at the first level and its
  // own previous values afterwards, although the solver used the block.
  EXPECT_EQ(doubles().pool_seen, (std::vector<double>{0.0, 1000.0, 2000.0}));
  EXPECT_NE(stdout_text.find(" Data set   1: lambda =   600.000 nm, theta =   0.000, phi =   0.000"),
            std::string::npos);
}

// The solver double leaves the same 2 in iwork[2] at every level, so the widening adds up: the
// window goes from -3..3 to -5..5 and then to -7..7. Each level then has a new margin and writes
// its own " NSC:" line, whereas an unchanged margin is written once.
TEST_F(FrameRun, MarginIncreaseOfTheSolverWidensTheNextLevelsWindow) {
  doubles().margin_increase = 2;
  ASSERT_EQ(run(), 0);
  const auto& s = doubles().solves;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[1].lo, s[0].lo - 2);
  EXPECT_EQ(s[2].hi, s[0].hi + 4);
  int nsc_lines = 0;
  for (const auto& l : coded_lines()) nsc_lines += starts(l, " NSC:");
  EXPECT_EQ(nsc_lines, 3);
}

TEST_F(FrameRun, SeveralPolarisationsRecombineOneSolvePerLevel) {
  delta = "  v2 0.0 90.0 #";
  psi = "  0 90 90 #";  // range: 0 and 90
  // Equal to n, so there is a single level and the solve count below does not depend on
  // refinement.
  setup.nmax = 10;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(doubles().solves.size(), 1u);
  // Two delta values times two psi values. The expected arrays fix the loop order as well: delta
  // is the outer loop and psi the inner one, giving (0,0), (0,90), (90,0), (90,90).
  ASSERT_EQ(doubles().A.size(), 4u);
  // Normal incidence: A = sin(delta), B = -cos(delta) e^{i psi}.
  const std::complex<double> A[] = {0.0, 0.0, 1.0, 1.0};
  const std::complex<double> B[] = {-1.0, {0.0, -1.0}, 0.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    // A tolerance is needed because the cosine of 90 degrees comes out near 6e-17 in double
    // precision, not as an exact zero.
    EXPECT_NEAR(std::abs(doubles().A[k] - A[k]), 0.0, 1e-15) << k;
    EXPECT_NEAR(std::abs(doubles().B[k] - B[k]), 0.0, 1e-15) << k;
  }
  int pol = 0;
  for (const auto& l : coded_lines()) pol += starts(l, " POL:");
  EXPECT_EQ(pol, 4);
  const auto coded = coded_lines();
  EXPECT_NE(std::find(coded.begin(), coded.end(), " POL:   90.00000   90.00000"), coded.end());
}

TEST_F(FrameRun, RayleighAnomalyMovesTheWavelength) {
  lambda = v1(500);  // kappa = 2 at normal incidence: orders +-2 graze the cover
  setup.nmax = 10;
  ASSERT_EQ(run(), 0);
  ASSERT_EQ(doubles().solves.size(), 1u);
  // At 500.05 kappa is 1.9998, so orders +-2 no longer graze the cover. The substrate of index 1.5
  // had the same trouble at 500, where its kappa is exactly 3, and the one shift moves it to
  // 2.9997.
  EXPECT_DOUBLE_EQ(doubles().solves[0].lambda, 500 * 1.0001);
  const auto coded = coded_lines();
  // The wavelength as given is written first and the shifted one follows on a second " WAL:" line
  // with more digits, so later indices into the coded lines move by one.
  EXPECT_EQ(coded[1], " WAL:     500.000");
  EXPECT_EQ(coded[2], " WAL:     500.0500000000");
  EXPECT_NE(stdout_text.find(" wavelength lambda changed from    500.000 to    500.0500000000"),
            std::string::npos);
}

TEST_F(FrameRun, PhiBelowTheThresholdCountsAsZero) {
  phi = v1(0.0000005);
  setup.nmax = 10;
  ASSERT_EQ(run(), 0);
  // Four decimals would show 0.0000 for this phi even if it were not replaced; the amplitude check
  // below is what tells the two cases apart.
  EXPECT_EQ(coded_lines()[2], " PHI:     0.0000");
  // The normal-incidence form: A = sin(delta) = 0 (a tilted plane would give 1).
  EXPECT_EQ(doubles().A[0], std::complex<double>(0.0, 0.0));
}

TEST_F(FrameRun, SolverStatusesMapToTheirCodesAndMessages) {
  struct Case {
    int status, code;
    const char* message;
  };
  // Statuses 190 and 195 have no code of their own: they end as 180 and 170 with the same
  // messages.
  const Case cases[] = {
      {100, 100, "errors with scratch geometry data"},
      {180, 180, "some linear system not solvable"},
      {190, 180, "some linear system not solvable"},
      {170, 170, "Illegal arguments for solution of linear system"},
      {195, 170, "Illegal arguments for solution of linear system"},
      {130, 130, "Incidence angles lead to mode 0 surface waves, which can not be handled"},
      {150, 150, "for some material k^2-gamma^2=0"},
      {155, 155, "refraction index of layer material to large for discretization"},
      {120, 120, "unknown profile for gamma"},
      {160, 160, "nsum zu klein"},
      {200, 200, "error in computing Hankel function"},
      {210, 210, "to few quadrature nodes on corners"},
      {220, 220, "to few quadrature nodes for splines"},
      {300, 300, "computation cancelled on demand"},
  };
  for (const Case& c : cases) {
    // Resets the doubles, the log and the parameter lines for each case, so a message left by the
    // previous case cannot satisfy log_has. The status has to be set after this call, since SetUp
    // replaces the whole Doubles object.
    SetUp();
    doubles().statuses = {c.status};
    EXPECT_EQ(run(), 10000 + c.code) << c.status;
    EXPECT_TRUE(log_has(c.message)) << c.status;
    EXPECT_NE(stdout_text.find("Fehler RAHMEN=" + std::to_string(c.code)), std::string::npos);
    TearDown();
  }
}

TEST_F(FrameRun, CancellationAtTheSecondLevelReleasesThePool) {
  doubles().statuses = {0, 300};
  EXPECT_EQ(run(), 10300);
  EXPECT_EQ(doubles().solves.size(), 2u);  // leak check: the block is gone (ASan)
}

TEST_F(FrameRun, UnknownSolverStatusIsPassedOver) {
  // Only the first level returns 7. All three levels must still be solved, so a status without a
  // code neither stops the sweep nor skips a level.
  doubles().statuses = {7, 0, 0};
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(doubles().solves.size(), 3u);
}

TEST_F(FrameRun, CombinationOverflowStopsWith25) {
  doubles().combine_status = -16;
  EXPECT_EQ(run(), 10025);
  EXPECT_TRUE(log_has("Overflow problems occured."));
}

TEST_F(FrameRun, SinglePolarisationNeedsNmaxOfTen) {
  setup.n = 8;
  setup.nmax = 8;
  theta = v1(10);
  // kappa is 0.5 above and 0.75 below, so only order 0 propagates on either side. The refusal
  // therefore comes from the size of nmax and not from the number of orders, which shares code 35
  // and differs in its message.
  lambda = v1(2000);  // one propagating order
  EXPECT_EQ(run(), 10035);
  EXPECT_TRUE(log_has("Please choose larger nmax"));
  TearDown();
  SetUp();
  setup.n = 10;
  setup.nmax = 10;
  theta = v1(10);
  lambda = v1(2000);
  EXPECT_EQ(run(), 0);
}

TEST_F(FrameRun, TooManyOrdersForTheDiscretisation) {
  lambda = v1(100);  // orders +-10 graze: at 100.01, 19 orders above and 29 below
  setup.n = 20;
  setup.nmax = 20;
  EXPECT_EQ(run(), 10035);
  // At 100.01 kappa is 9.999 above and 14.9985 below, so the orders are -9..9 (19) and -14..14
  // (29). The 29 exceed the discretization number 20.
  EXPECT_TRUE(log_has("Choose finer discretization -number of orderstop: 19  bottom:29"
                      "to large for discretization number20"));
}

TEST_F(FrameRun, LayerMediaWidenTheEvanescentMargin) {
  // A layer of index 4 propagates orders -6..6 at kappa 5/3; the union of
  // cover and substrate is -2..2, so the margin becomes 5.
  doubles().layer_count = 1;
  // The layer's kappa is 4 * 5/3 = 6.67. Its order 6 lies 4 beyond the union's 2, and nscat adds
  // 1, hence the margin of 5.
  doubles().layer_table = {2.0, 0.0, 2.0, 0.0};
  setup.nmax = 20;
  setup.n = 20;
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(doubles().solves[0].lo, -2 - 5);
  EXPECT_EQ(doubles().solves[0].hi, 2 + 5);
  // The window -7..7 holds 15 orders, and the dimension written is twice that, 30.
  EXPECT_EQ(coded_lines()[5], " NSC:         5      30");
}

TEST_F(FrameRun, LayerTableLargerThanTheSystemMatrixGetsItsOwnStorage) {
  // Nmax 10 leaves 1520 doubles in the system matrix; 400 profiles need 1600.
  period = "     1000.000000000000        400        0.000000000000 #";
  // Makes the check pass double write 4 * 400 = 1600 doubles, 80 more than the system matrix
  // offers. The frame can learn the size needed only from the profile count in the period line.
  doubles().structure_nprof_written = 400;
  setup.check_only = true;
  setup.nmax = 10;
  EXPECT_EQ(run(), 0);  // AddressSanitizer proves the writes stayed inside
}

TEST_F(FrameRun, ASolveWithoutAStructureEndsThroughTheFatalPath) {
  // The default solver on a scratch the check pass left empty: it finds no
  // profile list and the frame ends the run with the scratch code.
  entries = default_frame_entries();
  // Only the check pass stays a double. It writes to the results unit and puts no geometry on the
  // scratch, so the library's own solver runs without input.
  entries.read_structure = structure_double;
  setup.nmax = 10;
  EXPECT_EQ(run(), 10000 + 100);
  EXPECT_TRUE(log_has("errors with scratch geometry data"));
}

TEST_F(FrameRun, BadSweepLinesStopWithTheirCodes) {
  struct Case {
    // Pointer to the fixture's parameter string that the case overwrites; the other lines keep the
    // valid values from SetUp. A code of 0 with a null log marks input that must be accepted.
    std::string FrameRun::*line;
    std::string text;
    int code;
    const char* log;
  };
  const Case cases[] = {
      {&FrameRun::lambda, "  v1 abc #", 50, "cannot read data for lambda"},
      {&FrameRun::lambda, "  v2 500 #", 50, "not enough data for lambda"},
      {&FrameRun::theta, "  v #", 60, "not enough data for theta"},
      {&FrameRun::phi, "  1 2 x #", 70, "cannot read data for phi"},
      {&FrameRun::delta, "  v1 # 5", 80, " not enough data for delta"},
      {&FrameRun::psi, "  v1 zz #", 90, "  cannot read data for psi"},
      {&FrameRun::energy, "  1.0 #", 95, "  input does not start with V"},
      {&FrameRun::energy, "  v1 (x,1) #", 95, "  cannot read data for energy"},
      // Interval checks of the sweep frame.
      {&FrameRun::delta, v1(95), 80, "Parameters for delta are not ok!"},
      {&FrameRun::psi, v1(400), 90, "Parameters for psi are not ok!"},
      {&FrameRun::lambda, v1(-5), 50, "Parameters for lambda are not ok!"},
      {&FrameRun::phi, v1(90), 70, "Parameters for phi are not ok!"},
      {&FrameRun::theta, "  10 10 0 # wrong", 0, nullptr},  // start = end: one value
      {&FrameRun::theta, "  -90 10 1 #", 60, "Parameters for theta are not ok!"},
  };
  for (const Case& c : cases) {
    SetUp();
    setup.nmax = 10;
    this->*c.line = c.text;
    EXPECT_EQ(run(), c.code ? 10000 + c.code : 0) << c.text;
    if (c.log) {
      EXPECT_TRUE(log_has(c.log)) << c.text << "\n" << host_log().text;
    }
    // Picks out the energy line "  1.0 #", whose third character is a digit where a "v" is
    // required. That line logs two messages; the other energy case has its "v" and is not checked
    // for the second.
    if (c.code == 95 && c.text[2] == '1') {
      EXPECT_TRUE(log_has("  not enough data for energy"));
    }
    TearDown();
  }
}

TEST_F(FrameRun, PeriodLineRefusals) {
  period = "  -5 1 0 #";
  EXPECT_EQ(run(), 10015);
  EXPECT_TRUE(log_has("Error reading period and number of profiles!"));
  // Closes the units and removes the results file; the SetUp after it clears the log, so each
  // refusal is checked against its own messages.
  TearDown();
  SetUp();
  period = "  1000 0 #";
  EXPECT_EQ(run(), 10010);
  EXPECT_TRUE(log_has("Nothing to do, grating has no profiles!"));
  TearDown();
  SetUp();
  period = "  1000 1 #";  // no shift: 0
  setup.nmax = 10;
  EXPECT_EQ(run(), 0);
}

TEST(Incampl, NormalIncidenceAndUnitAmplitude) {
  double scale = 0;
  std::complex<double> A, B;
  // With delta = 30 and psi = 45 the normal-incidence form gives A = sin 30 = 0.5 and B = -cos 30
  // e^{i 45}. The angles are passed in degrees, and kDegree is the divisor that turns them into
  // radians.
  INCAMPL(30, 45, 0, 0, 1, 0, 0, kDegree, scale, A, B);
  EXPECT_DOUBLE_EQ(A.real(), 0.5);
  EXPECT_NEAR(std::abs(B - (-std::cos(M_PI / 6) * std::polar(1.0, M_PI / 4))), 0, 1e-15);
  EXPECT_EQ(scale, 1.0);
  // An incident plane wave carries unit amplitude: |A|^2 + |B|^2 = 1.
  for (double phi : {-60.0, 0.0, 25.0})
    for (double theta : {-45.0, 10.0, 80.0})
      for (double delta : {0.0, 33.0, 90.0})
        for (double psi : {-200.0, 0.0, 120.0}) {
          const double sp = std::sin(phi / kDegree), th = theta / kDegree;
          // Equals sqrt(1 - cos^2(phi) cos^2(theta)), the part of the unit incidence direction
          // across the normal; it vanishes only at normal incidence.
          const double a = std::sqrt(sp * sp * std::cos(th) * std::cos(th) +
                                     std::sin(th) * std::sin(th));
          // A vanishing a belongs to the normal-incidence form checked above. For the listed
          // angles the smallest value is sin 10 = 0.17, at phi = 0 and theta = 10; the guard
          // matters once theta = 0 is added.
          if (a < 1e-10) continue;
          INCAMPL(delta, psi, sp, phi, std::cos(th), std::sin(th), a, kDegree, scale, A, B);
          EXPECT_NEAR(std::norm(A) + std::norm(B), 1.0, 1e-14);
          EXPECT_NEAR(scale, std::cos(phi / kDegree), 1e-15);
        }
}
