// The sweep frame: set-up and checks of one computation, then the loops over
// wavelength, phi, theta, discretisation level, delta and psi, one solver
// call per (wavelength, phi, theta, level).
#include "frame/sweep_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/array_helpers.hpp"
#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "kernels/orders.hpp"
#include "solver/results.hpp"
#include "solver/results_legend.hpp"
#include "solver/solver_state.hpp"
#include "frame/run_state.hpp"
#include "geometry/spline_curve.hpp"
#include "frame/level_memory.hpp"
#include "input/materials.hpp"
#include "input/sweeps.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

using math::kTwoPi;
// Rayleigh retries of one wavelength value: each multiplies lambda by
// 1.0001; far fewer suffice to leave any anomaly of a real sweep.
constexpr int kMaxRayleighRetries = 1000;
// The solver reports no change of the evanescent margin with this value.
constexpr int kNoMarginChange = -9999;

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }
void results(const std::string& text) { units().write_record(unit_table().results, text); }

void release_spline_curve() { curve_free2(spline_curve()); }

std::string amplitude(cplx z) {
  return fmt::Record().A(" (").F(z.real(), 7, 4).A(",").F(z.imag(), 7, 4).A(")");
}

void nsc_line(int nsc, int lo, int hi) {
  results(fmt::Record().A(" NSC:  ").I(nsc, 8).I(2LL * (hi - lo) + 4LL * nsc + 2, 8));
}

void add_misc_time() {
  float system = 0;
  ADDTIME(phase_timers().t[2], system);
}

// The failed solves of ostrelin's solver: the log's message and the code
// the run ends with; statuses not in the table are passed over.
const SolverStatusText kSolverStatus[] = {
    {status::kScratchUnreadable, "errors with scratch geometry data", status::kScratchUnreadable},
    {status::kSolveSingular, "some linear system not solvable", status::kSolveSingular},
    {status::kLayerSingular, "some linear system not solvable", status::kSolveSingular},
    {status::kSolveIllegalArgument, "Illegal arguments for solution of linear system",
     status::kSolveIllegalArgument},
    {status::kLayerIllegalArgument, "Illegal arguments for solution of linear system",
     status::kSolveIllegalArgument},
    {status::kSurfaceWave, "Incidence angles lead to mode 0 surface waves, which can not be handled",
     status::kSurfaceWave},
    {status::kZeroWaveNumber, "for some material k^2-gamma^2=0", status::kZeroWaveNumber},
    {status::kTooCoarse, "refraction index of layer material to large for discretization",
     status::kTooCoarse},
    {status::kCornersOnUnknownKind, "unknown profile for gamma", status::kCornersOnUnknownKind},
    {status::kKernelTableShort, "nsum zu klein", status::kKernelTableShort},
    {status::kKernelFailed, "error in computing Hankel function", status::kKernelFailed},
    {status::kCornerQuadrature, "to few quadrature nodes on corners", status::kCornerQuadrature},
    {status::kSplineQuadrature, "to few quadrature nodes for splines", status::kSplineQuadrature},
    {status::kCancelled, "computation cancelled on demand", status::kCancelled},
};

// Everything one run of the loops shares.
struct Run {
  Run(const RunSetup& s, const RunLines& l, RahmenWork& work, const ResultArrays& res, int& top,
      int& bottom, const FrameEntries& e)
      : setup(s), lines(l), w(work), results(res), n_top(top), n_bottom(bottom), entries(e) {}
  const RunSetup& setup;
  const RunLines& lines;
  RahmenWork& w;
  const ResultArrays& results;
  int& n_top;
  int& n_bottom;
  const FrameEntries& entries;

