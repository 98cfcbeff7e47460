// quelmara's sweep frame: set-up and checks of one run, then the loops over
// wavelength, phi and theta (the walk of frame/sweep_frame both libraries
// share), the discretisation levels of each configuration, and the
// polarisation pairs of each level.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "coupled/frame/quel_legend.hpp"
#include "coupled/frame/quel_results.hpp"
#include "coupled/solver/quel_solver.hpp"
#include "coupled/input/quel_geometry.hpp"
#include "kernels/orders.hpp"
#include "frame/run_state.hpp"
#include "frame/sweep_frame.hpp"
#include "geometry/spline_curve.hpp"
#include "input/materials.hpp"
#include "input/sweeps.hpp"

namespace grating::coupled {
namespace {

using math::kTwoPi;
// The efficiency buffer starts here in array 11 (0-based: 64 Nmax).
constexpr std::int64_t kEfficiencyOffset = 64;

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }
void results(const std::string& text) { units().write_record(unit_table().results, text); }

[[noreturn]] void refuse(const std::string& console_text, const std::string& log_text, int code) {
  console(fmt::ListRecord() << console_text);
  WRITELOG(log_text);
  fatal_error(code);
}

struct Run {
  Run(const RunSetup& s, const RunLines& l, RahmenWork& work, const ResultArrays& r, int& top, int& bottom,
      std::uint64_t mb, const SweepEntries& entries)
      : setup(s), lines(l), w(work), res(r), n_top(top), n_bottom(bottom), run_mb(mb), e(entries) {}
  const RunSetup& setup;
  const RunLines& lines;
  RahmenWork& w;
  const ResultArrays& res;
  int& n_top;
  int& n_bottom;
  std::uint64_t run_mb;
  const SweepEntries& e;
  int nmax = 0;
  double d = 0, y0 = 0;
  int nprof = 0;
  cplx n_c, m_c, n_s, m_s, k_c, k_s, n_w, m_w;
  int switch_top = 0, switch_bottom = 0;
  Sweep lambda, theta, phi, delta, psi;
  bool single = false, mat_lines = true;
  double delta0 = 1000, psi0 = 0;
  double lambda_prev = 0;
  int data_set = 0;
  VectorPool pool{1};  // the previous level's efficiencies; released with the run
};

struct Config {
  double lambda = 0, lambda0 = 0, kappa2 = 0, phi = 0, Q = 0, theta = 0;
  double gamma = 0, alpha = 0, beta0 = 0, w = 0;
  cplx K_t, K_b;
  int hi_t = 0, lo_t = 0, hi_b = 0, lo_b = 0;
  bool transmission = false;
};

void add_misc_time() { add_time(kTimerMisc); }

void incident(const Config& c, double delta, double psi, double& scale, cplx& A1, cplx& A2) {
  incident_amplitudes(delta, psi, c.Q, c.phi, c.theta, c.w, scale, A1, A2);
}

void set_switches(Run& r) {
  QuelmaraRecord& q = quelmara_record();
  q.upper.switchWord = r.switch_top;
  q.lower.switchWord = r.switch_bottom;
}

// The failed solves of quelmara's solver: the log's message and the code
// the run ends with; other positive statuses pass.
const SolverStatusText kSolverStatus[] = {
    {status::kScratchUnreadable, status::kScratchUnreadable, "Errors with scratch geometry data",
     status::kScratchUnreadable},
    {status::kQuelSolverNoMemory, status::kQuelSolverNoMemory, "Errors for allocation of new space",
     status::kQuelSolverNoMemory},
    {status::kCornersOnUnknownKind, status::kCornersOnUnknownKind, "Unknown profile for gamma",
     status::kCornersOnUnknownKind},
    {status::kSurfaceWave, status::kSurfaceWave,
     "Incidence angles lead to mode 0 surface waves, which can not be handled", status::kSurfaceWave},
    {status::kZeroWaveNumber, status::kZeroWaveNumber, "For some material k^2-gamma^2=0",
     status::kZeroWaveNumber},
    {status::kTooCoarse, status::kTooCoarse, "refraction index of layer material to large for discretization",
     status::kTooCoarse},
    {status::kKernelTableShort, status::kKernelTableShort, "nsum zu klein", status::kKernelTableShort},
    {status::kSolveIllegalArgument, status::kLayerIllegalArgument, "Illegal arguments for solution of linear system",
     status::kSolveIllegalArgument},
    {status::kKernelFailed, status::kQuelQuadratureLast, "Place for quadrature to small", status::kKernelFailed},
    {status::kCancelled, status::kCancelled, "computation cancelled on demand", status::kCancelled},
    {status::kQuelSolverOverflow, status::kQuelSolverOverflow, "Overflow problems occured.",
     status::kCoefficientOverflow},
};

// The kept coefficient vectors of a conical solve and their combination.
struct Kept {
  std::int64_t lt = 0, lb = 0;  // L_t and L_b in complex values
};

void combine(double* coef, const double* kept, std::int64_t l, cplx A1, cplx A2) {
  cplx* z = reinterpret_cast<cplx*>(coef);
  const cplx* k = reinterpret_cast<const cplx*>(kept);
  for (std::int64_t i = 0; i < l; ++i) z[i] = A1 * k[i] + A2 * k[l + i];
  for (std::int64_t i = l; i < 2 * l; ++i) z[i] = k[i];
}

// Releases the profile curve's spline and the lower slot's copy when a
// solve is over, however it ends: a code raised inside the solver, or a
// failed allocation, passes through here too.
class SplineRelease {
 public:
  explicit SplineRelease(const SweepEntries& e) : e_(e) {}
  ~SplineRelease() {
    e_.release_curve();
    e_.release_lower_spline();
  }
  SplineRelease(const SplineRelease&) = delete;
  SplineRelease& operator=(const SplineRelease&) = delete;

