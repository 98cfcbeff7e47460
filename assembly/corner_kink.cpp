// The kink exponent of the single-layer density at a corner, the kinked
// corners of a profile, the window basis around them and the change of
// unknown next to them.
#include "assembly/corner_kink.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "assembly/cardinal_rows.hpp"
#include "assembly/corner_windows.hpp"
#include "assembly/lagrange3.hpp"
#include "common/math_constants.hpp"

namespace grating {

namespace {

using math::kTwoPi;

// Below this |zeta(-beta)| the factor would differ from 1 by rounding only.
constexpr double kNegligibleZeta = 1e-15;
// The basis next to a corner reads this many nodes on each side.
constexpr int kSideNodes = 3;
// Corners whose exponent exceeds this are left to the cubic cardinals and
// the plain weights. Their kink's error, O(h^(beta+1)), falls faster than
// the rest of the corner rules' error on the meshes in use, while the
// treatment's own error grows with beta off an integer (|s|^beta is not a
// polynomial for the near-corner rule): measured on a lamellar ridge graded
// with q = 4 (beta 5/3), the treatment took the level difference at N = 960
// from 1.7e-7 to 2.8e-7 and at 1920 from 2.4e-8 to 4.2e-8, where at q = 3
// (beta 1) it brought it from 6.4e-6 to 3.5e-7 and a triangle's apex (beta
// 1.35) from 3.3e-7 to 5e-9. The cap lies just above the top corners of a
// trapezoid graded with q = 3 (beta 1.61 at 153 degrees: with the treatment
// 1.3e-7 off its limit at N = 480 instead of 5.4e-7) and below the corners
// of 5/3 (q = 4 at right angles), where the whole treatment, the row past
// the window included, gained little on a ridge (TE, N = 480: 1.6e-7
// against 1.9e-7) and lost on a rectangle body (energy defect 1.0e-7
// against 6.8e-8; TM 9.1e-8 against 5.5e-8 off).
constexpr double kMaxKinkExponent = 1.65;
// The weights keep the bounded part |s|^p out of the correction only when p
// exceeds beta by this much; nearer, the two conditions on them are nearly
// the same and the weights would grow without bound.
constexpr double kMinBoundedGap = 0.25;
// Below this gap the weights of the pair {beta, p} are several times the
// one-node factor (four at beta 1.61, p = 2) and err on the kink's next
// powers as much; three nodes on the kink's own series instead, where p is
// even (the bounded part has no term of its own to remove). On the
// trapezoid below at N = 240 (TE, off / defect) they took it from 1.7e-7 /
// 2.5e-7 to 1.1e-7 / 1.5e-7, its basis at the bottom corners in place
// (1.4e-7 / 2.0e-7) as well as not (the basis alone: 2.6e-7 / 3.0e-7). At
// odd p the pair stays: graded with q = 2 (beta 0.74, p = 1) the three
// nodes left the trapezoid's zeta(-1) h^2 term and took it from 4.2e-5 to
// 4.3e-5 off at N = 480.
constexpr double kCloseBoundedGap = 0.5;
// Below this grading the corners that take those three nodes are treated
// beyond kMaxKinkExponent as well, up to kMinBoundedGap below p (with q =
// 3 to 1.75: convex corners turning by 20 to 24 degrees). A trapezoid
// (0, 0), (0.3, 0.109), (0.6, 0.109), (0.9, 0), whose top corners turn by
// 20 degrees (beta 1.70), went from 2.5e-7 to 6.0e-8 off its limit at N =
// 480 (TE; 1.6e-6 to 3.2e-7 at 240, 5.2e-8 to 8.6e-10 at 960) and from
// 1.2e-7 to 3.8e-8 in TM. From q = 4 on the cap holds: there p is odd or
// the kink weak, and the right angles' 5/3 measured worse treated.
constexpr double kSeriesWeightsMaxGrading = 4.0;
// Corners where the bounded part leads get the basis up to this kink
// exponent. Measured on the trapezoid (0, 0), (0.3, 0.15), (0.6, 0.15),
// (0.9, 0) at theta 10: with q = 3 its bottom corners (k = 2.52 over p = 2)
// took it from 1.3e-7 to 7e-8 off its limit at N = 480 and from 2e-8 to
// 5e-9 at 960 (TE); with q = 4 (k = 3.69 over 3) the basis made it worse
// at N = 240 (TE 3.3e-7 to 4.5e-7, TM 2.8e-7 to 1.5e-6), and at a right
// angle (k = 5, basis 2, 3, 4) a ridge graded with q = 3 went from 1.6e-8
// to 4.1e-8 at N = 480.
constexpr double kMaxLedKinkExponent = 2.75;

std::size_t slot(int node) { return static_cast<std::size_t>(node - 1); }

// Whether the weights of a kink of exponent beta over the bounded part's p
// are the three nodes on the kink's own series: p even and between
// kMinBoundedGap and kCloseBoundedGap above beta.
bool series_weights(double beta, double p) {
  return p - beta >= kMinBoundedGap && p - beta < kCloseBoundedGap && kink_weight_factor(p) == 1.0;
}

// Cyclic node distance on an N-node mesh.
int node_distance(int N, int a, int b) {
  const int d = ((a - b) % N + N) % N;
  return std::min(d, N - d);
}

// The inverse of the 3 x 3 matrix M[j][k] = (j + 1)^e[k] (the powers e at
// the nodes one, two and three steps from a corner), by cofactors.
void invert_powers(const double e[3], double inv[3][3]) {
  double M[3][3];
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) M[j][k] = std::pow(j + 1.0, e[k]);
  const double det = M[0][0] * (M[1][1] * M[2][2] - M[1][2] * M[2][1]) -
                     M[0][1] * (M[1][0] * M[2][2] - M[1][2] * M[2][0]) +
                     M[0][2] * (M[1][0] * M[2][1] - M[1][1] * M[2][0]);
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (k + 1) % 3, c1 = (k + 2) % 3;
      inv[k][j] = (M[r0][c0] * M[r1][c1] - M[r0][c1] * M[r1][c0]) / det;
    }
}

