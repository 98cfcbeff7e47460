// Order tables: rows against lines written from the row formats with the
// coefficients evaluated independently (tests/data/order_tables_reference.py
// holds the evaluation), sums over the window, the comparison with the
// stored efficiencies and its bounds, and the edge cases of the rows.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "solver/order_tables.hpp"
#include "tests/solver/unit_capture.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
using testing_solver::combined;
using testing_solver::UnitCapture;
constexpr double kPi = 3.14159265358979323846;

// Lines k, k+2, ... of the reference listing alternate console/results.
struct Rows {
  std::vector<std::string> console, results;
};

// Classical fixture: kappa^2 = 4, alpha = 0, n_c = 1 (beta0 = 2, orders
// -1..1 above), n_s = 1.5 (orders -2..2 below), y_T = pi/6, y_B = pi/7,
// nscat = 1. Orders outside the propagating range hold 9, which no row may
// show.
struct ClassicalFixture {
  std::vector<double> top = combined({9, 0.5, {0.3, 0.4}, {0, 0.5}, 9}, {9, 0.2, 0.6, {0, -0.2}, 9});
  std::vector<double> bottom = combined({9, 0.1, {0, 0.2}, 0.4, {0.1, 0.1}, -0.3, 9},
                                        {9, 0.25, 0.3, 0.3, {0, 0.2}, 0.1, 9});
  ClassicalWave wave() const {
    ClassicalWave w;
    w.alpha = 0;
    w.beta0 = 2;
    w.kappa2 = 4;
    w.e0 = std::exp(cplx(0, -2 * kPi / 6));
    w.re_nc = 1;
    w.n_s = 1.5;
    w.eps_s = 1.5;
    w.mu_s = 1;
    w.eps_c = 1;
    w.mu_c = 1;
    return w;
  }
  OrderTableSide top_side() const { return {false, -1, 1, -1, 1, 1, top.data(), nullptr, 0}; }
  OrderTableSide bottom_side() const { return {false, -2, 2, -2, 2, 1, bottom.data(), nullptr, 0}; }
};

struct ClassicalCase {
  const char* name;
  TableSums (*table)(const OrderTableSide&, const ClassicalWave&);
  bool bottom;
  Rows rows;
  double sum;
};

