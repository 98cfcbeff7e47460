// Flat interfaces through the coupled solver's blocks, in the order the
// multilayer solver chains them: one plane interface reproduces the Fresnel
// coefficients; a film between two plane profiles (its coupling through the
// layer, the elimination of the profile below, the single-layer operator
// and the back-substitution of the densities) reproduces the Airy sums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/units.hpp"
#include "coupled/solver/flat_drivers.hpp"
#include "common/lapack.hpp"
#include "coupled/solver/rayleigh_coefficients.hpp"

namespace grating::coupled {
namespace {

struct ScratchOpen {
  ScratchOpen() { EXPECT_EQ(units().open(15, "", OpenStatus::Scratch), 0); }
  ~ScratchOpen() { units().close(15, CloseStatus::Delete); }
};

// One flat interface y = y0 between the cover (eps_c) and the substrate
// (eps_s), classical mounting, non-magnetic media: the reflected order 0
// carries r e^{-2 i beta0 y0} in block 1 (TE, r = (b0 - bs)/(b0 + bs)) and
// block 4 (TM, r = (eps_s b0 - eps_c bs)/(eps_s b0 + eps_c bs)); a
// transparent substrate transmits 1 + r (E_z in TE, H_z in TM) with the
// phase e^{i (bs - b0) y0}, and the energy balances close.
struct FresnelCase {
  int n;
  double theta;  // radians
  cplx eps_c, eps_s;
  double y0;
};
const FresnelCase kFresnel[] = {
    {16, 0.3, 1.0, 2.25, 0.37},  {15, 0.0, 1.0, 2.25, -0.2},     {24, 1.2, 1.0, 4.0, 0.0},
    {12, 0.5, 1.69, 1.0, 0.1},   {20, 0.4, 1.0, {2.25, 0.8}, 0.25},
};

TEST(FlatStack, SingleInterfaceGivesFresnel) {
  ScratchOpen scratch;
  const double kappa2 = std::pow(1000.0 / 632.8, 2);
  for (const FresnelCase& f : kFresnel) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " theta=" << f.theta << " eps_s=" << f.eps_s);
    const int n = f.n;
    const double alpha = std::sin(f.theta) * std::sqrt(kappa2 * f.eps_c.real());
    const FlatMedium cover{kappa2, f.eps_c, alpha, {}}, sub{kappa2, f.eps_s, alpha, {}};
    Coupling c;  // classical: K = eps, n^2 = eps, m = 1
    c.c1 = f.eps_c * f.eps_s / (f.eps_s * f.eps_c);
    c.c2 = f.eps_c / f.eps_s;
    const std::size_t b = 4 * n * n;
    std::vector<cplx> B38(b), B39(b), B40(b), B41(n * n), B42(b);
    ASSERT_EQ(BLOCKFILL(n, sub, B39.data(), B40.data(), B41.data(), B42.data()), 0);
    int status = 0;
    TWOPROFOP_FLAT(true, n, cover, c, B38.data(), B39.data(), B40.data(), B41.data(), B42.data(), status);
    ASSERT_EQ(status, 0);
    std::vector<double> table(7 * n, 0.0);
    for (int j = 0; j < n; ++j) {
      table[j] = 6.283185307179586 * j / n;
      table[n + j] = f.y0;
      table[2 * n + j] = 1.0;
    }
    const double b0 = std::sqrt(kappa2 * f.eps_c.real() - alpha * alpha);
    std::vector<cplx> w(4 * n);
    EXPCOLUMN(n, n, 1, b0, table.data(), w.data());
    std::vector<int> ipiv(2 * n);
    int info = 0;
    SOLVEPAIR(true, n, ipiv.data(), B38.data(), w.data(), info);
    ASSERT_EQ(info, 0);
    const OrderWindow top = order_window(kappa2, f.eps_c.real(), alpha, 0);
    std::vector<cplx> R(4 * top.count), D(8 * n), W(3 * n);
    RAYCOEF1(n, n, 1, 0, status, alpha, kappa2, c, f.eps_c.real(), table.data(), w.data(), B39.data(), B40.data(),
             R.data(), D.data(), W.data());
    ASSERT_EQ(status, 0);
    const cplx bs = std::sqrt(kappa2 * f.eps_s - alpha * alpha);
    const cplx rte = (b0 - bs) / (b0 + bs);
    const cplx rtm = (f.eps_s * b0 - f.eps_c * bs) / (f.eps_s * b0 + f.eps_c * bs);
    const cplx phase = std::exp(cplx(0, -2 * b0 * f.y0));
    const int i0 = -top.first;
    EXPECT_LT(std::abs(R[i0] - rte * phase), 1e-12);
    EXPECT_LT(std::abs(R[3 * top.count + i0] - rtm * phase), 1e-12);
    for (int i = 0; i < top.count; ++i) {  // other orders and the cross blocks: nothing
      EXPECT_LT(std::abs(R[top.count + i]) + std::abs(R[2 * top.count + i]), 1e-12);
      if (i != i0) {
        EXPECT_LT(std::abs(R[i]) + std::abs(R[3 * top.count + i]), 1e-12);
      }
    }
    if (f.eps_s.imag() != 0) continue;  // no transmitted orders
    const OrderWindow bot = order_window(kappa2, f.eps_s.real(), alpha, 0);
    std::vector<cplx> T(4 * bot.count), W2(n);
    RAYCOEF2(n, n, 1, 0, status, alpha, kappa2, f.eps_s.real(), table.data(), w.data(), T.data(), W2.data());
    ASSERT_EQ(status, 0);
    const int j0 = -bot.first;
    const cplx tphase = std::exp(cplx(0, (bs.real() - b0) * f.y0));
    EXPECT_LT(std::abs(T[j0] - (1.0 + rte) * tphase), 1e-12);
    EXPECT_LT(std::abs(T[3 * bot.count + j0] - (1.0 + rtm) * tphase), 1e-12);
    EXPECT_NEAR(std::norm(R[i0]) + bs.real() / b0 * std::norm(T[j0]), 1.0, 1e-13);
    EXPECT_NEAR(std::norm(R[3 * top.count + i0]) +
                    (bs.real() / f.eps_s.real()) / (b0 / f.eps_c.real()) * std::norm(T[3 * bot.count + j0]),
                1.0, 1e-13);
  }
}