// The three smallest exponents of the density's expansion at the corner:
// beta, beta + 1, beta + 2 of the kink (its own exponent where the bounded
// part leads) and p, p + 1 of the bounded part,
// dropping one that lies within kMinBoundedGap of a smaller one (the kink's
// own three are 1 apart, so three always remain); and the inverse of the
// matrix j^e_k (j = 1, 2, 3) that fits them through the nodes.
void corner_fit(double beta, double p, KinkedCorner& kc) {
  double cand[5] = {beta, beta + 1.0, beta + 2.0, p, p + 1.0};
  std::sort(cand, cand + 5);
  int n = 0;
  for (double x : cand) {
    if (n == 3) break;
    if (n > 0 && x - kc.e[n - 1] < kMinBoundedGap) continue;
    kc.e[n++] = x;
  }
  // a = M^-1 f gives f(s) = sum_k a_k s^e_k.
  invert_powers(kc.e, kc.fit);
}

}  // namespace

double corner_kink_exponent(double term, double q) { return std::min(q / (1.0 - term), q) - 1.0; }

double kink_weight_factor(double beta) {
  if (!(beta > 0.0) || !std::isfinite(beta)) return 1.0;
  // At an even integer |t|^beta is smooth and zeta(-beta) a trivial zero;
  // a beta a rounding off one must give 1 as well.
  const double even = 2.0 * std::round(beta / 2.0);
  if (std::abs(beta - even) <= 1e-12 * std::max(1.0, beta)) return 1.0;
  const double z = std::riemann_zeta(-beta);
  if (!std::isfinite(z) || std::abs(z) <= kNegligibleZeta) return 1.0;
  return 1.0 - z;
}

KinkWeights kink_weights(double beta, double p) {
  const double near = kink_weight_factor(beta);
  if (near == 1.0) return {1.0, 1.0};
  if (!(p - beta >= kMinBoundedGap)) return {near, 1.0};
  if (series_weights(beta, p)) {
    // sum_j w_j j^e = -zeta(-e) for e = beta, beta + 1, beta + 2: w = M^-T z
    // with M[j][k] = (j + 1)^e_k.
    const double e[3] = {beta, beta + 1.0, beta + 2.0};
    double inv[3][3], z[3];
    for (int k = 0; k < 3; ++k) z[k] = kink_weight_factor(e[k]) - 1.0;
    invert_powers(e, inv);
    double w[3];
    for (int j = 0; j < 3; ++j) w[j] = inv[0][j] * z[0] + inv[1][j] * z[1] + inv[2][j] * z[2];
    return {1.0 + w[0], 1.0 + w[1], 1.0 + w[2]};
  }
  // w1 + 2^beta w2 = -zeta(-beta), w1 + 2^p w2 = -zeta(-p) (0 for even p).
  const double a = near - 1.0, b = kink_weight_factor(p) - 1.0;
  const double w2 = (a - b) / (std::pow(2.0, beta) - std::pow(2.0, p));
  return {1.0 + a - std::pow(2.0, beta) * w2, 1.0 + w2};
}

