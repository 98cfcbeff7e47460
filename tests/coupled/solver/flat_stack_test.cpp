// Flat interfaces through the coupled solver's blocks, in the order the
// multilayer solver chains them (flat_chain.hpp): one plane interface
// reproduces the Fresnel coefficients, a film between two plane profiles
// the Airy sums, and in conical mounting every incident column leaves the
// stack with all its power.
#include <gtest/gtest.h>

#include "tests/coupled/solver/scratch_unit.hpp"

#include <cmath>
#include <vector>

#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "tests/coupled/solver/flat_chain.hpp"

namespace grating::coupled {
namespace {

using testing::FlatStackInput;
using testing::FlatStackOutput;
using testing::solve_flat_stack;

using testing::ScratchOpen;

const double kKappa2 = std::pow(1000.0 / 632.8, 2);

// The Fresnel reflection from medium a (above) into b for the field along
// the grooves: TE with weights 1, TM with the permittivities.
cplx fresnel(cplx ba, cplx bb, cplx wa, cplx wb) { return (wb * ba - wa * bb) / (wb * ba + wa * bb); }

FlatStackInput classical_input(int n, double theta, cplx eps_c, cplx eps_f, cplx eps_s, double film, double y0) {
  FlatStackInput in;
  in.n = n;
  in.kappa2 = kKappa2;
  in.alpha = std::sin(theta) * std::sqrt(kKappa2 * eps_c.real());
  in.eps_c = eps_c;
  in.eps_f = eps_f;
  in.eps_s = eps_s;
  in.film = film;
  in.y0 = y0;
  return in;
}

// Checks order 0 of a classical stack against the reflection r (TE, TM) at
// the top profile and, for a transparent substrate, the energy balance;
// every other order and the cross blocks carry nothing.
void expect_classical(const FlatStackInput& in, const FlatStackOutput& out, cplx rte, cplx rtm) {
  ASSERT_EQ(out.status, 0);
  ASSERT_EQ(out.info, 0);
  const int B = out.top.count, i0 = -out.top.first;
  const cplx phase = std::exp(cplx(0, -2 * out.b0 * (in.y0 + in.film)));
  EXPECT_LT(std::abs(out.R[i0] - rte * phase), 1e-12);
  EXPECT_LT(std::abs(out.R[3 * B + i0] - rtm * phase), 1e-12);
  for (int i = 0; i < B; ++i) {
    EXPECT_LT(std::abs(out.R[B + i]) + std::abs(out.R[2 * B + i]), 1e-12);
    if (i != i0) {
      EXPECT_LT(std::abs(out.R[i]) + std::abs(out.R[3 * B + i]), 1e-12);
    }
  }
  if (in.eps_s.imag() != 0 || in.eps_f.imag() != 0) return;
  const int Bb = out.bottom.count, j0 = -out.bottom.first;
  const double bs = std::sqrt(in.kappa2 * in.eps_s.real() - in.alpha * in.alpha);
  EXPECT_NEAR(std::norm(out.R[i0]) + bs / out.b0 * std::norm(out.T[j0]), 1.0, 1e-12);
  EXPECT_NEAR(std::norm(out.R[3 * B + i0]) +
                  (bs / in.eps_s.real()) / (out.b0 / in.eps_c.real()) * std::norm(out.T[3 * Bb + j0]),
              1.0, 1e-12);
}

// One flat interface y = y0: r e^{-2 i b0 y0} in block 1 (TE) and block 4
// (TM); a transparent substrate transmits 1 + r (E_z in TE, H_z in TM)
// with the phase e^{i (bs - b0) y0}.
TEST(FlatStack, SingleInterfaceGivesFresnel) {
  ScratchOpen scratch;
  struct Case {
    int n;
    double theta;
    cplx eps_c, eps_s;
    double y0;
  } cases[] = {
      {16, 0.3, 1.0, 2.25, 0.37}, {15, 0.0, 1.0, 2.25, -0.2},       {24, 1.2, 1.0, 4.0, 0.0},
      {12, 0.5, 1.69, 1.0, 0.1},  {20, 0.4, 1.0, {2.25, 0.8}, 0.25},
  };
  for (const Case& f : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " theta=" << f.theta << " eps_s=" << f.eps_s);
    const FlatStackInput in = classical_input(f.n, f.theta, f.eps_c, 1.0, f.eps_s, 0.0, f.y0);
    const FlatStackOutput out = solve_flat_stack(in);
    const double b0 = out.b0;
    const cplx bs = std::sqrt(kKappa2 * f.eps_s - in.alpha * in.alpha);
    const cplx rte = fresnel(b0, bs, 1.0, 1.0), rtm = fresnel(b0, bs, f.eps_c, f.eps_s);
    expect_classical(in, out, rte, rtm);
    if (f.eps_s.imag() != 0) continue;
    const cplx tphase = std::exp(cplx(0, (bs.real() - b0) * f.y0));
    const int Bb = out.bottom.count, j0 = -out.bottom.first;
    EXPECT_LT(std::abs(out.T[j0] - (1.0 + rte) * tphase), 1e-12);
    EXPECT_LT(std::abs(out.T[3 * Bb + j0] - (1.0 + rtm) * tphase), 1e-12);
  }
}

// A film of thickness h: r = (r01 + r12 e^{2 i bf h}) / (1 + r01 r12 e^{2 i
// bf h}) per polarisation at the top profile.
TEST(FlatStack, FilmGivesAiry) {
  ScratchOpen scratch;
  struct Case {
    int n;
    double theta, h;
    cplx eps_c, eps_f, eps_s;
  } cases[] = {
      {16, 0.3, 0.8, 1.0, 2.25, 1.5},
      {15, 0.0, 1.7, 1.0, 1.44, 2.25},
      {20, 0.6, 0.35, 1.0, 4.0, 2.25},
      {12, 0.2, 1.1, 1.0, {2.25, 0.4}, 1.5},
  };
  for (const Case& f : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " theta=" << f.theta << " h=" << f.h);
    const FlatStackInput in = classical_input(f.n, f.theta, f.eps_c, f.eps_f, f.eps_s, f.h, -0.3);
    const FlatStackOutput out = solve_flat_stack(in);
    const cplx bc = out.b0, bf = std::sqrt(kKappa2 * f.eps_f - in.alpha * in.alpha),
               bs = std::sqrt(kKappa2 * f.eps_s - in.alpha * in.alpha);
    const cplx e = std::exp(cplx(0, 2) * bf * f.h);
    const cplx te01 = fresnel(bc, bf, 1.0, 1.0), te12 = fresnel(bf, bs, 1.0, 1.0);
    const cplx tm01 = fresnel(bc, bf, f.eps_c, f.eps_f), tm12 = fresnel(bf, bs, f.eps_f, f.eps_s);
    expect_classical(in, out, (te01 + te12 * e) / (1.0 + te01 * te12 * e),
                     (tm01 + tm12 * e) / (1.0 + tm01 * tm12 * e));
  }
}

