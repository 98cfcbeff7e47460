// quelmara's sweep frame GRATSWEEP: the loops of frame/sweep_frame with
// quelmara's check pass (QUELGEOMETRY, which may lower Nmax), its order
// ranges and their limits, its level solve (solveralloc around QUELSOLVER,
// the kept vectors of a conical solve) and, for each polarisation pair, the
// combination of the kept vectors and the absorbed energy before the
// results call.
#include <algorithm>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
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

namespace grating::coupled {
namespace {

using math::kTwoPi;
// The efficiency buffer starts here in array 11 (0-based: 64 Nmax).
constexpr std::int64_t kEfficiencyOffset = 64;

[[noreturn]] void refuse(const std::string& console_text, const std::string& log_text, int code) {
  frame_console(fmt::ListRecord() << console_text);
  WRITELOG(log_text);
  fatal_error(code);
}

void set_switches(const SweepRun& r) {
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

void combine(cplx* z, const cplx* k, std::int64_t l, cplx A1, cplx A2) {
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

// quelmara's part of a run: its work arrays and lower layers, the working
// pair of the cover that its solver may move, and what a level's solve
// leaves for the polarisation pairs (the kept conical vectors, the vectors
// of the absorbed energy).
class QuelHooks final : public FrameHooks {
 public:
  QuelHooks(RahmenWork& w, std::uint64_t run_mb, const SweepEntries& e) : w_(w), run_mb_(run_mb), e_(e) {}

  void check_pass(SweepRun& r, int& run_status) override;

  void computing(SweepRun& r) override { r.y0 = r.y0 * kTwoPi / r.pl.period; }

  void legend(const SweepRun& r) override { e_.outlegend(r.single, r.delta0, r.psi0); }

  void add_misc_time() override { add_time(kTimerMisc); }

  // Every attempt starts from the cover's own pair: the solver may have
  // moved the working pair at the previous one.
  void attempt(SweepRun& r) override {
    n_w_ = r.eps_t;
    m_w_ = r.mu_t;
  }

  cplx cover_index(const SweepRun& /*r*/) const override { return n_w_ * m_w_; }

  void orders(SweepRun& r, SweepConfig& c) override;

  bool solve(SweepRun& r, SweepConfig& c, const FrameLevel& lv) override;

  double* carried(SweepRun& r) override { return w_.kwork.get() + kEfficiencyOffset * r.nmax; }

  void pair(SweepRun& r, SweepConfig& c, const FrameLevel& lv, cplx A1, cplx A2) override;

 private:
  RahmenWork& w_;
  std::uint64_t run_mb_;
  const SweepEntries& e_;
  cplx n_w_, m_w_;  // the cover's working pair
  Kept kept_;
  bool conical_ = false, absorbing_ = false;
  int c1_ = 0, c2_ = 0;  // the vectors LOADVECTORS loaded
};

void QuelHooks::check_pass(SweepRun& r, int& run_status) {
  std::string tag(100, ' ');
  std::string file_name(150, ' ');
  GeometryCall g;
  g.unit = kScratchUnit;
  g.check_only = r.setup.check_only;
  g.geometry_output = r.setup.geometry_output;
  g.record = r.lines.work;
  g.cover = r.lines.cover;
  g.substrate = r.lines.substrate;
  g.tag = tag.data();
  g.file_name = file_name.data();
  g.nprof = r.pl.nprof;
  g.n = r.setup.n;
  g.nmax = r.nmax;
  g.period = r.pl.period;
  g.y0 = r.pl.shift;
  g.n_c = r.eps_t;
  g.m_c = r.mu_t;
  g.n_s = r.eps_b;
  g.m_s = r.mu_b;
  g.status = run_status;
  e_.quelgeometry(g);
  run_status = g.status;
  if (run_status >= 1) refuse("error in quelgeometry", "error in geometry", 40);
  if (g.nmax < r.nmax) {
    frame_console("");
    frame_console(fmt::Record().A(" Maximal number of nodes reduces from").I(r.nmax, 6).A(" to ").I(g.nmax, 6));
    r.nmax = g.nmax;
  }
  r.y0 = r.pl.shift;
}

void QuelHooks::orders(SweepRun& r, SweepConfig& c) {
  c.transmission = c.k2_b.real() > 0 && c.k2_b.imag() == 0;
  c.hi_b = c.lo_b = 0;
  propagating_orders(r, c, c.transmission);
  if (std::max(r.n_top, r.n_bottom) + 1 > r.nmax) {
    frame_console("");
    frame_console(" Choose finer discretization - ");
    frame_console(fmt::Record().A(" number of orders").A("  top:").I(r.n_top, 6).X(3).A("bottom:").I(r.n_bottom, 6));
    frame_console(fmt::Record().A(" to large for discretization ").A("number").I(r.nmax, 6));
    fatal_with_log(too_many_orders_text(r.n_top, r.n_bottom, r.nmax).c_str(), status::kTooManyOrders);
  }
  // nscat has no upper bound of its own: the window of propagating plus
  // 2 nscat evanescent orders must fit the coefficient arrays the solver
  // fills (the same measure as the conical store's check below), counted in
  // 64 bits so that no nscat overflows the window's width.
  {
    const std::int64_t top = 2LL * r.n_top + 4LL * r.setup.nscat;
    const std::int64_t bottom = c.transmission ? 2LL * r.n_bottom + 4LL * r.setup.nscat : 0;
    if (4 * top > w_.size[13] || 4 * bottom > w_.size[11]) {
      frame_console(fmt::ListRecord() << "Too many evanescent orders for the work arrays");
      fatal_with_log("Too many evanescent orders for the work arrays", status::kTooManyOrders);
    }
  }
  // The single-polarisation buffer needs room behind the solver's work.
  if (r.single && r.nmax < 10) refuse("Please choose larger nmax", "Please choose larger nmax", 35);
}

// One level's solve. false: the run ends quietly.
bool QuelHooks::solve(SweepRun& r, SweepConfig& c, const FrameLevel& lv) {
  set_switches(r);
  SolverCall call;
  set_level_values(call, r, c, lv);
  call.transmission = c.transmission;
  call.record = r.lines.work;
  call.n = lv.n_level;
  call.run_mb = run_mb_;
  call.iwork = w_.iwork.get();
  call.nscat = r.setup.nscat;
  call.y0 = r.y0;
  call.k_s = r.n_b;
  call.n_s = r.eps_b;
  call.m_s = r.mu_b;
  call.K_b = c.k2_b;
  call.n_w = n_w_;
  call.m_w = m_w_;
  call.run = &w_;
  call.substrate_switch = r.switch_bottom;
  call.outmat = e_.outmat;
  call.charge = [](int t) { add_time(static_cast<Timer>(t)); };
  call.block38 = ComplexSpan::over_doubles(w_.kwork.get(), w_.size[10]);
  call.upper = w_.zblock41;
  call.lower = w_.zblock42;
  int result = 0;
  {
    const SplineRelease release(e_);
    result = solveralloc(call, e_.quelsolver);
  }
  if (result == -1 && call.status >= 0) return false;  // memory shortage of the level
  n_w_ = call.n_w;
  m_w_ = call.m_w;
  if (mat_lines_due(r, c)) {
    e_.outmat(true, -1, r.pl.nprof, n_w_, m_w_);
    r.mat_lines = false;
  }
  if (call.status < 0) return false;
  r.lambda_prev = c.lambda;
  raise_solver_status(call.status, kSolverStatus);
  set_switches(r);

  kept_ = Kept{};
  conical_ = c.sin_phi != 0;
  if (conical_) {
    kept_.lt = 2LL * r.n_top + 4LL * r.setup.nscat;
    kept_.lb = c.transmission ? 2LL * r.n_bottom + 4LL * r.setup.nscat : 0;
    // The store (array 16) and the coefficient arrays must hold what is kept.
    const std::int64_t need = 2 * (kept_.lt + kept_.lb) * 2;
    if (need > w_.size[15] || 4 * kept_.lt > w_.size[13] || 4 * kept_.lb > w_.size[11])
      fatal_with_log("Too many evanescent orders for the work arrays", status::kTooManyOrders);
    std::copy_n(w_.block41.get(), 4 * kept_.lt, w_.fft.get());
    std::copy_n(w_.block42.get(), 4 * kept_.lb, w_.fft.get() + 4 * kept_.lt);
  }
  absorbing_ = call.absorbing;
  c1_ = c2_ = 0;
  if (absorbing_) e_.loadvectors(c.transmission, c1_, c2_, w_.kwork.get());
  return true;
}

// The kept vectors combined for one polarisation pair, its absorbed energy
// and its results.
void QuelHooks::pair(SweepRun& r, SweepConfig& c, const FrameLevel& lv, cplx A1, cplx A2) {
  if (conical_) {
    combine(w_.zblock41.data(), w_.zfft.data(), kept_.lt, A1, A2);
    if (c.transmission) combine(w_.zblock42.data(), w_.zfft.data() + 2 * kept_.lt, kept_.lb, A1, A2);
  }
  EnergyCall ec;
  if (absorbing_) {
    ec.in = EnergyInput{c1_, c2_, c.beta0, c.sin_phi, r.eps_t, r.eps_b, r.mu_t, r.mu_b, c.k2_t, c.k2_b, A1, A2,
                        w_.kwork.get(), w_.kwork.get() + 2 * 8LL * (c1_ + c2_)};
    e_.energybalance(ec);
  }
  ResultsCall out = results_call(r, c, lv, A1, A2);
  out.lossless = !absorbing_;
  out.eps_t = n_w_;  // the cover's working pair
  out.mu_t = m_w_;
  out.absorbed[0] = ec.absorbed[0];
  out.absorbed[1] = ec.absorbed[1];
  out.zfeldk1 = w_.block41.get();
  out.zfeldv1 = w_.block42.get();
  out.zfeldj = carried(r);
  out.venergy = w_.energy.get();
  e_.outresults(out);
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
  static constexpr LibraryTraits kTraits = quelmara_traits();
  SweepRun r(setup, lines, res, n_top, n_bottom);
  QuelHooks hooks(w, run_mb, entries);
  const SweepArrays arrays{w.lambda.get(), w.theta.get(), w.phi.get(), w.delta.get(), w.psi.get(),
                           w.size[4],      w.size[5],     w.size[6],   w.size[7],     w.size[8]};
  run_sweep_frame(r, run_status, kTraits, arrays, hooks);
}

}  // namespace grating::coupled
