// The sweep frame: the loop nest of one computation over wavelengths,
// incidence angles, discretisation levels and polarisation angles, with the
// set-up and checks before it, and the incident amplitudes of a plane wave.
#pragma once
#include <atomic>
#include <complex>

#include "frame/run_records.hpp"
#include "input/structure.hpp"
#include "solver/scatsolv.hpp"

namespace grating {

// Degrees per radian, the factor of every angle conversion.
constexpr double kDegree = 57.29577951308232;

// The sweep frame's process-wide record.
struct SweepFrameState {
  // The lower layers the frame calls: the check pass and the solver side.
  // A build without the solver holds entries that end the run with a log
  // line saying so (code status::kNotInThisBuild); the tests put doubles here.
  ReadStructureFn read_structure = nullptr;
  SolverEntries solver;
  void (*release_curve)() = nullptr;  // releases the spline curve storage after a solve
};
SweepFrameState& sweep_frame_state();
// Puts the default entries back (after a test replaced them).
void reset_frame_entries();

// Runs the computation of one run on the run's arrays (sweep arrays filled
// by RAHMEN). run_status is 0 unless set otherwise; every refusal ends the
// run through fatal_error with its code (10, 15, 20, 25, 35, 50 to 90, 130,
// the mapped solver codes).
void SCATFRAME(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
               int& n_top, int& n_bottom, const ResultArrays& results);

// Incident amplitudes A (E_z) and B (B_z) of a plane wave with polarisation
// angles delta and psi (degrees) at incidence phi (degrees; sin_phi its sine)
// and theta (its cosine and sine); a = sqrt(sin^2 phi cos^2 theta +
// sin^2 theta). scale = cos phi.
void INCAMPL(double delta, double psi, double sin_phi, double phi, double cos_theta,
             double sin_theta, double a, double degree, double& scale, std::complex<double>& A,
             std::complex<double>& B);

}  // namespace grating
