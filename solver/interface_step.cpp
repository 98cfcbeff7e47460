// The interface operator of one profile: which routines form the Rayleigh
// blocks (a flat or curved perfect conductor, a flat interface, or a curved
// interface between two dielectrics), in which order, with the failure lines
// of the assembly and of the solves and the regrading retry of cornered
// profiles.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "assembly/log_weights.hpp"
#include "assembly/perfect_assembly.hpp"
#include "common/cancel_check.hpp"
#include "common/fortran_format.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/node_tables.hpp"
#include "solver/solver_state.hpp"
#include "solver/walk_state.hpp"

namespace grating {
namespace {



// The check after a solve: cancellation, LAPACK's info as 170 or 180.
bool after_solve(WalkState& s, int info) {
  int st = s.call.status;
  if (info == status::kCancelled || CANCELCHECK(st, kScratchUnit) != 0) {
    s.call.status = status::kCancelled;
    return false;
  }
  if (info < 0) {
    solver_console(fmt::Record().A(" ").A(" Illegal arguments for solution ").A("of linear system on layer").I(s.K, 4));
    s.call.status = status::kSolveIllegalArgument;
    return false;
  }
  if (info > 0) {
    solver_console(fmt::Record().A(" ").A(" Linear system not solvable ").A("on layer").I(s.K, 4));
    s.call.status = status::kSolveSingular;
    return false;
  }
  add_time(kSolveTime);
  return true;
}

enum class Assembly { Continue, Regrade, Stop };

// The status of an assembly: failures end the call with their lines,
// -9..-1 ask for the corners to be regraded and the interface repeated.
Assembly assembly_status(WalkState& s, int st) {
  if (st == 0) return Assembly::Continue;
  if (st == status::kCancelled) {
    s.call.status = status::kCancelled;
    return Assembly::Stop;
  }
  if (st > 0) {
    solver_console(fmt::Record().A("  ").A("Error in computing the Hankel function").A(" on profile").I(s.K, 3).X(11));
    s.call.status = status::kKernelFailed;
    return Assembly::Stop;
  }
  if (st <= -10) {
    solver_console(fmt::Record().A("  ").A("Error in quadrature ").I(st, 4).A(" on profile").I(s.K, 3).X(11));
    s.call.status = 200 - st;
    return Assembly::Stop;
  }
  return Assembly::Regrade;
}

// True when the assembly succeeded; false when the call ended or, with
// regrade_request set, when the corners must be regraded first.
bool assembled(WalkState& s, int st, bool& regrade_request) {
  switch (assembly_status(s, st)) {
    case Assembly::Stop:
      return false;
    case Assembly::Regrade:
      regrade_request = true;
      return false;
    case Assembly::Continue:
      break;
  }
  return true;
}

// Lowers the corner grading and rebuilds the node table. When the exponent
// cannot be lowered any further the retries end with status 210.
bool regrade(WalkState& s) {
  CornerTable& ct = profile_records().corners;
  const double before = ct.count > 0 ? ct.refinement(1) : 1.0;
  const int st = PROFNODETAB(s.LD, s.K, Mat1<double>(s.setup.table.data(), s.LD, kNodeColumns));
  const double after = ct.count > 0 ? ct.refinement(1) : 1.0;
  if (st != 0 || after >= before) {
    solver_console(fmt::Record().A("  ").A("Error in quadrature ").I(-10, 4).A(" on profile").I(s.K, 3).X(11));
    s.call.status = status::kCornerQuadrature;
    return false;
  }
  solver_console(fmt::Record().A("  ").A("refinement changed to").F(after, 6, 3).A(" on profile").I(s.K, 3));
  return true;
}

// What the fills of either curved assembly read of the current profile:
// its discretisation, log weights, Rayleigh tables, kernel set-up, corners
// and corner work.
FillSetup fill_setup(WalkState& s) {
  const LevelCall& c = s.call;
  FillSetup f;
  f.spline = s.spline;
  f.N = s.N;
  f.nodes = s.nodes();
  f.m = s.w;
  f.q = c.kappa2;
  f.Wlog = s.Wlog();
  f.Wcot = s.Wcot();
  f.table1 = c.betas_top;
  f.table2 = c.betas_bottom;
  f.kernels = &solver_state().kernels;
  f.corners = &profile_records().corners;
  f.eps = c.eps;
  f.zmod = c.zmod.data();
  f.zmod_size = c.zmod.size();
  f.timer = &timer(kKernelTime);
  return f;
}

// A flat interface; an order at a surface-wave pole of the two media has no
// finite coefficients and ends the call as a singular system.
bool flat_interface(WalkState& s) {
  const InterfaceMaterials mat = s.materials();
  const InterfaceOrders orders = s.orders();
  int st = PLANERAYCOEF(true, orders, s.call.kappa2, mat, s.R(), s.T());
  if (st == 0 && s.K >= 2) st = PLANERAYCOEF(false, orders, s.call.kappa2, mat, s.Tp(), s.Rp());
  if (st == 0) return true;
  solver_console(fmt::Record().A(" ").A(" Linear system not solvable ").A("on layer").I(s.K, 4));
  s.call.status = status::kSolveSingular;
  return false;
}

// Steps of a curved dielectric interface; false when the call ended or the
// assembly asked for regrading (then `regrade_request` is set).
bool curved_interface(WalkState& s, bool& regrade_request) {
  regrade_request = false;
  LevelCall& c = s.call;
  const InterfaceMaterials mat = s.materials();
  const NodeView nodes = s.nodes();
  const int N = s.N;

  const bool body = s.body();
  SystemAssembly a(fill_setup(s));
  a.included = body && c.hankel;
  a.mat = mat;
  a.alpha = c.alpha;
  a.gamma = c.sin_phi;
  a.S = c.zsys.data();
  a.S_size = c.zsys.size();
  a.V1 = c.zfeldv1.data();
  a.V2 = c.zfeldv2.data();
  a.D1 = c.zfeldk1.data();
  a.D2 = c.zfeldl2.data();
  a.T1 = c.zfeldj.data();
  a.scratch_unit = kScratchUnit;
  // A body equal to the previous one keeps its factors (and, untranslated,
  // its densities): no assembly, no right-hand sides, no solve.
  if (!s.reuse) {
    int st = FILSYSTEM(a);
    int poll = 0;
    if (CANCELCHECK(poll, kScratchUnit) != 0) st = status::kCancelled;
    if (s.K == 1) add_time(kMatrixTime);
    if (!assembled(s, st, regrade_request)) return false;
  }
  if (!s.identical) {
    RHPLANE(N, nodes, s.wa, 1.0, s.beta_a(), s.B1());
    if (body)
      RHPLANE(N, nodes, s.wa, -1.0, s.beta_a(), s.B2());
    else if (s.K >= 2)
      RHTRANS(s.orders(), mat, a.V1, a.D1, s.B2(), a.T1, c.zfeldj.size());
    if (s.K == 1) {
      int poll2 = 0;
      if (CANCELCHECK(poll2, kScratchUnit) != 0) {
        c.status = status::kCancelled;
        return false;
      }
    } else {
      add_time(kMatrixTime);
    }
    const int info = SOLVESYS(s.K >= 2, s.reuse, N, s.wa.count, s.wb.count, c.iwork, c.sin_phi, a.S, s.B1(),
                              s.B2(), kScratchUnit);
    if (!after_solve(s, info)) return false;
  }

  // V1 and T1 are free once the right-hand sides are formed.
  const RayleighScratch scratch{a.T1, c.zfeldj.size(), a.V1, c.zfeldv1.size()};
  if (body) {
    body_blocks(s, a.V2, a.D2, scratch);
    add_time(kMatrixTime);
    return true;
  }
  const InterfaceOrders orders = s.orders();
  PROFRAYCOEF(true, orders, mat, a.V2, a.D2, s.B1(), s.R(), s.T(), scratch);
  if (s.K >= 2) {
    PROFRAYCOEF(false, orders, mat, a.V2, a.D2, s.B2(), s.Tp(), s.Rp(), scratch);
    add_time(kMatrixTime);
  }
  return true;
}

// A NaN in a Rayleigh block (a solution that is not finite although LAPACK
// found no exactly singular factor) would pass unnoticed into the results
// and the host's arrays: the call ends as an unsolvable system instead.
bool finite_blocks(WalkState& s, std::initializer_list<std::pair<const cplx*, std::int64_t>> blocks) {
  for (const auto& [b, n] : blocks)
    for (std::int64_t i = 0; i < n; ++i)
      if (CISNAN(b[i])) {
        const std::string what = "NaN in the Rayleigh coefficients of profile " + std::to_string(s.K);
        log_append(what.c_str());
        solver_console(fmt::Record().A(" ").A(" Linear system not solvable ").A("on layer").I(s.K, 4));
        s.call.status = status::kSolveSingular;
        return false;
      }
  return true;
}

// Steps of a curved profile over a perfect conductor; false when the call
// ended or the assembly asked for regrading (then `regrade_request` is set).
bool perfect_interface(WalkState& s, bool& regrade_request) {
  regrade_request = false;
  LevelCall& c = s.call;
  const int N = s.N;

  PerfectAssembly a(fill_setup(s));
  a.m1 = s.upper.q;
  a.work = c.zsys.data();
  a.work_size = c.zsys.size();
  a.V = c.zfeldv1.data();
  a.D = c.zfeldj.data();
  // A conductor equal to the previous one keeps its factors in zsys, its
  // pivots in iwork and D - I in zfeldj (and, untranslated, its densities):
  // no assembly, no right-hand sides, no solve.
  if (!s.reuse) {
    int st = FILPERF(a);
    int poll = 0;
    if (CANCELCHECK(poll, kScratchUnit) != 0) st = status::kCancelled;
    if (!assembled(s, st, regrade_request)) return false;
  }

  const bool upper_too = s.K >= 2;
  const InterfaceOrders orders = s.orders();
  if (!s.identical) {
    RHPERF(orders, upper_too, s.B1(), s.B2());
    add_time(kMatrixTime);
    const int info = SOLVEPERF(upper_too, s.reuse, N, s.wa.count, c.iwork, a.work, a.D, s.B1(), s.B2(),
                               kScratchUnit);
    if (!after_solve(s, info)) return false;
  }

  // zfeldl2 is free on this path: no operator of a medium below is kept.
  cplx* scratch = c.zfeldl2.data();
  RAYLCOEF(orders, true, s.K, s.M, s.B1(), s.R(), s.T(), scratch, c.zfeldl2.size());
  if (upper_too) RAYLCOEF(orders, false, s.K, s.M, s.B2(), s.Tp(), s.Rp(), scratch, c.zfeldl2.size());
  else
    add_time(kMiscTime);
  const std::int64_t n = 4LL * std::max(s.wa.count, 0) * std::max(s.wa.count, 0);
  if (upper_too) return finite_blocks(s, {{s.R(), n}, {s.T(), n}, {s.Tp(), n}, {s.Rp(), n}});
  return finite_blocks(s, {{s.R(), n}});
}

// Repeats one kind of curved interface while its assembly asks for regrading.
template <class Step>
bool with_regrading(WalkState& s, Step step) {
  for (;;) {
    bool again = false;
    if (step(s, again)) return true;
    if (!again) return false;
    if (!regrade(s)) return false;
    // The weights depend on N only; the node table was rebuilt in place.
  }
}

}  // namespace

bool interface_operator(WalkState& s) {
  if (s.P == 1) {
    if (s.K == 1 && s.kind == 0) {
      IDENTRAYCOEF(s.wa.count, s.M, s.R(), s.T());
      add_time(kMiscTime);
      return true;
    }
    return with_regrading(s, perfect_interface);
  }
  if (s.kind == 0) {
    if (!flat_interface(s)) return false;
    if (s.K >= 2) {
      int st = 0;
      if (CANCELCHECK(st, kScratchUnit) != 0) {
        s.call.status = status::kCancelled;
        return false;
      }
      add_time(kMatrixTime);
    }
    return true;
  }
  return with_regrading(s, curved_interface);
}

}  // namespace grating