KinkTable kink_table(const CornerTable& ct, int N, int ND, int m, bool next_rows) {
  KinkTable t;
  t.N = N;
  t.m = m;
  t.next = next_rows ? kKinkNextRows : 0;
  if (ct.count < 1 || m < kSideNodes || N < 2 * m + 8) return t;
  using cardinal::corner_node;
  t.interval.assign(static_cast<std::size_t>(N), 0);
  // The corner nodes in order, for the distance to the nearest other one.
  std::vector<int> sorted(static_cast<std::size_t>(ct.count));
  for (int k = 1; k <= ct.count; ++k) sorted[slot(k)] = corner_node(ct, k, ND);
  std::sort(sorted.begin(), sorted.end());
  const auto nearest_other = [&](int c) {
    const std::size_t n = sorted.size();
    if (n < 2) return N;
    // sorted[i] == c; a second corner on the same node is its neighbour.
    const std::size_t i = static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), c) - sorted.begin());
    return std::min(node_distance(N, c, sorted[(i + n - 1) % n]), node_distance(N, c, sorted[(i + 1) % n]));
  };
  for (int k = 1; k <= ct.count; ++k) {
    const double term = ct.term(k);
    if (!(term > -1.0 && term < 1.0)) continue;
    const double q = ct.refinement(k), p = q - 1.0;
    const double beta = corner_kink_exponent(term, q);
    // The kink's own exponent where the bounded part leads.
    const double led = q / (1.0 - term) - 1.0;
    const bool kinked = beta > 0.0 && (beta <= kMaxKinkExponent || (q < kSeriesWeightsMaxGrading && series_weights(beta, p)));
    const bool basis_only = !kinked && p > 0.0 && led > p && led <= kMaxLedKinkExponent;
    if (!kinked && !basis_only) continue;
    const int c = corner_node(ct, k, ND);
    // The seam of the period may pass between the nodes the basis reads
    // only right at the corner (then each side's nodes lie in one piece of
    // the window, whose rule covers the intervals next to the corner).
    if (c != 1 && (c <= kSideNodes || c > N - kSideNodes)) continue;
    if (nearest_other(c) <= 2 * m + 1) continue;
    const KinkWeights w = basis_only ? KinkWeights{1.0, 1.0} : kink_weights(beta, p);
    KinkedCorner kc{c, basis_only ? led : beta, w.near, w.next, w.third, kinked, {}, {}};
    corner_fit(kc.beta, p, kc);
    t.corners.push_back(kc);
    for (int d = -2; d <= 1; ++d) t.interval[slot(wrap_node(N, c + d))] = static_cast<int>(t.corners.size());
  }
  if (t.corners.empty()) t.interval.clear();
  return t;
}

bool kink_basis(const KinkTable& t, int nu, double tau, KinkBasis& out) {
  if (t.corners.empty()) return false;
  const int N = t.N;
  const int a = wrap_node(N, nu + 1);  // the interval runs from node a to a + 1
  const int index = t.interval[slot(a)];
  if (index == 0) return false;
  const KinkedCorner& k = t.corners[static_cast<std::size_t>(index - 1)];
  const int c = k.node;
  // The side of the corner the interval lies on, and its reach in mesh
  // steps: the two intervals next to the corner and the two after them.
  const int side = (a == c || a == wrap_node(N, c + 1)) ? 1 : -1;
  // The density as the sum of the three leading powers of the corner's
  // expansion, fitted through nodes 1, 2, 3 of the side (s in mesh steps
  // from the corner): with the corner's value (0) and one side's nodes
  // only, not the cubic across the corner, whose error relative to the
  // density does not fall with N where the density is a power of s.
  out.n = 0;
  const double h = kTwoPi / N;
  const double sigma = std::clamp(std::abs(cardinal::near_offset(tau, (c - 1) * h)) / h, 0.0, 2.0);
  const double pw[3] = {std::pow(sigma, k.e[0]), std::pow(sigma, k.e[1]), std::pow(sigma, k.e[2])};
  for (int j = 1; j <= kSideNodes; ++j) {
    out.col[out.n] = wrap_node(N, c + side * j);
    out.w[out.n] = pw[0] * k.fit[0][j - 1] + pw[1] * k.fit[1][j - 1] + pw[2] * k.fit[2][j - 1];
    ++out.n;
  }
  return true;
}

void scale_kink_columns(const KinkTable& t, std::complex<double>* V, int ldV, std::complex<double>* D, int ldD) {
  const int m = t.m;
  for (const KinkedCorner& k : t.corners) {
    for (const int step : {1, 2, 3}) {
      const double factor = step == 1 ? k.factor : step == 2 ? k.factor2 : k.factor3;
      if (factor == 1.0) continue;
      const double f = 1.0 / factor;
      for (const int side : {-step, step}) {
        const std::size_t col = slot(wrap_node(t.N, k.node + side));
        for (int d = -m - t.next; d <= m + t.next; ++d) {
          const std::size_t row = slot(wrap_node(t.N, k.node + d));
          if (V != nullptr) V[row + col * static_cast<std::size_t>(ldV)] *= f;
          if (D != nullptr) D[row + col * static_cast<std::size_t>(ldD)] *= f;
        }
      }
    }
  }
}

}  // namespace grating
