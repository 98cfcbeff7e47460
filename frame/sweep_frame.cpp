// The sweep frame both libraries run: set-up and checks of one computation,
// then the loops over wavelength, phi, theta, discretisation level, delta and
// psi, one solve per (wavelength, phi, theta, level) through the library's
// FrameHooks; and the pieces of those loops.
#include "frame/sweep_frame.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "frame/run_state.hpp"
#include "input/materials.hpp"
#include "input/sweeps.hpp"
#include "kernels/orders.hpp"

namespace grating {

using cplx = std::complex<double>;

// Runs one computation from the period line to the last result, leaving the library's own steps to
// its hooks. run_sweep_frame reads the grating and materials, runs the check pass, validates the
// sweeps and then walks the wavelengths. For each one, walk_wavelength goes through phi and theta
// and moves off Rayleigh anomalies; each accepted angle pair becomes a configuration that climbs
// the discretisation levels, with one solve per level followed by the polarisation pairs. SweepRun
// carries what lasts for the run, SweepConfig what belongs to one wavelength and angle pair. A
// false return from an inner loop passes up unchanged and ends the run with status -1.
void frame_console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }
void frame_results(const std::string& text) { units().write_record(unit_table().results, text); }

namespace {

// Rayleigh retries of one wavelength value: each multiplies lambda by
// 1.0001; far fewer suffice to leave any anomaly of a real sweep.
constexpr int kMaxRayleighRetries = 1000;

std::string amplitude(cplx z) {
  return fmt::Record().A(" (").F(z.real(), 7, 4).A(",").F(z.imag(), 7, 4).A(")");
}

// Takes the angles and the divisor a from the configuration, so c.a must be set before the first
// call.
void incident(const SweepConfig& c, double delta, double psi, double& scale, cplx& A, cplx& B) {
  incident_amplitudes(delta, psi, c.sin_phi, c.phi, c.theta, c.a, scale, A, B);
}

// The loops of one run, in one library's forms and with its hooks.
struct Loops {
  SweepRun& r;
  const LibraryTraits& traits;
  FrameHooks& hooks;

  const FrameForm& form() const { return traits.frame; }

  // The polarisation pairs of one level. false: the run ends quietly.
  bool pairs(SweepConfig& c, const FrameLevel& lv) {
    // Four values per order of the window: a width of 11 gives 44. levels hands the same count to
    // carried_vector_out.
    const std::int64_t pool_n = 4LL * lv.width;
    for (int id = 0; id < r.delta.count; ++id) {
      for (int ip = 0; ip < r.psi.count; ++ip) {
        const double delta = r.delta.value(id), psi = r.psi.value(ip);
        // These are copies, so the phase applied below does not build up from pair to pair. In a
        // single-polarisation run they already carry the amplitudes and phase set in
        // configuration.
        cplx A = c.A, B = c.B;
        if (r.single) {
          // Later levels read this vector back: without it the run cannot go on.
          if (!carried_vector_in(r.pool, lv.level == 1, pool_n, hooks.carried(r))) {
            if (form().quiet_pool_shortage) return false;
            fatal_with_log("pool_alloc gets no memory, go home", status::kNoLevelMemory);
          }
        } else {
          double scale = 0;
          incident(c, delta, psi, scale, A, B);
          pol_line(delta, psi);
          rhs_line(" RHS:  ", scale, A, B);
          polarisation_console(form().polarisation_heading, delta, psi);
          // The phase comes after rhs_line, so the RHS record shows the amplitudes without it.
          if (form().phase_at_base) {
            A *= c.phase;
            B *= c.phase;
          }
        }
        // The pairs share the solve already done for this level; each one only changes the weights
        // A and B.
        hooks.pair(r, c, lv, A, B);
      }
    }
    return true;
  }

