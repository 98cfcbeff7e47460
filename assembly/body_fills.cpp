// The free-space fill of an included body's interior (FILHANKEL1) and the
// interior branch of the system assembly.
//
// The Hankel routine's machine constants are fixed when the library is
// loaded (kernels/hankel.cpp), so the parallel loops here only read them.
// A failed evaluation leaves H0 and H1 unwritten: the fill records it as a
// status (first one wins), skips the remaining pairs and returns it after
// the join, so no unwritten value is ever stored as a kernel value.
#include "assembly/body_fills.hpp"

#include <atomic>
#include <cmath>

#include "assembly/log_factors.hpp"
#include "assembly/pair_loop.hpp"
#include "common/array_helpers.hpp"
#include "common/lapack.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "kernels/hankel.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

using math::kPi;
using math::kEulerGamma;
constexpr cplx kMinusIPi(0.0, -kPi);

std::size_t idx(int i, int j, int N) {
  return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(N);
}

// The kernels of one pair of distinct nodes p, q: V (symmetric) and D with
// the normal at the observation node, both ways.
struct PairValues {
  cplx V, Dpq, Dqp;
};

// One Hankel evaluation for the pair: V and the common factor of D.
int pair_hankel(cplx k, double dx, double dy, cplx& V, cplx& f) {
  const double r = std::hypot(dx, dy);
  cplx h0, h1;
  const int st = hankel01(k * r, h0, h1);
  if (st != 0) return st;
  f = kMinusIPi * k * h1 / r;
  V = kMinusIPi * h0;
  return 0;
}

int pair_values(const NodeView& g, cplx k, int p, int q, PairValues& out) {
  const double dx = g.x(p) - g.x(q), dy = g.y(p) - g.y(q);
  cplx f;
  const int st = pair_hankel(k, dx, dy, out.V, f);
  if (st != 0) return st;
  out.Dpq = f * (dx * g.yp(p) - dy * g.xp(p));
  out.Dqp = -f * (dx * g.yp(q) - dy * g.xp(q));
  return 0;
}

void diagonal(const NodeView& g, cplx c0, int p, cplx& V, cplx& D) {
  V = g.logSpeed2(p) + c0 + kMinusIPi;
  D = -g.curvature(p);
}

// The log factors of the pair (p, q) from its unscaled kernel values
// v = V(p, q), dv = D(p, q). For a real wave number J0(k r) = Re H0(k r)
// and J1(k r) = Re H1(k r), so the factors are the kernels' imaginary parts
// over -pi: exact at every distance, without the series or its switch
// (also on the diagonal, where they are 1 and 0). Otherwise the power
// series, switched off towards large k r.
void pair_factors(const LogFactors& lf, const NodeView& g, int p, int q, cplx v, cplx dv, WeightFactors& f) {
  if (lf.real) {
    f.V = -v.imag() / kPi;
    f.D = -dv.imag() / kPi;
    return;
  }
  log_weight_factors(lf, g, p, q, g.xp(p), g.yp(p), f);
}

// Circle (d = N) or two circles (d = N/2, the second a copy of the first,
// no coupling between them): the first column of the first d x d block,
// completed cyclically. Every block is circulant because the nodes are
// equally spaced in each circle's angle.
int32_t circulant_fill(int32_t N, int32_t d, const NodeView& g, const double* Wlog, const LogFactors& lf, cplx k,
                       cplx c0, cplx* V, cplx* D) {
  std::atomic<int32_t> failed{0};
#pragma omp parallel for schedule(static)
  for (int32_t r = 2; r <= d; ++r) {
    if (failed.load(std::memory_order_relaxed) != 0) continue;
    PairValues v;
    const int st = pair_values(g, k, r, 1, v);
    if (st != 0) {
      int32_t none = 0;
      failed.compare_exchange_strong(none, st, std::memory_order_relaxed);
      continue;
    }
    V[idx(r, 1, N)] = v.V;
    D[idx(r, 1, N)] = v.Dpq;
  }
  if (failed.load() != 0) return failed.load();
  diagonal(g, c0, 1, V[0], D[0]);
  const double w = d == N ? 1.0 : 0.5;  // the weights of d points assume the scale 1/d
  for (int32_t r = 1; r <= d; ++r) {
    WeightFactors f;
    pair_factors(lf, g, r, 1, V[idx(r, 1, N)], D[idx(r, 1, N)], f);
    V[idx(r, 1, N)] = V[idx(r, 1, N)] / static_cast<double>(N) + w * Wlog[r - 1] * f.V;
    D[idx(r, 1, N)] = D[idx(r, 1, N)] / static_cast<double>(N) + w * Wlog[r - 1] * f.D;
  }
  for (int32_t j = 2; j <= d; ++j)
    for (int32_t r = 1; r <= d; ++r) {
      const int32_t from = ((r - j) % d + d) % d + 1;
      V[idx(r, j, N)] = V[idx(from, 1, N)];
      D[idx(r, j, N)] = D[idx(from, 1, N)];
    }
  if (d == N) return 0;
  for (int32_t j = 1; j <= N; ++j) {
    const int32_t other = j <= d ? d + 1 : 1;  // first row of the coupling block in column j
    SETNULL(2 * d, reinterpret_cast<double*>(V + idx(other, j, N)));
    SETNULL(2 * d, reinterpret_cast<double*>(D + idx(other, j, N)));
  }
  for (int32_t j = d + 1; j <= N; ++j)
    for (int32_t r = d + 1; r <= N; ++r) {
      V[idx(r, j, N)] = V[idx(r - d, j - d, N)];
      D[idx(r, j, N)] = D[idx(r - d, j - d, N)];
    }
  return 0;
}

}  // namespace

