// Whole computations of quelmara through its entry, as a host runs them:
// flat interfaces and films (classical and conical) against the
// transfer-matrix recursion, the absorbed energy of a lossy film against
// 1 - R - T, the energy balance over a magnetic substrate, the host records
// against the results file, a profile needing
// a part not built refused with 400, cancellation from another thread, and
// both libraries loaded into one process.
#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "tests/solver/solver_run_fixture.hpp"

namespace grating::testing_host {
namespace {

class QuelmaRuns : public LibraryRuns<QuelmaraLib> {
 protected:
  static std::string stack_geometry(const std::vector<C>& eps, const std::vector<double>& t) {
    std::string g = "PLA\n";
    for (std::size_t j = eps.size() - 2; j >= 1; --j) g += layer(t[j], eps[j]) + "PLA\n";
    return g;
  }
  static std::string read(const std::string& name) {
    std::ifstream in(name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The numbers of the last results line that begins with `code`.
  static std::vector<double> last_line(const std::string& text, const std::string& code) {
    const auto at = text.rfind("\n" + code);
    std::vector<double> v;
    if (at == std::string::npos) return v;
    std::istringstream line(text.substr(at + 1 + code.size(), text.find('\n', at + 1) - at - 1 - code.size()));
    double x = 0;
    while (line >> x) v.push_back(x);
    return v;
  }
};

double incidence(double theta, double phi) {
  return std::acos(std::cos(theta * kDeg) * std::cos(phi * kDeg)) / kDeg;
}

bool lossless(const std::vector<C>& eps) {
  return std::all_of(eps.begin(), eps.end(), [](C e) { return e.imag() == 0; });
}

struct StackCase {
  std::vector<C> eps;     // cover .. substrate
  std::vector<double> t;  // t[1] .. t[L-1] in nm
  double theta, phi;
};

const StackCase kStacks[] = {
    {{1.0, 2.25}, {0.0}, 0.0, 0.0},
    {{1.0, 2.25}, {0.0}, 30.0, 0.0},
    {{1.0, 2.25}, {0.0}, -60.0, 0.0},
    {{2.25, 1.0}, {0.0}, 50.0, 0.0},  // total reflection
    {{1.0, C(2.25, 0.4)}, {0.0}, 35.0, 0.0},
    {{1.0, 2.0, 2.25}, {0.0, 150.0}, 20.0, 0.0},
    {{1.0, C(2.0, 0.3), 2.25}, {0.0, 240.0}, -35.0, 0.0},
    {{1.0, 2.1, 1.3, C(3.0, 0.05), 2.25}, {0.0, 80.0, 210.0, 95.0}, 50.0, 0.0},
    {{1.0, 2.25}, {0.0}, 20.0, 30.0},
    {{2.25, 1.0}, {0.0}, 30.0, 40.0},
    {{1.0, 2.0, 2.25}, {0.0, 150.0}, 25.0, 60.0},
    {{1.0, C(2.0, 0.3), 2.25}, {0.0, 240.0}, -15.0, 45.0},
    {{1.0, 2.1, 1.3, 2.25}, {0.0, 80.0, 210.0}, 40.0, 20.0},
};

// Every polarisation of every stack: the efficiencies of order 0 are the
// transfer-matrix ones (s and p weighted by delta); with absorption the
// absorbed energy printed in the results file is 100 - R - T.
TEST_F(QuelmaRuns, FlatStacksGiveTheTransferMatrixResult) {
  for (const StackCase& c : kStacks) {
    const double inc = incidence(c.theta, c.phi);
    const Stack s_pol{c.eps, c.t, 632.8, inc, true}, p_pol{c.eps, c.t, 632.8, inc, false};
    const bool transmits = c.eps.back().imag() == 0 &&
                           c.eps[0].real() * std::pow(std::sin(inc * kDeg), 2) < c.eps.back().real();
    for (double delta : {90.0, 0.0, 35.0}) {
      if (c.phi == 0 && delta == 35.0) continue;
      SCOPED_TRACE(::testing::Message() << c.eps.size() - 1 << " interfaces, theta " << c.theta << ", phi " << c.phi
                                        << ", delta " << delta);
      ParamRecord r = base(c.eps[0].real(), c.eps.back(), c.theta);
      r.phi = c.phi;
      r.delta = delta;
      r.psi = 70.0;
      r.nprof = static_cast<int>(c.eps.size()) - 1;
      const Solved s = solve(r, stack_geometry(c.eps, c.t));
      ASSERT_EQ(s.o.status, 0) << s.o.log << s.o.console;
      const double ws = std::pow(std::sin(delta * kDeg), 2), wp = 1 - ws;
      const double R = 100 * (ws * s_pol.R() + wp * p_pol.R()), T = 100 * (ws * s_pol.T() + wp * p_pol.T());
      const int k = s.at_top(0);
      ASSERT_LT(k, s.top);
      EXPECT_NEAR(s.eff_top(k), R, 1e-10);
      if (transmits) {
        const int kb = s.at_bottom(0);
        ASSERT_LT(kb, s.bottom);
        EXPECT_NEAR(s.eff_bottom(kb), T, 1e-10);
      } else {
        EXPECT_EQ(s.at_bottom(0), s.bottom);
      }
      if (lossless(c.eps)) {
        EXPECT_NEAR(s.sum(), 100.0, 1e-10);
        continue;
      }
      // The absorbed energy: classical TE (delta 90) or TM lines, conical
      // TAC/ACO; what enters an absorbing substrate is absorbed too.
      const std::string text = read("res.txt");
      std::string code = c.phi != 0 ? (transmits ? " TAC: " : " ACO: ")
                                    : (delta == 90 ? (transmits ? " TAE: " : " ATE: ") : (transmits ? " TAM: " : " ATM: "));
      const std::vector<double> v = last_line(text, code);
      ASSERT_GE(v.size(), 3u) << text;
      const double absorbed = transmits ? v[2] : v[1];
      EXPECT_NEAR(absorbed, 100 - R - (transmits ? T : 0.0), 5.1e-6) << code;  // printed with F12.5
    }
  }
}

// A lossless magnetic substrate: what is transmitted is counted with the
// substrate's index sqrt(eps mu), in the records and in the results file,
// so that reflected and transmitted efficiencies sum to 100 in conical
// mounting as in classical mounting.
TEST_F(QuelmaRuns, MagneticSubstrateConservesEnergy) {
  for (const double phi : {30.0, 0.0}) {
    for (const double mu : {2.0, 0.7}) {
      SCOPED_TRACE(::testing::Message() << "phi " << phi << ", mu " << mu);
      ParamRecord r = base(1.0, 2.25, 20.0);
      r.mu_bot_re = mu;
      r.phi = phi;
      r.delta = 35.0;
      r.psi = 70.0;
      const Solved s = solve(r, "PLA\n");
      ASSERT_EQ(s.o.status, 0) << s.o.log;
      ASSERT_GT(s.bottom, 0);
      EXPECT_NEAR(s.sum(), 100.0, 1e-9);
      const std::vector<double> v = last_line(read("res.txt"), phi != 0 ? " GCO: " : " GTE: ");
      ASSERT_EQ(v.size(), 3u);
      EXPECT_NEAR(v[2], 100.0, 5.1e-6);  // printed with F12.5
    }
  }
}

// The host's records of the last level are the numbers of the results
// file's order lines; the run's status is 0.
TEST_F(QuelmaRuns, HostRecordsMatchTheResultsFile) {
  ParamRecord r = base(1.0, 2.25, 20.0);
  r.period = 1500.0;  // several propagating orders
  r.nprof = 2;
  r.delta = 90.0;
  r.nlevels = 2;
  const Solved s = solve(r, stack_geometry({1.0, 2.0, 2.25}, {0.0, 150.0}));
  ASSERT_EQ(s.o.status, 0) << s.o.log;
  const std::string text = read("res.txt");
  ASSERT_GT(s.top, 1);
  for (int k = 0; k < s.top; ++k) {
    const int order = s.ot[k];
    // " TTE:" order theta (re,im) phase eff
    const std::regex line(" TTE:\\s+" + std::to_string(order) + "\\s+(\\S+)\\s+\\(.*\\)\\s+(\\S+)\\s+(\\S+)");
    std::smatch m;
    std::string rest = text;
    std::string last;
    while (std::regex_search(rest, m, line)) {
      last = m[3];
      rest = m.suffix();
    }
    ASSERT_FALSE(last.empty()) << order;
    EXPECT_NEAR(s.eff_top(k), std::stod(last), 5e-5) << order;
  }
}

// Both libraries loaded into one process keep their own state: quelma and
// ostrel solving the same film alternately give what each gives alone, and
// the two agree with each other on the plane stack.
TEST_F(QuelmaRuns, BothLibrariesInOneProcessSolveAlternately) {
  void* other = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(other, nullptr) << dlerror();
  const auto ostrel = reinterpret_cast<SolverEntry>(dlsym(other, "ostrel"));
  ASSERT_NE(ostrel, nullptr);
  ParamRecord r = base(1.0, 2.25, 25.0);
  r.nprof = 2;
  r.delta = 35.0;
  r.phi = 20.0;
  const std::string g = stack_geometry({1.0, C(2.0, 0.1), 2.25}, {0.0, 180.0});
  const Solved q_alone = solve(r, g), o_alone = solve_with(ostrel, r, g);
  ASSERT_EQ(q_alone.o.status, 0) << q_alone.o.log;
  ASSERT_EQ(o_alone.o.status, 0) << o_alone.o.log;
  for (int round = 0; round < 2; ++round) {
    const Solved q = solve(r, g), o = solve_with(ostrel, r, g);
    EXPECT_EQ(q.ct, q_alone.ct);
    EXPECT_EQ(q.cb, q_alone.cb);
    EXPECT_EQ(o.ct, o_alone.ct);
    EXPECT_EQ(o.cb, o_alone.cb);
    EXPECT_EQ(q.o.log, q_alone.o.log);
  }
  EXPECT_LT(max_difference(q_alone, o_alone), 1e-12);
  dlclose(other);
}

// More evanescent orders than the coefficient arrays hold end the run with
// the orders' code instead of writing past them, in both mountings.
TEST_F(QuelmaRuns, TooManyEvanescentOrdersAreRefused) {
  for (double phi : {0.0, 30.0}) {
    ParamRecord r = base(1.0, 2.25, 10.0);
    r.phi = phi;
    r.nscat = 400;  // 4 (2 nscat + 1) coefficients against 20^2 of room
    const Solved s = solve(r, "PLA\n");
    EXPECT_EQ(s.o.status, 35) << s.o.log;
    EXPECT_NE(s.o.log.find("Too many evanescent orders for the work arrays"), std::string::npos) << s.o.log;
  }
}

// A perfectly conducting substrate under plane profiles: everything is
// reflected, and a lossy film on it gives the transfer-matrix reflection.
TEST_F(QuelmaRuns, PerfectConductorSubstrate) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    const Solved s = solve(polarised(base(1.0, C(-1e9, -1e9), 25.0), te), "PLA\n");
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    EXPECT_EQ(s.bottom, 0);
    EXPECT_NEAR(s.sum(), 100.0, 1e-10);
    ParamRecord r = polarised(base(1.0, C(-1e9, -1e9), 25.0), te);
    r.nprof = 2;
    const Solved f = solve(r, "PLA\n" + layer(170.0, C(2.0, 0.3)) + "PLA\n");
    ASSERT_EQ(f.o.status, 0) << f.o.log;
    const Stack st{{1.0, C(2.0, 0.3), 1.0}, {0.0, 170.0}, 632.8, 25.0, te, true};
    EXPECT_NEAR(f.eff_top(f.at_top(0)), 100 * st.R(), 1e-10);
  }
}

// A profile between two layers of the same material is no interface: it is
// dropped, and its layer's thickness still lifts the profiles above, so a
// film of the substrate's glass under a film of another glass gives the
// one-film result; the top profile stays even when the cover equals the
// layer below it.
TEST_F(QuelmaRuns, ProfileBetweenEqualMediaIsDropped) {
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    ParamRecord r = polarised(base(1.0, 2.25, 30.0), te);
    r.nprof = 3;
    const std::string g = "PLA\n" + layer(120.0, 2.25) + "PLA\n" + layer(150.0, 2.0) + "PLA\n";
    const Solved s = solve(r, g);
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    const Stack st{{1.0, 2.0, 2.25}, {0.0, 150.0}, 632.8, 30.0, te};
    EXPECT_NEAR(s.eff_top(s.at_top(0)), 100 * st.R(), 1e-10);
    EXPECT_NEAR(s.sum(), 100.0, 1e-10);
    if (te) {
      // The reflected phase sees the stack's top at 270 nm.
      C rl, tl;
      st.solve(rl, tl);
      EXPECT_LT(std::abs(s.field_top(s.at_top(0), 2) - rl * std::exp(C(0, -2) * st.ky(0) * 270.0)), 1e-12);
    }
    r.nprof = 2;
    const Solved top = solve(r, "PLA\n" + layer(150.0, 1.0) + "PLA\n");
    ASSERT_EQ(top.o.status, 0) << top.o.log;
    const Stack bare{{1.0, 2.25}, {0.0}, 632.8, 30.0, te};
    EXPECT_NEAR(top.eff_top(top.at_top(0)), 100 * bare.R(), 1e-10);
  }
}

// A film on a Rayleigh frequency of order 2 (kappa^2 eps = 4 at normal
// incidence): its permittivity is lowered to 0.9999 of its value, with the
// console lines saying so, and the run gives the shifted film's result.
TEST_F(QuelmaRuns, FilmOnARayleighFrequencyIsShifted) {
  const double eps = 4 * std::pow(632.8 / 1000.0, 2);
  for (bool te : {true, false}) {
    SCOPED_TRACE(te ? "TE" : "TM");
    ParamRecord r = polarised(base(1.0, 2.25, 0.0), te);
    r.nprof = 2;
    const Solved s = solve(r, "PLA\n" + layer(130.0, eps) + "PLA\n");
    ASSERT_EQ(s.o.status, 0) << s.o.log;
    EXPECT_NE(s.o.console.find("  Because of Rayleigh  frequency permitivitty of layer material   1\n"),
              std::string::npos)
        << s.o.console;
    EXPECT_NE(s.o.console.find("       changed from "), std::string::npos);
    const Stack st{{1.0, 0.9999 * eps, 2.25}, {0.0, 130.0}, 632.8, 0.0, te};
    EXPECT_NEAR(s.eff_top(s.at_top(0)), 100 * st.R(), 1e-10);
    EXPECT_NEAR(s.sum(), 100.0, 1e-10);
  }
}

// A film in which order 0 grazes (kappa^2 eps = alpha^2 at 30 degrees:
// eps = 1/4) cannot be solved: the run ends with 130 and its lines.
TEST_F(QuelmaRuns, FilmWithAGrazingOrderZeroEndsWith130) {
  ParamRecord r = base(1.0, 2.25, 30.0);
  r.nprof = 2;
  const Solved s = solve(r, "PLA\n" + layer(100.0, 0.25) + "PLA\n");
  EXPECT_EQ(s.o.status, 130) << s.o.log;
  EXPECT_NE(s.o.log.find("Incidence angles lead to mode 0 surface waves"), std::string::npos) << s.o.log;
  EXPECT_NE(s.o.console.find(" Incidence angles lead to mode 0 surface waves, can not be handled!\n"),
            std::string::npos)
      << s.o.console;
}

}  // namespace
}  // namespace grating::testing_host