  PeriodLine pl;
  cplx eps_t, mu_t, eps_b, mu_b, n_t, n_b;
  int switch_top = 0, switch_bottom = 0;
  double y0 = 0;
  double shift_scaled = 0;
  const double* layers = nullptr;
  int layer_count = 0;
  Sweep lambda, theta, phi, delta, psi;
  bool single = false, transmission = false, mat_lines = true, hankel_incl = false;
  double delta0 = 1000, psi0 = 0;
  double lambda_prev = 0;
  int data_set = 0;
  VectorPool pool;  // its block is released with the run on every exit
};

// One configuration (lambda, phi, theta) after its Rayleigh test passed.
struct Config {
  double lambda = 0, lambda0 = 0, kappa2 = 0;
  double phi = 0, sin_phi = 0, theta = 0;
  double s = 0, alpha = 0, a = 0, beta0 = 0;
  cplx k2_t, k2_b, phase;
  cplx A, B;  // single polarisation: the run's incident amplitudes
  int lo_t = 0, hi_t = 0, lo_b = 0, hi_b = 0, lo = 0, hi = 0, nsc = 0;
};

// The perfect-conductor words of cover and substrate, set from the
// materials before every solver and results call.
void set_pc_words(Run& r) {
  solver_state().pc_switch_top = r.switch_top;
  solver_state().pc_switch_bottom = r.switch_bottom;
}

// No medium absorbs: the substrate and every layer have real permittivity
// and permeability (the cover always has). The media are held as square
// roots; a perfect conductor's stand-in is complex and so counts as
// absorbing, which only spares it the balance check.
bool lossless(const Run& r) {
  auto real_square = [](cplx root) { return (root * root).imag() == 0.0; };
  if (!real_square(r.eps_b) || !real_square(r.mu_b)) return false;
  for (int i = 0; i < r.layer_count; ++i) {
    const double* t = r.layers + 4 * i;
    if (!real_square(cplx(t[0], t[1])) || !real_square(cplx(t[2], t[3]))) return false;
  }
  return true;
}

void release_curve(Run& r) {
  if (r.entries.release_curve) r.entries.release_curve();
}

void incident(const Config& c, double delta, double psi, double& scale, cplx& A, cplx& B) {
  incident_amplitudes(delta, psi, c.sin_phi, c.phi, c.theta, c.a, scale, A, B);
}

// Order ranges of cover and substrate, their union and the evanescent
// margin from the layer media.
void order_ranges(Run& r, Config& c) {
  ORDRANGE(c.kappa2, c.alpha, c.k2_t, c.hi_t, c.lo_t);
  r.n_top = c.hi_t - c.lo_t + 1;
  c.lo = c.lo_t;
  c.hi = c.hi_t;
  if (c.k2_b.real() > 0 && c.k2_b.imag() == 0) {
    r.transmission = true;
    ORDRANGE(c.kappa2, c.alpha, c.k2_b, c.hi_b, c.lo_b);
    r.n_bottom = c.hi_b - c.lo_b + 1;
    c.lo = std::min(c.lo, c.lo_b);
    c.hi = std::max(c.hi, c.hi_b);
  } else {
    r.n_bottom = 0;
  }
  check_host_orders(r.n_top, r.n_bottom);
  if (r.setup.nmax < c.hi - c.lo + 1) {
    const std::string msg = "Choose finer discretization -number of orderstop: " +
                            int_text(r.n_top) + "  bottom:" + int_text(r.n_bottom) +
                            "to large for discretization number" + int_text(r.setup.nmax);
    fatal_with_log(msg.c_str(), status::kTooManyOrders);
  }
  // The pool vector of a single-polarisation run needs room for 4 values.
  if (r.single && 4LL * r.setup.nmax < 40) {
    console(fmt::ListRecord() << "Please choose larger nmax");
    fatal_with_log("Please choose larger nmax", status::kTooManyOrders);
  }
  // The margin is counted in 64 bits: a layer's order range saturates near
  // 2^30, and the scattering matrices are sized from it. A layer with more
  // propagating orders beyond the window than the finest level has nodes
  // cannot be resolved at any level (the solver's own node check would
  // refuse it for the same reason); it is refused here, before the
  // matrices of that size are asked for.
  long long nsc = r.setup.nscat;
  for (int i = 0; i < r.layer_count; ++i) {
    const double* t = r.layers + 4 * i;
    const cplx n_i = cplx(t[0], t[1]) * cplx(t[2], t[3]);
    const cplx k2_i = n_i * n_i - c.s * c.s;
    int hi_i = 0, lo_i = 0;
    ORDRANGE(c.kappa2, c.alpha, k2_i, hi_i, lo_i);
    if (lo_i <= c.lo - nsc) nsc = static_cast<long long>(c.lo) - lo_i + 1;
    if (hi_i >= c.hi + nsc) nsc = static_cast<long long>(hi_i) - c.hi + 1;
  }
  if (nsc > r.setup.nscat && nsc > r.setup.nmax) {
    const char* msg = "refraction index of layer material to large for discretization";
    console(fmt::ListRecord() << msg);
    fatal_with_log(msg, status::kTooCoarse);
  }
  c.nsc = static_cast<int>(nsc);
  nsc_line(c.nsc, c.lo, c.hi);
}

