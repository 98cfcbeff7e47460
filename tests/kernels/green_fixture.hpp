// Shared set-up of the kernel tests: one medium with its kernel parameters
// and Ewald records, calls of the four- and six-value kernels, and two
// independent references (slow direct mode sum, lattice sum of Hankel
// functions).
#pragma once
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernels/ewald.hpp"
#include "kernels/green.hpp"
#include "kernels/hankel.hpp"
#include "kernels/kernel_params.hpp"

namespace grating::test {

using lcplx = std::complex<long double>;

// K, K_x, K_y of the kernel at (x, y).
struct KernelRef {
  cplx K, Kx, Ky;
};

// One medium kappa^2 = k2 with Bloch number nu, set up as a fill would.
struct Medium {
  KernelCommon kc;
  std::vector<double> table, lower, work;
  double eps;
  cplx k2;
  double nu;
  EwaldParams ep;
  EwaldParamsComplex epc;
  EwaldCounts ec;
  EwaldCoefficients eco;
  EwaldCoefficientsComplex ecoc;

  Medium(cplx kappa2, double bloch, int nsum = 60, double accuracy = 1e-12)
      : table(8 * nsum), lower(8 * nsum), work(8 * nsum), eps(accuracy), k2(kappa2), nu(bloch) {
    kc.lower.switchWord = 1;  // only the medium under test
    int32_t code, nterms;
    KERNPARAM(kc, true, nu, 1.0, {k2, 1.0}, {table.data(), lower.data()}, {work.data(), 0, nsum, eps}, code, nterms);
    if (code != 0) throw std::runtime_error("kernel set-up failed");
    if (complex()) {
      EWALDINITC(k2, nu, epc, ec, ecoc, eps);
    } else {
      EWALDINITR(k2.real(), nu, ep, ec, eco, eps);
    }
  }
  bool complex() const { return kc.upper.complexFlag == 1; }
  const cplx* ctable() const { return reinterpret_cast<const cplx*>(table.data()); }
  double alpha() const { return kc.alpha; }

  KernelValues4 four(double dx, double y, double cy1, double cy2, double cx1, double cx2, int piece = 1) const {
    KernelValues4 v{};
    const int32_t st =
        complex() ? GREEN1C(KernelSetupC{k2, kc.alpha, kc.upper, ctable(), kc.upperConstants, epc, ec, ecoc, eps},
                            KernelPair4{piece, dx, y, cy1, cy2, cx1, cx2}, v)
                  : GREENMAT1R(KernelSetupR{k2, kc.alpha, kc.upper, table.data(), kc.upperConstants, ep, ec, eco, eps},
                               KernelPair4{piece, dx, y, cy1, cy2, cx1, cx2}, v);
    if (st != 0) throw std::runtime_error("four-value kernel status " + std::to_string(st));
    return v;
  }
  // Six values for the pair (observation o, source s) with offset (X, Y)
  // and tangents (xs, ys) at the source, (xo, yo) at the observation point.
  KernelValues6 six(double X, double Y, double xs, double ys, double xo, double yo, int piece = 1) const {
    const double sg = Y >= 0.0 ? 1.0 : -1.0;
    KernelValues6 v{};
    const int32_t st =
        complex() ? GREEN3C(KernelSetupC{k2, kc.alpha, kc.upper, ctable(), kc.upperConstants, epc, ec, ecoc, eps},
                            KernelPair6{piece, X, Y, std::fabs(Y), sg * xs, sg * xo, xs, xo, ys, yo}, v)
                  : GREENMAT3R(KernelSetupR{k2, kc.alpha, kc.upper, table.data(), kc.upperConstants, ep, ec, eco, eps},
                               KernelPair6{piece, X, Y, std::fabs(Y), sg * xs, sg * xo, xs, xo, ys, yo}, v);
    if (st != 0) throw std::runtime_error("six-value kernel status " + std::to_string(st));
    return v;
  }
};

// Slow direct mode sum over |m| <= N in extended precision, for y > 0;
// incoming: propagating orders of a real kappa^2 as -e^{-i beta y}.
inline KernelRef mode_sum(cplx k2, double nu, double x, double y, int N = 4000, bool incoming = false) {
  lcplx K = 0, Kx = 0, Ky = 0;
  const lcplx I(0, 1), kk(k2.real(), k2.imag());
  const long double base = nu - std::round(nu);
  for (int m = -N; m <= N; ++m) {
    const long double xi = base + m;
    lcplx b = std::sqrt(kk - xi * xi);
    if (b.imag() < 0) b = -b;
    const lcplx ph = std::exp(I * xi * static_cast<long double>(x));
    lcplx e = std::exp(I * b * static_cast<long double>(y)), ey = e;
    if (incoming && k2.imag() == 0.0 && b.imag() == 0.0L) {
      e = -std::exp(-I * b * static_cast<long double>(y));
      ey = std::exp(-I * b * static_cast<long double>(y));
    }
    K += -I * ph * e / b;
    Kx += xi * ph * e / b;
    Ky += ph * ey;
  }
  return {cplx(K), cplx(Kx), cplx(Ky)};
}

// -pi i sum_j e^{2 pi i j nu} H0(kappa r_j), r_j = |(x - 2 pi j, y)|, for
// Im kappa > 0 (the images decay like e^{-2 pi |j| Im kappa}).
inline KernelRef hankel_lattice(cplx k2, double nu, double x, double y, int J = 60) {
  cplx kappa = std::sqrt(k2);
  if (kappa.imag() < 0) kappa = -kappa;
  cplx K = 0, Kx = 0, Ky = 0;
  const cplx mpi_i(0.0, -std::numbers::pi);
  for (int j = -J; j <= J; ++j) {
    const double xj = x - 2.0 * std::numbers::pi * j;
    const double r = std::hypot(xj, y);
    const cplx z = kappa * r;
    double cyr[2], cyi[2];
    int32_t nz, ierr;
    ZHANKEL01(z.real(), z.imag(), 0.0, 1, 1, 2, cyr, cyi, nz, ierr);
    const cplx o = std::polar(1.0, 2.0 * std::numbers::pi * j * nu);
    const cplx h0(cyr[0], cyi[0]), h1(cyr[1], cyi[1]);
    K += mpi_i * o * h0;
    Kx += mpi_i * o * (-kappa * h1) * (xj / r);
    Ky += mpi_i * o * (-kappa * h1) * (y / r);
  }
  return {K, Kx, Ky};
}

// The four values a reference kernel gives for the coefficients.
inline void four_from_ref(const KernelRef& a, const KernelRef& b, double nu, double dx, double cy1, double cy2,
                          double cx1, double cx2, cplx out[4]) {
  const cplx em = std::polar(1.0, -nu * dx), ep = std::conj(em);
  out[0] = em * a.K;
  out[1] = em * (cy1 * a.Ky - cx1 * a.Kx);
  out[2] = ep * b.K;
  out[3] = ep * (-cy2 * b.Ky - cx2 * b.Kx);
}

inline double rel_err(cplx a, cplx ref) { return std::abs(a - ref) / std::max(1.0, std::abs(ref)); }

}  // namespace grating::test
