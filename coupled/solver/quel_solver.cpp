// quelmara's multilayer solver loop. The profiles are read one at a time
// from the geometry scratch, lowest first; the blocks of the profile below
// are never rebuilt: each pass couples the new profile to them through the
// layer between and eliminates them, so one pass over the stack leaves the
// final system of the top profile. With transmission the coupling blocks
// stay in the block pool for the back-substitution down to the lowest
// profile; without, one pool slot serves every pass.
//
// Plane profiles take the Fourier-mode operators (diagonal on the modes),
// curved ones the graded-mesh fills or, with a negative corner window, the
// spline collocation; the coupling of two profiles through their layer is
// filled on the node tables of both whichever kind each is, the blocks with
// sources on a spline-collocated profile by the spline fills. A curved
// profile on the graded mesh with corners and a positive window half width
// has its grading checked against the corner quadrature (and lowered until
// the quadrature copes) before its blocks are built, and its corner windows
// corrected after every fill.
#include "coupled/solver/quel_solver.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <new>
#include <string>
#include <vector>

#include "assembly/log_weights.hpp"
#include "common/cancel_check.hpp"
#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/lapack.hpp"
#include "common/library.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/input/quel_profile_setup.hpp"
#include "coupled/solver/corner_corrections.hpp"
#include "coupled/solver/ewald_setup.hpp"
#include "coupled/solver/flat_drivers.hpp"
#include "coupled/solver/graded_drivers.hpp"
#include "coupled/solver/rayleigh_coefficients.hpp"
#include "coupled/solver/regrading.hpp"
#include "coupled/solver/slot_curves.hpp"
#include "coupled/solver/spline_quadrature.hpp"
#include "coupled/solver/vector_scratch.hpp"
#include "geometry/spline_curve.hpp"
#include "kernels/kernel_params.hpp"
#include "kernels/orders.hpp"
#include "solver/interface_ops.hpp"
#include "solver/kernel_accuracy.hpp"

