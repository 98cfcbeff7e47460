// Bad input played as a host plays it, through dlopen, in both libraries:
// numbers that are not finite or lie beyond what the arithmetic after them
// can hold, and structures the discretisation cannot resolve, are refused
// where they are read, each with its reader's status and log line. A
// lossless run whose energy balance is off keeps its status and says so.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "common/status_codes.hpp"
#include "tests/host/host_fixture.hpp"

namespace grating::testing_host {
namespace {

constexpr int kSkip = -99999;  // the case does not apply to this library
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct Expect {
  int status = kSkip;
  const char* log = "";  // a line of the log that must be there
};

struct Case {
  const char* name;
  std::function<void(ParamRecord&)> edit;
  const char* geometry;
  Expect ostrel, quelma;
};

Expect both(int s, const char* l) { return {s, l}; }

// Two interfaces (a sinusoid below the plane, a layer line between them);
// three when an included body stands between two planes.
void two_profiles(ParamRecord& r) { r.nprof = 2; }
void three_profiles(ParamRecord& r) { r.nprof = 3; }

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // ---- numbers of the parameter record: each sweep and material line
      // refuses what is not a finite number with its own code.
      {"lambda NaN", [](ParamRecord& r) { r.lambda = kNaN; }, "PLA\n",
       both(status::kLambdaSweep, "cannot read data for lambda"), both(status::kLambdaSweep, "cannot read data for lambda")},
      {"lambda Inf", [](ParamRecord& r) { r.lambda = kInf; }, "PLA\n",
       both(status::kLambdaSweep, "cannot read data for lambda"), both(status::kLambdaSweep, "cannot read data for lambda")},
      {"theta NaN", [](ParamRecord& r) { r.theta = kNaN; }, "PLA\n",
       both(status::kThetaSweep, "cannot read data for theta"), both(status::kThetaSweep, "cannot read data for theta")},
      {"phi NaN", [](ParamRecord& r) { r.phi = kNaN; }, "PLA\n",
       both(status::kPhiSweep, "cannot read data for phi"), both(status::kPhiSweep, "cannot read data for phi")},
      {"delta NaN", [](ParamRecord& r) { r.delta = kNaN; }, "PLA\n",
       both(status::kDeltaSweep, "cannot read data for delta"), both(status::kDeltaSweep, "cannot read data for delta")},
      {"psi NaN", [](ParamRecord& r) { r.psi = kNaN; }, "PLA\n",
       both(status::kPsiSweep, "cannot read data for psi"), both(status::kPsiSweep, "cannot read data for psi")},
      {"energy NaN", [](ParamRecord& r) { r.energy_re = kNaN; }, "PLA\n",
       both(status::kEnergySweep, "cannot read data for energy"),
       both(status::kEnergySweep, "cannot read data for energy")},
      {"period NaN", [](ParamRecord& r) { r.period = kNaN; }, "PLA\n",
       both(status::kPeriodLine, "Error reading period and number of profiles!"),
       both(status::kPeriodLine, "Error reading period and number of profiles!")},
      {"shift NaN", [](ParamRecord& r) { r.shift = kNaN; }, "PLA\n",
       both(status::kPeriodLine, "Error reading period and number of profiles!"),
       both(status::kPeriodLine, "Error reading period and number of profiles!")},
      {"mu_top NaN", [](ParamRecord& r) { r.mu_top = kNaN; }, "PLA\n",
       both(status::kTopMaterial, "Error reading top material coefficients"),
       both(status::kTopMaterial, "Error reading top material coefficients")},
      {"substrate NaN", [](ParamRecord& r) { r.eps_bot_im = kNaN; }, "PLA\n",
       both(status::kBottomMaterial, "Error reading bottom material coefficients"),
       both(status::kBottomMaterial, "Error reading bottom material coefficients")},
      // quelmara puts no upper bound on nscat (ostrelin clips it to 20): a
      // window the coefficient arrays cannot hold is refused before it is
      // counted.
      {"nscat INT_MAX", [](ParamRecord& r) { r.nscat = 2147483647; }, "PLA\n", {},
       both(status::kTooManyOrders, "Too many evanescent orders for the work arrays")},