void solve_level(Run& r, Config& c, int n_level, int level) {
  LevelCall call;
  call.hankel = r.setup.hankel;
  call.mat_lines = r.mat_lines;
  call.geometry_output = r.setup.geometry_output;
  call.work_line = r.lines.work;
  call.n_level = n_level;
  call.level = level;
  call.nsum = r.setup.nsum;
  call.imod = r.setup.imod;
  call.iwork = r.w.iwork.get();
  call.lo = c.lo - c.nsc;
  call.hi = c.hi + c.nsc;
  call.nprof = r.pl.nprof;
  call.kappa2 = c.kappa2;
  call.period = r.pl.period;
  call.alpha = c.alpha;
  call.beta0 = c.beta0;
  call.sin_phi = c.sin_phi;
  call.lambda = c.lambda;
  call.lambda_prev = r.lambda_prev;
  call.n_b = r.n_b;
  call.eps_b = r.eps_b;
  call.mu_b = r.mu_b;
  call.k2_b = c.k2_b;
  call.eps_t = r.eps_t;
  call.mu_t = r.mu_t;
  call.profile = r.w.profile.get();
  call.work = r.w.work.get();
  call.zmod = ComplexSpan::over_doubles(r.w.zmod.get(), r.w.size[16]);
  call.circ = r.w.circ.get();
  call.betas_top = r.w.betas.get();
  call.betas_bottom = r.w.betas.get() + 8 * static_cast<std::int64_t>(r.setup.nsum);
  call.zsys = ComplexSpan::over_doubles(r.w.zsys.get(), r.w.size[9]);
  call.zfeldv1 = ComplexSpan::over_doubles(r.w.zfeldv1.get(), r.w.size[11]);
  call.zfeldv2 = ComplexSpan::over_doubles(r.w.zfeldv2.get(), r.w.size[12]);
  call.zfeldk1 = ComplexSpan::over_doubles(r.w.zfeldk1.get(), r.w.size[13]);
  call.zfeldl2 = ComplexSpan::over_doubles(r.w.zfeldl2.get(), r.w.size[14]);
  call.zfeldj = ComplexSpan::over_doubles(r.w.zfeldj.get(), r.w.size[15]);
  call.eps = run_state().kernel_accuracy;

  set_pc_words(r);
  r.w.iwork[0] = r.setup.nscat;
  const int result = scattalloc(call, r.entries.solver.scatsolv);
  release_curve(r);
  if (result == -1) fatal_with_log("scattalloc gets no memory, go home", status::kNoLevelMemory);
  if (call.status != 0) {
    release_curve(r);
    if (call.status == 300 && r.single && n_level < r.setup.nmax) pool_free(1, r.pool);
    raise_solver_status(call.status, kSolverStatus);
  }
}