  // The levels of one configuration. ostrelin's levels run to the first
  // multiple of N at or above Nmax, quelmara's to the last one not above it;
  // a non-positive N has a single level. false: the run ends quietly.
  bool levels(SweepConfig& c) {
    // With N = 4 and Nmax = 10, the form that stays below Nmax runs levels 4 and 8, since 8 + 4
    // exceeds 10; the other runs 4, 8 and 12, since 12 is the first to reach 10.
    const int n = r.setup.n;
    FrameLevel lv;
    lv.n_level = n;
    for (lv.level = 1;; ++lv.level) {
      if (form().basis_console_line) frame_console(fmt::Record().A(" Basis discretization :").I(lv.n_level, 8));
      frame_results(fmt::Record().A(" DIS:  ").I(lv.n_level, 8));
      hooks.add_misc_time();
      // Comes before the solve so that a hook can take over what the previous level's solve left
      // behind, as ScatHooks does with its margin increase.
      hooks.level_opened(r, c, lv.level);
      lv.width = order_windows(r.nmax, c.lo_t, c.hi_t, c.lo_b, c.hi_b, c.transmission, lv.win);
      if (!hooks.solve(r, c, lv)) return false;
      if (!pairs(c, lv)) return false;
      const bool top =
          traits.results.ladder_below_nmax ? lv.n_level + n > r.nmax : lv.n_level >= r.nmax;
      // A step of zero or less would not bring n_level any nearer to Nmax, so the loop has to stop
      // after the first level.
      const bool last = top || n <= 0;
      // Must follow the pairs, which may still work on the vector; the flag tells the pool whether
      // another level will want it.
      if (r.single) carried_vector_out(r.pool, last, 4LL * lv.width, hooks.carried(r));
      if (last) return true;
      lv.n_level += n;
    }
  }

  // One configuration after its Rayleigh test passed. false: the run ends quietly.
  bool configuration(SweepConfig& c) {
    configuration_lines(c.lambda0, c.lambda, c.phi, c.theta,
                        form().list_directed_blank ? std::string(fmt::ListRecord() << " ") : std::string(" "));
    const double th = c.theta / kDegree;
    const double st = std::sin(th), ct = std::cos(th);
    // This is the divisor in INCAMPL, zero at normal incidence. With phi = 0 and theta = 30 it is
    // 0.5.
    c.a = std::sqrt(c.sin_phi * c.sin_phi * ct * ct + st * st);
    if (r.single) {
      double scale = 0;
      // A single polarisation needs its amplitudes once per configuration, so they are computed
      // and printed here, before the phase, and pairs reuses them at each level.
      incident(c, r.delta0, r.psi0, scale, c.A, c.B);
      rhs_line(form().single_rhs_label, scale, c.A, c.B);
    }
    frame_console(data_set_line(++r.data_set, c.lambda, c.theta, c.phi));
    const cplx n = hooks.cover_index(r);
    // For a real cover index n this equals period / lambda * n * cos(phi) * cos(theta). With
    // period 1000, lambda 500, n = 1 and both angles 0, kappa2 is 4 and beta0 is 2.
    c.beta0 = std::sqrt(c.kappa2 * ((n * n).real() - c.gamma * c.gamma) - c.alpha * c.alpha);
    if (form().phase_at_base) {
      // Needs r.y0, which the check pass supplies. The factor has modulus one, so it shifts the
      // phase of A and B and leaves their size alone.
      c.phase = std::exp(cplx(0, -c.beta0 * r.y0));
      if (r.single) {
        c.A *= c.phase;
        c.B *= c.phase;
      }
    } else {
      c.phase = 1.0;
    }
    // Has to run before levels, which builds its windows from the order ranges stored in c.
    hooks.orders(r, c);
    return levels(c);
  }