TEST(ClassicalTables, RowsAndSumsMatchDirectEvaluation) {
  const ClassicalCase cases[] = {
      {"TTE", OUTTTE, false,
       {{" i=  -1 theta= -30.00 (E,s)=( 0.187, 0.464) phase=  68.04 eff= 21.6506",
         " i=   0 theta=   0.00 (E,s)=( 0.196,-0.460) phase= -66.87 eff= 25.0000",
         " i=   1 theta=  30.00 (E,s)=( 0.464,-0.187) phase= -21.96 eff= 21.6506"},
        {" TTE:    -1   -30.000   ( 0.187, 0.464)    68.04   21.6506",
         " TTE:     0     0.000   ( 0.196,-0.460)   -66.87   25.0000",
         " TTE:     1    30.000   ( 0.464,-0.187)   -21.96   21.6506"}},
       // 100 beta |u|^2 / beta0: 2 * 50 sqrt(3)/2 * 0.25 + 25
       25 + 25 * std::sqrt(3.0)},
      // Normal incidence: the TM sign is -1 and order 0 is not negated.
      {"TTM", OUTTTM, false,
       {{" i=  -1 theta= -30.00 (E,p)=(-0.075,-0.185) phase=-111.96 eff=  3.4641",
         " i=   0 theta=   0.00 (E,p)=( 0.300, 0.520) phase=  60.00 eff= 36.0000",
         " i=   1 theta=  30.00 (E,p)=( 0.185,-0.075) phase= -21.96 eff=  3.4641"},
        {" TTM:    -1   -30.000   (-0.075,-0.185)  -111.96    3.4641",
         " TTM:     0     0.000   ( 0.300, 0.520)    60.00   36.0000",
         " TTM:     1    30.000   ( 0.185,-0.075)   -21.96    3.4641"}},
       36 + 4 * std::sqrt(3.0)},
      {"BTE", OUTBTE, true,
       {{" i=  -2 theta= -41.81 (E,s)=(-0.100, 0.004) phase= 177.50 eff=  1.1180",
         " i=  -1 theta= -19.47 (E,s)=( 0.044,-0.195) phase= -77.27 eff=  5.6569",
         " i=   0 theta=   0.00 (E,s)=( 0.382, 0.118) phase=  17.14 eff= 24.0000",
         " i=   1 theta=  19.47 (E,s)=( 0.076, 0.120) phase=  57.73 eff=  2.8284",
         " i=   2 theta=  41.81 (E,s)=(-0.300, 0.013) phase= 177.50 eff= 10.0623"},
        {" BTE:    -2   -41.810   (-0.100, 0.004)   177.50    1.1180",
         " BTE:    -1   -19.471   ( 0.044,-0.195)   -77.27    5.6569",
         " BTE:     0     0.000   ( 0.382, 0.118)    17.14   24.0000",
         " BTE:     1    19.471   ( 0.076, 0.120)    57.73    2.8284",
         " BTE:     2    41.810   (-0.300, 0.013)   177.50   10.0623"}},
       // beta = sqrt(5), sqrt(8), 3, sqrt(8), sqrt(5); |u|^2 = .01, .04, .16, .02, .09
       50 * (std::sqrt(5.0) * 0.10 + std::sqrt(8.0) * 0.06 + 3 * 0.16)},
      // Below the grating the TM efficiency carries (eps_c/eps_s)^2 = 4/9 and
      // the printed coefficient 2/3; order 0 is negated twice.
      {"BTM", OUTBTM, true,
       {{" i=  -2 theta= -41.81 (E,p)=( 0.167,-0.007) phase=  -2.50 eff=  3.1056",
         " i=  -1 theta= -19.47 (E,p)=( 0.195, 0.044) phase=  12.73 eff=  5.6569",
         " i=   0 theta=   0.00 (E,p)=( 0.191, 0.059) phase=  17.14 eff=  6.0000",
         " i=   1 theta=  19.47 (E,p)=( 0.029,-0.130) phase= -77.27 eff=  2.5142",
         " i=   2 theta=  41.81 (E,p)=(-0.067, 0.003) phase= 177.50 eff=  0.4969"},
        {" BTM:    -2   -41.810   ( 0.167,-0.007)    -2.50    3.1056",
         " BTM:    -1   -19.471   ( 0.195, 0.044)    12.73    5.6569",
         " BTM:     0     0.000   ( 0.191, 0.059)    17.14    6.0000",
         " BTM:     1    19.471   ( 0.029,-0.130)   -77.27    2.5142",
         " BTM:     2    41.810   (-0.067, 0.003)   177.50    0.4969"}},
       50 * 4.0 / 9 * (std::sqrt(5.0) * 0.0725 + std::sqrt(8.0) * 0.13 + 3 * 0.09)},
  };
  const ClassicalFixture fx;
  for (const ClassicalCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnitCapture cap("classical_rows");
    ClassicalWave w = fx.wave();
    w.y = c.bottom ? kPi / 7 : kPi / 6;
    const TableSums s = c.table(c.bottom ? fx.bottom_side() : fx.top_side(), w);
    EXPECT_EQ(cap.console(), c.rows.console);
    EXPECT_EQ(cap.results(), c.rows.results);
    EXPECT_NEAR(s.sum, c.sum, 1e-12);
    EXPECT_EQ(s.diff, 0.0);
  }
}

TEST(ClassicalTables, WindowLimitsTheSumsAndTheComparison) {
  const ClassicalFixture fx;
  ClassicalWave w = fx.wave();
  w.y = kPi / 6;
  const double e_edge = 25 * std::sqrt(3.0) / 2;  // orders -1 and 1 of TTE
  UnitCapture cap("classical_window");

  // Window -1..0: order 1 is listed, not summed, not compared.
  OrderTableSide side = fx.top_side();
  side.hi = 0;
  std::vector<double> store = {20.0, 30.0, -7.0};  // last entry: past the section
  side.compare = true;
  side.store = store.data();
  side.store_len = 2;
  TableSums s = OUTTTE(side, w);
  EXPECT_EQ(cap.results().size(), 3u);
  EXPECT_NEAR(s.sum, e_edge + 25, 1e-12);
  EXPECT_NEAR(s.diff, std::fabs(e_edge - 20) + 5, 1e-12);
  EXPECT_NEAR(store[0], e_edge, 1e-12);
  EXPECT_NEAR(store[1], 25, 1e-12);
  EXPECT_EQ(store[2], -7.0);

  // A second level compares against what the first one stored.
  s = OUTTTE(side, w);
  EXPECT_NEAR(s.diff, 0.0, 1e-12);

  // Without the compare flag the store is neither read nor written.
  store = {20.0, 30.0, -7.0};
  side.compare = false;
  s = OUTTTE(side, w);
  EXPECT_EQ(s.diff, 0.0);
  EXPECT_EQ(store, (std::vector<double>{20.0, 30.0, -7.0}));

  // A store section shorter than the window: the orders beyond it are
  // summed but never read from or written to the store.
  side.compare = true;
  side.hi = 1;
  store = {20.0, -7.0, -7.0};
  side.store_len = 1;
  s = OUTTTE(side, w);
  EXPECT_NEAR(s.sum, 2 * e_edge + 25, 1e-12);
  EXPECT_NEAR(s.diff, std::fabs(e_edge - 20), 1e-12);
  EXPECT_EQ(store[1], -7.0);
  EXPECT_EQ(store[2], -7.0);
}

