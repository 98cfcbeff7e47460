// Shared set-up of the interface tests: media and their Rayleigh exponents,
// order windows, node tables of y = c + a sin t, and the whole curved chain
// of one interface (assembly, right-hand sides, solves, Rayleigh blocks).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "assembly/log_weights.hpp"
#include "assembly/system_assembly.hpp"
#include "kernels/kernel_params.hpp"
#include "solver/interface_ops.hpp"

namespace grating::testing_interface {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr int kOpenUnit = 6;     // the console: always open
constexpr int kClosedUnit = 88;  // never opened by these tests

struct Medium {
  cplx eps, mu;
};

// The configuration of one interface: kappa2 = (d/lambda)^2, Bloch
// parameter alpha, conical parameter gamma = sin(phi); the cover is the
// medium above unless given.
struct Config {
  double kappa2;
  double alpha;
  double gamma;
  Medium above, below, cover;
  cplx m(const Medium& md) const { return md.eps * md.mu - gamma * gamma * cover.eps * cover.mu; }
  InterfaceMaterials materials() const {
    return {std::sqrt(above.eps), std::sqrt(below.eps), std::sqrt(above.mu), std::sqrt(below.mu),
            m(above),             m(below),             std::sqrt(cover.eps), std::sqrt(cover.mu)};
  }
  // Rayleigh exponent of order n, Im >= 0.
  cplx beta(const Medium& md, int n) const {
    cplx b = std::sqrt(kappa2 * m(md) - (alpha + n) * (alpha + n));
    if (b.imag() < 0 || (b.imag() == 0 && b.real() < 0)) b = -b;
    return b;
  }
  std::vector<cplx> betas(const Medium& md, const OrderWindow& w) const {
    std::vector<cplx> b;
    for (int n = w.first; n <= w.last; ++n) b.push_back(beta(md, n));
    return b;
  }
};

inline OrderWindow window(int first, int last) { return {first, last, last - first + 1}; }

// Column-major block with 1-based access.
struct Block {
  int rows = 0, cols = 0;
  std::vector<cplx> v;
  Block() = default;
  Block(int r, int c, cplx fill = 0.0) : rows(r), cols(c), v(static_cast<std::size_t>(r) * c, fill) {}
  cplx& operator()(int i, int j) { return v[(i - 1) + static_cast<std::size_t>(j - 1) * rows]; }
  cplx operator()(int i, int j) const { return v[(i - 1) + static_cast<std::size_t>(j - 1) * rows]; }
  cplx* data() { return v.data(); }
};

inline double max_diff(const Block& a, const Block& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.v.size(); ++i) d = std::max(d, std::abs(a.v[i] - b.v[i]));
  return d;
}

// Node table of x = t, y = c + a sin t (N nodes, ND = 1).
inline std::vector<double> sine_nodes(int N, double c, double a) {
  std::vector<double> p(7 * static_cast<std::size_t>(N));
  for (int j = 0; j < N; ++j) {
    const double t = 2 * kPi * j / N;
    const double yp = a * std::cos(t), ypp = -a * std::sin(t), s2 = 1 + yp * yp;
    const double col[7] = {t, c + a * std::sin(t), 1.0, yp, ypp / s2, std::log(s2), yp * ypp / s2};
    for (int k = 0; k < 7; ++k) p[j + static_cast<std::size_t>(k) * N] = col[k];
  }
  return p;
}

// The four Rayleigh blocks of one interface.
struct InterfaceBlocks {
  Block R, T, Tp, Rp;
  InterfaceBlocks(int Ma, int Mb) : R(2 * Ma, 2 * Ma), T(2 * Mb, 2 * Ma), Tp(2 * Ma, 2 * Mb), Rp(2 * Mb, 2 * Mb) {}
};

