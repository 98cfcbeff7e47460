// The media, node tables and weights of the graded-mesh fill tests, shared
// by ostrelin's fills and quelmara's slot fills.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "assembly/graded_fills.hpp"
#include "assembly/log_weights.hpp"
#include "kernels/ewald.hpp"
#include "kernels/kernel_params.hpp"

namespace grating::testing_graded {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// Both media of one interface, kappa^2 = k1 above and k2 below.
struct Media {
  KernelCommon kc;
  std::vector<double> t1, t2, work;
  EwaldRecords ew1, ew2;
  cplx k1, k2;
  double nu;
  double eps = 1e-13;
  Media(cplx kappa1, cplx kappa2, double bloch, int nsum = 80)
      : t1(8 * nsum), t2(8 * nsum), work(8 * nsum), k1(kappa1), k2(kappa2), nu(bloch) {
    int32_t code = -1, nterms = 0;
    KERNPARAM(kc, true, nu, 1.0, {k1, k2}, {t1.data(), t2.data()}, {work.data(), 0, nsum, eps}, code, nterms);
    EXPECT_EQ(code, 0);
    init(ew1, kc.upper, k1);
    init(ew2, kc.lower, k2);
  }
  void init(EwaldRecords& e, const KernelMedium& m, cplx k) const {
    if (m.complexFlag == 1) {
      EWALDINITC(k, nu, e.complex, e.counts, e.coeffsComplex, eps);
    } else {
      EWALDINITR(k.real(), nu, e.real, e.counts, e.coeffs, eps);
    }
  }
};

// Node table of N nodes (ND = 1) of the curve y = lift + a sin(t), x = t.
inline std::vector<double> sine_table(int N, double a, double lift = 0.0) {
  std::vector<double> p(7 * static_cast<std::size_t>(N));
  for (int j = 0; j < N; ++j) {
    const double t = 2 * kPi * j / N;
    const double yp = a * std::cos(t), ypp = -a * std::sin(t), s2 = 1 + yp * yp;
    const double col[7] = {t, lift + a * std::sin(t), 1.0, yp, ypp / s2, std::log(s2), yp * ypp / s2};
    for (int c = 0; c < 7; ++c) p[j + static_cast<std::size_t>(c) * N] = col[c];
  }
  return p;
}

struct Weights {
  std::vector<double> wlog, work;
  std::vector<cplx> wcot;
  explicit Weights(int N) : wlog(N), work(log_weights_work_size(N)), wcot(N) {
    EXPECT_EQ(LOGWEIGHTS(N, wlog.data(), wcot.data(), work.data()), 0);
  }
};

// A corner table of the given kind with corners at the given node rows and
// with the given terms.
struct CornerAt {
  int32_t node;
  double term;
};
inline CornerTable corner_table(int32_t kind, std::initializer_list<CornerAt> corners) {
  CornerTable ct{};
  ct.kind = kind;
  for (const CornerAt c : corners) {
    ++ct.count;
    ct.node(ct.count) = c.node;
    ct.term(ct.count) = c.term;
  }
  return ct;
}

}  // namespace grating::testing_graded
