// The numerical steps of one interface against independent truth.
//
// Flat interfaces: the Fresnel coefficients in closed form (TE: continuity of
// E_z and of its normal derivative over mu; TM: of H_z and of its normal
// derivative over eps). In conical mounting the second field component is
// the cover-impedance-scaled H_z (sqrt(mu_c/eps_c) H_z), and the normal power
// flux of one plane wave with amplitudes (E, H) in a medium with material
// factor m = eps mu - gamma^2 eps_c mu_c is, from Maxwell's equations,
//   Re(beta/m) (eps |E|^2 + mu (eps_c/mu_c) |H|^2)
// (the E-H cross terms cancel for a single plane wave). With gamma = 0 this
// is Re(beta/mu)|E|^2 and Re(beta/eps)|H|^2, the usual TE and TM
// efficiencies. A lossless interface conserves the sum over all orders.
//
// Films: two flat interfaces composed across a layer against the Airy
// formula r = (r12 + r23 e^{2 i b h}) / (1 + r12 r23 e^{2 i b h}),
// t = t12 t23 e^{i b h} / (1 + r12 r23 e^{2 i b h}).
//
// Curved chain: a flat line given as a node table must reproduce the flat
// blocks (up to the phase of its height c), with the error falling as N
// doubles; a sinusoidal profile must conserve energy.
#include "solver/interface_ops.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "tests/solver/interface_fixture.hpp"