// The flat-interface blocks of PLANERAYCOEF.
inline InterfaceBlocks flat_blocks(const Config& c, const OrderWindow& wa, const OrderWindow& wb) {
  InterfaceBlocks b(wa.count, wb.count);
  const auto ba = c.betas(c.above, wa), bb = c.betas(c.below, wb);
  const InterfaceMaterials mat = c.materials();
  const InterfaceOrders orders{0, {}, c.alpha, c.gamma, wa, wb, ba.data(), bb.data()};
  EXPECT_EQ(PLANERAYCOEF(true, orders, c.kappa2, mat, b.R.data(), b.T.data()), 0);
  EXPECT_EQ(PLANERAYCOEF(false, orders, c.kappa2, mat, b.Tp.data(), b.Rp.data()), 0);
  return b;
}

// The curved chain on a node table: FILSYSTEM, RHPLANE, RHTRANS, SOLVESYS,
// PROFRAYCOEF for both sides. scratch_scale sizes the scratch of RHTRANS and
// PROFRAYCOEF (N^2 values times the scale, at least their minimum).
inline InterfaceBlocks curved_blocks(const Config& c, const OrderWindow& wa, const OrderWindow& wb,
                                     const std::vector<double>& table, int N, double scratch_scale = 1.0) {
  const int nsum = 120;
  const double eps = 1e-10;
  KernelCommon kc;
  std::vector<double> t1(8 * nsum), t2(8 * nsum), work(8 * nsum);
  const InterfaceMaterials mat = c.materials();
  int32_t code = -1, nterms = 0;
  KERNPARAM(kc, true, c.alpha, c.kappa2, {mat.m1, mat.m2}, {t1.data(), t2.data()}, {work.data(), 0, nsum, eps}, code,
            nterms);
  EXPECT_EQ(code, 0);
  std::vector<double> wlog(N), lwork(log_weights_work_size(N));
  std::vector<cplx> wcot(N);
  EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), lwork.data()), 0);
  static const CornerTable smooth{};

  Block S(2 * N, 2 * N), V1(N, N), V2(N, N), D1(N, N), D2(N, N), T1(N, N);
  SystemAssembly a;
  a.N = N;
  a.nodes = NodeView{table.data(), N, 1};
  a.q = c.kappa2;
  a.mat = mat;
  a.alpha = c.alpha;
  a.gamma = c.gamma;
  a.Wlog = wlog.data();
  a.Wcot = wcot.data();
  a.table1 = t1.data();
  a.table2 = t2.data();
  a.kernels = &kc;
  a.corners = &smooth;
  a.eps = eps;
  a.S = S.data();
  a.V1 = V1.data();
  a.V2 = V2.data();
  a.D1 = D1.data();
  a.D2 = D2.data();
  a.T1 = T1.data();
  a.scratch_unit = kOpenUnit;
  EXPECT_EQ(FILSYSTEM(a), 0);

  const auto ba = c.betas(c.above, wa), bb = c.betas(c.below, wb);
  Block B1(2 * N, 2 * wa.count), B2(2 * N, 2 * wb.count);
  RHPLANE(N, a.nodes, wa, 1.0, ba.data(), B1.data());
  const std::int64_t size = std::max<std::int64_t>(8 * N, static_cast<std::int64_t>(scratch_scale * N * N));
  std::vector<cplx> H(size), G(std::max<std::int64_t>(3 * N, size / 2));
  const InterfaceOrders orders{N, a.nodes, c.alpha, c.gamma, wa, wb, ba.data(), bb.data()};
  RHTRANS(orders, mat, V1.data(), D1.data(), B2.data(), H.data(), static_cast<std::int64_t>(H.size()));
  std::vector<int32_t> ipiv(2 * N);
  EXPECT_EQ(SOLVESYS(true, false, N, wa.count, wb.count, ipiv.data(), c.gamma, S.data(), B1.data(), B2.data(),
                     kOpenUnit),
            0);
  InterfaceBlocks out(wa.count, wb.count);
  const RayleighScratch rs{H.data(), static_cast<std::int64_t>(H.size()), G.data(),
                           static_cast<std::int64_t>(G.size())};
  PROFRAYCOEF(true, orders, mat, V2.data(), D2.data(), B1.data(), out.R.data(), out.T.data(), rs);
  PROFRAYCOEF(false, orders, mat, V2.data(), D2.data(), B2.data(), out.Tp.data(), out.Rp.data(), rs);
  return out;
}

}  // namespace grating::testing_interface
