// The sweep frame both libraries run: the loop nest of one computation over
// wavelengths, incidence angles, discretisation levels and polarisation
// angles, with the set-up and checks before it, in each library's FrameForm
// and with its FrameHooks; ostrelin's entry SCATFRAME (scat_frame.cpp); the
// pieces of the loops and the incident amplitudes of a plane wave.
#pragma once
#include <atomic>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/errors.hpp"
#include "common/library.hpp"
#include "common/math_constants.hpp"
#include "common/vector_pool.hpp"
#include "frame/run_records.hpp"
#include "input/structure.hpp"
#include "input/sweeps.hpp"
#include "solver/scatsolv.hpp"

namespace grating {

// Degrees per radian, the factor of every angle conversion.
constexpr double kDegree = math::kDegreesPerRadian;

// The lower layers the sweep frame calls: the check pass and the solver
// side (READSTRUCTURE and the entries of SolverEntries). The host driver
// hands the library's own down (default_frame_entries); a test hands its
// doubles down the same way.
struct FrameEntries {
  ReadStructureFn read_structure = nullptr;
  SolverEntries solver;
  void (*release_curve)() = nullptr;  // releases the spline curve storage after a solve
};
FrameEntries default_frame_entries();

// Runs the computation of one run on the run's arrays (sweep arrays filled
// by RAHMEN). run_status is 0 unless set otherwise; every refusal ends the
// run through fatal_error with its code (10, 15, 20, 25, 35, 50 to 90, 130,
// the mapped solver codes). `entries` are the lower layers it calls.
void SCATFRAME(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
               int& n_top, int& n_bottom, const ResultArrays& results, const FrameEntries& entries);

// --- The pieces of the sweep frame both libraries' frames walk alike ---

// One record to the console, one to the results unit: the writers every
// frame's lines go through.
void frame_console(const std::string& text);
void frame_results(const std::string& text);

// A checked sweep as the frames walk it: values 0 .. count - 1.
struct Sweep {
  SweepArray a;
  int count = 0;
  double value(int k) const { return sweep_list_count(a[0]) > 0 ? a[k + 1] : a[0] + k * a[2]; }
};

// Copies the run's sweep array v[0..n) and checks it against (lo, hi); a
// refusal writes `message` to the console and the log and ends the run with
// `code`. A malformed array still reads as a (refused) range.
Sweep checked_sweep(const double* v, std::int64_t n, double lo, double hi, const char* message, int code);

// The period line: period, profile count and base height (0 when the line
// stops before it). A line that cannot be read or a non-positive period
// ends the run with 10, no profiles with 15; quelmara follows the latter's
// console line with an empty one (`blank_after_no_profiles`).
struct PeriodLine {
  double period = 0;
  int nprof = 0;
  double shift = 0;
};
PeriodLine read_period_line(const char* line, bool blank_after_no_profiles);

// The results line "Period / profiles |" of the period line.
void period_results_line(const PeriodLine& pl);
// The console lines of the grating: its profile count, its period and a rule.
void grating_console(const PeriodLine& pl);

// The console line " Data set <k>: lambda = ... nm, theta = ..., phi = ...".
std::string data_set_line(int k, double lambda, double theta, double phi);

// The lines that open a configuration: when a Rayleigh anomaly moved the
// wavelength off lambda0, " WAL:" and its console lines after the record
// `blank` (the libraries' blank records differ by a column), then " PHI:"
// and " THE:".
void configuration_lines(double lambda0, double lambda, double phi, double theta, const std::string& blank);

// The " RHS:" results line of the incident amplitudes scale A and scale B
// after `label`.
void rhs_line(const char* label, double scale, std::complex<double> A, std::complex<double> B);

// The " POL:" results line of a polarisation pair.
void pol_line(double delta, double psi);
// The console lines of a polarisation pair: a rule, then the angles after
// `heading` (the libraries spell the word apart).
void polarisation_console(const char* heading, double delta, double psi);

// A failed solve as a frame reports it: a solver status in [lo, hi], the
// message for the log and the code the run ends with. Each library's frame
// keeps its own table (the statuses, texts and codes of its solver).
struct SolverStatusText {
  constexpr SolverStatusText(int status, const char* text, int fatal_code)
      : lo(status), hi(status), message(text), code(fatal_code) {}
  constexpr SolverStatusText(int first, int last, const char* text, int fatal_code)
      : lo(first), hi(last), message(text), code(fatal_code) {}
  int lo, hi;
  const char* message;
  int code;
};

// Logs the message of the first entry whose range holds `status` and ends
// the run with its code; a status in no range passes.
template <std::size_t N>
void raise_solver_status(int status, const SolverStatusText (&table)[N]) {
  for (const SolverStatusText& e : table)
    if (status >= e.lo && status <= e.hi) fatal_with_log(e.message, e.code);
}

// Incident amplitudes (see INCAMPL) at theta in degrees.
void incident_amplitudes(double delta, double psi, double sin_phi, double phi, double theta, double a,
                         double& scale, std::complex<double>& A, std::complex<double>& B);

// The order windows of one level: win = {top lo, top hi, bottom lo, bottom
// hi} (the bottom pair stays 0, 0 without transmission) of at most about
// 3/4 nmax orders each; returns the width of the wider one.
int order_windows(int nmax, int lo_t, int hi_t, int lo_b, int hi_b, bool transmission, int (&win)[4]);

// The order ranges and windows of a level in either library's results call.
inline void set_order_windows(ResultsCall& out, int lo_t, int hi_t, int lo_b, int hi_b, const int (&win)[4],
                              int width) {
  out.lo_t = lo_t;
  out.hi_t = hi_t;
  out.lo_b = lo_b;
  out.hi_b = hi_b;
  out.wlo_t = win[0];
  out.whi_t = win[1];
  out.wlo_b = win[2];
  out.whi_b = win[3];
  out.window = width;
}

// One point (wavelength, phi, theta) of the angle loops.
struct SweepPoint {
  double lambda = 0, lambda0 = 0, kappa2 = 0;
  double phi = 0, sin_phi = 0, theta = 0;
  double gamma = 0;  // tangential wave number n sin(phi) of the cover (units of k)
  double alpha = 0;  // n sin(theta) cos(phi) d / lambda
};

// What a library does at the points of one wavelength value.
struct WavelengthWalk {
  // Each attempt of the value (after a Rayleigh retry too), kappa2 set.
  std::function<void(const SweepPoint&)> attempt;
  // The real refractive index of the cover that gamma and alpha are formed with.
  std::function<double()> cover_index;
  // Sets the library's wave numbers at the point; returns k^2 - gamma^2 of
  // the cover for the Rayleigh test.
  std::function<std::complex<double>(const SweepPoint&)> prepare;
  // The configuration at a point that passed the test; false ends the run
  // quietly.
  std::function<bool(const SweepPoint&)> visit;
};

// Walks the phi and theta sweeps at the wavelength value lambda0. A point
// on a Rayleigh anomaly moves the wavelength up by 0.01 % and starts the
// angle loops over (at most 1000 times; then the run ends with the
// anomaly's code); mode 0 grazing (130) ends the run with its lines.
// data_set counts the data sets reported. false: `visit` ended the run.
bool walk_wavelength(double lambda0, double period, const Sweep& phi, const Sweep& theta, int& data_set,
                     const WavelengthWalk& walk);

// Incident amplitudes A (E_z) and B (B_z) of a plane wave with polarisation
// angles delta and psi (degrees) at incidence phi (degrees; sin_phi its sine)
// and theta (its cosine and sine); a = sqrt(sin^2 phi cos^2 theta +
// sin^2 theta). scale = cos phi.
void INCAMPL(double delta, double psi, double sin_phi, double phi, double cos_theta,
             double sin_theta, double a, double degree, double& scale, std::complex<double>& A,
             std::complex<double>& B);


// --- One sweep frame for both libraries ---

// The run's sweep arrays as the frame checks them, with their element counts.
struct SweepArrays {
  const double *lambda, *theta, *phi, *delta, *psi;
  std::int64_t n_lambda, n_theta, n_phi, n_delta, n_psi;
};

// What both libraries' frames keep for one run.
struct SweepRun {
  SweepRun(const RunSetup& s, const RunLines& l, const ResultArrays& res, int& top, int& bottom)
      : setup(s), lines(l), results(res), n_top(top), n_bottom(bottom), nmax(s.nmax) {}
  const RunSetup& setup;
  const RunLines& lines;
  const ResultArrays& results;
  int& n_top;
  int& n_bottom;
  int nmax;  // setup.nmax, or what quelmara's check pass lowered it to
  PeriodLine pl;
  std::complex<double> eps_t, mu_t, eps_b, mu_b;  // cover and substrate as the material reader gives them
  std::complex<double> n_t, n_b;                  // eps mu of cover and substrate
  int switch_top = 0, switch_bottom = 0;
  // ostrelin: the base height its check pass returns, which the incident
  // phase refers to; quelmara: the period line's shift in units of d / 2 pi.
  double y0 = 0;
  Sweep lambda, theta, phi, delta, psi;
  bool single = false, mat_lines = true;
  double delta0 = 1000, psi0 = 0;
  double lambda_prev = 0;
  int data_set = 0;
  VectorPool pool{1};  // slot 1 carries a single-polarisation run's vector; released with the run
};

// One configuration (lambda, phi, theta) after its Rayleigh test passed.
struct SweepConfig {
  double lambda = 0, lambda0 = 0, kappa2 = 0;
  double phi = 0, sin_phi = 0, theta = 0;
  double gamma = 0, alpha = 0, a = 0, beta0 = 0;
  std::complex<double> k2_t, k2_b;  // k^2 - gamma^2 of cover and substrate
  std::complex<double> phase;       // of the incident amplitudes (FrameForm::phase_at_base; else 1)
  std::complex<double> A, B;        // single polarisation: the run's incident amplitudes
  int lo_t = 0, hi_t = 0, lo_b = 0, hi_b = 0;
  bool transmission = false;
};

// One discretisation level of a configuration and its order windows.
struct FrameLevel {
  int n_level = 0, level = 0;
  int win[4] = {0, 0, 0, 0};
  int width = 0;  // W
};

// Where the libraries' frames really differ: the check pass, the order
// ranges and their limits, the solve of a level and what follows one
// polarisation pair. Each library's frame passes its own; the loops call them.
class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  // The check pass, after the geometry scratch file is open.
  virtual void check_pass(SweepRun& r, int& run_status) = 0;
  // After the check pass of a run that computes (not a check-only run).
  virtual void computing(SweepRun& r) = 0;
  virtual void legend(const SweepRun& r) = 0;
  virtual void add_misc_time() = 0;
  // Each attempt of a wavelength value (after a Rayleigh retry too).
  virtual void attempt(SweepRun&) {}
  // The cover's index that gamma, alpha and beta0 are formed with.
  virtual std::complex<double> cover_index(const SweepRun& r) const { return r.n_t; }
  // The order ranges of a configuration, their checks and their lines.
  virtual void orders(SweepRun& r, SweepConfig& c) = 0;
  // A level has opened (its " DIS:" line written).
  virtual void level_opened(SweepRun&, SweepConfig&, int /*level*/) {}
  // The solve of a level; false ends the run quietly.
  virtual bool solve(SweepRun& r, SweepConfig& c, const FrameLevel& lv) = 0;
  // The vector a single-polarisation run carries (4 W doubles).
  virtual double* carried(SweepRun& r) = 0;
  // One polarisation pair of a level with its incident amplitudes.
  virtual void pair(SweepRun& r, SweepConfig& c, const FrameLevel& lv, std::complex<double> A,
                    std::complex<double> B) = 0;
};

