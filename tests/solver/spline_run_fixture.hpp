// Whole computations with the spline collocation: the gratings the spline
// tests share and one run of a grating at N nodes.
#pragma once
#include <string>

#include "solver_run_fixture.hpp"

namespace grating::testing_host {

// The substrate the perfect-conductor runs take ("Inf" on the material line).
inline const C kConductor(-1e9, -1e9);

// A sinusoid of depth 0.3 period as a one-term Fourier profile: the
// sinusoidal kind takes no corner parameter, the Fourier kind does (-1: the
// spline collocation).
inline std::string fourier_sinusoid(bool spline) {
  return spline ? "FOU 1 0 4096 -1\nC 1 0.15\n" : "FOU 1 0 4096\nC 1 0.15\n";
}
// A triangle of height 0.2 period (grading exponent 5) and a trapezoid with
// four corners (exponent 4), both with the spline collocation.
inline std::string triangle() { return "TRI 0.2 0.3 5.0 0 4096 -1\n"; }
inline std::string trapezoid() { return "POL 4 4.0 0 4096 -1\n0 0\n0.2 0.25\n0.5 0.25\n0.7 0\n"; }

// TE and TM in classical mounting and at the conical angle 30 degrees.
struct Mount {
  bool te;
  double phi;
};
inline constexpr Mount kMounts[] = {{true, 0.0}, {false, 0.0}, {true, 30.0}, {false, 30.0}};

class SplineRuns : public SolverRuns {
 protected:
  // Incidence at 10 degrees from air onto `substrate`; phi the conical angle.
  Solved run(const std::string& g, int N, bool te, double phi = 0.0, C substrate = C(2.25, 0.0)) {
    ParamRecord r = polarised(base(1.0, substrate, 10.0), te);
    r.ndis = N;
    r.phi = phi;
    return solve(r, g);
  }
};

}  // namespace grating::testing_host