 private:
  const SweepEntries& e_;
};

// One level of one configuration. Returns false when the run ends quietly.
bool level(Run& r, Config& c, int n_cur, int level_index) {
  results(fmt::Record().A(" DIS:  ").I(n_cur, 8));
  add_misc_time();
  int win[4];
  const int e = order_windows(r.nmax, c.lo_t, c.hi_t, c.lo_b, c.hi_b, c.transmission, win);
  set_switches(r);

  SolverCall call;
  call.transmission = c.transmission;
  call.mat_lines = r.mat_lines;
  call.geometry_output = r.setup.geometry_output;
  call.record = r.lines.work;
  call.n = n_cur;
  call.level = level_index;
  call.nsum = r.setup.nsum;
  call.imod = r.setup.imod;
  call.run_mb = r.run_mb;
  call.iwork = r.w.iwork.get();
  call.nprof = r.nprof;
  call.nscat = r.setup.nscat;
  call.kappa2 = c.kappa2;
  call.period = r.d;
  call.y0 = r.y0;
  call.alpha = c.alpha;
  call.beta0 = c.beta0;
  call.sin_phi = c.Q;
  call.lambda = c.lambda;
  call.lambda_prev = r.lambda_prev;
  call.k_s = r.k_s;
  call.n_s = r.n_s;
  call.m_s = r.m_s;
  call.K_b = c.K_b;
  call.n_w = r.n_w;
  call.m_w = r.m_w;
  call.run = &r.w;
  call.substrate_switch = r.switch_bottom;
  call.outmat = r.e.outmat;
  call.charge = [](int t) { add_time(static_cast<Timer>(t)); };
  call.block38 = r.w.kwork.get();
  call.block38_size = r.w.size[10];
  call.upper = r.w.block41.get();
  call.upper_size = r.w.size[13];
  call.lower = r.w.block42.get();
  call.lower_size = r.w.size[11];
  int result = 0;
  {
    const SplineRelease release(r.e);
    result = solveralloc(call, r.e.quelsolver);
  }
  if (result == -1 && call.status >= 0) return false;  // memory shortage of the level
  r.n_w = call.n_w;
  r.m_w = call.m_w;
  if (r.mat_lines || (c.lambda != r.lambda_prev && r.lines.cover[0] != ' ')) {
    r.e.outmat(true, -1, r.nprof, r.n_w, r.m_w);
    r.mat_lines = false;
  }
  if (call.status < 0) return false;
  r.lambda_prev = c.lambda;
  raise_solver_status(call.status, kSolverStatus);
  set_switches(r);

  Kept kept;
  const bool conical = c.Q != 0;
  if (conical) {
    kept.lt = 2LL * r.n_top + 4LL * r.setup.nscat;
    kept.lb = c.transmission ? 2LL * r.n_bottom + 4LL * r.setup.nscat : 0;
    // The store (array 16) and the coefficient arrays must hold what is kept.
    const std::int64_t need = 2 * (kept.lt + kept.lb) * 2;
    if (need > r.w.size[15] || 4 * kept.lt > r.w.size[13] || 4 * kept.lb > r.w.size[11])
      fatal_with_log("Too many evanescent orders for the work arrays", status::kTooManyOrders);
    std::copy_n(r.w.block41.get(), 4 * kept.lt, r.w.fft.get());
    std::copy_n(r.w.block42.get(), 4 * kept.lb, r.w.fft.get() + 4 * kept.lt);
  }
  int c1 = 0, c2 = 0;
  if (call.absorbing) r.e.loadvectors(c.transmission, c1, c2, r.w.kwork.get());

  double* eff = r.w.kwork.get() + kEfficiencyOffset * r.nmax;
  const std::int64_t eff_n = 4LL * e;
  const bool last = n_cur + r.setup.n > r.nmax || r.setup.n <= 0;
  for (int id = 0; id < r.delta.count; ++id) {
    for (int ip = 0; ip < r.psi.count; ++ip) {
      const double delta = r.delta.value(id), psi = r.psi.value(ip);
      double scale = 0;
      cplx A1, A2;
      incident(c, delta, psi, scale, A1, A2);
      if (!r.single) {
        pol_line(delta, psi);
        rhs_line(" RHS:  ", scale, A1, A2);
        polarisation_console(" Polarization angles:  ", delta, psi);
      } else if (!carried_vector_in(r.pool, n_cur == r.setup.n, eff_n, eff)) {
        // Later levels read this buffer back: without it the run cannot go
        // on, and quelmara ends such a run quietly like a level's memory shortage.
        return false;
      }
      if (conical) {
        combine(r.w.block41.get(), r.w.fft.get(), kept.lt, A1, A2);
        if (c.transmission) combine(r.w.block42.get(), r.w.fft.get() + 4 * kept.lt, kept.lb, A1, A2);
      }
      EnergyCall ec;
      if (call.absorbing) {
        ec.in = EnergyInput{c1, c2, c.beta0, c.Q, r.n_c, r.n_s, r.m_c, r.m_s, c.K_t, c.K_b, A1, A2,
                            r.w.kwork.get(), r.w.kwork.get() + 2 * 8LL * (c1 + c2)};
        r.e.energybalance(ec);
      }
      ResultsCall out;
      out.single_polarisation = r.single;
      out.transmission = c.transmission;
      out.lossless = !call.absorbing;
      out.n_level = n_cur;
      out.n = r.setup.n;
      out.nmax = r.nmax;
      set_order_windows(out, c.lo_t, c.hi_t, c.lo_b, c.hi_b, win, e);
      out.nscat = r.setup.nscat;
      out.period = r.d;
      out.alpha = c.alpha;
      out.beta0 = c.beta0;
      out.sin_phi = c.Q;
      out.phi = c.phi;
      out.eps_b = r.n_s;
      out.mu_b = r.m_s;
      out.k2_t = c.K_t;
      out.k2_b = c.K_b;
      out.eps_t = r.n_w;
      out.mu_t = r.m_w;
      out.phase = 1.0;  // the coefficients refer to the heights 0
      out.kappa2 = c.kappa2;
      out.n_t = r.k_c;
      out.n_b = r.k_s;
      out.A = A1;
      out.B = A2;
      out.absorbed[0] = ec.absorbed[0];
      out.absorbed[1] = ec.absorbed[1];
      out.zfeldk1 = r.w.block41.get();
      out.zfeldv1 = r.w.block42.get();
      out.zfeldj = eff;
      out.venergy = r.w.energy.get();
      out.host = r.res;
      r.e.outresults(out);
    }
  }
  if (r.single) carried_vector_out(r.pool, last, eff_n, eff);
  return true;
}

// One configuration after its Rayleigh test passed. false: the run ends quietly.
bool configuration(Run& r, Config& c) {
  configuration_lines(c.lambda0, c.lambda, c.phi, c.theta, " ");
  const double st = std::sin(c.theta / kDegree), ct = std::cos(c.theta / kDegree);
  c.w = std::sqrt(st * st + c.Q * c.Q * ct * ct);
  if (r.single) {
    double scale = 0;
    cplx A1, A2;
    incident(c, r.delta0, r.psi0, scale, A1, A2);
    rhs_line(" RHS:  ", scale, A1, A2);
  }
  console(data_set_line(++r.data_set, c.lambda, c.theta, c.phi));
  const cplx nm = r.n_w * r.m_w;
  c.beta0 = std::sqrt(c.kappa2 * (nm * nm - c.gamma * c.gamma).real() - c.alpha * c.alpha);
  ORDRANGE(c.kappa2, c.alpha, c.K_t, c.hi_t, c.lo_t);
  r.n_top = c.hi_t - c.lo_t + 1;
  c.transmission = c.K_b.real() > 0 && c.K_b.imag() == 0;
  c.hi_b = c.lo_b = 0;
  if (c.transmission) {
    ORDRANGE(c.kappa2, c.alpha, c.K_b, c.hi_b, c.lo_b);
    r.n_bottom = c.hi_b - c.lo_b + 1;
  } else {
    r.n_bottom = 0;
  }
  check_host_orders(r.n_top, r.n_bottom);
  if (std::max(r.n_top, r.n_bottom) + 1 > r.nmax) {
    console("");
    console(" Choose finer discretization - ");
    console(fmt::Record().A(" number of orders").A("  top:").I(r.n_top, 6).X(3).A("bottom:").I(r.n_bottom, 6));
    console(fmt::Record().A(" to large for discretization ").A("number").I(r.nmax, 6));
    fatal_with_log(("Choose finer discretization -number of orderstop: " + int_text(r.n_top) + "  bottom:" +
                    int_text(r.n_bottom) + "to large for discretization number" + int_text(r.nmax)).c_str(),
                   status::kTooManyOrders);
  }
  // nscat has no upper bound of its own: the window of propagating plus
  // 2 nscat evanescent orders must fit the coefficient arrays the solver
  // fills (the same measure as the conical store's check below), counted in
  // 64 bits so that no nscat overflows the window's width.
  {
    const std::int64_t top = 2LL * r.n_top + 4LL * r.setup.nscat;
    const std::int64_t bottom = c.transmission ? 2LL * r.n_bottom + 4LL * r.setup.nscat : 0;
    if (4 * top > r.w.size[13] || 4 * bottom > r.w.size[11]) {
      console(fmt::ListRecord() << "Too many evanescent orders for the work arrays");
      fatal_with_log("Too many evanescent orders for the work arrays", status::kTooManyOrders);
    }
  }
  // The single-polarisation buffer needs room behind the solver's work.
  if (r.single && r.nmax < 10) refuse("Please choose larger nmax", "Please choose larger nmax", 35);
  // Levels N, 2N, ... up to the last multiple of N not above Nmax.
  for (int n_cur = r.setup.n, k = 1;; n_cur += r.setup.n, ++k) {
    if (!level(r, c, n_cur, k)) return false;
    if (n_cur + r.setup.n > r.nmax || r.setup.n <= 0) break;
  }
  return true;
}

// One wavelength value with its Rayleigh retries. false: the run ends quietly.
bool wavelength(Run& r, double first) {
  Config c;
  WavelengthWalk walk;
  // Every attempt starts from the cover's own pair: the solver may have
  // moved the working pair at the previous one.
  walk.attempt = [&](const SweepPoint&) {
    r.n_w = r.n_c;
    r.m_w = r.m_c;
  };
  walk.cover_index = [&] { return (r.n_w * r.m_w).real(); };
  walk.prepare = [&](const SweepPoint& p) {
    c.lambda = p.lambda;
    c.lambda0 = p.lambda0;
    c.kappa2 = p.kappa2;
    c.phi = p.phi;
    c.Q = p.sin_phi;
    c.theta = p.theta;
    c.gamma = p.gamma;
    c.alpha = p.alpha;
    c.K_t = r.k_c * r.k_c - c.gamma * c.gamma;
    c.K_b = r.k_s * r.k_s - c.gamma * c.gamma;
    return c.K_t;
  };
  walk.visit = [&](const SweepPoint&) { return configuration(r, c); };
  return walk_wavelength(first, r.d, r.phi, r.theta, r.data_set, walk);
}

}  // namespace