// The frame both libraries run: set-up, the check pass, the sweeps, then the
// wavelength, angle, level and polarisation loops, in the forms of `traits`
// and with the solves of `hooks`. run_status is 0, -1 after a quiet end, or
// what the check pass left in a check-only run.
void run_sweep_frame(SweepRun& r, int& run_status, const LibraryTraits& traits, const SweepArrays& arrays,
                     FrameHooks& hooks);

// Whether a level writes the " MAT:" lines: the first level of a run, and a
// new wavelength where the cover is given by name (its index may change).
inline bool mat_lines_due(const SweepRun& r, const SweepConfig& c) {
  return r.mat_lines || (c.lambda != r.lambda_prev && r.lines.cover[0] != ' ');
}

// The results call of one polarisation pair as both frames fill it; the
// library adds its own (lossless, coefficient arrays, y0 and shift, the
// absorbed energy).
ResultsCall results_call(const SweepRun& r, const SweepConfig& c, const FrameLevel& lv, std::complex<double> A,
                         std::complex<double> B);

// The propagating orders of cover and substrate (the substrate's only with
// `bottom`; else none) into c and the run's counts, checked against what the
// host's arrays hold.
void propagating_orders(SweepRun& r, SweepConfig& c, bool bottom);

// The log's text of a configuration with more orders than the
// discretisation resolves.
std::string too_many_orders_text(int n_top, int n_bottom, int nmax);

// The values of the run and the configuration that either library's level
// solve takes; both call records name them alike.
template <class Call>
void set_level_values(Call& call, const SweepRun& r, const SweepConfig& c, const FrameLevel& lv) {
  call.mat_lines = r.mat_lines;
  call.geometry_output = r.setup.geometry_output;
  call.level = lv.level;
  call.nsum = r.setup.nsum;
  call.imod = r.setup.imod;
  call.nprof = r.pl.nprof;
  call.kappa2 = c.kappa2;
  call.period = r.pl.period;
  call.alpha = c.alpha;
  call.beta0 = c.beta0;
  call.sin_phi = c.sin_phi;
  call.lambda = c.lambda;
  call.lambda_prev = r.lambda_prev;
}

}  // namespace grating