TEST(ClassicalTables, EdgeRows) {
  UnitCapture cap("classical_edges");
  ClassicalWave w;
  w.alpha = 0;
  w.beta0 = 1;
  w.re_nc = 1;

  // No propagating order: nothing written, zero sums.
  std::vector<double> none = combined({1, 1}, {1, 1});
  TableSums s = OUTTTE({true, 0, -1, 0, -1, 1, none.data(), nullptr, 0}, w);
  EXPECT_EQ(s.sum, 0.0);
  EXPECT_EQ(s.diff, 0.0);
  EXPECT_TRUE(cap.console().empty());
  EXPECT_TRUE(cap.results().empty());

  // kappa^2 = 1: orders +-1 graze (beta = 0): +-90 degrees, efficiency 0.
  // A kappa^2 one bit below 1 makes beta^2 a last-bit negative: still a
  // grazing row, never NaN. The coefficient 150 overflows its F6.3 field.
  // Order -1 (theta < 0) is negated: -(0.5 + 0i) has the imaginary part
  // -0.0, so its phase is -180.
  const std::vector<double> v = combined({0.5, 150, 0.5}, {0.5, 0.5, 0.5});
  for (double kappa2 : {1.0, std::nextafter(1.0, 0.0)}) {
    w.kappa2 = kappa2;
    s = OUTTTE({false, -1, 1, -1, 1, 0, v.data(), nullptr, 0}, w);
    const auto rows = cap.results();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], " TTE:    -1   -90.000   (-0.500,-0.000)  -180.00    0.0000");
    EXPECT_EQ(rows[1].substr(0, 32), " TTE:     0     0.000   (******,");
    EXPECT_EQ(rows[2], " TTE:     1    90.000   ( 0.500, 0.000)     0.00    0.0000");
    EXPECT_EQ(cap.console()[0], " i=  -1 theta= -90.00 (E,s)=(-0.500,-0.000) phase=-180.00 eff=  0.0000");
  }
}

// Conical fixture: phi = 30, kappa^2 = 4, alpha = 0.5, n_c = 1 (orders
// -2..1), y_T = 0.3, nscat = 1.
TEST(ConicalTables, CoverRowsMatchDirectEvaluation) {
  const std::vector<double> top = combined({9, {0.1, -0.2}, 0.3, {0.2, 0.1}, {0, -0.1}, 9},
                                           {9, 0.2, {0, 0.1}, {-0.3, 0.1}, 0.15, 9});
  ConicalWave w;
  w.alpha = 0.5;
  w.kappa2 = 4;
  w.phi_deg = 30;
  w.sin_phi = 0.5;
  w.k2_c = 0.75;
  w.beta0 = std::sqrt(2.75);
  w.y = 0.3;
  UnitCapture cap("conical_cover");
  const TableSums s = OUTTCO({false, -2, 1, -1, 0, 1, top.data(), nullptr, 0}, w);
  EXPECT_EQ(cap.console(), (std::vector<std::string>{
      " i=  -2  theta=-60.00 phi= 30.00  delta= 40.89 psi=  63.91  eff=  4.7001",
      " i=  -1  theta=-16.78 phi= 30.00  delta= 34.04 psi=  40.30  eff= 10.0000",
      " i=   0  theta= 16.78 phi= 30.00  delta= 32.14 psi=  47.73  eff= 15.0000",
      " i=   1  theta= 60.00 phi= 30.00  delta= 35.50 psi=  77.48  eff=  1.6973"}));
  EXPECT_EQ(cap.results(), (std::vector<std::string>{
      " TCO:  -2  -60.000  30.000 ( 0.010, 0.196) (-0.198, 0.110)  40.89   63.91   4.7001",
      " TCO:  -1  -16.779  30.000 (-0.095, 0.149) (-0.250, 0.077)  34.04   40.30  10.0000",
      " TCO:   0   16.779  30.000 (-0.069, 0.194) (-0.303, 0.126)  32.14   47.73  15.0000",
      " TCO:   1   60.000  30.000 ( 0.016,-0.104) ( 0.146,-0.010)  35.50   77.48   1.6973"}));
  // Orders -1 and 0 have beta = beta0: 100 (|u|^2 + |v|^2) each.
  EXPECT_NEAR(s.sum, 10 + 15, 1e-12);
}