// The combination and results of one polarisation pair.
void combine_and_write(Run& r, Config& c, int n_level, int W, const int (&win)[4], cplx A,
                       cplx B) {
  CombineCall comb;
  comb.transmission = r.transmission;
  comb.nscat = r.setup.nscat;
  comb.lo_t = c.lo_t;
  comb.hi_t = c.hi_t;
  comb.lo_b = c.lo_b;
  comb.hi_b = c.hi_b;
  comb.sin_phi = c.sin_phi;
  comb.zfeldv2 = r.w.zfeldv2.get();
  comb.zfeldl2 = r.w.zfeldl2.get();
  comb.zfeldk1 = r.w.zfeldk1.get();
  comb.zfeldv1 = r.w.zfeldv1.get();
  comb.A = A;
  comb.B = B;
  r.entries.solver.combrayl(comb);
  if (comb.status == -16) fatal_with_log("Overflow problems occured.", status::kCoefficientOverflow);

  set_pc_words(r);
  ResultsCall out;
  out.single_polarisation = r.single;
  out.transmission = r.transmission;
  out.lossless = lossless(r);
  out.n_level = n_level;
  out.n = r.setup.n;
  out.nmax = r.setup.nmax;
  set_order_windows(out, c.lo_t, c.hi_t, c.lo_b, c.hi_b, win, W);
  out.nscat = r.setup.nscat;
  out.period = r.pl.period;
  out.alpha = c.alpha;
  out.beta0 = c.beta0;
  out.sin_phi = c.sin_phi;
  out.phi = c.phi;
  out.y0 = r.y0;
  out.shift = r.shift_scaled;
  out.eps_t = r.eps_t;
  out.eps_b = r.eps_b;
  out.mu_t = r.mu_t;
  out.mu_b = r.mu_b;
  out.k2_t = c.k2_t;
  out.k2_b = c.k2_b;
  out.phase = c.phase;
  out.kappa2 = c.kappa2;
  out.n_t = r.n_t;
  out.n_b = r.n_b;
  out.A = A;
  out.B = B;
  out.zfeldk1 = r.w.zfeldk1.get();
  out.zfeldv1 = r.w.zfeldv1.get();
  out.zfeldj = r.w.zfeldj.get();
  out.venergy = r.w.venergy.get();
  out.host = r.results;
  r.entries.solver.outresults(out);
}

void polarisations(Run& r, Config& c, int n_level, int level, int W, const int (&win)[4]) {
  const std::int64_t pool_n = 4LL * W;
  for (int id = 0; id < r.delta.count; ++id) {
    for (int ip = 0; ip < r.psi.count; ++ip) {
      const double delta = r.delta.value(id), psi = r.psi.value(ip);
      cplx A = c.A, B = c.B;
      if (r.single) {
        // Later levels read this vector back: without it the run cannot go
        // on, and ostrelin ends such a run with its memory code.
        if (!carried_vector_in(r.pool, level == 1, pool_n, r.w.zfeldj.get()))
          fatal_with_log("pool_alloc gets no memory, go home", status::kNoLevelMemory);
      } else {
        double scale = 0;
        incident(c, delta, psi, scale, A, B);
        pol_line(delta, psi);
        rhs_line(" RHS:  ", scale, A, B);
        polarisation_console(" Polarisation angles:  ", delta, psi);
        A *= c.phase;
        B *= c.phase;
      }
      combine_and_write(r, c, n_level, W, win, A, B);
    }
  }
}

