// Flat interfaces through the coupled solver's blocks: the chain of the
// lowest profile's blocks, the top system against the cover, the incident
// columns, the final solve and the Rayleigh coefficients reproduces the
// Fresnel coefficients of a single plane interface.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/units.hpp"
#include "coupled/solver/flat_drivers.hpp"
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

}  // namespace
}  // namespace grating::coupled
