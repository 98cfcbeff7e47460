// COMBRAYL's combination and its NaN guard; OUTRESULTS' sums, energy
// balances and level-to-level differences over a two-level run, the bounds
// of the efficiency store, and the host records written at the last level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "solver/results.hpp"
#include "tests/solver/unit_capture.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
using testing_solver::combined;
using testing_solver::UnitCapture;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- COMBRAYL --------------------------------------------------------------

// A response block of M orders: 2M x 2 complex, column-major, distinct
// values B(r, j) = (r + 10 j, -r) (r, j from 1).
std::vector<double> block(int m) {
  std::vector<double> b;
  for (int j = 1; j <= 2; ++j)
    for (int r = 1; r <= 2 * m; ++r) {
      b.push_back(r + 10.0 * j);
      b.push_back(-r);
    }
  return b;
}
void set(std::vector<double>& b, int m, int r, int j, cplx z) {
  const std::size_t k = 2 * (static_cast<std::size_t>(j - 1) * 2 * m + (r - 1));
  b[k] = z.real();
  b[k + 1] = z.imag();
}
cplx entry(const std::vector<double>& b, int m, int r, int j) {
  const std::size_t k = 2 * (static_cast<std::size_t>(j - 1) * 2 * m + (r - 1));
  return {b[k], b[k + 1]};
}
cplx value(const std::vector<double>& v, int r) { return {v[2 * (r - 1)], v[2 * r - 1]}; }

// Top orders -1..1, bottom -2..2, nscat 1: M = 5 and 7. The vectors carry
// 8 spare doubles that must stay as they are.
struct CombineFixture {
  int nscat = 1;
  int mt = 5, mb = 7;
  std::vector<double> top = block(5), bottom = block(7);
  std::vector<double> vt = std::vector<double>(4 * 5 + 8, -3.0), vb = std::vector<double>(4 * 7 + 8, -3.0);
  CombineCall call(double sin_phi, bool transmission, cplx a1, cplx a2) {
    CombineCall c;
    c.transmission = transmission;
    c.nscat = nscat;
    c.lo_t = -1;
    c.hi_t = 1;
    c.lo_b = -2;
    c.hi_b = 2;
    c.sin_phi = sin_phi;
    c.zfeldv2 = top.data();
    c.zfeldl2 = bottom.data();
    c.zfeldk1 = vt.data();
    c.zfeldv1 = vb.data();
    c.A = a1;
    c.B = a2;
    c.status = 99;
    return c;
  }
};

TEST(Combrayl, ClassicalCopiesTheDecoupledResponses) {
  CombineFixture f;
  // The cross responses are not read in classical mounting.
  for (int r = 1; r <= f.mt; ++r) {
    set(f.top, f.mt, r, 2, {kNaN, 0});
    set(f.top, f.mt, f.mt + r, 1, {kNaN, 0});
  }
  CombineCall c = f.call(-0.0, true, {2, 1}, {3, -1});
  COMBRAYL(c);
  EXPECT_EQ(c.status, 0);
  for (int r = 1; r <= f.mt; ++r) {
    EXPECT_EQ(value(f.vt, r), entry(f.top, f.mt, r, 1));
    EXPECT_EQ(value(f.vt, f.mt + r), entry(f.top, f.mt, f.mt + r, 2));
  }
  for (int r = 1; r <= f.mb; ++r) {
    EXPECT_EQ(value(f.vb, r), entry(f.bottom, f.mb, r, 1));
    EXPECT_EQ(value(f.vb, f.mb + r), entry(f.bottom, f.mb, f.mb + r, 2));
  }
  for (int k = 4 * f.mt; k < 4 * f.mt + 8; ++k) EXPECT_EQ(f.vt[k], -3.0);
  for (int k = 4 * f.mb; k < 4 * f.mb + 8; ++k) EXPECT_EQ(f.vb[k], -3.0);
}

TEST(Combrayl, ConicalWeightsTheTwoResponses) {
  for (double sin_phi : {0.5, kNaN}) {
    CombineFixture f;
    const cplx a1(0.6, -0.2), a2(-0.3, 0.9);
    CombineCall c = f.call(sin_phi, true, a1, a2);
    COMBRAYL(c);
    EXPECT_EQ(c.status, 0);
    for (int r = 1; r <= 2 * f.mt; ++r)
      EXPECT_EQ(value(f.vt, r), entry(f.top, f.mt, r, 1) * a1 + entry(f.top, f.mt, r, 2) * a2);
    for (int r = 1; r <= 2 * f.mb; ++r)
      EXPECT_EQ(value(f.vb, r), entry(f.bottom, f.mb, r, 1) * a1 + entry(f.bottom, f.mb, r, 2) * a2);
  }
  // Zero amplitudes give an all-zero vector.
  CombineFixture f;
  CombineCall c = f.call(0.5, false, 0, 0);
  COMBRAYL(c);
  EXPECT_EQ(c.status, 0);
  for (int k = 0; k < 4 * f.mt; ++k) EXPECT_EQ(f.vt[k], 0.0);
}