// Conical mounting (azimuth phi, gamma = sin(phi) n_c): the two field
// components along the grooves couple at every interface. The y flux of an
// order is (beta / K) (eps |E_z|^2 + mu |H_z|^2), K = k^2 - gamma^2; each
// incident column (E_z alone, H_z alone) must leave with all its power, and
// the cross components must really be excited.
TEST(FlatStack, ConicalInterfaceAndFilmConserveEnergy) {
  ScratchOpen scratch;
  struct Case {
    int n;
    double theta, phi, h;
    double eps_c, eps_f, eps_s;
  } cases[] = {
      {16, 0.3, 0.4, 0.0, 1.0, 1.0, 2.25},
      {15, 0.2, 0.7, 0.9, 1.0, 2.25, 1.5},
      {12, 0.25, 0.5, 0.6, 1.0, 4.0, 2.25},
  };
  for (const Case& f : cases) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " phi=" << f.phi << " h=" << f.h);
    FlatStackInput in;
    in.n = f.n;
    in.classical = false;
    in.kappa2 = kKappa2;
    in.gamma = std::sin(f.phi) * std::sqrt(f.eps_c);
    in.alpha = std::sqrt(f.eps_c) * std::sin(f.theta) * std::cos(f.phi) * std::sqrt(kKappa2);
    in.eps_c = f.eps_c;
    in.eps_f = f.eps_f;
    in.eps_s = f.eps_s;
    in.film = f.h;
    const FlatStackOutput out = solve_flat_stack(in);
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.info, 0);
    auto K = [&](double eps) { return eps - in.gamma * in.gamma; };
    auto flux = [&](double eps, double beta, cplx E, cplx H) {
      return beta / K(eps) * (eps * std::norm(E) + std::norm(H));
    };
    auto beta = [&](double eps, int m) {
      const double t = in.alpha + m;
      return std::sqrt(kKappa2 * K(eps) - t * t);
    };
    const int Bt = out.top.count, Bb = out.bottom.count;
    for (int column = 0; column < 2; ++column) {
      const double incident = column == 0 ? flux(f.eps_c, out.b0, 1.0, 0.0) : flux(f.eps_c, out.b0, 0.0, 1.0);
      double leaving = 0;
      for (int i = 0; i < Bt; ++i)
        leaving += flux(f.eps_c, beta(f.eps_c, out.top.first + i), out.R[2 * column * Bt + i],
                        out.R[(2 * column + 1) * Bt + i]);
      for (int i = 0; i < Bb; ++i)
        leaving += flux(f.eps_s, beta(f.eps_s, out.bottom.first + i), out.T[2 * column * Bb + i],
                        out.T[(2 * column + 1) * Bb + i]);
      EXPECT_NEAR(leaving / incident, 1.0, 1e-12) << "column " << column + 1;
      EXPECT_GT(std::abs(out.R[(column == 0 ? 1 : 2) * Bt - out.top.first]), 1e-4) << "column " << column + 1;
    }
  }
}