  // One wavelength value with its Rayleigh retries. false: the run ends quietly.
  bool wavelength(double lambda0) {
    // One record serves all angle pairs of this wavelength: prepare overwrites its angle and wave
    // number fields, then visit solves with them. The lambdas hold it by reference, so walk must
    // not outlive this function.
    SweepConfig c;
    WavelengthWalk walk;
    walk.attempt = [&](const SweepPoint&) { hooks.attempt(r); };
    walk.cover_index = [&] { return hooks.cover_index(r).real(); };
    walk.prepare = [&](const SweepPoint& p) {
      c.lambda = p.lambda;
      c.lambda0 = p.lambda0;
      c.kappa2 = p.kappa2;
      c.phi = p.phi;
      c.sin_phi = p.sin_phi;
      c.theta = p.theta;
      c.gamma = p.gamma;
      c.alpha = p.alpha;
      // gamma is the wave number component along the grooves, shared by both media. The cover
      // value is returned because walk_wavelength runs its Rayleigh test on it.
      c.k2_t = r.n_t * r.n_t - c.gamma * c.gamma;
      c.k2_b = r.n_b * r.n_b - c.gamma * c.gamma;
      return c.k2_t;
    };
    walk.visit = [&](const SweepPoint&) { return configuration(c); };
    return walk_wavelength(lambda0, r.pl.period, r.phi, r.theta, r.data_set, walk);
  }
};

// Reads the period line and the materials, writes the grating's lines and
// opens the geometry scratch file.
void set_up(SweepRun& r, const FrameForm& form) {
  // The period line comes first, so an unusable period or a grating without profiles ends the run
  // before the materials are read.
  r.pl = read_period_line(r.lines.period, form.blank_after_no_profiles);
  period_results_line(r.pl);
  int status = 0;
  READTOPBOTTOM(r.lines.cover, kParamLineLength, r.lines.substrate, kParamLineLength, r.eps_t, r.eps_b, r.mu_t,
                r.mu_b, r.switch_top, r.switch_bottom, status, nullptr);
  // Permittivity and permeability are held as square roots, so their product is the refractive
  // index: roots 1.5 and 1 give n = 1.5.
  r.n_t = r.eps_t * r.mu_t;
  r.n_b = r.eps_b * r.mu_b;
  grating_console(r.pl);

  // The check pass hands this unit to the structure reader, so it must be open before that hook
  // runs.
  if (units().open(kScratchUnit, "", OpenStatus::Scratch) != 0)
    fatal_with_log("The geometry scratch file cannot be opened", form.scratch_unopenable);
}

void check_sweeps(SweepRun& r, const FrameForm& form, const SweepArrays& a) {
  // A refused sweep ends the run, so this order decides which message appears when several are
  // bad. The limits for delta and psi lie slightly outside the round values, which leaves room for
  // rounding at 90 and 360.
  r.delta = checked_sweep(a.delta, a.n_delta, -1e-10, 90.0000000001, "Parameters for delta are not ok!",
                          status::kDeltaSweep);
  r.psi = checked_sweep(a.psi, a.n_psi, -360.0000000001, 360.0000000001, "Parameters for psi are not ok!",
                        status::kPsiSweep);
  r.lambda =
      checked_sweep(a.lambda, a.n_lambda, 0, 1e6, "Parameters for lambda are not ok!", status::kLambdaSweep);
  r.phi = checked_sweep(a.phi, a.n_phi, -90, 90, "Parameters for phi are not ok!", status::kPhiSweep);
  r.theta = checked_sweep(a.theta, a.n_theta, -90, 90, "Parameters for theta are not ok!", status::kThetaSweep);
  // Decides how the levels work: one fixed polarisation carries a vector from level to level,
  // several are combined from the same solve.
  r.single = r.delta.count == 1 && r.psi.count == 1;
  if (r.single) {
    // Entry 1 exists even for a malformed list, because checked_sweep pads the vector to three
    // entries.
    r.delta0 = form.single_angles_second_entry ? r.delta.a[1] : r.delta.value(0);
    r.psi0 = form.single_angles_second_entry ? r.psi.a[1] : r.psi.value(0);
  }
}

}  // namespace

void run_sweep_frame(SweepRun& r, int& run_status, const LibraryTraits& traits, const SweepArrays& arrays,
                     FrameHooks& hooks) {
  const FrameForm& form = traits.frame;
  run_status = 0;
  run_state().kernel_accuracy = std::max(run_state().kernel_accuracy, 1e-15);
  set_up(r, form);
  // Depends on set_up for the period, the materials and the scratch unit, and leaves r.y0 for the
  // phase in configuration.
  hooks.check_pass(r, run_status);
  // A check-only run ends here, before the sweep limits are tested; run_status keeps whatever the
  // check pass stored.
  if (r.setup.check_only) {
    units().close(kScratchUnit, CloseStatus::Delete);
    return;
  }
  hooks.computing(r);
  frame_results(std::string(70, '-'));
  frame_results("");
  // Must come before the legend, which prints r.single, r.delta0 and r.psi0, and before the loops,
  // which use the counts.
  check_sweeps(r, form, arrays);
  hooks.legend(r);
  hooks.add_misc_time();

  Loops loops{r, traits, hooks};
  for (int k = 0; k < r.lambda.count; ++k) {
    if (!loops.wavelength(r.lambda.value(k))) {
      // A quiet end (memory shortage, a negative solver status): the run
      // is over, so its scratch file goes now.
      run_status = -1;
      units().close(kScratchUnit, CloseStatus::Delete);
      return;
    }
  }
  if (form.close_scratch_at_end) units().close(kScratchUnit, CloseStatus::Delete);
}

// Fills the fields that come from the run, the configuration and the level. The caller adds its
// own afterwards, as ScatHooks::pair does with the field arrays, y0 and the lossless flag. A and B
// are passed separately because they can differ from the values in c for each pair.
ResultsCall results_call(const SweepRun& r, const SweepConfig& c, const FrameLevel& lv, cplx A, cplx B) {
  ResultsCall out;
  out.single_polarisation = r.single;
  out.transmission = c.transmission;
  out.n_level = lv.n_level;
  out.n = r.setup.n;
  out.nmax = r.nmax;
  set_order_windows(out, c.lo_t, c.hi_t, c.lo_b, c.hi_b, lv.win, lv.width);
  out.nscat = r.setup.nscat;
  out.period = r.pl.period;
  out.alpha = c.alpha;
  out.beta0 = c.beta0;
  out.sin_phi = c.sin_phi;
  out.phi = c.phi;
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
  out.host = r.results;
  return out;
}