namespace grating::coupled {
namespace {

using math::kTwoPi;

void console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }
void results(const std::string& text) { units().write_record(unit_table().results, text); }

// The pair (n, m) of a medium and K = k^2 - gamma^2.
struct Medium {
  cplx n{1, 0}, m{1, 0}, K{1, 0};
};

struct Loop {
  Loop(SolverCall& c, SolverWork& work) : call(c), w(work) {}
  SolverCall& call;
  SolverWork& w;
  bool classical = true;
  cplx gamma2{0, 0};
  cplx* B38 = nullptr;
  cplx* B39 = nullptr;
  cplx* B40 = nullptr;
  cplx* B41 = nullptr;
  cplx* B42 = nullptr;
  cplx* X49 = nullptr;
  cplx* X50 = nullptr;
  int* ipiv = nullptr;
  // The blocks and the two work vectors as the operator drivers take them.
  SolverBlocks blocks() const { return SolverBlocks{B38, B39, B40, B41, B42}; }
  VectorWork vectors() const { return VectorWork{X49, X50}; }
  Medium lower, upper;
  // The profile below: node count, coupling, height of its plane, whether
  // it is plane, and its node table (n_below rows x 7).
  int n_below = 0;
  Coupling c_below;
  double y_below = 0;
  bool flat_below = true;
  double* table_below = nullptr;
  Coupling c;  // of the current profile
  // The kernel set-up of the two media around the current profile, their
  // Rayleigh tables (8 nsum doubles each) and Ewald records, and the log
  // weights of the node count weights_n.
  KernelCommon kc;
  double* ray_upper = nullptr;
  double* ray_lower = nullptr;
  EwaldRecords ew_upper, ew_lower;
  double* Wlog = nullptr;
  cplx* Wcot = nullptr;
  double* weights_work = nullptr;
  int weights_n = 0;
  std::vector<double> kernel_scratch;
  // Spline collocation (a negative corner window) of the current profile
  // and of the one below, and the point lists of the spline fills (38 N
  // complex values, taken with the first spline profile of the call).
  bool spline = false, spline_below = false;
  std::vector<cplx> spline_points;
  // Corner windows: the half width of the current profile and of the
  // profile below (0: no corrections), and the scratch of the corrections
  // on the level's corner tables, its complex values sized for the largest
  // half width met so far on this level.
  int imod = 0, imod_below = 0;
  std::vector<cplx> corner_values;
  CornerWork corner;
};

// Any status that ends the call at a poll: the pool's slots go with it.
int cancelled(Loop& s) {
  pool_free_used(s.call.nprof + 1, s.w.pool);
  return status::kCancelled;
}

// The phase timers, in the order the timer table reads them.
enum Phase { kKernels = 0, kSolving = 1, kMisc = 2, kMatrix = 3 };
void charge(const Loop& s, Phase p) {
  if (s.call.charge) s.call.charge(p);
}

bool poll_cancelled() {
  int st = 0;
  return CANCELCHECK(st, kScratchUnit) != 0;
}

FlatMedium flat(const Loop& s, cplx K) { return FlatMedium{s.call.kappa2, K, s.call.alpha, {}}; }

// The four coupling coefficients of a profile between the lower medium L
// and the upper U; the quotients in extended precision.
Coupling coupling(const Loop& s, const Medium& L, const Medium& U) {
  using xc = std::complex<long double>;
  auto x = [](cplx z) { return xc(z.real(), z.imag()); };
  auto back = [](xc z) { return cplx(static_cast<double>(z.real()), static_cast<double>(z.imag())); };
  const xc ratio = x(U.K) / x(L.K);
  Coupling c;
  c.c1 = back(ratio * x(L.n * L.n) / x(U.n * U.n));
  c.c2 = back(ratio * x(L.m * L.m) / x(U.m * U.m));
  if (!s.classical) {
    const long double q = s.call.sin_phi;
    const xc nc = x(s.call.n_w), mc = x(s.call.m_w);
    c.c3 = back(q * nc * nc * (xc(1) - ratio) / x(U.n * U.n));
    c.c4 = back(q * mc * mc * (xc(1) - ratio) / x(U.m * U.m));
  }
  return c;
}

void set_K(const Loop& s, Medium& md) {
  const cplx k = md.n * md.m;
  md.K = k * k - s.gamma2;
}

std::string changed_line(double re_n) {
  return fmt::Record().A("       changed from ").F(re_n * re_n, 10, 3).A(" to ")
      .F(std::pow(kRayleighShift * re_n, 2), 17, 10);
}

// Moves a medium off a Rayleigh frequency of a non-zero order by lowering
// its permittivity; 0, or 130 for an order-0 anomaly.
int off_rayleigh(const Loop& s, Medium& md, bool substrate, int l) {
  for (int step = 0;; ++step) {
    int st = 0;
    RAYLEIGHTEST(s.call.kappa2 * md.K, s.call.alpha, st);
    if (st == 0) return 0;
    if (st == status::kSurfaceWave || step == library().rayleigh_shift_cap) {
      console(fmt::Record().X(1).A("Incidence angles lead to mode 0 ").A("surface waves, can not be handled!"));
      return status::kSurfaceWave;
    }
    if (substrate) {
      console(" ");
      console(fmt::ListRecord() << " Because of Rayleigh  frequency " << "bottom permitivitty ");
    } else {
      console(fmt::Record().X(1).A(" Because of Rayleigh  frequency ").A("permitivitty of layer material").I(l, 4));
    }
    console(changed_line(md.n.real()));
    md.n *= kRayleighShift;
    set_K(s, md);
  }
}

bool material_line_due(const Loop& s, const char* tag) {
  return s.call.mat_lines || (s.call.lambda != s.call.lambda_prev && tag[0] != ' ');
}

// k^2 - gamma^2 = 0 makes the kernels of a medium meaningless.
int zero_wave_number(bool substrate, int l) {
  if (substrate) {
    console("");
    console(fmt::ListRecord() << "k^2-gamma^2=0 " << "for bottom material");
    results(fmt::ListRecord() << "   eps*mu=eps_0*mu_0 sin^2 phi" << " for bottom material");
  } else {
    console(fmt::Record().X(1).A(" k^2-gamma^2=0 ").A("for layer material").I(l, 4));
    results(fmt::ListRecord() << "   eps*mu=eps_0*mu_0 sin^2 phi");
  }
  return status::kZeroWaveNumber;
}

// The materials of the lowest profile: the substrate below, the layer (or
// the cover) above.
int first_materials(Loop& s, const QuelProfileSetup& ps, bool top, int& pc) {
  s.lower = Medium{s.call.n_s, s.call.m_s, s.call.K_b};
  if (int st = off_rayleigh(s, s.lower, true, 1)) return st;
  if (s.call.outmat && material_line_due(s, ps.tag)) s.call.outmat(false, 0, 0, s.lower.n, s.lower.m);
  if (int st = off_rayleigh(s, s.upper, false, 1)) return st;
  if (!top && s.call.outmat && material_line_due(s, ps.tag)) s.call.outmat(top, ps.pc, 1, s.upper.n, s.upper.m);
  if (s.lower.K == 0.0) return zero_wave_number(true, 1);
  if (s.upper.K == 0.0) return zero_wave_number(false, 1);
  pc = s.call.substrate_switch == 1 ? 1 : 0;
  return 0;
}

int next_materials(Loop& s, const QuelProfileSetup& ps, bool top, int l) {
  if (int st = off_rayleigh(s, s.upper, false, l)) return st;
  if (!top && s.call.outmat && material_line_due(s, ps.tag)) s.call.outmat(top, ps.pc, l, s.upper.n, s.upper.m);
  if (s.upper.K == 0.0) return zero_wave_number(false, l);
  return 0;
}

// The log weights of n nodes, unless they are the ones in place.
int weights_for(Loop& s, int n) {
  if (s.weights_n == n) return 0;
  s.weights_n = 0;
  if (LOGWEIGHTS(n, s.Wlog, s.Wcot, s.weights_work) != 0) return status::kQuelSolverNoMemory;
  s.weights_n = n;
  return 0;
}

// The discretisation check and the kernel set-up of the two media around
// profile l; the lowest profile (first) also sets up the substrate, every
// later one steps the layer above the last profile down to below it.
// n_check: the node count, its square for a plane profile (whose operators
// are exact on the modes).
int kernel_setup(Loop& s, bool first, int l, int n_check, int pc_layer) {
  const SolverCall& c = s.call;
  const int pc_lower = first ? s.kc.lower.switchWord : 0;
  if (DISCRCHECK(n_check, c.kappa2, c.alpha, s.upper.K, s.lower.K, 0, pc_lower) != 0) return status::kTooCoarse;
  if (!first) {
    const std::int64_t table = (s.kc.upper.complexFlag == 1 ? 8LL : 4LL) * c.nsum;
    std::copy_n(s.ray_upper, table, s.ray_lower);
  }
  double* work = c.block38.doubles();
  if (c.block38.size() < 4LL * c.nsum) {
    s.kernel_scratch.resize(8 * static_cast<std::size_t>(c.nsum));
    work = s.kernel_scratch.data();
  }
  int32_t code = 0, nterms = 0;
  KERNPARAM(s.kc, first, c.alpha, c.kappa2, {s.upper.K, s.lower.K}, {s.ray_upper, s.ray_lower},
            {work, pc_layer, c.nsum, run_accuracy().kernel_accuracy}, code, nterms);
  switch (code) {
    case 0:
      return 0;
    case status::kKernelTableShort:
      console(fmt::Record().X(1).A("Kernel parameter nsum = ").I(c.nsum, 6).A(" to small! "));
      return status::kKernelTableShort;
    case status::kLowerZeroWaveNumber:
      return zero_wave_number(true, l);
    case status::kZeroWaveNumber:
      return zero_wave_number(false, l);
    default:
      // A series that did not converge: the tables are not complete.
      return status::kKernelFailed;
  }
}

GradedProfile graded(int n, const double* table, const ProfileSlot& slot, const NearCurve* spline = nullptr) {
  return GradedProfile{n, n, 1, table, &slot.rec.corners, spline};
}

// ----------------------------------------------------------- corner windows

// The profile with its corner windows of half width imod.
GradedProfile with_windows(const Loop& s, GradedProfile p, int imod) {
  p.imod = imod;
  p.corner_work = &s.corner;
  return p;
}

// The run code of corner windows of the profile below that fall short.
constexpr int kCornerQuadratureBelow = 240;

int quadrature_shortfall(int code);

// A negative status of the corner windows: -1, the grading too strong for
// the rule, ends the run with 210 for the current profile's windows and 240
// for those of the profile below, with the corners' console line; the
// shortfalls of the point lists (-10, -40) are the rules' own
// (quadrature_shortfall). -1 is mapped too: a negative status would pass
// the sweep frame as success. Anything else passes as it is.
int corner_status(int st, bool below) {
  if (st != kQuadRegrade) return st < 0 ? quadrature_shortfall(st) : st;
  console(fmt::ListRecord() << "To few elements for quadrature on corners");
  return below ? kCornerQuadratureBelow : status::kCornerQuadrature;
}

// The scratch of the corrections for half width m at the level's N nodes,
// allocated once per level (grown only when a profile asks for a wider
// window than any before it).
int corner_scratch(Loop& s, int m) {
  const int N = s.call.n;
  if (s.w.size[9] < 8LL * N || s.w.size[10] < 24LL * N) return status::kQuelSolverNoMemory;
  const std::size_t need = static_cast<std::size_t>(corner_values_size(N, m));
  if (s.corner_values.size() < need) s.corner_values.resize(need);
  s.corner = corner_work_in(N, s.w.corner_int.get(), s.w.corner_tables.get(), s.corner_values.data());
  return 0;
}

// Before the blocks of a cornered profile: the corner quadrature of every
// window row must cope with the profile's grading; while it does not, the
// grading is lowered and the node table rebuilt (regrade_corners). Once
// even q = 1 fails the run ends with 210. m: the window half width.
int prepare_corners(Loop& s, int n, std::vector<double>& table, int l, int m) {
  // A window of 2m + 1 nodes that leaves fewer than one node of the period
  // outside it takes mesh intervals twice; the near-corner rule then runs
  // out of points and ostrelin ends with 210. Regrading cannot help (the
  // node count stays), so the run is refused here as well, before a
  // solution with efficiencies summing to several hundred percent.
  if (n < 2 * m + 2) return corner_status(kQuadRegrade, false);
  if (int st = corner_scratch(s, m)) return st;
  ProfileSlot& slot = current_profile();
  const QuadPointList& list = s.corner.list;
  const int st = regrade_corners(slot, spline_curve(), n, Mat1<double>(table.data(), n, kNodeColumns), l,
                                 [&] { return CORNERQUAD(n, 1, m, list); });
  if (st == 0) return 0;
  // A failed table build is the profile's set-up failing.
  if (st > 0) return status::kScratchUnreadable;
  return corner_status(st, false);
}

// The media around the current profile as the graded-mesh drivers read
// them: first the layer (or cover) above, second the medium below.
GradedMedia graded_media(Loop& s) {
  const double k2 = s.call.kappa2;
  GradedMedia m{{k2 * s.upper.K, k2 * s.lower.K, s.ray_upper, s.ray_lower},
                &s.kc,
                &s.ew_upper,
                &s.ew_lower,
                s.Wlog,
                s.Wcot,
                run_accuracy().kernel_accuracy};
  m.points = s.spline_points.data();
  m.points_size = static_cast<std::int64_t>(s.spline_points.size());
  m.charge = s.call.charge;
  return m;
}

// ---- Spline collocation -------------------------------------------------
// The slots' curves, which the spline fills integrate over: the current
// profile's on the spline module's curve, the lower one's on its copy.
SlotNearCurve current_curve() { return SlotNearCurve(coupled_profiles(), current_profile(), spline_curve()); }
SlotNearCurve lower_curve() { return SlotNearCurve(coupled_profiles(), lower_profile(), lower_spline()); }

// A quadrature that fell short inside a fill: its console line and the
// solver's status, 200 minus the rule's code. A target on the other profile
// of a coupling (QUADPQ's -31) is reported as the adjacent-profile
// shortfall; the other codes of the spline fills (-1, -2: a node the rules
// cannot grade, a curve point that cannot be evaluated) as the spline
// shortfall, so that no negative status leaves the solver as a success.
int quadrature_shortfall(int code) {
  switch (code) {
    case -10:
    case -40:
      console(fmt::ListRecord() << "To few elements for quadrature on corners");
      return 200 - code;
    case -30:
    case -31:
      console(fmt::ListRecord() << "To few elements for quadrature on adjacent");
      return 200 - kQuadpqCapacity;
    default:
      console(fmt::ListRecord() << "To few elements for spline quadrature");
      return status::kSplineQuadrature;
  }
}

// The point lists of the spline fills for the level's node count N.
int take_spline_points(Loop& s, int N) {
  if (!s.spline_points.empty()) return 0;
  try {
    s.spline_points.resize(38 * static_cast<std::size_t>(N));
  } catch (const std::bad_alloc&) {
    return status::kQuelSolverNoMemory;
  }
  return 0;
}

void ewald_below(Loop& s) {
  SERIESCOEFZC(s.call.kappa2, s.lower.K, s.call.alpha, s.ew_lower, run_accuracy().kernel_accuracy);
}

// A driver's status: a cancellation frees the pool, anything else non-zero
// (a kernel that failed inside a fill) ends the call with it.
int driver_status(Loop& s, int st, bool below = false) {
  if (st == status::kCancelled || poll_cancelled()) return cancelled(s);
  if (st >= 0) return st;
  // A graded profile's negative codes come from its corner windows.
  return (below ? s.spline_below : s.spline) ? quadrature_shortfall(st) : corner_status(st, below);
}

// The profile is read; the blocks of the lowest one (n nodes, node table
// T, plane or curved).
int lowest_blocks(Loop& s, int n, int pc, const double* T, bool plane) {
  const std::int64_t slot_size = 8LL * s.call.n * s.call.n;  // the largest block of the level
  int st = 0;
  if (pc == 1) {
    SETPMIDENT(n, s.B39, s.B40);
    if (poll_cancelled()) return cancelled(s);
    s.c = Coupling{};
    pool_alloc(1, s.w.pool, slot_size, st);
    return st != 0 ? status::kQuelSolverNoMemory : 0;
  }
  if (plane) {
    if ((st = BLOCKFILL(n, flat(s, s.lower.K), s.B39, s.B40, s.B41, s.B42)) != 0) return st;
  } else {
    if ((st = weights_for(s, n)) != 0) return st;
    ewald_below(s);
    const SlotNearCurve curve = current_curve();
    LAYEROP(s.classical, with_windows(s, graded(n, T, current_profile(), s.spline ? &curve : nullptr), s.imod),
            graded_media(s), s.B39, s.B40, s.B41, s.B42, st);
    if ((st = driver_status(s, st)) != 0) return st;
  }
  if (s.call.transmission)
    BLOCKSTORE(s.w.pool, n, s.B41, s.B40, st);
  else
    pool_alloc(1, s.w.pool, slot_size, st);
  if (st != 0) return status::kQuelSolverNoMemory;
  s.c = coupling(s, s.lower, s.upper);
  return 0;
}

int inversion_status(int info, int l, const char* what_illegal, const char* singular) {
  if (info < 0) {
    console(fmt::Record().X(1).A("  Illegal arguments for  ").A(what_illegal).I(l, 4));
    return status::kLayerIllegalArgument;
  }
  console(fmt::Record().X(1).A(singular).A("discretization on layer").I(l, 4));
  return status::kSolveSingular;
}

// Profile l >= 2 (na nodes, node table T, plane at height ya when `plane`)
// coupled to the profile below through the layer between them, which is
// then eliminated. Two plane profiles couple on their modes; as soon as one
// of them is curved the coupling is filled on both node tables (a plane's
// table is a curve like any other, and the two never touch).
int coupled_blocks(Loop& s, int l, int na, const double* T, bool plane) {
  const int nb = s.n_below;
  const FlatMedium layer = flat(s, s.lower.K);
  const bool both_plane = plane && s.flat_below;
  const SlotNearCurve below_curve = lower_curve(), curve = current_curve();
  const GradedProfile b =
      with_windows(s, graded(nb, s.table_below, lower_profile(), s.spline_below ? &below_curve : nullptr), s.imod_below);
  const GradedProfile a = with_windows(s, graded(na, T, current_profile(), s.spline ? &curve : nullptr), s.imod);
  if (!both_plane) ewald_below(s);
  int info = 0, st = 0;
  if (s.flat_below) {
    FLATOP(s.classical, nb, layer, s.c_below, s.blocks(), s.vectors(), s.ipiv, info);
  } else {
    if ((st = weights_for(s, nb)) != 0) return st;
    HDOWNOP(s.classical, b, graded_media(s), s.c_below, s.blocks(), s.ipiv, info, st);
    if (st != 0 && st != status::kCancelled) return driver_status(s, st, true);
  }
  if (st == status::kCancelled || info == status::kCancelled || poll_cancelled()) return cancelled(s);
  if (info != 0) {
    static const char* const kSingular[] = {"", "  Singular TE system matrix ", "  Singular TM system matrix ", "",
                                            "  Singular system matrix "};
    return inversion_status(info, l, "inversion of system matrix on layer",
                            info > 0 && info <= 4 ? kSingular[info] : "  Singular system matrix ");
  }
  const int slot = s.call.transmission ? l + 1 : 1;
  if (both_plane)
    PQOP_FLAT(s.classical, FlatPair{nb, na, s.y_below, T[na]}, slot, s.w.pool, layer, s.blocks(), s.vectors(), st);
  else
    PQOP(s.classical, b, a, slot, s.w.pool, graded_media(s), s.blocks(), st);
  if ((st = driver_status(s, st)) != 0) return st;
  pool_put(slot, s.w.pool, 8LL * nb * na, s.B38);
  BLOCKELIM(s.classical, nb, na, st, s.c_below, s.B38, s.B39, s.B40, s.B41, s.B42);
  if (st == status::kCancelled || poll_cancelled()) return cancelled(s);
  if ((st = BLOCKUPDATE(s.classical, nb, na, slot, s.w.pool, s.B38, s.B39, s.B40)) != 0) return st;
  if (poll_cancelled()) return cancelled(s);
  if (plane) {
    SINGLELAYEROP_FLAT(s.classical, na, layer, s.B39, s.B40, s.B41, s.B42, st);
  } else {
    if ((st = weights_for(s, na)) != 0) return st;
    SINGLELAYEROP(s.classical, a, graded_media(s), s.B39, s.B40, s.B41, s.B42, s.ipiv, info, st);
    if (st == 0 && info == status::kCancelled) st = info;
  }
  if ((st = driver_status(s, st)) != 0) return st;
  if (info != 0) return inversion_status(info, l, "inversion of single layer on layer", "  Singular single layer ");
  s.c = coupling(s, s.lower, s.upper);
  return 0;
}

// Room for a side's coefficients (4 B complex values) in its array.
bool fits(const OrderWindow& ow, std::int64_t size) { return 8LL * std::max(ow.count, 0) <= size; }

[[noreturn]] void too_many_orders() {
  fatal_with_log("Too many evanescent orders for the work arrays", status::kTooManyOrders);
}

// The top system, its solve and the coefficients. n: nodes of the top
// profile; T its node table (ld rows).
int top_and_results(Loop& s, int P, int n, const double* T, int ld, bool plane) {
  int st = 0, info = 0;
  if (plane) {
    TWOPROFOP_FLAT(s.classical, n, flat(s, s.upper.K), s.c, s.blocks(), st);
  } else {
    if ((st = weights_for(s, n)) != 0) return st;
    SERIESCOEFZC(s.call.kappa2, s.upper.K, s.call.alpha, s.ew_upper, run_accuracy().kernel_accuracy);
    const SlotNearCurve curve = current_curve();
    TWOPROFOP(s.classical, with_windows(s, graded(n, T, current_profile(), s.spline ? &curve : nullptr), s.imod),
              graded_media(s), s.c, s.blocks(), st);
  }
  if ((st = driver_status(s, st)) != 0) return st;
  charge(s, kMatrix);
  EXPCOLUMN(n, ld, 1, s.call.beta0, T, s.X49);
  SOLVEPAIR(s.classical, n, s.ipiv, s.B38, s.X49, info);
  if (info < 0) {
    console(fmt::Record().X(1).A("Illegal arguments for solution ").A("of the linear system"));
    return status::kLayerIllegalArgument;
  }
  if (info > 0) {
    console("");
    console(fmt::ListRecord() << "Final" << " linear system not solvable ");
    return status::kSolveSingular;
  }
  if (poll_cancelled()) return cancelled(s);
  charge(s, kSolving);
  const double kc = s.upper.K.real();
  if (!fits(order_window(s.call.kappa2, kc, s.call.alpha, s.call.nscat), 2 * s.call.upper.size())) too_many_orders();
  st = RAYCOEF1(RayleighOrders{s.call.nscat, s.call.alpha, s.call.kappa2, kc}, NodeColumns{n, ld, 1, T}, s.c, s.X49,
                s.B39, s.B40, s.B41, s.B38, s.B38 + 8 * n);
  if (st == kCoefficientNaN) {
    console(fmt::ListRecord() << " Overflow problems occured !");
    return status::kQuelSolverOverflow;
  }
  if (s.call.absorbing) SAVEVECTORS(s.classical, n, s.c, s.call.alpha, T, ld, s.B38, s.B38 + 8 * n);
  if (!s.call.transmission) {
    pool_free(1, s.w.pool);
    return 0;
  }
  // Back-substitution: the densities of profile m from those of m + 1.
  const int32_t* nodes = s.w.nodes.get();
  const cplx one(1, 0), zero(0, 0);
  const int two = 2;
  for (int m = P - 1; m >= 1; --m) {
    const int nm2 = 2 * nodes[m - 1], nu2 = 2 * nodes[m];
    pool_get(m + 2, s.w.pool, 8LL * nodes[m] * nodes[m - 1], s.B38);
    if (poll_cancelled()) return cancelled(s);
    zgemm_("N", "N", &nm2, &two, &nu2, &one, s.B38, &nm2, s.X49, &nu2, &zero, s.X50, &nm2);
    std::copy_n(s.X50, 2 * nm2, s.X49);
  }
  const int n1 = nodes[0];
  const double ks = s.call.K_b.real();
  if (!fits(order_window(s.call.kappa2, ks, s.call.alpha, s.call.nscat), 2 * s.call.lower.size())) too_many_orders();
  st = RAYCOEF2(RayleighOrders{s.call.nscat, s.call.alpha, s.call.kappa2, ks},
                NodeColumns{n1, n1, 1, s.w.lowest_xy.get()}, s.X49, s.B42, s.B38);
  if (st == kCoefficientNaN) {
    console(fmt::ListRecord() << " Overflow problems occured !");
    return status::kQuelSolverOverflow;
  }
  if (s.call.absorbing) SAVEPRODUCTS(n1, s.w.pool, s.B39, s.X49, s.B40);
  pool_free(P + 1, s.w.pool);
  return 0;
}

// Reads up to the record that opens the profiles.
int to_profiles() {
  if (units().rewind(kScratchUnit) != 0) return status::kCancelled;
  std::string line;
  for (;;) {
    if (poll_cancelled()) return status::kCancelled;
    if (units().read_record(kScratchUnit, line) != 0) {
      console(fmt::ListRecord() << " Error with scratch memory");
      return status::kScratchUnreadable;
    }
    const std::size_t a = line.find_first_not_of(' ');
    if (a == std::string::npos) continue;
    std::string word = line.substr(a, 8);
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (word == "PROFILES") return 0;
  }
}


// The profile kinds this build discretises: plane profiles on the modes,
// curved ones by spline collocation (imod < 0) or on the graded mesh with
// their corner windows. Returns 0, or 120 for corners on a kind that cannot
// carry them.
int admitted(const ProfileSlot& p, int imod, int l) {
  const int kind = p.rec.corners.kind, corners = p.rec.corners.count;
  if (corners > 0 && imod >= 0 && (kind == 1 || kind == 5 || kind > 6)) {
    console(fmt::Record().X(1).A("Unknow profile").I(l, 6).A(" with corners!"));
    return status::kCornersOnUnknownKind;
  }
  return 0;
}

int solve(SolverCall& call, SolverWork& w) {
  Loop s(call, w);
  s.classical = call.sin_phi == 0.0;
  if (!s.classical) {
    const cplx g = call.sin_phi * call.n_w * call.m_w;
    s.gamma2 = g * g;
  }
  const int N = call.n, j = std::max(call.level, 1);
  if (call.block38.size() < 4LL * N * N || call.upper.data() == nullptr || call.lower.data() == nullptr ||
      call.run == nullptr)
    return status::kQuelSolverNoMemory;
  RahmenWork& run = *call.run;
  // The run's arrays for the graded mesh: log weights (3N), their transform
  // work, the node table of the profile below (7N) and two Rayleigh tables.
  if (run.size[1] < 3LL * N || run.size[15] < log_weights_work_size(N) || run.size[3] < 7LL * N ||
      run.size[12] < 16LL * call.nsum || call.nsum < 1)
    return status::kQuelSolverNoMemory;
  // The run's blocks 38, 41 and 42 and the level's complex arrays all come
  // as views.
  s.B38 = call.block38.data();
  s.B39 = w.zblock39.data();
  s.B40 = w.zblock40.data();
  s.B41 = call.upper.data();
  s.B42 = call.lower.data();
  s.X49 = w.zcolumns.data();
  s.X50 = w.zcolumn_work.data();
  // In classical mounting the operators fill only the diagonal n x n blocks
  // of B39 and B40, but the Rayleigh coefficients (and the products kept for
  // absorbing media) multiply the whole 2n x 2n blocks with solution columns
  // that are zero there: the coupling blocks must hold zeros, not whatever
  // the fresh arrays held (a NaN or infinity there made the coefficients NaN).
  if (s.classical) {
    const std::size_t n2 = 2 * static_cast<std::size_t>(N);
    for (cplx* B : {s.B39, s.B40})
      for (std::size_t c = 0; c < n2; ++c) {
        cplx* col = B + c * n2;
        if (c < static_cast<std::size_t>(N)) std::fill(col + N, col + n2, cplx(0.0));
        else std::fill(col, col + N, cplx(0.0));
      }
  }
  s.ipiv = w.pivots.get();
  s.Wlog = run.weights.get();
  s.Wcot = ComplexSpan::over_doubles(run.weights.get() + N, run.size[1] - N).data();
  s.weights_work = run.fft.get();
  s.table_below = run.profile_below.get();
  s.ray_upper = run.rayleigh.get();
  s.ray_lower = run.rayleigh.get() + 8LL * call.nsum;
  s.kc.lower.switchWord = call.substrate_switch;
  // B41 is an n x n block and B42 a 2n x 2n one (complex elements) while
  // the profiles are built; the coefficients go there only at the end.
  if (call.upper.size() < 1LL * N * N || call.lower.size() < 4LL * N * N) return status::kQuelSolverNoMemory;
  call.absorbing = false;
  lower_profile().rec.corners.count = 0;
  if (int st = to_profiles()) return st;

  const double scale = kTwoPi / call.period;
  QuelProfileSetup ps;
  ps.unit = kScratchUnit;
  ps.L = j;
  int P = call.nprof, pc = 0;
  double y = call.y0, thickness = 0;
  for (;;) {
    y += thickness * scale;
    ps.nprof = P;
    ps.n = ps.nN = N / j;
    ps.y0 = y;
    PROFSETUP(ps);
    // Any failure here, a node file gone since the check pass included,
    // leaves no profile to build on.
    if (ps.status != 0) {
      console(fmt::ListRecord() << "There are some problems reading the input!");
      return status::kScratchUnreadable;
    }
    const int l = ps.l, n = ps.nN;
    thickness = ps.thickness;
    const ProfileSlot& cur = current_profile();
    const int imod = std::min(ps.e, call.imod);
    if (int st = admitted(cur, imod, l)) return st;
    const bool plane = cur.rec.corners.kind == 0;
    // Node data (kinds above 6) have no curve for the spline fills to
    // integrate over: they keep the graded mesh, as in ostrelin.
    s.spline = imod < 0 && cur.rec.corners.kind <= kKindSpline;
    if (s.spline) {
      if (int st = take_spline_points(s, N)) return st;
    }
    if (n < 2 || n > N || l > call.nprof) return status::kQuelSolverNoMemory;
    // Corner windows of a curved profile: the grading checked (and lowered)
    // before the table is used for anything.
    s.imod = 0;
    if (!plane && cur.rec.corners.count > 0 && std::min(ps.e, call.imod) > 0) {
      s.imod = std::min(ps.e, call.imod);
      if (int st = prepare_corners(s, n, ps.table, l, s.imod)) return st;
    }
    w.nodes[l - 1] = n;
    w.counts[l - 1] = 1;
    const double* T = ps.table.data();
    if (l == 1) std::copy_n(T, 2 * n, w.lowest_xy.get());
    const bool top = l == P;
    Medium read{top ? call.n_w : ps.layer_n, top ? call.m_w : ps.layer_m};
    set_K(s, read);
    const int pc_layer = top ? 0 : ps.pc;
    int st = 0;
    if (l == 1) {
      s.upper = read;
      if ((st = first_materials(s, ps, top, pc)) != 0) return st;
    } else {
      const double d = std::abs(read.n - s.upper.n) + std::abs(read.m - s.upper.m);
      if (d < run_accuracy().kernel_accuracy && l < P) {
        // The same material on both sides: the profile is not there.
        --ps.l;
        --P;
        continue;
      }
      s.lower = s.upper;
      s.upper = read;
      if ((st = next_materials(s, ps, top, l)) != 0) return st;
    }
    const int n_check = plane ? static_cast<int>(std::min<std::int64_t>(std::int64_t(N) * N, INT_MAX)) : n;
    if ((st = kernel_setup(s, l == 1, l, n_check, pc_layer)) != 0) return st;
    // The cover's pair as the shift left it is the run's working pair.
    if (top) call.n_w = s.upper.n;
    if ((s.lower.n * s.lower.m).imag() != 0) call.absorbing = true;
    charge(s, kMisc);
    st = l == 1 ? lowest_blocks(s, n, pc, T, plane) : coupled_blocks(s, l, n, T, plane);
    charge(s, kMatrix);
    if (st != 0) return st;
    if (top) return top_and_results(s, P, n, T, n, plane);
    s.n_below = n;
    s.c_below = s.c;
    s.y_below = T[n];
    s.flat_below = plane;
    s.spline_below = s.spline;
    s.imod_below = s.imod;
    if (cur.rec.corners.kind == kKindSpline) save_lower_spline();
    SAVELOWERPROFILE(n, T, s.table_below);
  }
}

}  // namespace

void QUELSOLVER(SolverCall& call, SolverWork& work) { call.status = solve(call, work); }

}  // namespace grating::coupled