// The statuses of the flat drivers: a pool slot that cannot take the
// coupling block is refused (110) and nothing is read past it; with the
// scratch unit closed every driver reports the cancellation (300).
TEST(FlatDrivers, PoolAndCancellationStatuses) {
  const int n = 8;
  const std::size_t b = 4 * n * n;
  std::vector<cplx> B38(b), B39(b, cplx(0.2, 0.1)), B40(b, cplx(-0.3, 0.2)), B41(b), B42(b), X1(2 * n), X2(2 * n),
      W1(3 * n), W2(3 * n + 8);
  std::vector<int> ipiv(2 * n);
  const FlatMedium layer{kKappa2, 2.25, 0.2, {}};
  int status = 0, info = 0;
  {
    ScratchOpen scratch;
    VectorPool small(2);  // slot 1 never allocated, slot 3 beyond the table
    for (int slot : {1, 3}) {
      PQOP_FLAT(true, FlatPair{n, n, 0.0, 0.5}, slot, small, layer,
                {.B38 = B38.data(), .B41 = B41.data(), .B42 = B42.data()}, {W1.data(), W2.data()}, status);
      EXPECT_EQ(status, status::kQuelSolverNoMemory) << slot;
    }
  }
  // No scratch unit: cancelled.
  VectorPool pool(3);
  PQOP_FLAT(true, FlatPair{n, n, 0.0, 0.5}, 3, pool, layer, {.B38 = B38.data(), .B41 = B41.data(), .B42 = B42.data()},
            {W1.data(), W2.data()}, status);
  EXPECT_EQ(status, status::kCancelled);
  EXPECT_EQ(pool.slot(3).size, 0);  // nothing was put into the pool
  FLATOP(false, n, layer, Coupling{}, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()},
         {X1.data(), X2.data()}, ipiv.data(), info);
  EXPECT_EQ(info, status::kCancelled);
  SINGLELAYEROP_FLAT(true, n, layer, B39.data(), B40.data(), B41.data(), B42.data(), status);
  EXPECT_EQ(status, status::kCancelled);
  TWOPROFOP_FLAT(true, n, layer, Coupling{}, {B38.data(), B39.data(), B40.data(), B41.data(), B42.data()}, status);
  EXPECT_EQ(status, status::kCancelled);
}

}  // namespace
}  // namespace grating::coupled