// A film of thickness h (scaled units) on a substrate under the cover,
// classical mounting: r = (r01 + r12 e^{2 i bf h}) / (1 + r01 r12 e^{2 i bf
// h}) per polarisation at the top profile, and the transmitted order
// closes the energy balance.
struct FilmCase {
  int n;
  double theta, h;
  cplx eps_c, eps_f, eps_s;
};
const FilmCase kFilms[] = {
    {16, 0.3, 0.8, 1.0, 2.25, 1.5},
    {15, 0.0, 1.7, 1.0, 1.44, 2.25},
    {20, 0.6, 0.35, 1.0, 4.0, 2.25},
    {12, 0.2, 1.1, 1.0, {2.25, 0.4}, 1.5},
};

// The Fresnel reflection of an interface from medium a (above) to b
// (below), for the field along the grooves: TE with weights 1, TM with the
// permittivities.
cplx fresnel(cplx ba, cplx bb, cplx wa, cplx wb) { return (wb * ba - wa * bb) / (wb * ba + wa * bb); }

TEST(FlatStack, FilmGivesAiry) {
  ScratchOpen scratch;
  const double kappa2 = std::pow(1000.0 / 632.8, 2);
  for (const FilmCase& f : kFilms) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " theta=" << f.theta << " h=" << f.h);
    const int n = f.n, n2 = 2 * n;
    const double alpha = std::sin(f.theta) * std::sqrt(kappa2 * f.eps_c.real());
    const FlatMedium cover{kappa2, f.eps_c, alpha, {}}, film{kappa2, f.eps_f, alpha, {}},
        sub{kappa2, f.eps_s, alpha, {}};
    Coupling c1, c2;  // profiles 1 (substrate | film) and 2 (film | cover)
    c1.c2 = f.eps_f / f.eps_s;
    c2.c2 = f.eps_c / f.eps_f;
    const double y1 = 0.0, y2 = f.h;
    const std::size_t b = 4 * n * n;
    std::vector<cplx> B38(b), B39(b), B40(b), B41(b), B42(b), X1(2 * n), X2(2 * n), W1(3 * n),
        W2(std::max(3 * n, 2 * n + 8));
    std::vector<int> ipiv(n2);
    VectorPool pool(3);
    int status = 0, info = 0;
    ASSERT_EQ(BLOCKFILL(n, sub, B39.data(), B40.data(), B41.data(), B42.data()), 0);
    BLOCKSTORE(pool, n, B41.data(), B40.data(), status);
    ASSERT_EQ(status, 0);
    FLATOP(true, n, film, c1, B42.data(), B39.data(), B40.data(), B41.data(), X2.data(), B38.data(), X1.data(),
           ipiv.data(), info);
    ASSERT_EQ(info, 0);
    PQOP_FLAT(true, n, n, y1, y2, 3, pool, film, B38.data(), B41.data(), B42.data(), W1.data(), W2.data(), status);
    ASSERT_EQ(status, 0);
    pool_put(3, pool, 8LL * n * n, reinterpret_cast<const double*>(B38.data()));
    BLOCKELIM(true, n, n, status, c1, B38.data(), B39.data(), B40.data(), B41.data(), B42.data());
    ASSERT_EQ(status, 0);
    ASSERT_EQ(BLOCKUPDATE(true, n, n, 3, pool, B38.data(), B39.data(), B40.data()), 0);
    SINGLELAYEROP_FLAT(true, n, film, B39.data(), B40.data(), B41.data(), B42.data(), status);
    ASSERT_EQ(status, 0);
    TWOPROFOP_FLAT(true, n, cover, c2, B38.data(), B39.data(), B40.data(), B41.data(), B42.data(), status);
    ASSERT_EQ(status, 0);

    auto table_at = [&](double y) {
      std::vector<double> t(7 * n, 0.0);
      for (int j = 0; j < n; ++j) {
        t[j] = 6.283185307179586 * j / n;
        t[n + j] = y;
        t[2 * n + j] = 1.0;
      }
      return t;
    };
    const std::vector<double> top = table_at(y2), bottom = table_at(y1);
    const double b0 = std::sqrt(kappa2 * f.eps_c.real() - alpha * alpha);
    std::vector<cplx> w(4 * n), w1(4 * n), buf(b);
    EXPCOLUMN(n, n, 1, b0, top.data(), w.data());
    SOLVEPAIR(true, n, ipiv.data(), B38.data(), w.data(), info);
    ASSERT_EQ(info, 0);
    const OrderWindow wt = order_window(kappa2, f.eps_c.real(), alpha, 0);
    std::vector<cplx> R(4 * wt.count), D(8 * n), W(3 * n);
    RAYCOEF1(n, n, 1, 0, status, alpha, kappa2, c2, f.eps_c.real(), top.data(), w.data(), B39.data(), B40.data(),
             R.data(), D.data(), W.data());
    ASSERT_EQ(status, 0);

    const cplx bc = b0, bf = std::sqrt(kappa2 * f.eps_f - alpha * alpha), bs = std::sqrt(kappa2 * f.eps_s - alpha * alpha);
    const cplx e = std::exp(cplx(0, 2) * bf * f.h);
    const cplx te01 = fresnel(bc, bf, 1.0, 1.0), te12 = fresnel(bf, bs, 1.0, 1.0);
    const cplx tm01 = fresnel(bc, bf, f.eps_c, f.eps_f), tm12 = fresnel(bf, bs, f.eps_f, f.eps_s);
    const cplx rte = (te01 + te12 * e) / (1.0 + te01 * te12 * e), rtm = (tm01 + tm12 * e) / (1.0 + tm01 * tm12 * e);
    const cplx phase = std::exp(cplx(0, -2 * b0 * y2));
    const int i0 = -wt.first;
    EXPECT_LT(std::abs(R[i0] - rte * phase), 1e-12);
    EXPECT_LT(std::abs(R[3 * wt.count + i0] - rtm * phase), 1e-12);

    // Back to the lowest profile: its densities are X of profile 2 times
    // those of profile 2.
    pool_get(3, pool, 8LL * n * n, reinterpret_cast<double*>(buf.data()));
    const cplx one(1, 0), zero(0, 0);
    const int two = 2;
    zgemm_("N", "N", &n2, &two, &n2, &one, buf.data(), &n2, w.data(), &n2, &zero, w1.data(), &n2);
    if (f.eps_f.imag() != 0) continue;  // the absorbed part is not checked here
    const OrderWindow wb = order_window(kappa2, f.eps_s.real(), alpha, 0);
    std::vector<cplx> T(4 * wb.count), W3(n);
    RAYCOEF2(n, n, 1, 0, status, alpha, kappa2, f.eps_s.real(), bottom.data(), w1.data(), T.data(), W3.data());
    ASSERT_EQ(status, 0);
    const int j0 = -wb.first;
    EXPECT_NEAR(std::norm(R[i0]) + (bs.real() / b0) * std::norm(T[j0]), 1.0, 1e-12);
    EXPECT_NEAR(std::norm(R[3 * wt.count + i0]) +
                    (bs.real() / f.eps_s.real()) / (b0 / f.eps_c.real()) * std::norm(T[3 * wb.count + j0]),
                1.0, 1e-12);
  }
}

