// Whole computations through the library's entry, as a host runs them: the
// host arrays of one run, and the transfer-matrix recursion of a stack of
// flat layers as the independent reference.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../host/host_fixture.hpp"

namespace grating::testing_host {

using C = std::complex<double>;
constexpr double kDeg = std::numbers::pi / 180.0;

// One run's outcome with the host's arrays.
struct Solved {
  Outcome o;
  int top = 0, bottom = 0;
  std::vector<int> ot, ob, et, eb;
  std::vector<double> ct, cb, ect, ecb;
  // Record positions of order n (the host's order arrays say where it is).
  int at_top(int n) const { return static_cast<int>(std::find(ot.begin(), ot.end(), n) - ot.begin()); }
  int at_bottom(int n) const { return static_cast<int>(std::find(ob.begin(), ob.end(), n) - ob.begin()); }
  double eff_top(int k) const { return ct[10 * k]; }
  double eff_bottom(int k) const { return cb[10 * k]; }
  C field_top(int k, int comp) const { return C(ct[10 * k + 4 + 2 * comp], ct[10 * k + 5 + 2 * comp]); }
  C field_bottom(int k, int comp) const { return C(cb[10 * k + 4 + 2 * comp], cb[10 * k + 5 + 2 * comp]); }
  double sum() const {
    double s = 0;
    for (int k = 0; k < top; ++k) s += eff_top(k);
    for (int k = 0; k < bottom; ++k) s += eff_bottom(k);
    return s;
  }
};

// The host's records of a run are the last level's rows of the results
// file's TE order tables (" TTE:" and " BTE:" lines: order, angle,
// "(re,im)", phase, efficiency), order by order, to the file's digits.
inline void expect_records_match_results_file(const Solved& s, const char* path) {
  std::ifstream in(path);
  std::vector<std::pair<int, double>> tte, bte;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" TTE:", 0) != 0 && line.rfind(" BTE:", 0) != 0) continue;
    const std::string rest = line.substr(5);
    std::istringstream head(rest.substr(0, rest.find('(')));
    int n = 0;
    double theta = 0, eff = 0;
    std::string phase;
    head >> n >> theta;
    std::istringstream tail(rest.substr(rest.find(')') + 1));
    tail >> phase >> eff;
    (line[1] == 'T' ? tte : bte).push_back({n, eff});
  }
  // Two levels: the records are those of the last one.
  ASSERT_EQ(tte.size(), 2u * s.top);
  ASSERT_EQ(bte.size(), 2u * s.bottom);
  for (int k = 0; k < s.top; ++k) {
    EXPECT_EQ(s.ot[k], tte[s.top + k].first);
    EXPECT_NEAR(s.eff_top(k), tte[s.top + k].second, 0.6e-4);
  }
  for (int k = 0; k < s.bottom; ++k) {
    EXPECT_EQ(s.ob[k], bte[s.bottom + k].first);
    EXPECT_NEAR(s.eff_bottom(k), bte[s.bottom + k].second, 0.6e-4);
  }
}

// Largest change of an efficiency between two runs of one grating, as a
// fraction of the incident power (both sides).
inline double max_difference(const Solved& a, const Solved& b) {
  double d = 0;
  for (int k = 0; k < std::min(a.top, b.top); ++k) d = std::max(d, std::fabs(a.eff_top(k) - b.eff_top(k)) / 100.0);
  for (int k = 0; k < std::min(a.bottom, b.bottom); ++k)
    d = std::max(d, std::fabs(a.eff_bottom(k) - b.eff_bottom(k)) / 100.0);
  return d;
}
// |1 - sum of the efficiencies|.
inline double defect(const Solved& s) { return std::fabs(s.sum() - 100.0) / 100.0; }