      // ---- numbers of the grating text.
      {"layer permeability NaN", two_profiles, "SIN 0.1\n500 2.0 nan\nPLA\n",
       both(status::kLayerMaterial, "Error reading material data above profile 1"),
       both(status::kLayerMaterial, "Error reading material data above profile 1")},
      {"layer thickness NaN", two_profiles, "SIN 0.1\nnan 2.0 1.0\nPLA\n",
       both(status::kLayerLineMissing, "Error reading material data from input file"),
       both(status::kLayerLineMissing, "Error reading material data from input file")},
      {"layer permittivity 1e20", two_profiles, "SIN 0.1\n500 1e20 1.0\nPLA\n",
       both(status::kLayerMaterial, "Error, do not handle the permittivity: "),
       both(status::kLayerMaterial, "Error, do not handle the permittivity: ")},
      {"layer permeability 1e20", two_profiles, "SIN 0.1\n500 2.0 1e20\nPLA\n",
       both(status::kLayerMaterial, "Error, do not handle the permeability: "),
       both(status::kLayerMaterial, "Error, do not handle the permeability: ")},
      {"layer value beyond double", two_profiles, "SIN 0.1\n500 2.0 1e400\nPLA\n",
       both(status::kLayerMaterial, "Error reading material data above profile 1"),
       both(status::kLayerMaterial, "Error reading material data above profile 1")},
      // Inside the readers' range but with more propagating orders than the
      // finest level can carry: refused before matrices of that size are
      // asked for.
      {"layer index beyond the discretisation", two_profiles, "SIN 0.1\n500 1e14 1.0\nPLA\n",
       both(status::kTooCoarse, "refraction index of layer material to large for discretization"),
       both(status::kTooCoarse, "refraction index of layer material to large for discretization")},
      {"POL corner NaN", nullptr, "POL 3 2.0\n0.0 0.0\n0.5 nan\n0.9 0.0\n",
       both(status::kPolygonCorners, "Error reading polygonal profile data"),
       both(status::kPolygonCorners, "Error reading polygonal profile data")},
      {"POL corner Inf", nullptr, "POL 3 2.0\n0.0 0.0\ninf 0.1\n0.9 0.0\n",
       both(status::kPolygonCorners, "Error reading polygonal profile data"),
       both(status::kPolygonCorners, "Error reading polygonal profile data")},
      {"POL corner 1e300", nullptr, "POL 3 2.0\n0.0 0.0\n0.5 1e300\n0.9 0.0\n",
       both(status::kPolygonCorners, "Error reading polygonal profile data"),
       both(status::kPolygonCorners, "Error reading polygonal profile data")},
      {"INC corner 1e300", three_profiles, "PLA\n300 1.0 1.0\nINC 3 1.0\n0.2 0.1\n0.5 1e300\n0.8 0.1\n100 2.25 1.0\nPLA\n",
       both(status::kInclusionCorners, "Error reading inluded polygon data"), {}},