namespace grating {
namespace {

using namespace testing_interface;

cplx fresnel(cplx b1, cplx f1, cplx b2, cplx f2) { return (b1 / f1 - b2 / f2) / (b1 / f1 + b2 / f2); }

// Normal power flux of one plane wave (see the head comment).
double flux(const Config& c, const Medium& md, cplx beta, cplx E, cplx H) {
  const cplx m = c.m(md);
  return (beta / m).real() *
         (md.eps.real() * std::norm(E) + md.mu.real() * (c.cover.eps / c.cover.mu).real() * std::norm(H));
}

// Flux leaving through the blocks U (medium `up`, window wu) and Lo (medium
// `down`, window wd) for incident column k with amplitudes (a1, a2) of the
// two polarisations; W incident orders.
double outgoing_flux(const Config& c, const Block& U, const Medium& up, const OrderWindow& wu, const Block& Lo,
                     const Medium& down, const OrderWindow& wd, int W, int k, cplx a1, cplx a2) {
  double s = 0;
  auto add = [&](const Block& B, const Medium& md, const OrderWindow& w) {
    for (int p = 1; p <= w.count; ++p) {
      const cplx beta = c.beta(md, w.first + p - 1);
      if (beta.real() <= 0) continue;  // evanescent: no flux
      const cplx E = B(p, k) * a1 + B(p, W + k) * a2;
      const cplx H = B(w.count + p, k) * a1 + B(w.count + p, W + k) * a2;
      s += flux(c, md, beta, E, H);
    }
  };
  add(U, up, wu);
  add(Lo, down, wd);
  return s;
}

// ------------------------------------------------------------ flat interface

TEST(FlatInterface, ClassicalBlocksAreTheFresnelCoefficients) {
  const Medium air{1.0, 1.0}, glass{2.25, 1.0}, magnetic{2.0, 1.3}, metal{cplx(-9.0, 1.2), 1.0};
  struct Pair {
    Medium above, below;
  };
  const OrderWindow wa = window(-2, 2), wb = window(-1, 3);
  // Glass over air passes its critical angle (41.8 degrees) on the way.
  for (const Pair pr : {Pair{glass, air}, Pair{air, glass}, Pair{magnetic, air}, Pair{air, metal}}) {
    for (double theta : {0.0, 20.0, 41.0, 42.5, 60.0, 89.9}) {
      Config c{1.7 * 1.7, 0, 0, pr.above, pr.below, pr.above};
      c.alpha = std::sqrt(c.kappa2 * pr.above.eps.real() * pr.above.mu.real()) * std::sin(theta * kPi / 180);
      SCOPED_TRACE(testing::Message() << "theta " << theta << " above " << pr.above.eps << " below " << pr.below.eps);
      const InterfaceBlocks b = flat_blocks(c, wa, wb);
      InterfaceBlocks want(wa.count, wb.count);
      for (int n = -3; n <= 4; ++n) {
        const cplx b1 = c.beta(pr.above, n), b2 = c.beta(pr.below, n);
        const int ka = n - wa.first + 1, kb = n - wb.first + 1;
        const bool in_a = ka >= 1 && ka <= wa.count, in_b = kb >= 1 && kb <= wb.count;
        const cplx rte = fresnel(b1, pr.above.mu, b2, pr.below.mu), rtm = fresnel(b1, pr.above.eps, b2, pr.below.eps);
        const cplx rte2 = -rte, rtm2 = -rtm;  // from below: the roles swap
        if (in_a) {
          want.R(ka, ka) = rte, want.R(wa.count + ka, wa.count + ka) = rtm;
        }
        if (in_a && in_b) {
          want.T(kb, ka) = 1.0 + rte, want.T(wb.count + kb, wa.count + ka) = 1.0 + rtm;
          want.Tp(ka, kb) = 1.0 + rte2, want.Tp(wa.count + ka, wb.count + kb) = 1.0 + rtm2;
        }
        if (in_b) {
          want.Rp(kb, kb) = rte2, want.Rp(wb.count + kb, wb.count + kb) = rtm2;
        }
      }
      // Everything else, including the coupling quarters, is an exact zero.
      EXPECT_LT(max_diff(b.R, want.R), 1e-13);
      EXPECT_LT(max_diff(b.T, want.T), 1e-13);
      EXPECT_LT(max_diff(b.Tp, want.Tp), 1e-13);
      EXPECT_LT(max_diff(b.Rp, want.Rp), 1e-13);
      for (const Block* B : {&b.R, &b.T, &b.Tp, &b.Rp}) {
        const Block* W = B == &b.R ? &want.R : B == &b.T ? &want.T : B == &b.Tp ? &want.Tp : &want.Rp;
        for (std::size_t i = 0; i < B->v.size(); ++i)
          if (W->v[i] == cplx(0.0)) {
            EXPECT_EQ(B->v[i], cplx(0.0));
          }
      }
      // Total internal reflection: |r| = 1 in both polarisations.
      const double crit = std::asin(std::sqrt(pr.below.eps.real() / pr.above.eps.real()));
      if (pr.below.eps.real() > 0 && pr.below.eps.real() < pr.above.eps.real() && theta * kPi / 180 > crit) {
        EXPECT_NEAR(std::abs(b.R(3, 3)), 1.0, 1e-14);
        EXPECT_NEAR(std::abs(b.R(8, 8)), 1.0, 1e-14);
      }
    }
  }
}

TEST(FlatInterface, ConicalMountingConservesEnergyAndIdenticalMediaPassThrough) {
  const Medium air{1.0, 1.0}, glass{2.25, 1.0}, magnetic{3.0, 1.4};
  const OrderWindow w = window(-2, 2);
  for (double gamma : {0.0, 0.35, 0.8}) {
    for (const auto& [above, below] : {std::pair{air, glass}, std::pair{glass, magnetic}, std::pair{magnetic, air}}) {
      const Config c{1.9 * 1.9, 0.41, gamma, above, below, air};
      SCOPED_TRACE(testing::Message() << "gamma " << gamma << " above " << above.eps << " below " << below.eps);
      const InterfaceBlocks b = flat_blocks(c, w, w);
      for (int k = 1; k <= w.count; ++k) {
        const int n = w.first + k - 1;
        for (const auto& [a1, a2] : {std::pair{cplx(1), cplx(0)}, std::pair{cplx(0), cplx(1)},
                                     std::pair{cplx(1), cplx(0, 1)}, std::pair{cplx(0.3), cplx(-2, 0.5)}}) {
          const cplx ba = c.beta(above, n), bb = c.beta(below, n);
          if (ba.real() > 0) {
            const double in = flux(c, above, ba, a1, a2);
            EXPECT_NEAR(outgoing_flux(c, b.R, above, w, b.T, below, w, w.count, k, a1, a2) / in, 1.0, 1e-13);
          }
          if (bb.real() > 0) {
            const double in = flux(c, below, bb, a1, a2);
            EXPECT_NEAR(outgoing_flux(c, b.Tp, above, w, b.Rp, below, w, w.count, k, a1, a2) / in, 1.0, 1e-13);
          }
        }
      }
      // The same medium on both sides: nothing is reflected, all passes.
      const Config same{c.kappa2, c.alpha, gamma, above, above, air};
      const InterfaceBlocks s = flat_blocks(same, w, w);
      Block I(2 * w.count, 2 * w.count);
      for (int i = 1; i <= 2 * w.count; ++i) I(i, i) = 1.0;
      EXPECT_LT(max_diff(s.R, Block(2 * w.count, 2 * w.count)), 1e-15);
      EXPECT_LT(max_diff(s.Rp, Block(2 * w.count, 2 * w.count)), 1e-15);
      EXPECT_LT(max_diff(s.T, I), 1e-15);
      EXPECT_LT(max_diff(s.Tp, I), 1e-15);
    }
  }
}

TEST(FlatInterface, SurfaceWavePoleIsReportedNotReturnedAsNaN) {
  // eps = 1 above, -1 below and equal exponents: beta/eps1 + beta/eps2 = 0,
  // the TM system of every order is exactly singular.
  const OrderWindow w = window(0, 0);
  const InterfaceMaterials mat{1.0, cplx(0, 1), 1.0, 1.0, 1.0, -1.0, 1.0, 1.0};
  const cplx beta = cplx(0, 0.5);
  Block U(2, 2, cplx(7)), Lo(2, 2, cplx(7));
  for (bool side : {true, false}) {
    EXPECT_EQ(PLANERAYCOEF(side, InterfaceOrders{0, {}, 0.0, 0.0, w, w, &beta, &beta}, 1.0, mat, U.data(), Lo.data()),
              status::kSolveSingular);
    for (const Block* B : {&U, &Lo})
      for (const cplx v : B->v) EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
  }
}

TEST(FlatInterface, PerfectConductorReflectsWithOppositeSigns) {
  Block U(6, 6, cplx(5)), Lo(4, 6, cplx(5)), Lo_kept(4, 6, cplx(5));
  IDENTRAYCOEF(3, 0, U.data(), Lo_kept.data());
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(U(i, j), cplx(i != j ? 0.0 : i <= 3 ? -1.0 : 1.0));
  for (const cplx v : Lo_kept.v) EXPECT_EQ(v, cplx(5));
  IDENTRAYCOEF(3, 2, U.data(), Lo.data());
  for (const cplx v : Lo.v) EXPECT_EQ(v, cplx(0));
}

// ------------------------------------------------------------ layer recursion

struct Film {
  Block Racc, Tacc;
};

// Cover | film of phase thickness h | substrate (M = 0: perfect conductor),
// composed by the recursion from flat interfaces.
Film compose_film(const Config& top, const Config& bottom, const OrderWindow& wc, const OrderWindow& wf,
                  const OrderWindow& ws, double h, bool conductor, int unit = kOpenUnit, int* status = nullptr) {
  const int L = wc.count, P = wf.count, M = conductor ? 0 : ws.count;
  const int room = 4 * std::max({L, P, M}) * std::max({L, P, M});
  Film f{Block(2 * P, 2 * P), Block(2 * std::max(M, 1), 2 * P)};
  f.Racc.v.resize(room);
  f.Tacc.v.resize(room);
  if (conductor) {
    IDENTRAYCOEF(P, 0, f.Racc.data(), nullptr);
  } else {
    const auto bf = bottom.betas(bottom.above, wf), bs = bottom.betas(bottom.below, ws);
    const InterfaceOrders orders{0, {}, bottom.alpha, bottom.gamma, wf, ws, bf.data(), bs.data()};
    EXPECT_EQ(PLANERAYCOEF(true, orders, bottom.kappa2, bottom.materials(), f.Racc.data(), f.Tacc.data()), 0);
  }
  InterfaceBlocks b = flat_blocks(top, wc, wf);
  b.R.v.resize(room);
  b.Rp.v.resize(room);
  std::vector<cplx> X(room), Y(room);
  std::vector<int32_t> ipiv(2 * P);
  const auto bf = top.betas(top.below, wf);
  const int st =
      compose_layer(L, P, M, top.gamma, h, bf.data(),
                    LayerBlocks{b.R.data(), b.T.data(), b.Tp.data(), b.Rp.data(), f.Racc.data(), f.Tacc.data()},
                    LayerScratch{X.data(), Y.data(), ipiv.data()}, unit);
  if (status != nullptr) *status = st;
  f.Racc.rows = f.Racc.cols = 2 * L;
  f.Racc.v.resize(4 * L * L);
  f.Tacc.rows = 2 * M, f.Tacc.cols = 2 * L;
  f.Tacc.v.resize(4 * M * L);
  for (int i = 0; i < 4 * L * L; ++i) EXPECT_EQ(b.R.v[i], f.Racc.v[i]);  // R_acc is a copy of the new R
  return f;
}

TEST(LayerRecursion, TwoFlatInterfacesGiveTheAiryFormula) {
  const Medium air{1.0, 1.0}, substrate{2.1, 1.0};
  const OrderWindow wc = window(-2, 1), wf = window(-3, 2), ws = window(-1, 1);
  for (const Medium film : {Medium{2.9, 1.2}, Medium{cplx(2.4, 0.7), 1.0}}) {
    for (double h : {0.0, 0.37, 2.9}) {
      for (bool conductor : {false, true}) {
        const double alpha = 0.31, kappa2 = 1.4 * 1.4;
        const Config top{kappa2, alpha, 0, air, film, air}, bottom{kappa2, alpha, 0, film, substrate, air};
        SCOPED_TRACE(testing::Message() << "film " << film.eps << " h " << h << " conductor " << conductor);
        const Film f = compose_film(top, bottom, wc, wf, ws, h, conductor);
        Block wantR(2 * wc.count, 2 * wc.count), wantT(2 * ws.count, 2 * wc.count);
        for (int n = wc.first; n <= wc.last; ++n) {
          const cplx b1 = top.beta(air, n), b2 = top.beta(film, n), b3 = top.beta(substrate, n);
          const cplx ph = std::exp(cplx(0, 1) * b2 * h);
          const int k = n - wc.first + 1, ks = n - ws.first + 1;
          for (int pol = 0; pol < 2; ++pol) {
            // TE: mu weighs the derivatives; TM: eps. A conductor reflects E_z with -1, H_z with +1.
            const cplx f1 = pol == 0 ? air.mu : air.eps, f2 = pol == 0 ? film.mu : film.eps;
            const cplx f3 = pol == 0 ? substrate.mu : substrate.eps;
            const cplx r12 = fresnel(b1, f1, b2, f2), r23 = conductor ? cplx(pol == 0 ? -1 : 1) : fresnel(b2, f2, b3, f3);
            const cplx t12 = 1.0 + r12, t23 = 1.0 + r23;
            const cplx den = 1.0 + r12 * r23 * ph * ph;
            wantR(pol * wc.count + k, pol * wc.count + k) = (r12 + r23 * ph * ph) / den;
            if (!conductor && ks >= 1 && ks <= ws.count)
              wantT(pol * ws.count + ks, pol * wc.count + k) = t12 * t23 * ph / den;
          }
        }
        EXPECT_LT(max_diff(f.Racc, wantR), 1e-12);
        if (!conductor) {
          EXPECT_LT(max_diff(f.Tacc, wantT), 1e-12);
        }
      }
    }
  }
}

TEST(LayerRecursion, ConicalFilmConservesEnergy) {
  const Medium air{1.0, 1.0}, film{2.9, 1.2}, substrate{2.1, 1.1};
  const OrderWindow w = window(-2, 2);
  const double kappa2 = 1.6 * 1.6, alpha = 0.22, gamma = 0.45, h = 1.3;
  const Config top{kappa2, alpha, gamma, air, film, air}, bottom{kappa2, alpha, gamma, film, substrate, air};
  const Film f = compose_film(top, bottom, w, w, w, h, false);
  for (int k = 1; k <= w.count; ++k) {
    const cplx b0 = top.beta(air, w.first + k - 1);
    if (b0.real() <= 0) continue;
    for (const auto& [a1, a2] : {std::pair{cplx(1), cplx(0)}, std::pair{cplx(0), cplx(1)}, std::pair{cplx(1), cplx(0, 2)}}) {
      const double in = flux(top, air, b0, a1, a2);
      EXPECT_NEAR(outgoing_flux(bottom, f.Racc, air, w, f.Tacc, substrate, w, w.count, k, a1, a2) / in, 1.0, 1e-12);
    }
  }
}

TEST(LayerRecursion, SingularLayerAndCancellationAreStatuses) {
  // A perfect mirror below (R_acc = 1 on E_z... made I) and an interface
  // whose R' is I with no phase: I - R' R_acc = 0.
  const int L = 1, P = 1, M = 0;
  std::vector<cplx> R(4), T(4), Tp(4), Rp(4), Racc(4), X(4), Y(4);
  for (int i : {0, 3}) Rp[i] = Racc[i] = 1.0;
  std::vector<int32_t> ipiv(2);
  const cplx beta(1.0);
  const LayerBlocks blocks{R.data(), T.data(), Tp.data(), Rp.data(), Racc.data(), nullptr};
  const LayerScratch scratch{X.data(), Y.data(), ipiv.data()};
  EXPECT_EQ(compose_layer(L, P, M, 0.0, 0.0, &beta, blocks, scratch, kOpenUnit), status::kLayerSingular);
  for (int i : {0, 3}) Rp[i] = 0.5;
  EXPECT_EQ(compose_layer(L, P, M, 0.0, 0.0, &beta, blocks, scratch, kClosedUnit), status::kCancelled);
}

TEST(LayerRecursion, PhaseOfEvanescentOrdersAndClassicalQuarters) {
  // One row pair per order: propagating beta is a pure phase, evanescent
  // beta damps by exp(-h Im beta); classical mounting leaves the coupling
  // quarters as they are.
  const int P = 2, Q = 1;
  const cplx beta[2] = {cplx(0.8, 0), cplx(0, 1.5)};
  const double h = 0.7;
  for (double s : {0.0, 0.3}) {
    Block A(4, 2, cplx(1.0));
    LAYERPHASE(P, Q, s, h, beta, A.data());
    const cplx c1 = std::exp(cplx(0, 0.8 * h)), c2 = std::exp(-1.5 * h);
    EXPECT_NEAR(std::abs(A(1, 1) - c1), 0, 1e-15);
    EXPECT_NEAR(std::abs(A(2, 1) - c2), 0, 1e-15);
    EXPECT_NEAR(std::abs(A(3, 2) - c1), 0, 1e-15);
    EXPECT_NEAR(std::abs(A(4, 2) - c2), 0, 1e-15);
    const cplx off = s == 0 ? cplx(1.0) : c1;
    EXPECT_NEAR(std::abs(A(3, 1) - off), 0, 1e-15);
    EXPECT_NEAR(std::abs(A(1, 2) - off), 0, 1e-15);
  }
}

// ------------------------------------------------------------ curved chain

// The flat line y = c in blocks of the flat interface at y = 0: heights
// shift the phases of the incident and outgoing waves of every order.
InterfaceBlocks shifted(const Config& cf, const InterfaceBlocks& b, const OrderWindow& wa, const OrderWindow& wb,
                        double c) {
  InterfaceBlocks s = b;
  const cplx I(0, 1);
  auto fa = [&](int p, double sign) { return std::exp(sign * I * cf.beta(cf.above, wa.first + p - 1) * c); };
  auto fb = [&](int p, double sign) { return std::exp(sign * I * cf.beta(cf.below, wb.first + p - 1) * c); };
  auto scale = [](Block& B, int P, int Q, auto out, auto in) {
    for (int i = 1; i <= 2 * P; ++i)
      for (int j = 1; j <= 2 * Q; ++j) B(i, j) *= out((i - 1) % P + 1) * in((j - 1) % Q + 1);
  };
  const int Ma = wa.count, Mb = wb.count;
  scale(s.R, Ma, Ma, [&](int p) { return fa(p, -1); }, [&](int k) { return fa(k, -1); });
  scale(s.T, Mb, Ma, [&](int p) { return fb(p, 1); }, [&](int k) { return fa(k, -1); });
  scale(s.Tp, Ma, Mb, [&](int p) { return fa(p, -1); }, [&](int k) { return fb(k, 1); });
  scale(s.Rp, Mb, Mb, [&](int p) { return fb(p, 1); }, [&](int k) { return fb(k, 1); });
  return s;
}

double max_block_diff(const InterfaceBlocks& a, const InterfaceBlocks& b) {
  return std::max({max_diff(a.R, b.R), max_diff(a.T, b.T), max_diff(a.Tp, b.Tp), max_diff(a.Rp, b.Rp)});
}

TEST(CurvedChain, FlatLineAsNodeTableGivesTheFlatBlocks) {
  const Medium air{1.0, 1.0}, glass{2.25, 1.0}, magnetic{1.8, 1.3}, lossy{cplx(3.1, 0.6), 1.0};
  struct Case {
    double alpha, gamma, c;
    Medium above, below;
  };
  const OrderWindow wa = window(-2, 2), wb = window(-1, 2);
  for (const Case& cs : {Case{0.0, 0.0, 0.0, air, glass}, Case{0.37, 0.0, 0.8, glass, magnetic},
                        Case{1.29, 0.0, -0.5, air, lossy}, Case{0.37, 0.4, 0.0, air, glass},
                        Case{-0.21, 0.6, 0.45, magnetic, glass}}) {
    const Config cf{1.3 * 1.3, cs.alpha, cs.gamma, cs.above, cs.below, air};
    SCOPED_TRACE(testing::Message() << "alpha " << cs.alpha << " gamma " << cs.gamma << " c " << cs.c);
    const InterfaceBlocks want = shifted(cf, flat_blocks(cf, wa, wb), wa, wb, cs.c);
    std::vector<double> errors;
    for (int N : {16, 32, 64}) {
      const InterfaceBlocks got = curved_blocks(cf, wa, wb, sine_nodes(N, cs.c, 0.0), N);
      errors.push_back(max_block_diff(got, want));
      if (cs.gamma == 0) {  // classical: coupling quarters are exact zeros
        for (int i = 1; i <= wa.count; ++i)
          for (int j = 1; j <= wa.count; ++j) EXPECT_EQ(got.R(wa.count + i, j), cplx(0.0));
        for (int i = 1; i <= wb.count; ++i)
          for (int j = 1; j <= wa.count; ++j) EXPECT_EQ(got.T(i, wa.count + j), cplx(0.0));
      }
    }
    std::printf("flat line alpha %.2f gamma %.2f c %.2f: errors %.2e %.2e %.2e\n", cs.alpha, cs.gamma, cs.c, errors[0],
                errors[1], errors[2]);
    // Each doubling gains at least the factor 8 of a third-order rule (the
    // fills' log factors make it far more on a smooth line).
    EXPECT_GT(errors[0] / errors[1], 6.0);
    EXPECT_GT(errors[1] / errors[2], 6.0);
    EXPECT_LT(errors[2], 2.5e-3);
  }
}

TEST(CurvedChain, SinusoidalProfileConservesEnergy) {
  const Medium air{1.0, 1.0}, glass{2.25, 1.0}, magnetic{1.8, 1.3};
  const OrderWindow w = window(-4, 4);
  for (const double gamma : {0.0, 0.5}) {
    const Config cf{1.9 * 1.9, 0.23, gamma, air, gamma == 0 ? glass : magnetic, air};
    std::vector<double> errors;
    for (int N : {24, 48, 96}) {
      const InterfaceBlocks b = curved_blocks(cf, w, w, sine_nodes(N, 0.2, 0.35), N);
      double err = 0;
      for (int k = 1; k <= w.count; ++k) {
        const int n = w.first + k - 1;
        for (const auto& [a1, a2] : {std::pair{cplx(1), cplx(0)}, std::pair{cplx(0), cplx(1)}, std::pair{cplx(1), cplx(0, 1)}}) {
          if (gamma == 0 && a1 != 0.0 && a2 != 0.0) continue;
          const cplx ba = cf.beta(cf.above, n), bb = cf.beta(cf.below, n);
          if (ba.real() > 0)
            err = std::max(err, std::abs(outgoing_flux(cf, b.R, cf.above, w, b.T, cf.below, w, w.count, k, a1, a2) /
                                             flux(cf, cf.above, ba, a1, a2) - 1));
          if (bb.real() > 0)
            err = std::max(err, std::abs(outgoing_flux(cf, b.Tp, cf.above, w, b.Rp, cf.below, w, w.count, k, a1, a2) /
                                             flux(cf, cf.below, bb, a1, a2) - 1));
        }
      }
      errors.push_back(err);
    }
    std::printf("sinusoid gamma %.2f: energy errors %.2e %.2e %.2e\n", gamma, errors[0], errors[1], errors[2]);
    EXPECT_GT(errors[0] / errors[1], 6.0);
    EXPECT_GT(errors[1] / errors[2], 6.0);
    EXPECT_LT(errors[2], 1e-4);
  }
}

TEST(CurvedChain, BlockedProductsMatchWholeProducts) {
  // More orders than nodes, and scratch at the minimum: many column and
  // order blocks in RHTRANS and PROFRAYCOEF against one block each.
  const Medium air{1.0, 1.0}, glass{2.25, 1.0};
  const OrderWindow wa = window(-9, 8), wb = window(-7, 9);
  for (double gamma : {0.0, 0.3}) {
    const Config cf{1.2 * 1.2, 0.17, gamma, air, glass, air};
    const int N = 12;
    const auto nodes = sine_nodes(N, 0.1, 0.3);
    const InterfaceBlocks small = curved_blocks(cf, wa, wb, nodes, N, 0.0);
    const InterfaceBlocks large = curved_blocks(cf, wa, wb, nodes, N, 40.0);
    EXPECT_LT(max_block_diff(small, large), 1e-13);
  }
}

// ------------------------------------------------------------ solves

// A well-conditioned 2N x 2N system with a chosen singular S22 if asked.
Block test_system(int N, bool singular22) {
  Block S(2 * N, 2 * N);
  for (int i = 1; i <= 2 * N; ++i)
    for (int j = 1; j <= 2 * N; ++j) S(i, j) = cplx(std::sin(1.3 * i + 0.7 * j), std::cos(0.4 * i * j)) * 0.2;
  for (int i = 1; i <= 2 * N; ++i) S(i, i) += 3.0;
  if (singular22)
    for (int i = N + 1; i <= 2 * N; ++i) S(i, 2 * N) = 0.0, S(2 * N, i) = 0.0;
  return S;
}

Block test_rhs(int N, int M, double seed) {
  Block B(2 * N, 2 * M);
  for (int i = 1; i <= 2 * N; ++i)
    for (int j = 1; j <= 2 * M; ++j) B(i, j) = cplx(std::cos(seed * i + j), std::sin(i - seed * j));
  return B;
}

TEST(InterfaceSolves, ReuseEqualsFreshSolveInBothMountings) {
  const int N = 7, M1 = 3, M2 = 2;
  for (double gamma : {0.0, 0.4}) {
    Block S = test_system(N, false), B1 = test_rhs(N, M1, 0.3), B2 = test_rhs(N, M2, 0.9);
    const Block S0 = S, B1_0 = B1, B2_0 = B2;
    std::vector<int32_t> ipiv(2 * N);
    ASSERT_EQ(SOLVESYS(true, false, N, M1, M2, ipiv.data(), gamma, S.data(), B1.data(), B2.data(), kOpenUnit), 0);
    // Residual of the solved blocks against the original system.
    auto residual = [&](const Block& X, const Block& B, int M) {
      double r = 0;
      for (int j = 1; j <= 2 * M; ++j)
        for (int i = 1; i <= 2 * N; ++i) {
          const bool upper = i <= N, first = j <= M;
          if (gamma == 0 && upper != first) continue;  // untouched quarters
          cplx s = 0;
          for (int l = 1; l <= 2 * N; ++l)
            if (gamma != 0 || (l <= N) == upper) s += S0(i, l) * X(l, j);
          r = std::max(r, std::abs(s - B(i, j)));
        }
      return r;
    };
    EXPECT_LT(residual(B1, B1_0, M1), 1e-13);
    EXPECT_LT(residual(B2, B2_0, M2), 1e-13);
    Block R1 = B1_0, R2 = B2_0;
    ASSERT_EQ(SOLVESYS(true, true, N, M1, M2, ipiv.data(), gamma, S.data(), R1.data(), R2.data(), kOpenUnit), 0);
    EXPECT_LT(max_diff(R1, B1), 1e-15);
    EXPECT_LT(max_diff(R2, B2), 1e-15);
    if (gamma == 0) {  // the quarters of the other polarisation are left as they were
      for (int j = 1; j <= M1; ++j) EXPECT_EQ(B1(N + 1, j), B1_0(N + 1, j));
    }
  }
}

TEST(InterfaceSolves, SingularSecondPolarisationAndCancellation) {
  const int N = 5, M = 2;
  std::vector<int32_t> ipiv(2 * N);
  {
    Block S = test_system(N, true), B = test_rhs(N, M, 0.5);
    const Block S0 = test_system(N, true), B0 = B;
    const int info = SOLVESYS(false, false, N, M, 0, ipiv.data(), 0.0, S.data(), B.data(), nullptr, kOpenUnit);
    EXPECT_GT(info, 0);
    cplx s = 0;  // the first polarisation is solved nonetheless
    for (int l = 1; l <= N; ++l) s += S0(2, l) * B(l, 1);
    EXPECT_NEAR(std::abs(s - B0(2, 1)), 0, 1e-13);
  }
  {
    Block S = test_system(N, false), B = test_rhs(N, M, 0.5);
    const Block B0 = B;
    EXPECT_EQ(SOLVESYS(false, false, N, M, 0, ipiv.data(), 0.0, S.data(), B.data(), nullptr, kClosedUnit),
              status::kCancelled);
    EXPECT_NE(B(1, 1), B0(1, 1));                  // first polarisation solved
    EXPECT_EQ(B(N + 1, M + 1), B0(N + 1, M + 1));  // second left unsolved
  }
}

// ------------------------------------------------------------ checks

TEST(SolverChecks, DiscretisationBoundsAndPerfectConductors) {
  struct Case {
    int n;
    double kappa2, alpha;
    cplx qu, ql;
    int pcu, pcl, want;
  };
  // alpha = 0: x = 1; q = 9, kappa2 = 1: the propagating bound is 4.
  for (const Case& c : {Case{4, 1, 0, 9.0, 1.0, 0, 0, 0},           // n equal to the bound passes
                       Case{3, 1, 0, 9.0, 1.0, 0, 0, -1},          // below it the upper medium fails
                       Case{3, 1, 0, 9.0, 16.0, 1, 0, -2},         // upper conductor skipped, lower fails
                       Case{3, 1, 0, 9.0, 16.0, 1, 1, 0},          // both conductors: nothing tested
                       Case{4, 1, 0, 1.0, 16.0, 0, 0, -2},         // lower: 4 < 1 + 4
                       Case{2, 1, 0, -9.0, 1.0, 0, 0, 0},          // evanescent: only 2n = 4 >= 1 + 3
                       Case{2, 1, 0, cplx(-15.9, 4), 1.0, 0, 0, -1},  // modulus 16.4: 4 < 1 + 4.05
                       Case{5, 1, -0.5, 9.0, 1.0, 0, 0, 0},        // x = 1.5: 5 >= 4.5
                       Case{4, 1, 0.5, 9.0, 1.0, 0, 0, -1}}) {
    EXPECT_EQ(DISCRCHECK(c.n, c.kappa2, c.alpha, c.qu, c.ql, c.pcu, c.pcl), c.want) << c.n << " " << c.qu;
  }
}

TEST(SolverChecks, SameLayerUpToTranslation) {
  const int n = 6;
  std::vector<double> prev(2 * n), next(7 * n);
  for (int i = 0; i < n; ++i) prev[i] = std::cos(i), prev[n + i] = std::sin(2.0 * i);
  const double tol = 1e-12;
  auto place = [&](double dx, double dy) {
    for (int i = 0; i < n; ++i) next[i] = prev[i] + dx, next[n + i] = prev[n + i] + dy;
  };
  bool identical = true;
  place(0.3, -1.1);
  EXPECT_TRUE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5, 1.0, 1.0, tol));
  EXPECT_FALSE(identical);
  place(0, 0);
  EXPECT_TRUE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5, 1.0, 1.0, tol));
  EXPECT_TRUE(identical);
  EXPECT_FALSE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5 + 1e-9, 1.0, 1.0, tol));
  EXPECT_FALSE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5, 1.0, cplx(1.0, 1e-9), tol));
  place(0.3, 0.2);
  next[n + 4] += 1e-9;  // one node moved off the translation
  EXPECT_FALSE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5, 1.0, 1.0, tol));
  EXPECT_FALSE(identical);
  place(0, 0);
  next[3] = std::nan("");
  EXPECT_FALSE(SAMELAYER(identical, n, next.data(), prev.data(), 1.5, 1.5, 1.0, 1.0, tol));
}

TEST(SolverChecks, CancelCheckFollowsTheScratchUnit) {
  const int unit = 15;
  ASSERT_EQ(units().open(unit, "", OpenStatus::Scratch), 0);
  int status = 0;
  EXPECT_EQ(CANCELCHECK(status, unit), 0);
  status = 42;
  EXPECT_EQ(CANCELCHECK(status, unit), 42);
  EXPECT_EQ(status, 42);
  units().close(unit);
  status = 0;
  EXPECT_EQ(CANCELCHECK(status, unit), status::kCancelled);
  EXPECT_EQ(status, status::kCancelled);
}

}  // namespace
}  // namespace grating