// Both ends of a range count, so orders -3 to 2 make 6. Without a propagating substrate the count
// is 0 and c.lo_b and c.hi_b are left as they were. The host check comes last because it needs
// both counts, and before anything is solved for this configuration.
void propagating_orders(SweepRun& r, SweepConfig& c, bool bottom) {
  ORDRANGE(c.kappa2, c.alpha, c.k2_t, c.hi_t, c.lo_t);
  r.n_top = c.hi_t - c.lo_t + 1;
  if (bottom) {
    ORDRANGE(c.kappa2, c.alpha, c.k2_b, c.hi_b, c.lo_b);
    r.n_bottom = c.hi_b - c.lo_b + 1;
  } else {
    r.n_bottom = 0;
  }
  check_host_orders(r.n_top, r.n_bottom);
}

std::string too_many_orders_text(int n_top, int n_bottom, int nmax) {
  return "Choose finer discretization -number of orderstop: " + int_text(n_top) + "  bottom:" +
         int_text(n_bottom) + "to large for discretization number" + int_text(nmax);
}

Sweep checked_sweep(const double* v, std::int64_t n, double lo, double hi, const char* message, int code) {
  Sweep s;
  // A negative size is taken as an empty array, so the end pointer cannot fall before v.
  s.a.assign(v, v + std::max<std::int64_t>(n, 0));
  if (s.a.size() < 3) s.a.resize(3, 0.0);  // a malformed list still reads as a (refused) range
  int status = 0;
  CHECKSWEEP(s.a, lo, hi, status);
  if (status < 0) {
    frame_console(fmt::ListRecord() << message);
    frame_console("");
    log_append(message);
    fatal_error(code);
  }
  // Never beyond the values the array holds.
  const int held = static_cast<int>(std::min<std::size_t>(s.a.size() - 1, INT32_MAX));
  // Entry 0 of a list is its mark, so the vector holds one value fewer than its length: a list
  // that claims 5 values in a vector of 4 entries gets a count of 3. A range is described by its
  // first entries, so its count is not tied to the length.
  s.count = sweep_list_count(s.a[0]) > 0 ? std::min(sweep_size(s.a), held) : sweep_size(s.a);
  return s;
}

PeriodLine read_period_line(const char* line, bool blank_after_no_profiles) {
  // The position counts from 1, so the text is the p - 1 characters in front of it: 21 keeps 20,
  // and 1 or less keeps none.
  const int p = COMMENTPOS(line, kParamLineLength);
  const std::string_view text(line, static_cast<std::size_t>(std::max(p - 1, 0)));
  PeriodLine r;
  ListReader in(text);
  bool ok = in.read(r.period) == ReadStatus::Ok && in.read(r.nprof) == ReadStatus::Ok;
  // The shift may be left off; a shift that is there but is no (finite)
  // number is an error like an unreadable period, not a missing shift.
  if (ok && in.read(r.shift) == ReadStatus::Bad) ok = false;
  // Written as a negation so that a NaN period is refused along with zero and negative ones.
  if (!ok || !(r.period > 0)) {
    const char* msg = "Error reading period and number of profiles!";
    frame_console(fmt::ListRecord() << msg);
    log_append(msg);
    fatal_error(status::kPeriodLine);
  }
  if (r.nprof <= 0) {
    const char* msg = "Nothing to do, grating has no profiles!";
    frame_console(fmt::ListRecord() << msg);
    if (blank_after_no_profiles) frame_console("");
    log_append(msg);
    fatal_error(status::kNoProfiles);
  }
  return r;
}

void period_results_line(const PeriodLine& pl) {
  frame_results(fmt::Record().A("Period / profiles |").F(pl.period, 12, 4).I(pl.nprof, 4).F(pl.shift, 13, 4));
}