void levels(Run& r, Config& c) {
  const int nmax = r.setup.nmax;
  int n_level = r.setup.n;
  for (int level = 1;; ++level) {
    console(fmt::Record().A(" Basis discretization :").I(n_level, 8));
    results(fmt::Record().A(" DIS:  ").I(n_level, 8));
    add_misc_time();
    if (level > 1 && r.w.iwork[2] > kNoMarginChange) {
      c.nsc += r.w.iwork[2];
      nsc_line(c.nsc, c.lo, c.hi);
    }
    int win[4];
    const int W = order_windows(nmax, c.lo_t, c.hi_t, c.lo_b, c.hi_b, r.transmission, win);
    solve_level(r, c, n_level, level);
    if (r.mat_lines || (c.lambda != r.lambda_prev && r.lines.cover[0] != ' ')) {
      OUTMAT(true, 0, r.pl.nprof, r.eps_t, r.mu_t);
      r.mat_lines = false;
    }
    r.lambda_prev = c.lambda;
    polarisations(r, c, n_level, level, W, win);
    if (r.single) carried_vector_out(r.pool, n_level >= nmax, 4LL * W, r.w.zfeldj.get());
    // N_l grows by N up to Nmax; a non-positive N has a single level.
    if (n_level >= nmax || r.setup.n <= 0) break;
    n_level += r.setup.n;
  }
}

// The configuration of one theta after its Rayleigh test passed.
void configuration(Run& r, Config& c) {
  configuration_lines(c.lambda0, c.lambda, c.phi, c.theta, fmt::ListRecord() << " ");
  const double th = c.theta / kDegree;
  const double st = std::sin(th), ct = std::cos(th);
  c.a = std::sqrt(c.sin_phi * c.sin_phi * ct * ct + st * st);
  if (r.single) {
    double scale = 0;
    incident(c, r.delta0, r.psi0, scale, c.A, c.B);
    rhs_line(" RHS:   ", scale, c.A, c.B);
  }
  ++r.data_set;
  console(data_set_line(r.data_set, c.lambda, c.theta, c.phi));
  const double nt2 = (r.n_t * r.n_t).real();
  c.beta0 = std::sqrt(c.kappa2 * (nt2 - c.s * c.s) - c.alpha * c.alpha);
  c.phase = std::exp(cplx(0, -c.beta0 * r.y0));
  if (r.single) {
    c.A *= c.phase;
    c.B *= c.phase;
  }
  order_ranges(r, c);
  levels(r, c);
}

// One wavelength value with its Rayleigh retries.
void wavelength(Run& r, double lambda0) {
  Config c;
  WavelengthWalk walk;
  walk.attempt = [](const SweepPoint&) {};
  walk.cover_index = [&] { return r.n_t.real(); };
  walk.prepare = [&](const SweepPoint& p) {
    c.lambda = p.lambda;
    c.lambda0 = p.lambda0;
    c.kappa2 = p.kappa2;
    c.phi = p.phi;
    c.sin_phi = p.sin_phi;
    c.theta = p.theta;
    c.s = p.gamma;
    c.alpha = p.alpha;
    c.k2_t = r.n_t * r.n_t - c.s * c.s;
    c.k2_b = r.n_b * r.n_b - c.s * c.s;
    return c.k2_t;
  };
  walk.visit = [&](const SweepPoint&) {
    configuration(r, c);
    return true;
  };
  walk_wavelength(lambda0, r.pl.period, r.phi, r.theta, r.data_set, walk);
}

// Reads the period line and the materials, and opens the geometry scratch.
void set_up(Run& r) {
  r.pl = read_period_line(r.lines.period, false);
  period_results_line(r.pl);
  int status = 0;
  READTOPBOTTOM(r.lines.cover, kParamLineLength, r.lines.substrate, kParamLineLength, r.eps_t,
                r.eps_b, r.mu_t, r.mu_b, r.switch_top, r.switch_bottom, status, nullptr);
  r.n_t = r.eps_t * r.mu_t;
  r.n_b = r.eps_b * r.mu_b;
  grating_console(r.pl);

  if (units().open(kScratchUnit, "", OpenStatus::Scratch) != 0)
    fatal_with_log("The geometry scratch file cannot be opened", status::kScratchUnopenable);
}

}  // namespace