TEST(Combrayl, WithoutTransmissionTheBottomIsNotRead) {
  CombineFixture f;
  f.bottom.assign(f.bottom.size(), kNaN);
  CombineCall c = f.call(0.5, false, 1, 1);
  COMBRAYL(c);
  EXPECT_EQ(c.status, 0);
  for (double x : f.vb) EXPECT_EQ(x, -3.0);
}

TEST(Combrayl, NoMarginGivesTheBarePropagatingRange) {
  CombineFixture f;
  f.nscat = 0;  // M = 3 above
  CombineCall c = f.call(0.0, false, 1, 1);
  COMBRAYL(c);
  EXPECT_EQ(c.status, 0);
  EXPECT_EQ(value(f.vt, 4), entry(f.top, 3, 4, 2));
  for (int k = 12; k < 4 * f.mt + 8; ++k) EXPECT_EQ(f.vt[k], -3.0);
}

// A value that is not a number stops the combination with -16 before it is
// written. Besides a NaN response, a NaN amplitude or an infinite response
// weighted by zero would put NaN into the vector: refused alike.
TEST(Combrayl, NotANumberStopsWithMinus16) {
  struct Case {
    const char* name;
    double sin_phi;
    int r, j;  // element of the top block made bad; 0: none
    cplx bad, a1, a2;
    bool top_untouched;
  };
  const Case cases[] = {
      {"first element, classical", 0.0, 1, 1, {kNaN, 0}, 1, 1, true},
      {"first element imaginary, conical", 0.5, 1, 1, {0, kNaN}, 1, 1, true},
      {"TM response, classical", 0.0, 6, 2, {kNaN, 1}, 1, 1, false},
      {"NaN amplitude, conical", 0.5, 0, 0, 0, {kNaN, 0}, 1, true},
      {"infinite response times zero, conical", 0.5, 1, 1, {kInf, 0}, 0, 1, true},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    CombineFixture f;
    if (cs.r > 0) set(f.top, f.mt, cs.r, cs.j, cs.bad);
    CombineCall c = f.call(cs.sin_phi, true, cs.a1, cs.a2);
    COMBRAYL(c);
    EXPECT_EQ(c.status, -16);
    if (cs.top_untouched) {
      for (double x : f.vt) EXPECT_EQ(x, -3.0);
    }
    for (double x : f.vb) EXPECT_EQ(x, -3.0);
    for (double x : f.vt) EXPECT_FALSE(std::isnan(x));
  }
  // A bad bottom value: the top is done, the status still -16.
  CombineFixture f;
  set(f.bottom, f.mb, 3, 1, {kNaN, kNaN});
  CombineCall c = f.call(0.0, true, 1, 1);
  COMBRAYL(c);
  EXPECT_EQ(c.status, -16);
  EXPECT_EQ(value(f.vt, 1), entry(f.top, f.mt, 1, 1));
}

// ---- OUTRESULTS ------------------------------------------------------------

// Host arrays with canaries past their ends.
struct Host {
  std::vector<int> orders_top = std::vector<int>(4, -9), orders_bottom = std::vector<int>(8, -9);
  std::vector<double> coef_top = std::vector<double>(40, -9), coef_bottom = std::vector<double>(80, -9);
  std::vector<int> evan_top = std::vector<int>(8, -9), evan_bottom = std::vector<int>(8, -9);
  std::vector<double> evan_coef_top = std::vector<double>(80, -9), evan_coef_bottom = std::vector<double>(80, -9);
  void attach(ResultsCall& c) {
    c.host.orders_top = orders_top.data();
    c.host.orders_bottom = orders_bottom.data();
    c.host.coef_top = coef_top.data();
    c.host.coef_bottom = coef_bottom.data();
    c.host.evan_top = evan_top.data();
    c.host.evan_bottom = evan_bottom.data();
    c.host.evan_coef_top = evan_coef_top.data();
    c.host.evan_coef_bottom = evan_coef_bottom.data();
  }
};

