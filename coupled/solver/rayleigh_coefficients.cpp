// The Rayleigh coefficients of the coupled solver (see rayleigh_coefficients.hpp).
#include "coupled/solver/rayleigh_coefficients.hpp"

#include <cmath>
#include <cstdint>

#include "common/lapack.hpp"
#include "kernels/orders.hpp"

namespace grating::coupled {
namespace {

// Projects densities given at the profile nodes onto plane waves, order by order, which yields the
// amplitude of each order. RAYCOEF1 first has to form its densities as matrix products with the
// solution columns, whereas RAYCOEF2 gets them ready made. Both then loop over the orders from
// order_window, tabulate the exponentials in the work array W, sum them against the density
// segments and pass four values to store, whose failure ends the routine.
const cplx kI(0, 1);

// Plain product without conjugation: the exponentials passed in already carry their sign, and
// conjugating one would reverse its phase.
cplx dotu(int n, const cplx* a, const cplx* b) {
  cplx s = 0;
  for (int j = 0; j < n; ++j) s += a[j] * b[j];
  return s;
}

bool is_nan(cplx z) { return std::isnan(z.real()) || std::isnan(z.imag()); }

// Stores the four coefficients of window index i in order, stopping at the
// first that is not a number.
bool store(const cplx (&r)[4], cplx* R, int B, int i, int& status) {
  for (int q = 0; q < 4; ++q) {
    if (is_nan(r[q])) {
      status = kCoefficientNaN;
      return false;
    }
    // One order's values lie B apart: with B = 5 and i = 2 they go to R[2], R[7], R[12] and R[17].
    R[static_cast<std::int64_t>(q) * B + i] = r[q];
  }
  return true;
}

// The imaginary part +0.0 picks the upper side of the square root's cut: k2 = 1 and t = 2 give
// sqrt(-3 + 0i) = +1.732i, while -0.0 would give the negative root.
cplx beta_of(double k2, double t) { return std::sqrt(cplx(k2 - t * t, 0.0)); }

}  // namespace

// With lo = -2, hi = 1 and nscat = 3 the window starts at -5 and counts 10 orders, -5 to 4.
OrderWindow order_window(double ka, double kb, double alpha, int nscat) {
  int hi = 0, lo = 0;
  ORDRANGE(ka, alpha, cplx(kb, 0.0), hi, lo);
  return {lo - nscat, hi - lo + 2 * nscat + 1};
}

int RAYCOEF1(const RayleighOrders& o, const NodeColumns& nodes, const Coupling& c, const cplx* w, const cplx* P,
             const cplx* A, cplx* R, cplx* D, cplx* W) {
  int status = 0;
  const int n = nodes.n, ld = nodes.ld, stride = nodes.stride;
  const double* T = nodes.T;
  const double alpha = o.alpha;
  const int n2 = 2 * n, two = 2, ldd = 4 * n;
  const cplx one(1, 0), minus(-1, 0), zero(0, 0);
  // Both solution columns at once: A [w1 w2] into (D1, D2) and (D5, D6),
  // -P [w1 w2] into (D3, D4) and (D7, D8).
  zgemm_("N", "N", &n2, &two, &n2, &one, A, &n2, w, &n2, &zero, D, &ldd);
  // D is used as a 4n x 2 array, so this product fills the lower half of both columns. For n = 4
  // it starts at D[8] and D[24], which are segments 3 and 7.
  zgemm_("N", "N", &n2, &two, &n2, &minus, P, &n2, w, &n2, &zero, D + n2, &ldd);
  const OrderWindow win = order_window(o.ka, o.kb, alpha, o.nscat);
  if (win.count <= 0) return status;
  const double k2 = o.ka * o.kb;
  cplx *E = W, *U = W + n, *V = W + 2 * n;
  auto seg = [&](int k) { return D + static_cast<std::int64_t>(k - 1) * n; };
  const cplx f = kI / (2.0 * n);
  for (int i = 0; i < win.count; ++i) {
    const int m = win.first + i;
    const double t = alpha + m;
    const cplx beta = beta_of(k2, t);
    for (int j = 0; j < n; ++j) {
      const std::int64_t row = static_cast<std::int64_t>(j) * stride;
      // The 2LL and 3LL factors make the column offsets 64-bit before ld is multiplied.
      const double x = T[row], y = T[ld + row], xd = T[2LL * ld + row], yd = T[3LL * ld + row];
      // Only m enters the x phase, while t = alpha + m enters beta and the derivative terms. For
      // an evanescent order beta = i b, and the factor becomes exp(b y), growing with height.
      E[j] = std::exp(-kI * (m * x + beta * y));
      U[j] = -kI * (t * yd / beta - xd) * E[j];
      V[j] = -kI * (t * xd / beta + yd) * E[j];
    }
    const cplx r[4] = {
        f * (c.c1 * dotu(n, E, seg(1)) / beta + dotu(n, U, seg(3)) - c.c3 * dotu(n, V, seg(4))),
        f * (c.c2 * dotu(n, E, seg(2)) / beta + dotu(n, U, seg(4)) + c.c4 * dotu(n, V, seg(3))),
        f * (c.c1 * dotu(n, E, seg(5)) / beta + dotu(n, U, seg(7)) - c.c3 * dotu(n, V, seg(8))),
        f * (c.c2 * dotu(n, E, seg(6)) / beta + dotu(n, U, seg(8)) + c.c4 * dotu(n, V, seg(7)))};
    if (!store(r, R, win.count, i, status)) return status;
  }
  return status;
}

int RAYCOEF2(const RayleighOrders& o, const NodeColumns& nodes, const cplx* F, cplx* R, cplx* W) {
  int status = 0;
  const int n = nodes.n, ld = nodes.ld, stride = nodes.stride;
  const double* T = nodes.T;
  const double alpha = o.alpha;
  const OrderWindow win = order_window(o.ka, o.kb, alpha, o.nscat);
  if (win.count <= 0) return status;
  const double k2 = o.ka * o.kb;
  for (int i = 0; i < win.count; ++i) {
    const int m = win.first + i;
    const cplx beta = beta_of(k2, alpha + m);
    for (int j = 0; j < n; ++j) {
      const std::int64_t row = static_cast<std::int64_t>(j) * stride;
      // The sign of beta is opposite to RAYCOEF1, so an evanescent factor here behaves as exp(-b
      // y).
      W[j] = std::exp(-kI * (m * T[row] - beta * T[ld + row]));
    }
    const cplx scale = kI / (static_cast<double>(n) * beta);
    cplx r[4];
    for (int q = 0; q < 4; ++q) r[q] = scale * dotu(n, W, F + static_cast<std::int64_t>(q) * n);
    if (!store(r, R, win.count, i, status)) return status;
  }
  return status;
}

}  // namespace grating::coupled