FrameEntries default_frame_entries() {
  FrameEntries e;
  e.read_structure = READSTRUCTURE;
  e.solver.scatsolv = SCATSOLV;
  e.solver.combrayl = COMBRAYL;
  e.solver.outresults = OUTRESULTS;
  e.release_curve = release_spline_curve;
  return e;
}

Sweep checked_sweep(const double* v, std::int64_t n, double lo, double hi, const char* message, int code) {
  Sweep s;
  s.a.assign(v, v + std::max<std::int64_t>(n, 0));
  if (s.a.size() < 3) s.a.resize(3, 0.0);  // a malformed list still reads as a (refused) range
  int status = 0;
  CHECKSWEEP(s.a, lo, hi, status);
  if (status < 0) {
    console(fmt::ListRecord() << message);
    console("");
    log_append(message);
    fatal_error(code);
  }
  // Never beyond the values the array holds.
  const int held = static_cast<int>(std::min<std::size_t>(s.a.size() - 1, INT32_MAX));
  s.count = sweep_list_count(s.a[0]) > 0 ? std::min(sweep_size(s.a), held) : sweep_size(s.a);
  return s;
}

PeriodLine read_period_line(const char* line, bool blank_after_no_profiles) {
  const int p = COMMENTPOS(line, kParamLineLength);
  const std::string_view text(line, static_cast<std::size_t>(std::max(p - 1, 0)));
  PeriodLine r;
  ListReader in(text);
  bool ok = in.read(r.period) == ReadStatus::Ok && in.read(r.nprof) == ReadStatus::Ok;
  // The shift may be left off; a shift that is there but is no (finite)
  // number is an error like an unreadable period, not a missing shift.
  if (ok && in.read(r.shift) == ReadStatus::Bad) ok = false;
  if (!ok || !(r.period > 0)) {
    const char* msg = "Error reading period and number of profiles!";
    console(fmt::ListRecord() << msg);
    log_append(msg);
    fatal_error(status::kPeriodLine);
  }
  if (r.nprof <= 0) {
    const char* msg = "Nothing to do, grating has no profiles!";
    console(fmt::ListRecord() << msg);
    if (blank_after_no_profiles) console("");
    log_append(msg);
    fatal_error(status::kNoProfiles);
  }
  return r;
}

void period_results_line(const PeriodLine& pl) {
  results(fmt::Record().A("Period / profiles |").F(pl.period, 12, 4).I(pl.nprof, 4).F(pl.shift, 13, 4));
}

void grating_console(const PeriodLine& pl) {
  if (pl.nprof == 1)
    console(" Simple grating with 1 profile");
  else
    console(fmt::Record().A(" Multilayer grating with").I(pl.nprof, 3).A(" profiles"));
  console(fmt::Record().A(" Grating period :      ").F(pl.period, 10, 3).A(" nm"));
  console(" " + std::string(70, '='));
}

std::string data_set_line(int k, double lambda, double theta, double phi) {
  return fmt::Record()
      .A(" Data set ")
      .I(k, 3)
      .A(": lambda =")
      .F(lambda, 10, 3)
      .A(" nm, theta =")
      .F(theta, 8, 3)
      .A(", phi =")
      .F(phi, 8, 3);
}

void configuration_lines(double lambda0, double lambda, double phi, double theta, const std::string& blank) {
  if (lambda != lambda0) {
    results(fmt::Record().A(" WAL:  ").F(lambda, 17, 10));
    console(blank);
    console(" Recause of Rayleigh frequency");
    console(fmt::Record()
                .A(" wavelength lambda changed from ")
                .F(lambda0, 10, 3)
                .A(" to ")
                .F(lambda, 17, 10));
  }
  results(fmt::Record().A(" PHI:  ").F(phi, 9, 4));
  results(fmt::Record().A(" THE:  ").F(theta, 9, 4));
}

void pol_line(double delta, double psi) {
  results(fmt::Record().A(" POL:   ").F(delta, 8, 5).X(2).F(psi, 9, 5));
}