// Classical fixture: kappa^2 = 1, alpha = 0, n_c = 1 (beta0 = 1, order 0
// only above), substrate n_s = 1.5 (orders -1..1, beta = 1.5 and
// sqrt(1.25)), y_T = y_B = 0, nscat = 1, levels N = 10 and 20.
struct ClassicalRun {
  std::vector<double> energy = {1e8 + 1, 0, 2.0, 0.0};  // sigma = 2
  std::vector<double> store = std::vector<double>(4 * 3 + 6, 0.0);
  Host host;
  std::vector<double> top, bottom;
  ResultsCall call(int n_level, bool single) {
    ResultsCall c;
    c.single_polarisation = single;
    c.transmission = true;
    c.n_level = n_level;
    c.n = 10;
    c.nmax = 20;
    c.lo_t = c.hi_t = c.wlo_t = c.whi_t = 0;
    c.lo_b = c.wlo_b = -1;
    c.hi_b = c.whi_b = 1;
    c.window = 3;
    c.nscat = 1;
    c.period = 600;
    c.alpha = 0;
    c.beta0 = 1;
    c.sin_phi = 0;
    c.phi = 0;
    c.eps_t = c.mu_t = c.mu_b = 1;
    c.eps_b = 1.5;
    c.k2_t = 1;
    c.k2_b = 2.25;
    c.phase = 1;
    c.kappa2 = 1;
    c.n_t = 1;
    c.n_b = 1.5;
    c.A = {0.8, 0};
    c.B = {0, 0.6};
    c.zfeldk1 = top.data();
    c.zfeldv1 = bottom.data();
    c.zfeldj = store.data();
    c.venergy = energy.data();
    host.attach(c);
    return c;
  }
};

std::vector<std::string> with_code(const std::vector<std::string>& lines, const std::string& code) {
  std::vector<std::string> out;
  for (const std::string& s : lines)
    if (s.compare(0, code.size(), code) == 0) out.push_back(s);
  return out;
}

TEST(Outresults, ClassicalTwoLevelRun) {
  ClassicalRun run;
  // Level 1: TE above 36 % (|u0|^2 = .36), TM above 64 %; below, TE
  // 100 * 1.5 * .16 + 2 * 100 sqrt(1.25) * .02 = 24 + 4 sqrt(1.25).
  run.top = combined({1, {0.36, 0.48}, 1}, {1, {0.48, 0.64}, 1});
  run.bottom = combined({1, {0.1, 0.1}, {0.24, 0.32}, {0.1, -0.1}, 1},
                        {1, {0.2, 0.1}, {0.3, 0.4}, {0.2, 0.1}, 1});
  UnitCapture cap("outresults_classical");
  ResultsCall c = run.call(10, true);
  OUTRESULTS(c);
  std::vector<std::string> res = cap.results(), con = cap.console();
  // TE: heading, 1 + 3 rows, balance; then TM alike.
  ASSERT_EQ(res.size(), 10u);
  EXPECT_EQ(res[0].substr(0, 5), " TTE:");
  EXPECT_EQ(with_code(res, " BTE:").size(), 3u);
  EXPECT_EQ(res[4], " GTE:     36.00000    28.47214    64.47214");
  EXPECT_EQ(res[5].substr(0, 5), " TTM:");
  // TM below: (eps_c/eps_s)^2 (100 * 1.5 * .25 + 2 * 100 sqrt(1.25) * .05)
  //   = (4/9)(37.5 + 10 sqrt(1.25)) = 21.63571
  EXPECT_EQ(res[9], " GTM:     64.00000    21.63571    85.63571");
  EXPECT_EQ(con[0], "    Reflection modes    TE");
  EXPECT_EQ(con[2], "    Transmission modes  TE");
  EXPECT_EQ(con[6], " ------------------------------------");
  EXPECT_EQ(con[7], " Energy balance TE   refl: 36.0000  tran: 28.4721  total:  64.47214");
  EXPECT_EQ(con[8], "    Reflection modes    TM");
  EXPECT_EQ(con[15], " Energy balance TM   refl: 64.0000  tran: 21.6357  total:  85.63571");
  EXPECT_EQ(con.size(), 16u);  // no difference line at the first level
  EXPECT_EQ(run.host.orders_top[0], -9);  // not the last level: no records
  EXPECT_EQ(run.host.coef_top[0], -9.0);

  // Level 2: TE above 25 %, TM above 36 %; below unchanged.
  run.top = combined({1, {0.3, 0.4}, 1}, {1, {0.36, 0.48}, 1});
  c = run.call(20, true);
  OUTRESULTS(c);
  res = cap.results();
  con = cap.console();
  EXPECT_EQ(with_code(res, " GTE:"), std::vector<std::string>{
      " GTE:     25.00000    28.47214    53.47214  |    11.00000000"});
  EXPECT_EQ(with_code(res, " GTM:"), std::vector<std::string>{
      " GTM:     36.00000    21.63571    57.63571  |    28.00000000"});
  ASSERT_EQ(con.size(), 17u);
  EXPECT_EQ(con[16], " Difference to previous efficiencies  TE:  11.000000    TM:  28.000000");

  // The store holds this level's efficiencies at n - lo of each section
  // (W = 3): TE above, TE below, TM above, TM below; nothing past 4 W.
  EXPECT_NEAR(run.store[0], 25, 1e-12);
  EXPECT_NEAR(run.store[4], 24, 1e-12);
  EXPECT_NEAR(run.store[6], 36, 1e-12);
  EXPECT_NEAR(run.store[10], 100 * 1.5 * 0.25 / 2.25, 1e-12);
  EXPECT_EQ(run.store[1], 0.0);
  for (std::size_t k = 12; k < run.store.size(); ++k) EXPECT_EQ(run.store[k], 0.0);

  // Last level: the records. Above: |a1|^2 e_TE + |a2|^2 e_TM, and
  // E_z = sigma a1 u0 (y_T = 0).
  EXPECT_EQ(run.host.orders_top[0], 0);
  EXPECT_NEAR(run.host.coef_top[0], 0.64 * 25 + 0.36 * 36, 1e-12);
  EXPECT_NEAR(run.host.coef_top[8], 2 * 0.8 * 0.3, 1e-15);
  EXPECT_NEAR(run.host.coef_top[9], 2 * 0.8 * 0.4, 1e-15);
  EXPECT_EQ(run.host.evan_top[0], -1);
  EXPECT_EQ(run.host.evan_top[1], 1);
  EXPECT_EQ(run.host.orders_bottom[2], 1);
  EXPECT_EQ(run.host.orders_top[1], -9);
  EXPECT_EQ(run.host.coef_top[10], -9.0);
  EXPECT_EQ(run.host.orders_bottom[3], -9);
  EXPECT_EQ(run.host.coef_bottom[30], -9.0);
  EXPECT_EQ(run.host.evan_top[2], -9);
  EXPECT_EQ(run.host.evan_coef_top[20], -9.0);
}