// Substrate sqrt(eps_s) = 1.6, sqrt(mu_s) = 1.1 below the cover above.
ConicalWave substrate_wave() {
  ConicalWave w;
  w.alpha = 0.5;
  w.kappa2 = 4;
  w.phi_deg = 30;
  w.sin_phi = 0.5;
  w.k2_c = 0.75;
  w.beta0 = std::sqrt(2.75);
  w.eps_s = 1.6;
  w.mu_s = 1.1;
  w.n_s = 1.76;
  w.k2_s = 1.76 * 1.76 - 0.25;
  w.y = -0.4;
  return w;
}

TEST(ConicalTables, SubstrateRowAndEfficiencyIdentity) {
  const ConicalWave w = substrate_wave();
  const cplx u0(0.25, 0.05), v0(0.1, -0.2);
  const std::vector<double> bottom = combined({u0}, {v0});
  UnitCapture cap("conical_substrate");
  const TableSums s = OUTBCO({false, 0, 0, 0, 0, 0, bottom.data(), nullptr, 0}, w);
  EXPECT_EQ(cap.console(), std::vector<std::string>{
      " i=   0  theta=  8.52 phi= 16.50  delta= 31.45 psi= -73.44  eff= 12.0282"});
  EXPECT_EQ(cap.results(), std::vector<std::string>{
      " BCO:   0    8.520  16.505 ( 0.139,-0.018) ( 0.036,-0.227)  31.45  -73.44  12.0282"});

  // A and B rotate (U, V) and divide by the normalisation, so
  // e = 100 beta (|U|^2 + |V|^2) / (beta0 Q^2) G, with V = L u_n's partner.
  const double sin_s = 0.5 / 1.76, cos_s = std::sqrt(1 - sin_s * sin_s);
  const double q = cos_s / std::cos(kPi / 6);
  const double beta = std::sqrt(4 * (1.76 * 1.76 - 0.25) - 0.25);
  const double l = 1.1 / 1.6, g = 1 / (1.1 * 1.1);
  const double expected = 100 * beta * (std::norm(u0) + l * l * std::norm(v0)) / (w.beta0 * q * q) * g;
  EXPECT_NEAR(s.sum, expected, 1e-12 * expected);
}

TEST(ConicalTables, PurelyPolarisedAndGrazingOrders) {
  ConicalWave w;
  w.alpha = 0;
  w.kappa2 = 1;
  w.phi_deg = 30;
  w.sin_phi = 0.5;
  w.k2_c = 1;  // K = 1: orders +-1 graze
  w.beta0 = 1;
  // Order 0 leaves normally with V = 0: A = 0, so psi = 0 exactly.
  const std::vector<double> top = combined({0.5, 0.6, 0.5}, {0.5, 0, 0.5});
  UnitCapture cap("conical_edges");
  const TableSums s = OUTTCO({false, -1, 1, -1, 1, 0, top.data(), nullptr, 0}, w);
  const auto rows = cap.console();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].substr(0, 23), " i=  -1  theta=-90.00 p");
  EXPECT_EQ(rows[0].substr(rows[0].size() - 14), "  eff=  0.0000");
  EXPECT_EQ(rows[1], " i=   0  theta=  0.00 phi= 30.00  delta=  0.00 psi=   0.00  eff= 36.0000");
  EXPECT_EQ(rows[2].substr(0, 23), " i=   1  theta= 90.00 p");
  EXPECT_NEAR(s.sum, 36, 1e-12);
}

}  // namespace
}  // namespace grating