// Whole runs through either library's entry (Lib: OstrelinLib or
// QuelmaraLib of the host fixture).
template <class Lib>
class LibraryRuns : public LibraryHost<Lib> {
 protected:
  using Host = LibraryHost<Lib>;
  static ParamRecord base(double eps_top, C eps_bottom, double theta) {
    ParamRecord r = Host::record();
    r.ndis = 20;
    r.nlevels = 1;
    r.imod = 0;
    r.nscat = 2;
    r.lambda = 632.8;
    r.theta = theta;
    r.eps_top = eps_top;
    r.eps_bot_re = eps_bottom.real();
    r.eps_bot_im = eps_bottom.imag();
    return r;
  }
  Solved solve(ParamRecord r, const std::string& geometry, const std::string& name = "res.txt") {
    return solve_with(Host::entry_, r, geometry, name);
  }
  // The same through another library's solver entry (both libraries share
  // count_orders).
  Solved solve_with(SolverEntry entry, ParamRecord r, const std::string& geometry,
                    const std::string& name = "res.txt") {
    Solved s;
    Host::count_(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im, r.mu_bot_re,
                 r.mu_bot_im, &s.top, &s.bottom);
    s.ot.assign(std::max(s.top, 0), -99);
    s.ob.assign(std::max(s.bottom, 0), -99);
    s.et.assign(2 * r.nscat, -99);
    s.eb.assign(2 * r.nscat, -99);
    s.ct.assign(10 * s.ot.size(), -99.0);
    s.cb.assign(10 * s.ob.size(), -99.0);
    s.ect.assign(20 * r.nscat, -99.0);
    s.ecb.assign(20 * r.nscat, -99.0);
    std::string g = geometry, n = name;
    char* log = nullptr;
    s.o.status = -12345;
    testing::internal::CaptureStdout();
    entry(&r, g.data(), n.data(), &s.o.status, &s.top, &s.bottom, s.ot.data(), s.ob.data(), s.ct.data(),
                 s.cb.data(), s.et.data(), s.eb.data(), s.ect.data(), s.ecb.data(), &log);
    s.o.console = testing::internal::GetCapturedStdout();
    if (log) s.o.log = log;
    delete[] log;
    return s;
  }
};
using SolverRuns = LibraryRuns<OstrelinLib>;

// ---------------------------------------------------------------- closed forms

// A stack of homogeneous media from the cover (0) to the substrate (L),
// thicknesses t_1 .. t_{L-1} in nm, for one polarisation: the field that
// is continuous across the interfaces (E_z for TE, B_z for TM) and its
// admittance p = k_y/mu (TE) or k_y/eps (TM).
struct Stack {
  std::vector<C> eps;          // permittivity of each medium, mu = 1
  std::vector<double> t;       // t[j] the thickness of medium j (j = 1 .. L-1)
  double lambda = 632.8;
  double theta = 0;            // incidence in the cover
  bool te = true;
  bool conductor = false;      // the substrate is a perfect conductor

  C ky(int j) const {
    const double k0 = 2 * std::numbers::pi / lambda;
    const double s = std::sqrt(eps[0].real()) * std::sin(theta * kDeg);
    C b = std::sqrt(eps[j] - s * s) * k0;
    if (b.imag() < 0) b = -b;
    return b;
  }
  C p(int j) const { return te ? ky(j) : ky(j) / eps[j]; }
  // r at the top interface and the substrate's amplitude at the bottom
  // interface, both per unit incident amplitude at the top interface.
  void solve(C& r, C& tau) const {
    const int L = static_cast<int>(eps.size()) - 1;
    auto rij = [&](int a, int b) { return (p(a) - p(b)) / (p(a) + p(b)); };
    auto tij = [&](int a, int b) { return 2.0 * p(a) / (p(a) + p(b)); };
    // A perfect conductor reflects E_z with -1 and B_z with +1.
    r = conductor ? C(te ? -1.0 : 1.0) : rij(L - 1, L);
    tau = conductor ? C(0.0) : tij(L - 1, L);
    for (int j = L - 1; j >= 1; --j) {
      const C ph = std::exp(C(0, 1) * ky(j) * t[j]);
      const C den = 1.0 + rij(j - 1, j) * r * ph * ph;
      tau = tij(j - 1, j) * ph * tau / den;
      r = (rij(j - 1, j) + r * ph * ph) / den;
    }
  }
  double R() const {
    C r, tau;
    solve(r, tau);
    return std::norm(r);
  }
  double T() const {
    C r, tau;
    solve(r, tau);
    const int L = static_cast<int>(eps.size()) - 1;
    return (p(L).real() / p(0).real()) * std::norm(tau);
  }
};

inline std::string layer(double t, C eps) {
  std::ostringstream s;
  s.precision(17);
  s << t << " (" << eps.real() << "," << eps.imag() << ") 1.0\n";
  return s.str();
}

// TE is delta = 90, TM delta = 0 (psi = 0).
inline ParamRecord polarised(ParamRecord r, bool te) {
  r.delta = te ? 90.0 : 0.0;
  r.psi = 0.0;
  return r;
}

// The incident amplitude of the polarisation's field component.
inline double incident_amplitude(double theta, bool te) {
  if (theta == 0) return te ? 1.0 : -1.0;
  return theta > 0 ? 1.0 : -1.0;
}

}  // namespace grating::testing_host