// Several polarisation pairs: no comparison at any level, the store is not
// touched; a store shorter than its windows is never read past 4 W.
TEST(Outresults, EfficiencyStoreBounds) {
  ClassicalRun run;
  run.top = combined({1, {0.36, 0.48}, 1}, {1, {0.48, 0.64}, 1});
  run.bottom = combined({1, {0.1, 0.1}, {0.24, 0.32}, {0.1, -0.1}, 1},
                        {1, {0.2, 0.1}, {0.3, 0.4}, {0.2, 0.1}, 1});
  UnitCapture cap("outresults_store");
  run.store.assign(run.store.size(), 5.0);
  ResultsCall c = run.call(20, false);
  OUTRESULTS(c);
  for (double x : run.store) EXPECT_EQ(x, 5.0);
  for (const std::string& s : cap.results()) EXPECT_EQ(s.find('|'), std::string::npos) << s;

  // W = 1 while the substrate window holds 3 orders.
  run.store.assign(run.store.size(), 5.0);
  c = run.call(20, true);
  c.window = 1;
  OUTRESULTS(c);
  for (std::size_t k = 4; k < run.store.size(); ++k) EXPECT_EQ(run.store[k], 5.0) << k;
  EXPECT_NEAR(run.store[1], 100 * std::sqrt(1.25) * 0.02, 1e-12);  // order -1 below
}

// Conical fixture: phi = 30, kappa^2 = 4/3, n_c = 1: K = 1, only order 0
// above, beta0 = 1; it leaves normally, so |A|^2 + |B|^2 = |u|^2 + |v|^2.
ResultsCall conical_call(int n_level, std::vector<double>& top, std::vector<double>& store, Host& host) {
  ResultsCall c;
  c.single_polarisation = true;
  c.transmission = false;
  c.n_level = n_level;
  c.n = 8;
  c.nmax = 16;
  c.lo_t = c.hi_t = c.wlo_t = c.whi_t = 0;
  c.window = 1;
  c.nscat = 0;
  c.period = 500;
  c.beta0 = 1;
  c.sin_phi = 0.5;
  c.phi = 30;
  c.eps_t = c.mu_t = 1;
  c.k2_t = 0.75;
  c.kappa2 = 4.0 / 3;
  c.n_t = 1;
  c.phase = 1;
  c.A = 1;
  c.B = 0;
  c.zfeldk1 = top.data();
  c.zfeldj = store.data();
  host.attach(c);
  return c;
}

