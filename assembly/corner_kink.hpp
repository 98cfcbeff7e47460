// The kink of the single-layer density at a corner, and how the rules that
// integrate that density treat it.
//
// A single-layer density psi of the medium below a profile (the unknown of
// the indirect form: V and the adjoint double layer of that medium integrate
// psi itself) is the jump of the normal derivative of S psi across the
// profile. On the other side S psi solves a Dirichlet problem with the lower
// medium's wave number, and at a corner where that region opens by the
// angle alpha its normal derivative behaves like r^(pi/alpha - 1):
// unbounded at the top corners of a ridge (alpha = 3 pi/2: r^(-1/3)). On
// the graded mesh of exponent q (r ~ |t - t_c|^q) the unknown, psi times
// the speed, then behaves like |t - t_c|^beta with beta = q pi/alpha - 1
// (or q - 1, from the bounded part of psi, where that is smaller): a kink
// at the corner node, which two rules resolve only to O(h^(beta+1)):
//  - the plain rule of the rows away from the corner: the periodic
//    trapezoid rule with a node at the corner errs by
//    2 zeta(-beta) G(0) h^(beta+1) on |t|^beta G(t) (the generalised
//    Euler-Maclaurin expansion). Weighting the nodes next to the corner
//    by (1 - zeta(-beta)) removes that term, but it weights as well the
//    density's next part, the bounded part of psi times the speed,
//    c |t|^(q-1) with its own c on each leg, which the plain rule
//    integrates well (at q = 3 its even part is smooth): an error of order
//    h^q, N^-3 at q = 3. The weights of the two nodes on each side are
//    therefore changed, so that the correction removes the kink's term and
//    the bounded part's own (none for even q - 1);
//  - the cubic cardinals of the corner windows, which interpolate across
//    the corner: on the four mesh intervals around it (two on each side)
//    the density is taken instead as the sum of the three leading powers
//    of its expansion at the corner (|s|^beta, |s|^(beta + 1) and the
//    bounded part's |s|^p, the two nearer than 1/4 taken as one), fitted
//    through the three nearest nodes of its side. On a graded mesh the
//    density is self-similar near the corner, so an interpolant that does
//    not reproduce these powers keeps an error relative to the density
//    that does not fall with N.
// Together they take a lamellar ridge graded with q = 3 from N^-2 to about
// N^-3. The weights enter the system as a change of unknown: the two nodes
// on each side of the corner hold their factor times the density, so that
// every rule that integrates the densities with the plain weights (the
// fills' rows away from the corner, the Rayleigh amplitudes below the
// profile) carries the corrected weight, and only the window rows' entries
// of the four columns are divided by their factors.
#pragma once
#include <complex>
#include <vector>

#include "geometry/profile_records.hpp"

