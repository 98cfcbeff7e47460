// A stack of one or two plane profiles (a substrate, optionally a film,
// under the cover) solved through the coupled solver's blocks in the order
// the multilayer solver chains them: the lowest profile's blocks, the
// coupling through the film with the elimination of the profile below and
// the single-layer operator, the top system against the cover, the final
// solve, the reflected coefficients and, after the back-substitution, the
// transmitted ones. Shared by the flat-stack tests and the benchmark.
#pragma once
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "common/lapack.hpp"
#include "coupled/solver/flat_drivers.hpp"
#include "coupled/solver/rayleigh_coefficients.hpp"

namespace grating::coupled::testing {

struct FlatStackInput {
  int n = 16;
  bool classical = true;
  double kappa2 = 0, alpha = 0, gamma = 0;  // gamma = sin(phi) n_c in conical mounting
  double film = 0;                          // thickness (scaled); 0: one interface
  double y0 = 0;                            // height of the lowest profile (scaled)
  cplx eps_c = 1.0, eps_f = 1.0, eps_s = 1.0;
};

struct FlatStackOutput {
  int status = 0, info = 0;
  OrderWindow top, bottom;
  std::vector<cplx> R, T;  // T only for a transparent substrate
  double b0 = 0;
};

inline cplx wave_K(const FlatStackInput& in, cplx eps) { return eps - in.gamma * in.gamma; }

// The coupling of a profile between the lower medium L and the upper U
// (non-magnetic media; Q = gamma / n_c).
inline Coupling flat_coupling(const FlatStackInput& in, cplx epsL, cplx epsU) {
  const cplx KL = wave_K(in, epsL), KU = wave_K(in, epsU);
  const double Q = in.gamma / std::sqrt(in.eps_c.real());
  Coupling c;
  c.c1 = KU * epsL / (KL * epsU);
  c.c2 = KU / KL;
  c.c3 = Q * in.eps_c * (1.0 - KU / KL) / epsU;
  c.c4 = Q * (1.0 - KU / KL);
  return c;
}

// Runs the stack; the scratch unit 15 must be open (cancellation polls).
inline FlatStackOutput solve_flat_stack(const FlatStackInput& in) {
  FlatStackOutput out;
  const int n = in.n, n2 = 2 * n;
  const bool cl = in.classical, film = in.film > 0;
  auto medium = [&](cplx eps) { return FlatMedium{in.kappa2, wave_K(in, eps), in.alpha, {}}; };
  const std::size_t b = 4 * static_cast<std::size_t>(n) * n;
  std::vector<cplx> B38(b), B39(b), B40(b), B41(b), B42(b), X1(n2), X2(n2), W1(3 * n), W2(3 * n + 8);
  std::vector<int> ipiv(n2);
  VectorPool pool(3);
  int& st = out.status;
  if ((st = BLOCKFILL(n, medium(in.eps_s), B39.data(), B40.data(), B41.data(), B42.data())) != 0) return out;
  BLOCKSTORE(pool, n, B41.data(), B40.data(), st);
  if (st != 0) return out;
  if (film) {
    const Coupling c1 = flat_coupling(in, in.eps_s, in.eps_f);
    FLATOP(cl, n, medium(in.eps_f), c1, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()},
           {X1.data(), X2.data()}, ipiv.data(), out.info);
    if (out.info != 0) return out;
    PQOP_FLAT(cl, FlatPair{n, n, in.y0, in.y0 + in.film}, 3, pool, medium(in.eps_f),
              {.B38 = B38.data(), .B41 = B41.data(), .B42 = B42.data()}, {W1.data(), W2.data()}, st);
    if (st != 0) return out;
    pool_put(3, pool, 8LL * n * n, reinterpret_cast<const double*>(B38.data()));
    BLOCKELIM(cl, n, n, st, c1, B38.data(), B39.data(), B40.data(), B41.data(), B42.data());
    if (st != 0 || (st = BLOCKUPDATE(cl, n, n, 3, pool, B38.data(), B39.data(), B40.data())) != 0) return out;
    SINGLELAYEROP_FLAT(cl, n, medium(in.eps_f), B39.data(), B40.data(), B41.data(), B42.data(), st);
    if (st != 0) return out;
  }
  const Coupling ctop = flat_coupling(in, film ? in.eps_f : in.eps_s, in.eps_c);
  TWOPROFOP_FLAT(cl, n, medium(in.eps_c), ctop, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()}, st);
  if (st != 0) return out;

  std::vector<double> top(7 * n, 0.0), bottom(7 * n, 0.0);
  for (int j = 0; j < n; ++j) {
    top[j] = bottom[j] = 6.283185307179586 * j / n;
    top[n + j] = in.y0 + in.film;
    bottom[n + j] = in.y0;
    top[2 * n + j] = bottom[2 * n + j] = 1.0;
  }
  const double Kc = wave_K(in, in.eps_c).real(), Ks = wave_K(in, in.eps_s).real();
  out.b0 = std::sqrt(in.kappa2 * Kc - in.alpha * in.alpha);
  std::vector<cplx> w(4 * n), w1(4 * n);
  EXPCOLUMN(n, n, 1, out.b0, top.data(), w.data());
  SOLVEPAIR(cl, n, ipiv.data(), B38.data(), w.data(), out.info);
  if (out.info != 0) return out;
  out.top = order_window(in.kappa2, Kc, in.alpha, 0);
  out.R.assign(4 * std::max(out.top.count, 0), 0.0);
  std::vector<cplx> D(8 * n), W(3 * n);
  st = RAYCOEF1(RayleighOrders{0, in.alpha, in.kappa2, Kc}, NodeColumns{n, n, 1, top.data()}, ctop, w.data(),
                B39.data(), B40.data(), out.R.data(), D.data(), W.data());
  if (st != 0 || in.eps_s.imag() != 0) return out;
  if (film) {
    // The densities of the lowest profile: X of the top profile times its own.
    pool_get(3, pool, 8LL * n * n, reinterpret_cast<double*>(B38.data()));
    const cplx one(1, 0), zero(0, 0);
    const int two = 2;
    zgemm_("N", "N", &n2, &two, &n2, &one, B38.data(), &n2, w.data(), &n2, &zero, w1.data(), &n2);
  } else {
    w1 = w;
  }
  out.bottom = order_window(in.kappa2, Ks, in.alpha, 0);
  out.T.assign(4 * std::max(out.bottom.count, 0), 0.0);
  st = RAYCOEF2(RayleighOrders{0, in.alpha, in.kappa2, Ks}, NodeColumns{n, n, 1, bottom.data()}, w1.data(),
                out.T.data(), W.data());
  return out;
}

}  // namespace grating::coupled::testing
