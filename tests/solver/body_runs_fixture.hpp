// Included bodies through the library's entry: the settings of a run, the
// run itself, a node file of the circle and the body kinds the tests share.
#pragma once
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/analytic_bodies.hpp"
#include "geometry/profile_records.hpp"
#include "body_inputs.hpp"
#include "solver_run_fixture.hpp"

namespace grating::testing_host {

struct Setting {
  int N = 64;
  bool te = true;
  bool hankel = true;
  double theta = 10.0;
  double phi = 0.0;
  C eps_bottom = 1.0;
  int imod = 4;
  int nscat = 2;
};

class BodyRuns : public SolverRuns {
 protected:
  Solved run(const std::string& g, int nprof, const Setting& c) {
    ParamRecord r = polarised(base(1.0, c.eps_bottom, c.theta), c.te);
    r.nprof = nprof;
    r.ndis = c.N;
    r.imod = c.imod;
    r.nscat = c.nscat;
    r.phi = c.phi;
    r.lambda = 632.8;
    r.period = 1000.0;
    r.lhelm = c.hankel ? 0 : 1;
    const Solved s = solve(r, g);
    EXPECT_EQ(s.o.status, 0) << s.o.console << s.o.log;
    return s;
  }
  // A node data file of the circle of ELL 0.4 0.4 0 s with n nodes, exactly
  // as the ellipse set-up tabulates it (17 digits survive the round trip).
  static std::string circle_file(int n, double s) {
    ProfileRecords rec;
    std::vector<double> t(7 * static_cast<std::size_t>(n));
    const double p[] = {0.4, 0.4, 0.0, s};
    double xtop = 0, ymax = 0, ymin = 0;
    int st = 0;
    ELLIPSEPROFILE(rec, n, p, Mat1<double>(t.data(), n, 7), xtop, ymax, ymin, st);
    EXPECT_EQ(st, 0);
    const std::string name = (std::filesystem::temp_directory_path() /
                              ("circle_" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".dat"))
                                 .string();
    std::ofstream f(name);
    f << "# circle\nINCLUSION\nNODES: " << n << "\n";
    char buf[400];
    for (int k = 1; k <= n; ++k) {
      auto c = [&](int col) { return t[static_cast<std::size_t>(k - 1) + static_cast<std::size_t>(col - 1) * n]; };
      std::snprintf(buf, sizeof buf, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g 9999 %.17g\n", k,
                    2 * std::numbers::pi * (k - 1) / n, c(1), c(2), c(3), c(4), c(5), c(6), c(7));
      f << buf;
    }
    return name;
  }
};

// The structure from the substrate up: a plane, `below` nm of the layer
// `host`, the body line with its material and `above` nm of the host
// layer, a plane.
inline std::string body_in_layer(const std::string& body, C host, C inside, double below = 500.0, double above = 500.0) {
  return "PLA\n" + layer(below, host) + body + "\n" + layer(above, inside) + "PLA\n";
}

inline const char* kCircle = "ELL 0.4 0.4 0 0";
inline const char* kEllipse = "ELL 0.3 0.5 30 0.1";
inline const char* kRectangle = "REC 0.3 0.4 4 0.05";
inline const char* kPolygon = "INC 4 4 0.05\n0.35 0\n0.5 0.15\n0.65 0\n0.5 -0.15";
inline const char* kTwoCircles = "2CI 0.5 0.5 0.3 0";

// Every field amplitude of two runs agrees to tol.
inline void expect_same_fields(const Solved& a, const Solved& b, double tol) {
  ASSERT_EQ(a.top, b.top);
  ASSERT_EQ(a.bottom, b.bottom);
  for (int k = 0; k < a.top; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(std::abs(a.field_top(k, c) - b.field_top(k, c)), 0.0, tol) << k;
  for (int k = 0; k < a.bottom; ++k)
    for (int c = 0; c < 2; ++c) EXPECT_NEAR(std::abs(a.field_bottom(k, c) - b.field_bottom(k, c)), 0.0, tol) << k;
  EXPECT_LE(max_difference(a, b), tol);
}

}  // namespace grating::testing_host