      // ---- structures the discretisation cannot resolve.
      {"LAM width 1e-12", nullptr, "LAM 0.2 1e-12 3\n",
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!"),
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!")},
      {"LAM width 0.001 at N = 200", [](ParamRecord& r) { r.ndis = 200; }, "LAM 0.2 0.001 3\n",
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!"),
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!")},
      {"LAM gap 1e-9", nullptr, "LAM 0.2 0.999999999 3\n",
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!"),
       both(status::kLamellarParameters, "Ridge or gap of lamell profile narrower than one node spacing!")},
      // Too few nodes for the corner windows (2 imod + 1 = 9 of 7 nodes):
      // refused before any regrading, which cannot add nodes. quelmara's
      // frame reports every failure of its quadratures (200..299) as 200.
      {"ndis 7 on two levels", [](ParamRecord& r) { r.ndis = 7, r.nlevels = 2; }, "LAM 0.25 0.5 3\n",
       both(status::kCornerQuadrature, "to few quadrature nodes on corners"),
       both(status::kKernelFailed, "Place for quadrature to small")},
      // The smallest mesh the windows leave room on solves in both.
      {"ndis 10, windows of 9 nodes", [](ParamRecord& r) { r.ndis = 10; }, "LAM 0.25 0.5 3\n", both(0, ""),
       both(0, "")},
      {"INC wider than the period", three_profiles,
       "PLA\n300 1.0 1.0\nINC 4 1.0\n-0.2 0.1\n-0.2 0.2\n1.2 0.2\n1.2 0.1\n100 2.25 1.0\nPLA\n",
       both(status::kInclusionTooWide, "Included polygon 2 does not fit into one period!"), {}},
  };
  return c;
}

// Runs every case that applies to the library; run and framed are the
// fixture's own (protected) helpers.
template <class Run, class Framed>
void run_table(bool ostrel, const ParamRecord& base, Run run, Framed framed) {
  for (const Case& c : cases()) {
    const Expect& e = ostrel ? c.ostrel : c.quelma;
    if (e.status == kSkip) continue;
    SCOPED_TRACE(c.name);
    ParamRecord r = base;
    if (c.edit) c.edit(r);
    const Outcome o = run(r, c.geometry);
    EXPECT_EQ(o.status, e.status) << o.log << o.console;
    EXPECT_NE(o.log.find(std::string(e.log)), std::string::npos) << o.log;
    framed(o, e.status != 0);
  }
}

TEST_F(OstrelHost, BadInputIsRefusedWithItsReadersCodeAndLine) {
  run_table(true, record(), [this](const ParamRecord& r, const char* g) { return run(r, g, "res.txt"); },
            [](const Outcome& o, bool failed) { expect_framed(o, failed); });
}

TEST_F(QuelmaraHost, BadInputIsRefusedWithItsReadersCodeAndLine) {
  run_table(false, record(), [this](const ParamRecord& r, const char* g) { return run(r, g, "res.txt"); },
            [](const Outcome& o, bool failed) { expect_framed(o, failed); });
}

// A lossless lamellar grating whose ridge (0.03 period) is only just wider
// than the node spacing at N = 50 (ratio 1.07): accepted, but its TE
// efficiencies miss the balance by several percent (TM by some 0.6 %).
// The run keeps status 0 and warns, in the log, on the console and in the
// results file; the amount is the distance of the sum from 100 %.
template <class Run>
void expect_balance_warning(Run run, ParamRecord r) {
  r.ndis = 50;
  const Outcome o = run(r, "LAM 0.2 0.03 3\n");
  EXPECT_EQ(o.status, 0) << o.log;
  const std::string warning = "Warning: energy balance off by";
  const std::size_t at = o.log.find(warning);
  ASSERT_NE(at, std::string::npos) << o.log;
  const double amount = std::strtod(o.log.c_str() + at + warning.size(), nullptr);
  EXPECT_GT(amount, 1.0);
  EXPECT_LT(amount, 50.0);
  EXPECT_NE(o.log.find("% on level  1\n"), std::string::npos) << o.log;
  EXPECT_NE(o.console.find(warning), std::string::npos);
  std::ifstream in("res.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_NE(file.str().find(warning), std::string::npos);

  // A plane interface closes the balance exactly: no warning.
  r.ndis = 100;
  const Outcome plane = run(r, "PLA\n");
  EXPECT_EQ(plane.status, 0);
  EXPECT_EQ(plane.log.find("Warning"), std::string::npos) << plane.log;
}

// A host that asks for no evanescent orders (nscat below zero) may hand
// in arrays with no room for one. An nscat too wide for the mode line's
// field makes the reader fall back on its default of one order a side;
// the run must still write nothing into those arrays.
template <class Entry, class Count>
void expect_no_evanescent_records(Entry entry, Count count, ParamRecord r) {
  r.nscat = -2000000000;  // eleven characters: wider than the field
  int top = 0, bottom = 0;
  count(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im, r.mu_bot_re,
        r.mu_bot_im, &top, &bottom);
  std::vector<int> ot(top), ob(bottom), et(8, -777), eb(8, -777);
  std::vector<double> ct(10 * ot.size()), cb(10 * ob.size()), ect(80, -777.0), ecb(80, -777.0);
  std::string g = "SIN 0.1\n", n = "res.txt";
  char* log = nullptr;
  int status = -12345;
  testing::internal::CaptureStdout();
  entry(&r, g.data(), n.data(), &status, &top, &bottom, ot.data(), ob.data(), ct.data(), cb.data(), et.data(),
        eb.data(), ect.data(), ecb.data(), &log);
  testing::internal::GetCapturedStdout();
  const std::string text = log ? log : "";
  delete[] log;
  EXPECT_EQ(status, 0) << text;
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(et[k], -777) << k;
    EXPECT_EQ(eb[k], -777) << k;
  }
  for (int k = 0; k < 80; ++k) {
    EXPECT_EQ(ect[k], -777.0) << k;
    EXPECT_EQ(ecb[k], -777.0) << k;
  }
}

TEST_F(OstrelHost, NegativeNscatWritesNoEvanescentRecord) {
  expect_no_evanescent_records(entry_, count_, record());
}

TEST_F(QuelmaraHost, NegativeNscatWritesNoEvanescentRecord) {
  expect_no_evanescent_records(entry_, count_, record());
}

TEST_F(OstrelHost, LosslessRunOffBalanceWarnsAndKeepsItsStatus) {
  expect_balance_warning([this](const ParamRecord& r, const char* g) { return run(r, g, "res.txt"); }, record());
}

TEST_F(QuelmaraHost, LosslessRunOffBalanceWarnsAndKeepsItsStatus) {
  expect_balance_warning([this](const ParamRecord& r, const char* g) { return run(r, g, "res.txt"); }, record());
}

}  // namespace
}  // namespace grating::testing_host
