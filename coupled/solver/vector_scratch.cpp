// The store of the absorbed energy's boundary data and the energy balance
// from it: the flux into the grating through the top profile less the flux
// out through the lowest one, each a sum over the nodes of a density times
// the conjugate of its normal derivative.
#include "coupled/solver/vector_scratch.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/lapack.hpp"
#include "common/math_constants.hpp"

namespace grating::coupled {
namespace {

using math::kTwoPi;

void append(const cplx* v, int count) {
  std::vector<cplx>& data = vector_scratch().data;
  data.insert(data.end(), v, v + count);
}

// sum_j conj(a_j) b_j
cplx dotc(int n, const cplx* a, const cplx* b) {
  cplx s(0, 0);
  for (int j = 0; j < n; ++j) s += std::conj(a[j]) * b[j];
  return s;
}

// The tangential derivative of the four segments 3, 4, 7, 8 of D (with the
// Bloch phase's term) by central differences over the arc length.
void derivatives(int n, double alpha, const double* T, int ld, cplx* D, cplx* W) {
  // The table is column-major: x fills the first ld entries and y the next ld, and both lambdas
  // take the node number from 1.
  auto x = [&](int j) { return T[j - 1]; };
  auto y = [&](int j) { return T[ld + j - 1]; };
  std::vector<double> h(static_cast<std::size_t>(n) + 1);
  for (int j = 1; j <= n; ++j) {
    // The curve closes over one period, so the left neighbour of node 1 is node n shifted by -2 pi
    // in x.
    const double px = j == 1 ? x(n) - kTwoPi : x(j - 1), py = j == 1 ? y(n) : y(j - 1);
    // Half the reciprocal chord: the sum of two neighbouring quotients below is then their mean,
    // with no further factor.
    h[j] = 0.5 / std::hypot(x(j) - px, y(j) - py);
  }
  static const int kSegments[] = {3, 4, 7, 8};
  for (int k = 0; k < 4; ++k) {
    cplx* d = D + (kSegments[k] - 1) * n;
    cplx* w = W + k * n;
    // All backward differences of a segment go into w first, because the next loop overwrites d.
    // The difference at node 1 wraps to node n without a phase factor; the alpha term below
    // accounts for it.
    for (int j = 1; j <= n; ++j) w[j - 1] = (d[j - 1] - d[j == 1 ? n - 1 : j - 2]) * h[j];
    for (int j = 1; j <= n; ++j) {
      const double xp = T[2 * ld + j - 1], yp = T[3 * ld + j - 1];
      const double g = std::hypot(xp, yp);
      // With both chords 0.1 and values 1, 2, 4, h is 5, the two entries of w are 5 and 10, and
      // their sum 15 equals (4 - 1) / 0.2. The factor g turns this arc-length slope into a
      // derivative in the curve parameter.
      d[j - 1] = g * (w[j - 1] + w[j == n ? 0 : j]) + cplx(0, alpha * xp) * d[j - 1];
    }
  }
}

}  // namespace

void SAVEVECTORS(bool classical, int n, const Coupling& c, double alpha, const double* T, int ld, cplx* D, cplx* W) {
  VectorScratch& s = vector_scratch();
  s.data.clear();
  s.n = n;
  s.n1 = 0;
  auto seg = [&](int k) { return D + (k - 1) * n; };
  // Segments 3, 4, 7 and 8 must be stored before derivatives() replaces them in place.
  append(seg(3), 2 * n);
  append(seg(7), 2 * n);
  for (int j = 0; j < n; ++j) {
    seg(1)[j] *= c.c1;
    seg(6)[j] *= c.c2;
  }
  if (!classical) {
    for (int j = 0; j < n; ++j) {
      seg(2)[j] *= c.c2;
      seg(5)[j] *= c.c1;
    }
    derivatives(n, alpha, T, ld, D, W);
    for (int j = 0; j < n; ++j) {
      // From here segments 3, 4, 7 and 8 hold derivatives, no longer densities.
      seg(1)[j] += c.c3 * seg(4)[j];
      seg(5)[j] += c.c3 * seg(8)[j];
      seg(2)[j] -= c.c4 * seg(3)[j];
      seg(6)[j] -= c.c4 * seg(7)[j];
    }
  }
  append(seg(1), 2 * n);
  append(seg(5), 2 * n);
}

// Has to run after SAVEVECTORS, which empties the store and resets n1. Y is reused for the second
// slot, so each product is appended before the next is formed.
void SAVEPRODUCTS(int n1, VectorPool& pool, cplx* G, const cplx* F, cplx* Y) {
  vector_scratch().n1 = n1;
  const cplx one(1, 0), zero(0, 0);
  const int four = 4;
  for (int slot = 1; slot <= 2; ++slot) {
    pool_get(slot, pool, 2LL * n1 * n1, G);
    zgemm_("N", "N", &n1, &four, &n1, &one, G, &n1, F, &n1, &zero, Y, &n1);
    append(Y, 4 * n1);
  }
}

void LOADVECTORS(bool transmission, int& n, int& n1, double* buffer) {
  VectorScratch& s = vector_scratch();
  n = s.n;
  n1 = transmission ? s.n1 : 0;
  // For n = 100 and n1 = 60 this is 1280 values with transmission and 800 without; kept products
  // beyond the count are dropped with the store.
  const std::size_t count = std::min(s.data.size(), 8 * static_cast<std::size_t>(n + n1));
  std::copy_n(s.data.data(), count, reinterpret_cast<cplx*>(buffer));
  s.data.clear();
  s.data.shrink_to_fit();
  s.n = s.n1 = 0;
}

void ENERGYBALANCE(const EnergyInput& in, double& a1, double& a2) {
  const cplx* v = reinterpret_cast<const cplx*>(in.vectors);
  cplx* work = reinterpret_cast<cplx*>(in.work);
  const int n = in.n, m = in.n1;
  a1 = a2 = 0;
  if (n <= 0) return;
  const bool classical = in.sin_phi == 0.0;
  const cplx* U = v;
  const cplx* Nn = v + 4 * n;
  // The two field components of the pair's combination into work.
  auto combine = [&](const cplx* first, const cplx* second, int len, cplx* out) {
    for (int j = 0; j < len; ++j) out[j] = in.A * first[j] + in.B * second[j];
  };
  const double f = 100.0 / (n * in.beta0);
  if (classical) {
    // Classical mounting needs just the first and fourth segments of each group of four.
    a1 = -f * dotc(n, U, Nn).imag();
    a2 = -f * dotc(n, U + 3 * n, Nn + 3 * n).imag();
  } else {
    // Two segments are combined per call: 1 with 3 and 2 with 4. The densities take the first 2n
    // values of work, the normal data the next 2n.
    combine(U, U + 2 * n, 2 * n, work);
    combine(Nn, Nn + 2 * n, 2 * n, work + 2 * n);
    a1 = -f * (dotc(n, work, work + 2 * n).imag() + dotc(n, work + n, work + 3 * n).imag());
  }
  if (m == 0) return;
  const cplx* P1 = v + 8 * n;
  const cplx* P2 = P1 + 4 * m;
  const double g = 100.0 / (m * in.beta0);
  const cplx eps_c = in.eps_t * in.eps_t, eps_s = in.eps_b * in.eps_b;
  const cplx mu_c = in.mu_t * in.mu_t, mu_s = in.mu_b * in.mu_b;
  if (classical) {
    a1 -= g * (dotc(m, P1, P2) * mu_c / mu_s).imag();
    a2 -= g * (dotc(m, P1 + 3 * m, P2 + 3 * m) * eps_c / eps_s).imag();
  } else {
    // The top profile's sums are already in a1, so work can be overwritten.
    combine(P1, P1 + 2 * m, 2 * m, work);
    combine(P2, P2 + 2 * m, 2 * m, work + 2 * m);
    a1 -= g * (in.k2_t / in.k2_b).real() *
          ((dotc(m, work, work + 2 * m) * eps_s / eps_c).imag() + (dotc(m, work + m, work + 3 * m) * mu_s / mu_c).imag());
  }
}

}  // namespace grating::coupled