SweepEntries default_sweep_entries() {
  SweepEntries s;
  s.quelgeometry = QUELGEOMETRY;
  s.quelsolver = QUELSOLVER;
  s.outlegend = OUTLEGEND;
  s.outmat = OUTMAT;
  s.loadvectors = load_vectors;
  s.energybalance = energy_balance;
  s.outresults = OUTRESULTS;
  s.release_curve = [] { curve_free2(spline_curve()); };
  s.release_lower_spline = lower_spline_free;
  return s;
}

void add_time(Timer t) {
  float system = 0;
  ADDTIME(quelmara_record().timers[t], system);
}

void GRATSWEEP(const RunSetup& setup, int& run_status, std::uint64_t run_mb, const RunLines& lines,
               RahmenWork& w, int& n_top, int& n_bottom, const ResultArrays& res, const SweepEntries& entries) {
  Run r(setup, lines, w, res, n_top, n_bottom, run_mb, entries);
  r.nmax = setup.nmax;
  run_status = 0;
  run_state().kernel_accuracy = std::max(run_state().kernel_accuracy, 1e-15);
  const PeriodLine pl = read_period_line(lines.period, true);
  r.d = pl.period;
  r.nprof = pl.nprof;
  r.y0 = pl.shift;
  period_results_line(pl);
  int status = 0;
  READTOPBOTTOM(lines.cover, kParamLineLength, lines.substrate, kParamLineLength, r.n_c, r.n_s, r.m_c, r.m_s,
                r.switch_top, r.switch_bottom, status, nullptr);
  r.k_c = r.n_c * r.m_c;
  r.k_s = r.n_s * r.m_s;
  grating_console(pl);

  if (units().open(kScratchUnit, "", OpenStatus::Scratch) != 0)
    fatal_with_log("The geometry scratch file cannot be opened", status::kQuelScratchUnopenable);
  std::string tag(100, ' ');
  std::string file_name(150, ' ');
  GeometryCall g;
  g.unit = kScratchUnit;
  g.check_only = setup.check_only;
  g.geometry_output = setup.geometry_output;
  g.record = lines.work;
  g.cover = lines.cover;
  g.substrate = lines.substrate;
  g.tag = tag.data();
  g.file_name = file_name.data();
  g.nprof = r.nprof;
  g.n = setup.n;
  g.nmax = r.nmax;
  g.period = r.d;
  g.y0 = r.y0;
  g.n_c = r.n_c;
  g.m_c = r.m_c;
  g.n_s = r.n_s;
  g.m_s = r.m_s;
  g.status = run_status;
  r.e.quelgeometry(g);
  run_status = g.status;
  if (run_status >= 1) refuse("error in quelgeometry", "error in geometry", 40);
  if (g.nmax < r.nmax) {
    console("");
    console(fmt::Record().A(" Maximal number of nodes reduces from").I(r.nmax, 6).A(" to ").I(g.nmax, 6));
    r.nmax = g.nmax;
  }
  if (setup.check_only) {
    units().close(kScratchUnit, CloseStatus::Delete);
    return;
  }
  r.y0 = r.y0 * kTwoPi / r.d;
  results(std::string(70, '-'));
  results("");

  r.delta = checked_sweep(w.delta.get(), w.size[7], -1e-10, 90.0000000001, "Parameters for delta are not ok!",
                          status::kDeltaSweep);
  r.psi = checked_sweep(w.psi.get(), w.size[8], -360.0000000001, 360.0000000001, "Parameters for psi are not ok!",
                        status::kPsiSweep);
  r.lambda = checked_sweep(w.lambda.get(), w.size[4], 0, 1e6, "Parameters for lambda are not ok!",
                           status::kLambdaSweep);
  r.phi = checked_sweep(w.phi.get(), w.size[6], -90, 90, "Parameters for phi are not ok!", status::kPhiSweep);
  r.theta = checked_sweep(w.theta.get(), w.size[5], -90, 90, "Parameters for theta are not ok!",
                           status::kThetaSweep);
  r.single = r.delta.count == 1 && r.psi.count == 1;
  if (r.single) {
    r.delta0 = r.delta.value(0);
    r.psi0 = r.psi.value(0);
  }
  r.e.outlegend(r.single, r.delta0, r.psi0);
  add_misc_time();

  for (int k = 0; k < r.lambda.count; ++k) {
    if (!wavelength(r, r.lambda.value(k))) {
      // A quiet end (memory shortage, a negative solver status): the run
      // is over, so its scratch file goes now.
      run_status = -1;
      units().close(kScratchUnit, CloseStatus::Delete);
      return;
    }
  }
  units().close(kScratchUnit, CloseStatus::Delete);
}

}  // namespace grating::coupled
