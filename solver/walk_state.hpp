// The state of one solver call as it walks the profiles from the substrate
// upward: the call's arrays, the current profile, the two media of its
// interface with their order windows, and what carries over from one
// interface to the next. Shared by the walk (scatsolv.cpp), the media step
// (media.cpp) and the interface step (interface_step.cpp).
#pragma once
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_utils.hpp"
#include "geometry/profile_records.hpp"
#include "input/profile_setup.hpp"
#include "solver/interface_ops.hpp"
#include "solver/level_call.hpp"

namespace grating {

// One medium: n = sqrt(eps), m = sqrt(mu), k = n m, q = k^2 - tau^2.
struct MediumRecord {
  cplx n, m, k, q;
};

struct WalkState {
  LevelCall& call;
  LevelArrays& arr;
  explicit WalkState(LevelCall& c, LevelArrays& a) : call(c), arr(a) {}

  // Constants of the call.
  cplx tau, tau2;          // s n_c m_c and its square
  double two_pi_d = 0;     // 2 pi / d
  int nscatt = 0;          // e: evanescent orders added on each side of a window

  // The current profile.
  ProfileSetup setup;
  int K = 0;               // profiles read so far (this one's number)
  int N = 0, LD = 0, ND = 1;
  int kind = 0;
  int w = 0;               // corner-window half width after clipping to imod
  bool spline = false;
  bool last = false;
  int P = 0;               // perfect conductor below the medium above
  cplx nL, mL;             // the layer line's material (the cover for the last profile)
  double thickness = 0;

  // The two media and their windows.
  MediumRecord upper, lower;
  OrderWindow wa, wb;      // windows of the medium above and below
  int M = 0;               // substrate's window count (0: perfect conductor)
  int shortfall = -10000;  // order shortfall f; -10000 none

  // Carried from the previous processed profile.
  double h = 0;            // phase distance of the layer below the current profile
  bool prev_flat = false;

  // Included bodies. reuse: the body equals the previous one up to a
  // translation, so the LU factors and pivots of its system are still the
  // right ones; identical: no translation either, so are its densities.
  // kept_body: the previous processed profile was an included body whose
  // factors, pivots, densities, interior blocks and node columns nothing
  // has written since (cleared by every other processed profile). A kept
  // body's factors fit only a body of the same conductor flag, kind, node
  // count, discretisation and corner-window width.
  bool reuse = false, identical = false;
  bool kept_body = false;
  int prev_kind = 0, prev_LD = 0;
  int prev_P = 0;            // a conductor keeps [V | D - I], a dielectric its system
  int prev_w = 0;            // the corner windows rewrite entries of the blocks
  bool prev_spline = false;  // the two discretisations give different systems
  bool same_as_kept() const {
    return kept_body && P == prev_P && kind == prev_kind && LD == prev_LD && spline == prev_spline && w == prev_w;
  }
  bool body() const { return K >= 2 && is_included_body(kind); }

  std::vector<double> kernel_scratch;  // kernel set-up scratch when zsys is too small

  // Rayleigh blocks and their scratch (LevelArrays::m).
  cplx* R() { return arr.m[0].data(); }
  cplx* T() { return arr.m[1].data(); }
  cplx* Rp() { return arr.m[2].data(); }
  cplx* Tp() { return arr.m[3].data(); }
  cplx* Racc() { return arr.m[4].data(); }
  cplx* Tacc() { return arr.m[5].data(); }
  cplx* X() { return arr.m[6].data(); }
  cplx* Y() { return arr.m[7].data(); }
  cplx* B1() { return arr.a2.data(); }
  cplx* B2() { return arr.a3.data(); }
  cplx* beta_a() { return arr.a4.data(); }
  cplx* beta_b() { return arr.a5.data(); }

  // The log weights of the current profile (LOGWEIGHTS): N doubles, then
  // N complex cotangent weights.
  double* Wlog() { return call.circ; }
  cplx* Wcot() { return ComplexSpan::over_doubles(call.circ + N, 2LL * N).data(); }

  NodeView nodes() const { return NodeView{setup.table.data(), LD, ND}; }
  // The current interface's orders as its Rayleigh blocks read them.
  InterfaceOrders orders() {
    return InterfaceOrders{N, nodes(), call.alpha, call.sin_phi, wa, wb, beta_a(), beta_b()};
  }
  InterfaceMaterials materials() const {
    return InterfaceMaterials{upper.n, lower.n, upper.m, lower.m, upper.q, lower.q,
                              call.eps_t, call.mu_t};
  }
};

// Accumulators of the phase timers, as the host driver labels them, and the
// stopwatch that advances one of them by the time since its last reading.
constexpr int kKernelTime = 0, kSolveTime = 1, kMiscTime = 2, kMatrixTime = 3;
inline float& timer(int k) { return phase_timers().t[k]; }
inline void add_time(int k) {
  float system = 0;
  ADDTIME(timer(k), system);
}

// Console and log lines of the solver.
void solver_console(const std::string& text);

// The media step of the current profile (media, windows, kernel set-up).
// Returns false when it ended the call (status set).
bool settle_media(WalkState& s);

// The interface operator of the current profile: R, T (and T', R' for
// K >= 2). Returns false when it ended the call (status set).
bool interface_operator(WalkState& s);

// The four blocks of a layer holding an included body from the densities
// in B1 and B2 and its interior blocks V2, D2 (included_body.cpp).
void body_blocks(WalkState& s, const cplx* V2, const cplx* D2, const RayleighScratch& scratch);

// After an included body K < nprof: its node columns x, y, x', y' kept for
// the reuse test of the next profile. Any other profile clears the kept
// state. Both record the previous kind and node count.
void remember_profile(WalkState& s);

}  // namespace grating
