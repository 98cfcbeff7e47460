// ostrelin's sweep frame SCATFRAME: the loops of frame/sweep_frame with
// ostrelin's check pass (READSTRUCTURE and the layer table), its order
// ranges with the evanescent margin of the layers, its level solve
// (scattalloc around SCATSOLV) and the combination of each polarisation
// pair (COMBRAYL) before the results call.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "frame/level_memory.hpp"
#include "frame/run_state.hpp"
#include "frame/sweep_frame.hpp"
#include "geometry/spline_curve.hpp"
#include "input/materials.hpp"
#include "kernels/orders.hpp"
#include "solver/results.hpp"
#include "solver/results_legend.hpp"
#include "solver/solver_state.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

using math::kTwoPi;
// The solver reports no change of the evanescent margin with this value.
constexpr int kNoMarginChange = -9999;


void release_spline_curve() { curve_free2(spline_curve()); }

void nsc_line(int nsc, int lo, int hi) {
  frame_results(fmt::Record().A(" NSC:  ").I(nsc, 8).I(2LL * (hi - lo) + 4LL * nsc + 2, 8));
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

// ostrelin's part of a run: its work arrays and lower layers, the layer
// table of the check pass, and the order window of the configuration with
// the evanescent margin its solver widens.
class ScatHooks final : public FrameHooks {
 public:
  ScatHooks(RahmenWork& w, const FrameEntries& e) : w_(w), e_(e) {}

  void check_pass(SweepRun& r, int& /*run_status*/) override {
    // The layer table goes into the system matrix when it fits there, else
    // into an array of its own.
    const std::int64_t table_n = 4LL * r.pl.nprof;
    double* table = w_.zsys.get();
    if (table_n > w_.size[9]) {
      own_table_ = try_allocate<double>(table_n);
      if (!own_table_) fatal_with_log("no memory for the layer table", status::kNoLevelMemory);
      table = own_table_.get();
    }
    std::array<double, kStructureParams> params{};
    StructureArgs sa;
    sa.scratch_unit = kScratchUnit;
    sa.check_only = r.setup.check_only;
    sa.profile_data = r.setup.geometry_output;
    sa.line = r.lines.work;
    sa.cover_text = r.lines.cover;
    sa.substrate_text = r.lines.substrate;
    sa.layer_text = r.lines.period;
    sa.file_name = r.lines.lambda;
    sa.nprof = r.pl.nprof;
    sa.n = r.setup.n;
    sa.nmax = r.setup.nmax;
    sa.period = r.pl.period;
    sa.base_height = r.pl.shift;
    sa.params = params.data();
    sa.node_table = w_.profile.get();
    sa.eps_t = r.eps_t;
    sa.mu_t = r.mu_t;
    sa.eps_b = r.eps_b;
    sa.mu_b = r.mu_b;
    sa.data = w_.work.get();
    sa.corner_flags = w_.iwork.get();
    sa.layer_table = table;
    sa.line_length = kWorkLineLength;
    e_.read_structure(sa);
    r.y0 = sa.y0;
    layers_ = table;
    layer_count_ = std::clamp(sa.layer_count, 0, r.pl.nprof);
    has_inclusion_ = sa.has_inclusion;
  }

  void computing(SweepRun& r) override {
    units().close(unit_table().input, CloseStatus::Delete);
    hankel_incl_ = has_inclusion_ && r.setup.hankel;
    shift_scaled_ = r.pl.shift * kTwoPi / r.pl.period;
  }

  void legend(const SweepRun& r) override { OUTDESC(r.single, hankel_incl_, r.delta0, r.psi0); }

  void add_misc_time() override {
    float system = 0;
    ADDTIME(phase_timers().t[2], system);
  }

  void orders(SweepRun& r, SweepConfig& c) override;

  void level_opened(SweepRun& /*r*/, SweepConfig& /*c*/, int level) override {
    if (level > 1 && w_.iwork[2] > kNoMarginChange) {
      nsc_ += w_.iwork[2];
      nsc_line(nsc_, lo_, hi_);
    }
  }

  bool solve(SweepRun& r, SweepConfig& c, const FrameLevel& lv) override;

  double* carried(SweepRun& /*r*/) override { return w_.zfeldj.get(); }

  void pair(SweepRun& r, SweepConfig& c, const FrameLevel& lv, cplx A, cplx B) override;

 private:
  // The perfect-conductor words of cover and substrate, set from the
  // materials before every solver and results call.
  static void set_pc_words(const SweepRun& r) {
    solver_state().pc_switch_top = r.switch_top;
    solver_state().pc_switch_bottom = r.switch_bottom;
  }
  bool lossless(const SweepRun& r) const;
  void release_curve() {
    if (e_.release_curve) e_.release_curve();
  }

  RahmenWork& w_;
  const FrameEntries& e_;
  WorkArray<double> own_table_;  // the layer table when the system matrix cannot hold it
  const double* layers_ = nullptr;
  int layer_count_ = 0;
  bool has_inclusion_ = false, hankel_incl_ = false;
  double shift_scaled_ = 0;
  // Once a configuration has transmission, the later ones of the run are
  // solved and written with it too.
  bool transmission_ = false;
  int lo_ = 0, hi_ = 0, nsc_ = 0;  // the union of the order ranges and the evanescent margin
};

// No medium absorbs: the substrate and every layer have real permittivity
// and permeability (the cover always has). The media are held as square
// roots; a perfect conductor's stand-in is complex and so counts as
// absorbing, which only spares it the balance check.
bool ScatHooks::lossless(const SweepRun& r) const {
  auto real_square = [](cplx root) { return (root * root).imag() == 0.0; };
  if (!real_square(r.eps_b) || !real_square(r.mu_b)) return false;
  for (int i = 0; i < layer_count_; ++i) {
    const double* t = layers_ + 4 * i;
    if (!real_square(cplx(t[0], t[1])) || !real_square(cplx(t[2], t[3]))) return false;
  }
  return true;
}

// Order ranges of cover and substrate, their union and the evanescent
// margin from the layer media.
void ScatHooks::orders(SweepRun& r, SweepConfig& c) {
  const bool bottom = c.k2_b.real() > 0 && c.k2_b.imag() == 0;
  propagating_orders(r, c, bottom);
  lo_ = c.lo_t;
  hi_ = c.hi_t;
  if (bottom) {
    transmission_ = true;
    lo_ = std::min(lo_, c.lo_b);
    hi_ = std::max(hi_, c.hi_b);
  }
  c.transmission = transmission_;
  if (r.setup.nmax < hi_ - lo_ + 1)
    fatal_with_log(too_many_orders_text(r.n_top, r.n_bottom, r.setup.nmax).c_str(), status::kTooManyOrders);
  // The pool vector of a single-polarisation run needs room for 4 values.
  if (r.single && 4LL * r.setup.nmax < 40) {
    frame_console(fmt::ListRecord() << "Please choose larger nmax");
    fatal_with_log("Please choose larger nmax", status::kTooManyOrders);
  }
  // The margin is counted in 64 bits: a layer's order range saturates near
  // 2^30, and the scattering matrices are sized from it. A layer with more
  // propagating orders beyond the window than the finest level has nodes
  // cannot be resolved at any level (the solver's own node check would
  // refuse it for the same reason); it is refused here, before the
  // matrices of that size are asked for.
  long long nsc = r.setup.nscat;
  for (int i = 0; i < layer_count_; ++i) {
    const double* t = layers_ + 4 * i;
    const cplx n_i = cplx(t[0], t[1]) * cplx(t[2], t[3]);
    const cplx k2_i = n_i * n_i - c.gamma * c.gamma;
    int hi_i = 0, lo_i = 0;
    ORDRANGE(c.kappa2, c.alpha, k2_i, hi_i, lo_i);
    if (lo_i <= lo_ - nsc) nsc = static_cast<long long>(lo_) - lo_i + 1;
    if (hi_i >= hi_ + nsc) nsc = static_cast<long long>(hi_i) - hi_ + 1;
  }
  if (nsc > r.setup.nscat && nsc > r.setup.nmax) {
    const char* msg = "refraction index of layer material to large for discretization";
    frame_console(fmt::ListRecord() << msg);
    fatal_with_log(msg, status::kTooCoarse);
  }
  nsc_ = static_cast<int>(nsc);
  nsc_line(nsc_, lo_, hi_);
}

bool ScatHooks::solve(SweepRun& r, SweepConfig& c, const FrameLevel& lv) {
  LevelCall call;
  call.hankel = r.setup.hankel;
  set_level_values(call, r, c, lv);
  call.work_line = r.lines.work;
  call.n_level = lv.n_level;
  call.iwork = w_.iwork.get();
  call.lo = lo_ - nsc_;
  call.hi = hi_ + nsc_;
  call.n_b = r.n_b;
  call.eps_b = r.eps_b;
  call.mu_b = r.mu_b;
  call.k2_b = c.k2_b;
  call.eps_t = r.eps_t;
  call.mu_t = r.mu_t;
  call.profile = w_.profile.get();
  call.work = w_.work.get();
  call.zmod = ComplexSpan::over_doubles(w_.zmod.get(), w_.size[16]);
  call.circ = w_.circ.get();
  call.betas_top = w_.betas.get();
  call.betas_bottom = w_.betas.get() + 8 * static_cast<std::int64_t>(r.setup.nsum);
  call.zsys = ComplexSpan::over_doubles(w_.zsys.get(), w_.size[9]);
  call.zfeldv1 = ComplexSpan::over_doubles(w_.zfeldv1.get(), w_.size[11]);
  call.zfeldv2 = ComplexSpan::over_doubles(w_.zfeldv2.get(), w_.size[12]);
  call.zfeldk1 = ComplexSpan::over_doubles(w_.zfeldk1.get(), w_.size[13]);
  call.zfeldl2 = ComplexSpan::over_doubles(w_.zfeldl2.get(), w_.size[14]);
  call.zfeldj = ComplexSpan::over_doubles(w_.zfeldj.get(), w_.size[15]);
  call.eps = run_state().kernel_accuracy;

  set_pc_words(r);
  w_.iwork[0] = r.setup.nscat;
  const int result = scattalloc(call, e_.solver.scatsolv);
  release_curve();
  if (result == -1) fatal_with_log("scattalloc gets no memory, go home", status::kNoLevelMemory);
  if (call.status != 0) {
    if (call.status == 300 && r.single && lv.n_level < r.setup.nmax) pool_free(1, r.pool);
    raise_solver_status(call.status, kSolverStatus);
  }
  if (mat_lines_due(r, c)) {
    OUTMAT(true, 0, r.pl.nprof, r.eps_t, r.mu_t);
    r.mat_lines = false;
  }
  r.lambda_prev = c.lambda;
  return true;
}

// The combination and results of one polarisation pair.
void ScatHooks::pair(SweepRun& r, SweepConfig& c, const FrameLevel& lv, cplx A, cplx B) {
  CombineCall comb;
  comb.transmission = c.transmission;
  comb.nscat = r.setup.nscat;
  comb.lo_t = c.lo_t;
  comb.hi_t = c.hi_t;
  comb.lo_b = c.lo_b;
  comb.hi_b = c.hi_b;
  comb.sin_phi = c.sin_phi;
  comb.zfeldv2 = w_.zfeldv2.get();
  comb.zfeldl2 = w_.zfeldl2.get();
  comb.zfeldk1 = w_.zfeldk1.get();
  comb.zfeldv1 = w_.zfeldv1.get();
  comb.A = A;
  comb.B = B;
  e_.solver.combrayl(comb);
  if (comb.status == -16) fatal_with_log("Overflow problems occured.", status::kCoefficientOverflow);

  set_pc_words(r);
  ResultsCall out = results_call(r, c, lv, A, B);
  out.lossless = lossless(r);
  out.y0 = r.y0;
  out.shift = shift_scaled_;
  out.zfeldk1 = w_.zfeldk1.get();
  out.zfeldv1 = w_.zfeldv1.get();
  out.zfeldj = w_.zfeldj.get();
  out.venergy = w_.venergy.get();
  e_.solver.outresults(out);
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

void SCATFRAME(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w, int& n_top,
               int& n_bottom, const ResultArrays& results_in, const FrameEntries& entries) {
  static constexpr LibraryTraits kTraits = ostrelin_traits();
  SweepRun r(setup, lines, results_in, n_top, n_bottom);
  ScatHooks hooks(w, entries);
  const SweepArrays arrays{w.vlamb.get(), w.vthet.get(), w.vphi.get(), w.vdelta.get(), w.vpsi.get(),
                           w.size[3],     w.size[4],     w.size[5],    w.size[6],      w.size[7]};
  run_sweep_frame(r, run_status, kTraits, arrays, hooks);
}

}  // namespace grating
