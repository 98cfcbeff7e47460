// The media of one interface: the layer material of the profile's layer
// line, moved off Rayleigh anomalies; the material lines; the check of the
// discretisation against both media; the kernel set-up of both media; and
// the window of diffraction orders of each medium with its Rayleigh
// exponents.
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/fortran_format.hpp"
#include "common/library.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "kernels/kernel_params.hpp"
#include "kernels/orders.hpp"
#include "solver/interface_ops.hpp"
#include "solver/results_legend.hpp"
#include "solver/solver_state.hpp"
#include "solver/walk_state.hpp"

namespace grating {
namespace {

// Each shift (kRayleighShift) moves sqrt(kappa^2 Re q) by 5e-5 of itself,
// far more than the anomaly test's tolerance of 1e-13 for any r >= 1/2 (an
// anomaly of an order other than 0 needs |alpha +- r| = m >= 1 with
// |alpha| <= 1/2); a second shift is needed only when the first lands
// exactly on the next anomaly. The cap (the library's rayleigh_shift_cap)
// is never reached by a real material; reaching it is a status.

enum class MediumRole { Substrate, Layer, Inclusion };

void results_line(const std::string& text) { units().write_record(unit_table().results, text); }

void anomaly_lines(const WalkState& s, MediumRole role, double n_re) {
  const double changed = kRayleighShift * n_re;
  if (role == MediumRole::Substrate) {
    solver_console(fmt::ListRecord() << " ");
    solver_console(fmt::ListRecord() << " Because of Rayleigh  frequency " << "bottom permitivitty ");
    solver_console(fmt::Record().A("       changed from ").F(n_re * n_re, 10, 3).A(" to ").F(changed * changed, 17, 10));
    return;
  }
  const bool incl = role == MediumRole::Inclusion;
  solver_console(fmt::Record()
                     .A(" ")
                     .A(" Because of Rayleigh  frequency ")
                     .A(incl ? "permitivitty of inclusion material" : "permitivitty of layer material")
                     .I(s.K, 4));
  solver_console(fmt::Record()
                     .A(incl ? "  changed from " : "       changed from ")
                     .F(n_re * n_re, 10, 3)
                     .A(incl ? "      to " : " to ")
                     .F(changed * changed, 17, 10));
}

// Moves the medium off Rayleigh anomalies of its orders. False with status
// 130 for a mode-0 surface wave.
bool rayleigh_loop(WalkState& s, MediumRecord& med, MediumRole role) {
  for (int shrink = 0;; ++shrink) {
    int code = 0;
    RAYLEIGHTEST(s.call.kappa2 * med.q, s.call.alpha, code);
    if (code == 0) return true;
    if (code == status::kSurfaceWave || shrink == library().rayleigh_shift_cap) {
      solver_console(fmt::ListRecord() << " Incidence angles lead to mode 0 "
                                       << "surface waves, can not be handled!");
      s.call.status = status::kSurfaceWave;
      return false;
    }
    anomaly_lines(s, role, med.n.real());
    med.n *= kRayleighShift;
    med.k = med.n * med.m;
    med.q = med.k * med.k - s.tau2;
  }
}

MediumRecord medium(const WalkState& s, cplx n, cplx m) {
  MediumRecord r{n, m, n * m, 0.0};
  r.q = r.k * r.k - s.tau2;
  return r;
}

// A dispersive material (its tag does not begin with a blank) is written
// again whenever the wavelength changes.
bool tagged_and_new_wavelength(const WalkState& s) {
  const char t = s.setup.material[0];
  return s.call.lambda != s.call.lambda_prev && t != ' ' && t != '\0';
}

void layer_line(const WalkState& s) {
  if ((s.call.mat_lines && !s.last) || tagged_and_new_wavelength(s))
    OUTMAT(s.last, s.P, s.K, s.upper.n, s.upper.m);
}

// Window of orders first..last of a medium with q and its Rayleigh
// exponents beta = sqrt(kappa^2 q - (alpha + n)^2), Im beta >= 0.
void order_window(WalkState& s, const MediumRecord& med, OrderWindow& win, cplx* beta,
                  bool count_shortfall) {
  int hi = 0, lo = 0;
  ORDRANGE(s.call.kappa2, s.call.alpha, med.q, hi, lo);
  const int n_lo = s.call.lo, n_hi = s.call.hi;
  if (count_shortfall) {
    if (lo <= n_lo) s.shortfall = std::max(s.shortfall, n_lo - lo);
    if (hi >= n_hi) s.shortfall = std::max(s.shortfall, hi - n_hi);
  }
  win.first = std::max(n_lo, lo - s.nscatt);
  win.last = std::min(n_hi, hi + s.nscatt);
  win.count = win.last - win.first + 1;
  if (win.count < 1) return;
  const cplx kq = s.call.kappa2 * med.q;
  const double alpha = s.call.alpha;
  const int first = win.first, count = win.count;
#pragma omp parallel for schedule(static)
  for (int j = 0; j < count; ++j) {
    const double an = alpha + (first + j);
    cplx b = std::sqrt(kq - an * an);
    if (b.imag() < 0) b = -b;
    beta[j] = b;
  }
}

// Too coarse a discretisation for a medium: status 155.
bool discretisation(WalkState& s, int pc_upper, int pc_lower) {
  std::int64_t n = s.N;
  if (s.kind == 0) n = std::min<std::int64_t>(std::int64_t(s.call.n_level) * s.call.n_level, INT_MAX);
  if (DISCRCHECK(static_cast<int>(n), s.call.kappa2, s.call.alpha, s.upper.q, s.lower.q, pc_upper,
                 pc_lower) != 0) {
    s.call.status = status::kTooCoarse;
    return false;
  }
  return true;
}

// KERNPARAM's codes as statuses with their lines.
bool kernel_code(WalkState& s, int code, bool lowest) {
  if (code == 0) return true;
  if (code == status::kKernelTableShort) {
    solver_console(fmt::Record().A(" ").A("Kernel parameter nsum = ").I(s.call.nsum, 6).A(" to small! "));
    s.call.status = status::kKernelTableShort;
    return false;
  }
  if (code == status::kLowerZeroWaveNumber && lowest) {
    solver_console(fmt::ListRecord() << "k^2-gamma^2=0 " << "for bottom material");
    results_line(fmt::ListRecord() << "   eps*mu=eps_0*mu_0 sin^2 phi" << " for bottom material");
    s.call.status = status::kZeroWaveNumber;
    return false;
  }
  if (code == status::kZeroWaveNumber) {
    solver_console(fmt::Record().A(" ").A(" k^2-gamma^2=0 ").A("for layer material").I(s.K, 4));
    results_line(fmt::ListRecord() << "   eps*mu=eps_0*mu_0 sin^2 phi");
    s.call.status = status::kZeroWaveNumber;
    return false;
  }
  // Any other code of the set-up (a series that did not converge) ends the
  // solve as a kernel failure: its tables are not complete.
  s.call.status = status::kKernelFailed;
  solver_console(fmt::Record().A("  Error in computing the kernel parameters on profile").I(s.K, 3));
  return false;
}

// The kernel set-up needs 8 nsum doubles of scratch; the system matrix is
// free at this point and serves when it is large enough (a coarse run with
// a long mode table gets an array of its own).
double* kernel_work(WalkState& s) {
  const std::int64_t need = 8LL * s.call.nsum;
  if (2 * s.call.zsys.size() >= need) return s.call.zsys.doubles();
  if (static_cast<std::int64_t>(s.kernel_scratch.size()) < need) s.kernel_scratch.resize(need);
  return s.kernel_scratch.data();
}

bool lowest_profile(WalkState& s) {
  SolverState& st = solver_state();
  KernelCommon& kc = st.kernels;
  const int pc_bottom = st.pc_switch_bottom;
  s.lower = MediumRecord{s.call.eps_b, s.call.mu_b, s.call.eps_b * s.call.mu_b, 0.0};
  s.lower.q = s.lower.k * s.lower.k - s.tau2;
  if (!rayleigh_loop(s, s.lower, MediumRole::Substrate)) return false;
  if (s.call.mat_lines || tagged_and_new_wavelength(s)) OUTMAT(false, 0, 0, s.lower.n, s.lower.m);
  s.upper = medium(s, s.nL, s.mL);
  if (!rayleigh_loop(s, s.upper, MediumRole::Layer)) return false;
  layer_line(s);
  if (!discretisation(s, 0, pc_bottom)) return false;
  int32_t code = 0, nterms = 0;
  kc.lower.switchWord = pc_bottom;
  KERNPARAM(kc, true, s.call.alpha, s.call.kappa2, {s.upper.q, s.lower.q}, {s.call.betas_top, s.call.betas_bottom},
            {kernel_work(s), s.P, s.call.nsum, s.call.eps}, code, nterms);
  if (!kernel_code(s, code, true)) return false;
  if (kc.lower.switchWord == 1) {
    s.P = 1;
    s.M = 0;
    s.wb = OrderWindow{};
  } else {
    order_window(s, s.lower, s.wb, s.beta_b(), false);
    s.M = std::max(s.wb.count, 0);
  }
  order_window(s, s.upper, s.wa, s.beta_a(), true);
  if (std::abs(s.lower.n - s.upper.n) + std::abs(s.lower.m - s.upper.m) < s.call.eps) s.kind = 0;
  return true;
}

bool periodic_profile(WalkState& s) {
  KernelCommon& kc = solver_state().kernels;
  s.wb = s.wa;
  if (s.wa.count > 0) std::copy_n(s.beta_a(), s.wa.count, s.beta_b());
  const std::int64_t table_doubles = (kc.upper.complexFlag == 1 ? 8LL : 4LL) * s.call.nsum;
  std::copy_n(s.call.betas_top, table_doubles, s.call.betas_bottom);
  s.lower = s.upper;
  s.upper = medium(s, s.nL, s.mL);
  if (!rayleigh_loop(s, s.upper, MediumRole::Layer)) return false;
  // A flat interface right above another flat one: the media between them
  // leave the count of missing orders (as the run frame widens its window
  // by the shortfall of the media that are solved through).
  const bool flat_on_flat = s.kind == 0 && s.prev_flat;
  if (flat_on_flat) s.shortfall = -10000;
  order_window(s, s.upper, s.wa, s.beta_a(), !flat_on_flat);
  layer_line(s);
  if (!discretisation(s, 0, 0)) return false;
  int32_t code = 0, nterms = 0;
  KERNPARAM(kc, false, s.call.alpha, s.call.kappa2, {s.upper.q, s.lower.q}, {s.call.betas_top, s.call.betas_bottom},
            {kernel_work(s), s.P, s.call.nsum, s.call.eps}, code, nterms);
  return kernel_code(s, code, false);
}

// An included body K >= 2: the medium above stays (the body lies in the
// layer above the previous interface) and the layer line gives the body's
// material, the medium below. A body equal to the previous one (reuse)
// keeps the previous body's media, windows and kernel set-up. An equal
// body with the other discretisation is assembled anew: the kept factors
// belong to the other system.
bool included_body(WalkState& s) {
  if (s.same_as_kept())
    s.reuse = SAMELAYER(s.identical, s.LD, s.setup.table.data(), s.call.zfeldk1.doubles(), s.lower.n, s.nL, s.lower.m,
                        s.mL, s.call.eps);
  if (!s.reuse) {
    s.lower = medium(s, s.nL, s.mL);
    if (!rayleigh_loop(s, s.lower, MediumRole::Inclusion)) return false;
    // The layer below the body is the body's host medium: its window and
    // exponents (which the layer recursion's phases read) are those above.
    s.wb = s.wa;
    if (s.wa.count > 0) std::copy_n(s.beta_a(), s.wa.count, s.beta_b());
  }
  if ((s.call.mat_lines && !s.last) || tagged_and_new_wavelength(s))
    OUTMAT(s.last, s.P, s.K, s.lower.n, s.lower.m);
  if (s.reuse) return true;
  if (!discretisation(s, 0, 0)) return false;
  int32_t code = 0, nterms = 0;
  KERNPARAMC(solver_state().kernels, s.call.kappa2, s.lower.q, s.call.betas_bottom,
             {kernel_work(s), s.P, s.call.nsum, s.call.eps}, code, nterms);
  if (code == status::kZeroWaveNumber) {
    solver_console(fmt::Record().A(" ").A(" k^2-gamma^2=0 ").A("for inclusion material").I(s.K, 4));
    results_line(fmt::ListRecord() << "   eps*mu=eps_0*mu_0 sin^2 phi");
    s.call.status = status::kZeroWaveNumber;
    return false;
  }
  return kernel_code(s, code, false);
}

// A perfectly conducting body K >= 2: no field inside, so no medium, window
// or kernel set-up of its own; the medium above stays, and the layer below
// the body is that same medium (its window and exponents are the ones the
// layer recursion's phases read). Its one material line is written when
// the run's material lines are. A conductor equal to the previous one up to
// a translation keeps that one's factors [V | D - I] (and, untranslated,
// its densities).
bool conducting_body(WalkState& s) {
  if (s.call.mat_lines) OUTMAT(s.last, s.P, s.K, s.nL, s.mL);
  s.lower.n = s.nL;
  s.wb = s.wa;
  if (s.wa.count > 0) std::copy_n(s.beta_a(), s.wa.count, s.beta_b());
  if (s.same_as_kept())
    s.reuse = SAMELAYER(s.identical, s.LD, s.setup.table.data(), s.call.zfeldk1.doubles(), s.upper.n, s.upper.n, s.upper.m,
                        s.upper.m, s.call.eps);
  return true;
}

}  // namespace

bool settle_media(WalkState& s) {
  if (s.K == 1) return lowest_profile(s);
  if (s.body() && s.P == 1) return conducting_body(s);
  if (s.body()) return included_body(s);
  return periodic_profile(s);
}

}  // namespace grating
