// The solver of one configuration at one discretisation level: it rereads
// the cleaned structure from the geometry scratch profile by profile, from
// the substrate upward, settles each interface's media, forms its Rayleigh
// blocks and folds them into the scattering operator of the stack below.
// What it leaves for the run frame: the reflection (and transmission)
// columns of the incident order 0 and the increase of the evanescent margin.
#include <algorithm>
#include <cmath>
#include <string>

#include "assembly/log_weights.hpp"
#include "common/cancel_check.hpp"
#include "common/fortran_format.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/node_tables.hpp"
#include "solver/results_legend.hpp"
#include "solver/solver_state.hpp"
#include "solver/walk_state.hpp"

namespace grating {

void solver_console(const std::string& text) { units().write_record(UnitRegistry::kConsole, text); }

namespace {

constexpr int kRecordLength = 150;
constexpr int kNoShortfall = -10000;

bool cancelled(WalkState& s) {
  if (CANCELCHECK(s.call.status, kScratchUnit) != 0) {
    s.call.status = status::kCancelled;
    return true;
  }
  return false;
}

// Positions unit 15 just behind the record that opens the profile list.
bool find_structure(WalkState& s) {
  if (units().rewind(kScratchUnit) != 0) {
    s.call.status = status::kCancelled;
    return false;
  }
  std::string record;
  for (;;) {
    if (cancelled(s)) return false;
    if (units().read_fixed(kScratchUnit, record, kRecordLength) != 0) {
      solver_console(fmt::ListRecord() << " Error with scratch memory");
      s.call.status = status::kScratchUnreadable;
      return false;
    }
    std::string line = fixed_width(record, kRecordLength);
    int first = 0, last = 0;
    NEXTWORD(line.data(), kRecordLength, first, last);
    if (first > kRecordLength) continue;
    upcase(line.data() + first - 1, last - first);
    if (line.compare(static_cast<std::size_t>(first - 1), 8, "PROFILES") == 0) return true;
  }
}

// Reads and sets up the next profile with the level's node counts.
bool next_profile(WalkState& s) {
  ProfileSetup& ps = s.setup;
  ps.nprof = s.call.nprof;
  ps.r = s.call.level;
  ps.unit = kScratchUnit;
  ps.k = s.K;
  ps.N = ps.n = s.call.n_level / std::max(s.call.level, 1);
  PROFSETUP(ps);
  if (ps.status != 0) {
    if (ps.status == kProfSetupScratchEnded)
      solver_console(fmt::ListRecord() << "There are some problems reading the profiles and layers!");
    else if (ps.status == kProfSetupNodeFileMissing)
      solver_console(fmt::ListRecord() << "Profile data file not found!");
    s.call.status = status::kScratchUnreadable;
    return false;
  }
  s.K = ps.k;
  s.LD = ps.n;
  const int base = ps.N;
  if (base == s.LD) {
    s.N = base;
    s.ND = 1;
  } else {
    s.N = s.call.level * base;
    s.ND = s.N > 0 ? s.LD / s.N : 1;
  }
  s.kind = profile_records().corners.kind;
  s.w = ps.w;
  s.spline = s.w < 0;
  s.w = std::min(s.w, s.call.imod);
  return true;
}

// Corner kinds, the corner-window check with its regrading, and the
// material above the profile.
bool prepare_profile(WalkState& s) {
  const CornerTable& ct = profile_records().corners;
  if (ct.count > 0 && !s.spline && !kind_accepts_corners(ct.kind)) {
    solver_console(fmt::Record().A(" ").A("Unknow profile").I(s.K, 6).A(" with corners!"));
    s.call.status = status::kCornersOnUnknownKind;
    return false;
  }
  while (CORNERWINDOWS(s.spline, s.N, s.ND, s.w) == kCornersRegrade) {
    const double before = ct.refinement(1);
    if (PROFNODETAB(s.LD, s.K, Mat1<double>(s.setup.table.data(), s.LD, kNodeColumns)) != 0 ||
        ct.refinement(1) >= before) {
      solver_console(fmt::Record().A("  ").A("Error in quadrature ").I(-10, 4).A(" on profile").I(s.K, 3).X(11));
      s.call.status = status::kCornerQuadrature;
      return false;
    }
    solver_console(fmt::Record().A("  ").A("refinement changed to").F(ct.refinement(1), 6, 3).A(" on profile").I(s.K, 3));
  }
  s.last = s.K == s.call.nprof;
  s.thickness = s.setup.thickness;
  if (s.last) {
    s.nL = s.call.eps_t;
    s.mL = s.call.mu_t;
    s.P = 0;
  } else {
    s.nL = s.setup.layer_eps;
    s.mL = s.setup.layer_mu;
    s.P = s.setup.layer_pc;
  }
  return true;
}

// A profile K >= 2 between equal media: merged into the layer below it
// (true: skip it), or, at the top, handled as a flat interface.
bool merged_into_layer(WalkState& s) {
  if (std::abs(s.mL - s.upper.m) + std::abs(s.nL - s.upper.n) >= s.call.eps) return false;
  if (s.K < s.call.nprof) {
    s.h += s.thickness * s.two_pi_d;
    return true;
  }
  profile_records().corners.kind = 0;
  s.kind = 0;
  return false;
}

// Copies n complex values.
void copy_block(const cplx* from, std::int64_t n, cplx* to) { std::copy_n(from, n, to); }

// The output columns of the incident order 0 after the last interface.
void output_columns(WalkState& s, const cplx* R, const cplx* T) {
  const int Lc = s.wa.count, n1 = s.wa.first;
  const std::int64_t rows = 2LL * Lc;
  const int c1 = -n1, c2 = Lc - n1;  // 0-based columns of order 0, both polarisations
  cplx* refl = s.call.zfeldv2.data();
  copy_block(R + rows * c1, rows, refl);
  copy_block(R + rows * c2, rows, refl + rows);
  if (s.M > 0) {
    const std::int64_t trows = 2LL * s.M;
    cplx* tran = s.call.zfeldl2.data();
    copy_block(T + trows * c1, trows, tran);
    copy_block(T + trows * c2, trows, tran + trows);
  }
}

// One profile: set-up, media, weights, interface operator and coupling.
// Returns false when the call ended (status set) or true with `done` when
// the last profile has been folded in.
bool profile_step(WalkState& s, bool& done) {
  done = false;
  if (!next_profile(s) || !prepare_profile(s)) return false;
  if (s.K >= 2 && merged_into_layer(s)) return true;
  s.reuse = s.identical = false;
  if (!settle_media(s)) return false;
  add_time(kMiscTime);
  if (s.kind != 0 && !s.reuse) {
    const int n = s.kind >= 20 ? s.N / 2 : s.N;
    if (LOGWEIGHTS(n, s.Wlog(), s.Wcot(), s.call.work) != 0) {
      s.call.status = status::kKernelFailed;
      return false;
    }
  }
  if (!interface_operator(s)) return false;
  if (cancelled(s)) return false;

  const int L = s.wa.count;
  if (s.K == 1) {
    if (s.call.nprof > 1) {
      copy_block(s.R(), 4LL * L * L, s.Racc());
      if (s.M > 0) copy_block(s.T(), 4LL * s.M * L, s.Tacc());
    }
  } else {
    const int st = compose_layer(L, s.wb.count, s.M, s.call.sin_phi, s.h, s.beta_b(),
                                 LayerBlocks{s.R(), s.T(), s.Tp(), s.Rp(), s.Racc(), s.Tacc()},
                                 LayerScratch{s.X(), s.Y(), s.arr.orders}, kScratchUnit);
    if (st != 0) {
      if (st == status::kLayerIllegalArgument)
        solver_console(fmt::Record().A(" ").A("  Illegal arguments for matrix inversion ").A("in recursive algorithm on layer").I(s.K, 4));
      else if (st == status::kLayerSingular)
        solver_console(fmt::Record().A(" ").A("  Singular matrix in recursive algorithm ").A("on layer").I(s.K, 4));
      s.call.status = st;
      return false;
    }
    add_time(kSolveTime);
  }
  if (s.K < s.call.nprof) {
    s.h = s.thickness * s.two_pi_d;
    s.prev_flat = s.kind == 0;
    if (s.K >= 2) remember_profile(s);
    add_time(kMatrixTime);
    return true;
  }
  // The last profile: a single interface hands over its own blocks.
  const bool single = s.call.nprof == 1;
  output_columns(s, single ? s.R() : s.Racc(), single ? s.T() : s.Tacc());
  s.call.iwork[2] = s.shortfall + 1;
  if (s.shortfall >= 0)
    solver_console(fmt::Record().A(" Parameter nscatt to small! Will be increased by ").I(s.shortfall + 1, 3));
  done = true;
  return true;
}

}  // namespace

void SCATSOLV(LevelCall& call, LevelArrays& arrays) {
  call.status = 0;
  WalkState s(call, arrays);
  s.tau = call.sin_phi * call.eps_t * call.mu_t;
  s.tau2 = s.tau * s.tau;
  s.two_pi_d = 6.283185307179586 / call.period;
  s.nscatt = call.iwork[0];
  s.shortfall = kNoShortfall;
  if (!find_structure(s)) return;
  for (;;) {
    bool done = false;
    if (!profile_step(s, done)) return;
    if (done) return;
  }
}

}  // namespace grating