// Conical mounting (azimuth phi, gamma = sin(phi) n_c): the two field
// components along the grooves couple at every interface. Each incident
// column (E_z alone, H_z alone) must leave the stack with all its power:
// the y flux of an order is (beta / K) (eps |E_z|^2 + mu |H_z|^2), K = k^2 -
// gamma^2. Without the cross terms this fails at once; with them it closes
// to rounding, for one interface and for a film.
struct ConicalCase {
  int n;
  double theta, phi, h;  // h = 0: a single interface
  double eps_c, eps_f, eps_s;
};
const ConicalCase kConical[] = {
    {16, 0.3, 0.4, 0.0, 1.0, 1.0, 2.25},
    {15, 0.2, 0.7, 0.9, 1.0, 2.25, 1.5},
    {12, 0.25, 0.5, 0.6, 1.0, 4.0, 2.25},
};

TEST(FlatStack, ConicalInterfaceAndFilmConserveEnergy) {
  ScratchOpen scratch;
  const double kappa2 = std::pow(1000.0 / 632.8, 2);
  for (const ConicalCase& f : kConical) {
    SCOPED_TRACE(::testing::Message() << "n=" << f.n << " phi=" << f.phi << " h=" << f.h);
    const int n = f.n, n2 = 2 * n;
    const double Q = std::sin(f.phi), gamma = Q * std::sqrt(f.eps_c);
    const double alpha = std::sqrt(f.eps_c) * std::sin(f.theta) * std::cos(f.phi) * std::sqrt(kappa2);
    auto K = [&](double eps) { return eps - gamma * gamma; };
    auto medium = [&](double eps) { return FlatMedium{kappa2, K(eps), alpha, {}}; };
    // The coupling of a profile between lower medium L and upper medium U.
    auto coupling = [&](double epsL, double epsU) {
      const double KL = K(epsL), KU = K(epsU);
      Coupling c;
      c.c1 = KU * epsL / (KL * epsU);
      c.c2 = KU / KL;
      c.c3 = Q * f.eps_c * (1 - KU / KL) / epsU;
      c.c4 = Q * (1 - KU / KL);
      return c;
    };
    const bool film = f.h > 0;
    const double y_top = f.h;
    const std::size_t b = 4 * n * n;
    std::vector<cplx> B38(b), B39(b), B40(b), B41(b), B42(b), X1(2 * n), X2(2 * n), W1(3 * n),
        W2(std::max(3 * n, 2 * n + 8));
    std::vector<int> ipiv(n2);
    VectorPool pool(3);
    int status = 0, info = 0;
    const double eps_below_top = film ? f.eps_f : f.eps_s;
    ASSERT_EQ(BLOCKFILL(n, medium(f.eps_s), B39.data(), B40.data(), B41.data(), B42.data()), 0);
    BLOCKSTORE(pool, n, B41.data(), B40.data(), status);
    ASSERT_EQ(status, 0);
    if (film) {
      const Coupling c1 = coupling(f.eps_s, f.eps_f);
      FLATOP(false, n, medium(f.eps_f), c1, B42.data(), B39.data(), B40.data(), B41.data(), X2.data(), B38.data(),
             X1.data(), ipiv.data(), info);
      ASSERT_EQ(info, 0);
      PQOP_FLAT(false, n, n, 0.0, f.h, 3, pool, medium(f.eps_f), B38.data(), B41.data(), B42.data(), W1.data(),
                W2.data(), status);
      ASSERT_EQ(status, 0);
      pool_put(3, pool, 8LL * n * n, reinterpret_cast<const double*>(B38.data()));
      BLOCKELIM(false, n, n, status, c1, B38.data(), B39.data(), B40.data(), B41.data(), B42.data());
      ASSERT_EQ(BLOCKUPDATE(false, n, n, 3, pool, B38.data(), B39.data(), B40.data()), 0);
      SINGLELAYEROP_FLAT(false, n, medium(f.eps_f), B39.data(), B40.data(), B41.data(), B42.data(), status);
      ASSERT_EQ(status, 0);
    }
    const Coupling ctop = coupling(eps_below_top, f.eps_c);
    TWOPROFOP_FLAT(false, n, medium(f.eps_c), ctop, B38.data(), B39.data(), B40.data(), B41.data(), B42.data(),
                   status);
    ASSERT_EQ(status, 0);
    std::vector<double> top(7 * n, 0.0), bottom(7 * n, 0.0);
    for (int j = 0; j < n; ++j) {
      top[j] = bottom[j] = 6.283185307179586 * j / n;
      top[n + j] = y_top;
      top[2 * n + j] = bottom[2 * n + j] = 1.0;
    }
    const double b0 = std::sqrt(kappa2 * K(f.eps_c) - alpha * alpha);
    std::vector<cplx> w(4 * n), w1(4 * n), buf(b);
    EXPCOLUMN(n, n, 1, b0, top.data(), w.data());
    SOLVEPAIR(false, n, ipiv.data(), B38.data(), w.data(), info);
    ASSERT_EQ(info, 0);
    const OrderWindow wt = order_window(kappa2, K(f.eps_c), alpha, 0);
    std::vector<cplx> R(4 * wt.count), D(8 * n), W(3 * n);
    RAYCOEF1(n, n, 1, 0, status, alpha, kappa2, ctop, K(f.eps_c), top.data(), w.data(), B39.data(), B40.data(),
             R.data(), D.data(), W.data());
    ASSERT_EQ(status, 0);
    if (film) {
      pool_get(3, pool, 8LL * n * n, reinterpret_cast<double*>(buf.data()));
      const cplx one(1, 0), zero(0, 0);
      const int two = 2;
      zgemm_("N", "N", &n2, &two, &n2, &one, buf.data(), &n2, w.data(), &n2, &zero, w1.data(), &n2);
    } else {
      w1 = w;
    }
    const OrderWindow wb = order_window(kappa2, K(f.eps_s), alpha, 0);
    std::vector<cplx> T(4 * wb.count), W3(n);
    RAYCOEF2(n, n, 1, 0, status, alpha, kappa2, K(f.eps_s), bottom.data(), w1.data(), T.data(), W3.data());
    ASSERT_EQ(status, 0);
    // Flux of an order with components (E, H) in a medium.
    auto flux = [&](double eps, double beta, cplx E, cplx H) {
      return beta / K(eps) * (eps * std::norm(E) + std::norm(H));
    };
    for (int column = 0; column < 2; ++column) {
      const double incident = column == 0 ? flux(f.eps_c, b0, 1.0, 0.0) : flux(f.eps_c, b0, 0.0, 1.0);
      double out = 0;
      for (int i = 0; i < wt.count; ++i) {
        const double t = alpha + wt.first + i;
        const double beta = std::sqrt(kappa2 * K(f.eps_c) - t * t);
        out += flux(f.eps_c, beta, R[(2 * column) * wt.count + i], R[(2 * column + 1) * wt.count + i]);
      }
      for (int i = 0; i < wb.count; ++i) {
        const double t = alpha + wb.first + i;
        const double beta = std::sqrt(kappa2 * K(f.eps_s) - t * t);
        out += flux(f.eps_s, beta, T[(2 * column) * wb.count + i], T[(2 * column + 1) * wb.count + i]);
      }
      EXPECT_NEAR(out / incident, 1.0, 1e-12) << "column " << column + 1;
      // The cross component is really excited (the check is not classical in disguise).
      EXPECT_GT(std::abs(R[(column == 0 ? 1 : 2) * wt.count - wt.first]), 1e-4) << "column " << column + 1;
    }
  }
}

}  // namespace
}  // namespace grating::coupled