void grating_console(const PeriodLine& pl) {
  if (pl.nprof == 1)
    frame_console(" Simple grating with 1 profile");
  else
    frame_console(fmt::Record().A(" Multilayer grating with").I(pl.nprof, 3).A(" profiles"));
  frame_console(fmt::Record().A(" Grating period :      ").F(pl.period, 10, 3).A(" nm"));
  frame_console(" " + std::string(70, '='));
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
  // The two differ after a Rayleigh shift. The extra decimals are needed to show it: 1 becomes
  // 1.0001, which three decimals would print as 1.000. An unshifted wavelength already has its WAL
  // record from walk_wavelength.
  if (lambda != lambda0) {
    frame_results(fmt::Record().A(" WAL:  ").F(lambda, 17, 10));
    frame_console(blank);
    frame_console(" Recause of Rayleigh frequency");
    frame_console(fmt::Record()
                .A(" wavelength lambda changed from ")
                .F(lambda0, 10, 3)
                .A(" to ")
                .F(lambda, 17, 10));
  }
  frame_results(fmt::Record().A(" PHI:  ").F(phi, 9, 4));
  frame_results(fmt::Record().A(" THE:  ").F(theta, 9, 4));
}

void pol_line(double delta, double psi) {
  frame_results(fmt::Record().A(" POL:   ").F(delta, 8, 5).X(2).F(psi, 9, 5));
}

void rhs_line(const char* label, double scale, cplx A, cplx B) {
  // The scale goes into the printed values; the caller's A and B stay unscaled for the
  // combination.
  frame_results(std::string(label) + amplitude(scale * A) + " " + amplitude(scale * B));
}

void polarisation_console(const char* heading, double delta, double psi) {
  frame_console(fmt::ListRecord() << std::string(36, '-'));
  frame_console(fmt::Record().A(heading).A("delta = ").F(delta, 6, 3).A(",  psi = ").F(psi, 7, 3));
}

void incident_amplitudes(double delta, double psi, double sin_phi, double phi, double theta, double a,
                         double& scale, cplx& A, cplx& B) {
  const double th = theta / kDegree;
  INCAMPL(delta, psi, sin_phi, phi, std::cos(th), std::sin(th), a, kDegree, scale, A, B);
}

// Returns the larger of the cover and substrate widths, so that a vector sized from it fits either
// side. Windows of -5..5 and -8..8 give 11 and 17, hence 17. Without transmission the last two
// entries stay 0 and the cover alone counts.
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

// Tries the angle pairs at one wavelength and, when a pair hits an anomaly, starts again with a
// slightly longer one. Pairs ahead of the anomaly were already visited, so they are visited once
// more at the new wavelength. Returns false as soon as a visit does, and true once a pass over the
// angles meets no anomaly.
bool walk_wavelength(double lambda0, double period, const Sweep& phi, const Sweep& theta, int& data_set,
                     const WavelengthWalk& walk) {
  SweepPoint p;
  p.lambda0 = p.lambda = lambda0;
  for (int retry = 0;; ++retry) {
    // Recomputed on each retry because it depends on the shifted wavelength.
    p.kappa2 = (period / p.lambda) * (period / p.lambda);
    if (p.lambda == p.lambda0) frame_results(fmt::Record().A(" WAL:  ").F(p.lambda, 10, 3));
    // Called ahead of the angle loops so that a hook can update the materials before cover_index
    // is asked for.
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
        // prepare stores the point for the later visit and also supplies the squared wave number
        // the test needs, so it has to come first.
        const cplx k2 = walk.prepare(p);
        RAYLEIGHTEST(p.kappa2 * k2, p.alpha, anomaly);
        // This case ends the run at once; the other non-zero codes lead to a retry with a shifted
        // wavelength.
        if (anomaly == 130) {
          frame_console(data_set_line(++data_set, p.lambda, p.theta, p.phi));
          frame_console(" Incidence angles lead to mode 0 surface waves, which can not be handled!");
          frame_console("");
          fatal_with_log("Incidence angles lead to mode 0 surface waves, which can not be handled",
                         status::kSurfaceWave);
        }
        // Leaves the theta loop; the condition on anomaly then stops the phi loop too.
        if (anomaly != 0) break;
        if (!walk.visit(p)) return false;
      }
    }
    if (anomaly == 0) return true;
    // Tested before the shift, so the wavelength is moved up to 1000 times, a factor of about
    // 1.105 in total, before the run ends with the last anomaly code.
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
  // With a = sqrt(f^2 + sin_theta^2), as configuration computes it, |A|^2 + |B|^2 is 1 in both
  // branches. For phi = 0, theta = 30 and delta = 90, f is 0 and a is 0.5, which gives A = 1 and B
  // = 0. At phi = theta = 0 the first branch would divide zero by zero.
  if (a > kNormalIncidence) {
    A = cplx(f * cd * cp + sin_theta * sd, f * cd * sp) / a;
    B = cplx(sin_theta * cd * cp - f * sd, sin_theta * cd * sp) / a;
  } else {
    A = cplx(sd, 0);
    B = cplx(-cd * cp, -cd * sp);
  }
  scale = std::cos(phi / degree);
}

}  // namespace grating