void rhs_line(const char* label, double scale, cplx A, cplx B) {
  results(std::string(label) + amplitude(scale * A) + " " + amplitude(scale * B));
}

void polarisation_console(const char* heading, double delta, double psi) {
  console(fmt::ListRecord() << std::string(36, '-'));
  console(fmt::Record().A(heading).A("delta = ").F(delta, 6, 3).A(",  psi = ").F(psi, 7, 3));
}

void incident_amplitudes(double delta, double psi, double sin_phi, double phi, double theta, double a,
                         double& scale, cplx& A, cplx& B) {
  const double th = theta / kDegree;
  INCAMPL(delta, psi, sin_phi, phi, std::cos(th), std::sin(th), a, kDegree, scale, A, B);
}

int order_windows(int nmax, int lo_t, int hi_t, int lo_b, int hi_b, bool transmission, int (&win)[4]) {
  win[0] = win[1] = win[2] = win[3] = 0;
  ORDWINDOW(nmax, lo_t, hi_t, win[0], win[1]);
  int width = win[1] - win[0] + 1;
  if (transmission) {
    ORDWINDOW(nmax, lo_b, hi_b, win[2], win[3]);
    width = std::max(width, win[3] - win[2] + 1);
  }
  return width;
}

bool walk_wavelength(double lambda0, double period, const Sweep& phi, const Sweep& theta, int& data_set,
                     const WavelengthWalk& walk) {
  SweepPoint p;
  p.lambda0 = p.lambda = lambda0;
  for (int retry = 0;; ++retry) {
    p.kappa2 = (period / p.lambda) * (period / p.lambda);
    if (p.lambda == p.lambda0) results(fmt::Record().A(" WAL:  ").F(p.lambda, 10, 3));
    walk.attempt(p);
    int anomaly = 0;
    for (int ip = 0; ip < phi.count && anomaly == 0; ++ip) {
      p.phi = phi.value(ip);
      if (std::fabs(p.phi) < 1e-6) p.phi = 0;  // classical mounting
      p.sin_phi = std::sin(p.phi / kDegree);
      for (int it = 0; it < theta.count; ++it) {
        p.theta = theta.value(it);
        const double n = walk.cover_index();
        p.gamma = p.sin_phi * n;
        p.alpha = std::sin(p.theta / kDegree) * std::cos(p.phi / kDegree) * n * period / p.lambda;
        const cplx k2 = walk.prepare(p);
        RAYLEIGHTEST(p.kappa2 * k2, p.alpha, anomaly);
        if (anomaly == 130) {
          console(data_set_line(++data_set, p.lambda, p.theta, p.phi));
          console(" Incidence angles lead to mode 0 surface waves, which can not be handled!");
          console("");
          fatal_with_log("Incidence angles lead to mode 0 surface waves, which can not be handled",
                         status::kSurfaceWave);
        }
        if (anomaly != 0) break;
        if (!walk.visit(p)) return false;
      }
    }
    if (anomaly == 0) return true;
    if (retry == kMaxRayleighRetries)
      fatal_with_log("Wavelength could not be moved off a Rayleigh anomaly", anomaly);
    p.lambda *= 1.0001;  // off the anomaly; the angle loops start over
  }
}

void INCAMPL(double delta, double psi, double sin_phi, double phi, double cos_theta,
             double sin_theta, double a, double degree, double& scale, cplx& A, cplx& B) {
  const double sp = std::sin(psi / degree), cp = std::cos(psi / degree);
  const double sd = std::sin(delta / degree), cd = std::cos(delta / degree);
  const double f = cos_theta * sin_phi;
  // Below this the plane of incidence is undefined (normal incidence).
  constexpr double kNormalIncidence = 1e-10;
  if (a > kNormalIncidence) {
    A = cplx(f * cd * cp + sin_theta * sd, f * cd * sp) / a;
    B = cplx(sin_theta * cd * cp - f * sd, sin_theta * cd * sp) / a;
  } else {
    A = cplx(sd, 0);
    B = cplx(-cd * cp, -cd * sp);
  }
  scale = std::cos(phi / degree);
}