TEST(Outresults, ConicalWithoutTransmission) {
  std::vector<double> top = combined({{0.3, 0.4}}, {{0.36, 0.48}});
  std::vector<double> store(4 + 4, 0.0);
  Host host;
  UnitCapture cap("outresults_conical");
  ResultsCall c = conical_call(8, top, store, host);
  OUTRESULTS(c);
  std::vector<std::string> res = cap.results(), con = cap.console();
  ASSERT_EQ(res.size(), 2u);
  EXPECT_EQ(res[0].substr(0, 5), " TCO:");
  EXPECT_EQ(res[1], " ACO:     61.00000");
  ASSERT_EQ(con.size(), 4u);
  EXPECT_EQ(con[0], "    Reflection modes");
  EXPECT_EQ(con[2], " ------------------------------------");
  EXPECT_EQ(con[3], " Sum of reflexion efficiencies     61.00000");

  top = combined({{0.6, 0.8}}, {{0.36, 0.48}});
  c = conical_call(16, top, store, host);
  OUTRESULTS(c);
  res = cap.results();
  con = cap.console();
  // The bar sits in the column of a " GCO:" line's bar.
  EXPECT_EQ(res[1], " ACO:    136.00000                          |    75.00000000");
  EXPECT_EQ(res[1].find('|'), std::string(" GCO: ").size() + 36 + 2);
  ASSERT_EQ(con.size(), 5u);
  EXPECT_EQ(con[4], " Difference to previous efficiencies    75.00000000");
  for (std::size_t k = 1; k < store.size(); ++k) EXPECT_EQ(store[k], 0.0);
  // Records above only; the bottom arrays stay as they were.
  EXPECT_EQ(host.orders_top[0], 0);
  EXPECT_NEAR(host.coef_top[0], 136, 1e-12);
  for (int x : host.orders_bottom) EXPECT_EQ(x, -9);
  for (double x : host.coef_bottom) EXPECT_EQ(x, -9.0);
}

std::string f12_5(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12.5f", x);
  return buf;
}

TEST(Outresults, ConicalWithTransmission) {
  // Substrate n_s = 1.5: K = (4/3)(2.25 - .25) = 8/3, orders -1..1.
  std::vector<double> top = combined({{0.3, 0.4}}, {{0.36, 0.48}});
  std::vector<double> bottom = combined({{0.1, 0.1}, {0.2, 0.1}, {0.1, -0.2}}, {{0.1, 0.2}, {0.1, 0.3}, {0.2, 0.1}});
  std::vector<double> store(8, 0.0);
  Host host;
  UnitCapture cap("outresults_conical_tr");
  ResultsCall c = conical_call(16, top, store, host);
  c.n = 16;
  c.transmission = true;
  c.lo_b = c.wlo_b = -1;
  c.hi_b = c.whi_b = 1;
  c.window = 3;
  c.eps_b = 1.5;
  c.mu_b = 1;
  c.n_b = 1.5;
  c.k2_b = 2.0;
  c.zfeldv1 = bottom.data();
  OUTRESULTS(c);
  const std::vector<std::string> res = cap.results(), con = cap.console();
  ASSERT_EQ(res.size(), 5u);
  EXPECT_EQ(with_code(res, " BCO:").size(), 3u);
  // No previous level: no bar.
  EXPECT_EQ(res[4].substr(0, 18), " GCO:     61.00000");
  EXPECT_EQ(res[4].size(), 6u + 36u);
  EXPECT_EQ(con[2], "    Transmission modes");
  EXPECT_EQ(con[6], " ------------------------------------");
  EXPECT_EQ(con[7].substr(0, 36), " Sum of efficiencies   refl: 61.0000");
  // The sum line's total is R + T, and T agrees with the records below.
  const double t = host.coef_bottom[0] + host.coef_bottom[10] + host.coef_bottom[20];
  EXPECT_EQ(res[4].substr(18, 12), f12_5(t));
  EXPECT_EQ(res[4].substr(30, 12), f12_5(61 + t));
  EXPECT_EQ(host.orders_bottom[0], -1);
  EXPECT_EQ(host.orders_bottom[3], -9);
}

}  // namespace
}  // namespace grating