cplx interior_wave_number(cplx kappa2) {
  cplx k = std::sqrt(kappa2);
  if (k.imag() < 0.0) k = -k;
  return k;
}

int hankel01(cplx z, cplx& h0, cplx& h1) {
  double re[2] = {0.0, 0.0}, im[2] = {0.0, 0.0};
  int32_t nz = 0, ierr = 0;
  ZHANKEL01(z.real(), z.imag(), 0.0, 1, 1, 2, re, im, nz, ierr);
  // ierr 3 only warns of lost digits; the values are computed.
  if ((ierr != 0 && ierr != 3) || nz < 0) return status::kKernelHankel;
  h0 = cplx(re[0], im[0]);
  h1 = cplx(re[1], im[1]);
  return 0;
}

int free_space_kernels(cplx k, double dx, double dy, double ax, double ay, cplx& V, cplx& D) {
  cplx f;
  const int st = pair_hankel(k, dx, dy, V, f);
  if (st != 0) return st;
  D = f * (dx * ay - dy * ax);
  return 0;
}

int32_t FILHANKEL1(int32_t N, int32_t LD, int32_t ND, const double* profile, const double* Wlog, cplx kappa2,
                   const CornerTable& ct, cplx* V, cplx* D) {
  if (N < 1) return 0;
  const NodeView g{profile, LD, ND};
  const cplx k = interior_wave_number(kappa2);
  const cplx c0 = 2.0 * (std::log(k / 2.0) + kEulerGamma);
  // The log weights carry the kernels' log factors J0(k r) and
  // k^2 J1(k r)/(k r) (normal at the observation node), without Bloch phase
  // or periodic images: with the plain weights a smooth body converges
  // only at third order.
  const LogFactors lf = log_factors(kappa2, 0.0, false);
  if (ct.kind == kKindCircle) return circulant_fill(N, N, g, Wlog, lf, k, c0, V, D);
  if (ct.kind == kKindTwoCircles) return circulant_fill(N, N / 2, g, Wlog, lf, k, c0, V, D);

  const int32_t failed = pair_loop(N, [&](int32_t i, int32_t B) {
    PairValues v;
    const int st = pair_values(g, k, i, B, v);
    if (st != 0) return st;
    V[idx(i, B, N)] = v.V;
    V[idx(B, i, N)] = v.V;
    D[idx(i, B, N)] = v.Dpq;
    D[idx(B, i, N)] = v.Dqp;
    return 0;
  });
  if (failed != 0) return failed;
#pragma omp parallel for schedule(static)
  for (int32_t p = 1; p <= N; ++p) diagonal(g, c0, p, V[idx(p, p, N)], D[idx(p, p, N)]);

  const int n2 = N * N, one = 1;
  const double s = 1.0 / N;
  zdscal_(&n2, &s, V, &one);
  zdscal_(&n2, &s, D, &one);
  for (int c = 1; c <= ct.count; ++c) {
    const int j = (ct.node(c) - 1) / ND + 1;
    D[idx(j, j, N)] -= ct.term(c);
  }
#pragma omp parallel for schedule(static)
  for (int32_t q = 1; q <= N; ++q)
    for (int32_t p = 1; p <= N; ++p) {
      const double wk = Wlog[((p - q) % N + N) % N];
      WeightFactors f;
      const double n = N;
      pair_factors(lf, g, p, q, n * V[idx(p, q, N)], n * D[idx(p, q, N)], f);
      V[idx(p, q, N)] += wk * f.V;
      D[idx(p, q, N)] += wk * f.D;
    }
  return 0;
}

}  // namespace grating