void SCATFRAME(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
               int& n_top, int& n_bottom, const ResultArrays& results_in, const FrameEntries& entries) {
  Run r(setup, lines, w, results_in, n_top, n_bottom, entries);
  run_status = 0;
  run_state().kernel_accuracy = std::max(run_state().kernel_accuracy, 1e-15);
  set_up(r);

  // The check pass; the layer table goes into the system matrix when it
  // fits there, else into an array of its own.
  const std::int64_t table_n = 4LL * r.pl.nprof;
  WorkArray<double> own_table;
  double* table = w.zsys.get();
  if (table_n > w.size[9]) {
    own_table = try_allocate<double>(table_n);
    if (!own_table) fatal_with_log("no memory for the layer table", status::kNoLevelMemory);
    table = own_table.get();
  }
  std::array<double, kStructureParams> params{};
  StructureArgs sa;
  sa.scratch_unit = kScratchUnit;
  sa.check_only = setup.check_only;
  sa.profile_data = setup.geometry_output;
  sa.line = lines.work;
  sa.cover_text = lines.cover;
  sa.substrate_text = lines.substrate;
  sa.layer_text = lines.period;
  sa.file_name = lines.lambda;
  sa.nprof = r.pl.nprof;
  sa.n = setup.n;
  sa.nmax = setup.nmax;
  sa.period = r.pl.period;
  sa.base_height = r.pl.shift;
  sa.params = params.data();
  sa.node_table = w.profile.get();
  sa.eps_t = r.eps_t;
  sa.mu_t = r.mu_t;
  sa.eps_b = r.eps_b;
  sa.mu_b = r.mu_b;
  sa.data = w.work.get();
  sa.corner_flags = w.iwork.get();
  sa.layer_table = table;
  sa.line_length = kWorkLineLength;
  entries.read_structure(sa);
  r.y0 = sa.y0;
  r.layers = table;
  r.layer_count = std::clamp(sa.layer_count, 0, r.pl.nprof);

  if (setup.check_only) {
    units().close(kScratchUnit, CloseStatus::Delete);
    return;
  }
  units().close(unit_table().input, CloseStatus::Delete);
  r.hankel_incl = sa.has_inclusion && setup.hankel;
  r.shift_scaled = r.pl.shift * kTwoPi / r.pl.period;
  results(std::string(70, '-'));
  results("");

  r.delta = checked_sweep(w.vdelta.get(), w.size[6], -1e-10, 90.0000000001,
                          "Parameters for delta are not ok!", status::kDeltaSweep);
  r.psi = checked_sweep(w.vpsi.get(), w.size[7], -360.0000000001, 360.0000000001,
                        "Parameters for psi are not ok!", status::kPsiSweep);
  r.lambda = checked_sweep(w.vlamb.get(), w.size[3], 0, 1e6, "Parameters for lambda are not ok!",
                           status::kLambdaSweep);
  r.phi = checked_sweep(w.vphi.get(), w.size[5], -90, 90, "Parameters for phi are not ok!", status::kPhiSweep);
  r.theta =
      checked_sweep(w.vthet.get(), w.size[4], -90, 90, "Parameters for theta are not ok!", status::kThetaSweep);
  r.single = r.delta.count == 1 && r.psi.count == 1;
  if (r.single) {
    r.delta0 = r.delta.a[1];
    r.psi0 = r.psi.a[1];
  }
  OUTDESC(r.single, r.hankel_incl, r.delta0, r.psi0);
  add_misc_time();

  for (int k = 0; k < r.lambda.count; ++k) wavelength(r, r.lambda.value(k));
}

}  // namespace grating