namespace grating {

// The exponent of the unknown (density times speed) at a corner with signed
// turning term `term` (turning angle / pi, > 0 for a left turn) on a mesh
// graded with exponent q: min(q pi/alpha - 1, q - 1), where the region on
// the left of the profile's direction (above an open profile, outside a
// clockwise body) opens by alpha = pi (1 - term). Requires -1 < term < 1.
double corner_kink_exponent(double term, double q);

// The factor (1 - zeta(-beta)) of the trapezoid weights of the two nodes
// next to a node (one on each side) where the integrand behaves like |t - t_c|^beta. Exactly 1
// where there is no term to remove or the expansion does not hold: beta <= 0
// (the corner node itself would carry an unbounded value), beta an even
// integer (|t|^beta is smooth; zeta vanishes there), |zeta(-beta)| within
// rounding of 0.
double kink_weight_factor(double beta);

// The factors of the trapezoid weights of the nodes one, two and three
// steps from a node where the integrand behaves like |t - t_c|^beta plus,
// on each side, c |t - t_c|^p (p = q - 1 on a mesh graded with exponent q:
// the bounded part of the density times the speed):
//  - p at least 1/2 above beta, or odd and at least 1/4 above it:
//    1 + w1 and 1 + w2 with
//    w1 + 2^beta w2 = -zeta(-beta) and w1 + 2^p w2 = -zeta(-p), so that the
//    leading terms of both parts are removed (the second is 0 for even p,
//    where |t|^p is smooth). At beta = 1, p = 2: 7/6 and 23/24;
//  - p even and between 1/4 and 1/2 above beta (an obtuse corner graded
//    with q = 3: beta 1.5 to 1.65): 1 + w1, 1 + w2 and 1 + w3 with
//    sum_j w_j j^e = -zeta(-e) for e = beta, beta + 1, beta + 2, the kink's
//    own series. The pair above would there be four times the one-node
//    factor and err by 0.031 and 0.15 on the kink's next powers
//    |t|^(beta+1) and |t|^(beta+2) (at beta 1.61), which the density's
//    other coefficient on each leg and a kernel that varies on the mesh
//    scale next to a corner window bring in; the three nodes remove those
//    and leave the bounded part a term of 0.007 h^(p+1) (0.018 for the
//    one node);
//  - p within 1/4 of beta (the bounded part leads, or nearly): the
//    one-node factor kink_weight_factor(beta), and 1 for the others;
//  - all 1 where kink_weight_factor is 1.
struct KinkWeights {
  double near, next, third = 1.0;
};
KinkWeights kink_weights(double beta, double p);

// The rows on each side beyond a kinked corner's window that get the
// window's entries as well (corner_window_loop): the first row past the
// window still sees the kernel across the corner vary over a mesh step or
// two, where the kink weights of the plain rule, which assume a kernel
// smooth on the mesh scale at the corner, miss the kink's term (the ridge
// graded with q = 3 stayed 1.6e-7 off its limit at N = 480, 1.6e-8 with
// this row). Rows further out measured worse with the window's entries:
// there the plain rule is the better one. Only in a medium that does not
// absorb: below a metal (eps = (0.22 + 6.71i)^2, TM) the row took a ridge
// graded with q = 3 from 5e-7 to 1.6e-5 off its limit at N = 480.
constexpr int kKinkNextRows = 1;

// Whether the rows next to the windows take the window's entries in a
// medium of this kappa^2: when it does not absorb.
inline bool kink_next_rows(std::complex<double> kappa2) { return kappa2.imag() == 0.0; }

// A corner whose kink the rules treat: its node, exponent, the weight
// factors of the nodes one, two and three steps (factor, factor2, factor3)
// from it, and whether the rows past its window take the window's entries.
struct KinkedCorner {
  int node;
  double beta;
  double factor;
  double factor2;
  double factor3;
  bool next_rows;
  // The density next to the corner as a sum of |s|^e[k] (s in mesh steps),
  // fitted through nodes 1, 2, 3 of a side: its value at sigma is
  // sum_j (sum_k sigma^e[k] fit[k][j]) f(j).
  double e[3];
  double fit[3][3];
};

// The kinked corners of a profile on an N-node mesh with corner windows of
// half width m, and for each mesh interval (from node a to a + 1, indexed
// by a) the 1-based index of the corner whose four intervals it is one of,
// or 0. A corner is treated when 0 < beta <= 1.65 (beyond, the kink's
// error falls faster than the rest of the corner rules' error on the
// meshes in use, and the treatment's own error exceeds it) or, graded with
// q < 4, when it takes the three nodes of kink_weights (with q = 3 up to
// beta 1.75), when m >= 3 (the window holds
// the three nodes of each side that the basis reads) and when its window is
// apart from every other corner's (node distance > 2m + 1, so that no row
// or column of it belongs to another window); N >= 2m + 8.
// A corner where the bounded part leads (the region above opens by less
// than pi: its kink's exponent k = q pi/alpha - 1 exceeds p = q - 1) is
// treated by the basis alone when k <= 2.75 (the bottom corners of a
// trapezoid graded with q = 3 whose sides rise by up to 36 degrees): there
// the density is c |s|^p with its own c on each side, and the kink's
// |s|^k only a fraction of a power above it, which the cubic cardinals
// across the corner reproduce neither of. Its weights stay 1 and its
// window's rows alone take its entries.
struct KinkTable {
  int N = 0, m = 0;
  int next = 0;  // rows on each side past a window with its entries: kKinkNextRows or 0
  std::vector<KinkedCorner> corners;
  std::vector<int> interval;
};
// With next_rows, the kKinkNextRows rows past each window take its entries.
KinkTable kink_table(const CornerTable& ct, int N, int ND, int m, bool next_rows = true);

// The density at the point tau of mesh interval nu (between nodes nu + 1
// and nu + 2, taken cyclically) as columns and weights that replace the
// cubic cardinal functions of the interval's four columns; false (out
// untouched) when the interval is not one of a kinked corner's.
struct KinkBasis {
  int n = 0;
  int col[4] = {0, 0, 0, 0};
  double w[4] = {0.0, 0.0, 0.0, 0.0};
};
bool kink_basis(const KinkTable& t, int nu, double tau, KinkBasis& out);

// The change of unknown on the N x N blocks of the medium below (V and
// D - I, after the identity; leading dimensions ldV and ldD, either may be
// null): the entries of the window rows and the rows next to them
// (c - m - t.next .. c + m + t.next) in the columns c -+ 1,
// c -+ 2 and c -+ 3 of every kinked corner c are divided by its factor,
// factor2 and factor3.
void scale_kink_columns(const KinkTable& t, std::complex<double>* V, int ldV, std::complex<double>* D, int ldD);

}  // namespace grating
