// Building and maintaining the spline module: curve_init cuts the nodes at
// the corners into pieces and parametrises each by arc length; the uniform
// partition gives every piece a whole number of the N discretisation points
// so that each corner falls on one; delete_corner merges two pieces whose
// junction turned out to be smooth.
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

namespace {

void console_line(const std::string& text) { units().write_record(unit_table().console, text); }

int check_nodes(int n, int m, const double* t, const double* x, const double* y, const int* c) {
  if (n < 2 || m < 0 || m > n - 2) return kSplineBadNodes;
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(t[i]) || !std::isfinite(x[i]) || !std::isfinite(y[i])) return kSplineBadNodes;
  for (int i = 1; i < n; ++i)
    if (!(t[i] > t[i - 1])) return kSplineBadNodes;
  for (int j = 0; j < m; ++j) {
    if (c[j] < 2 || c[j] > n - 1) return kSplineBadCorners;
    if (j > 0 && c[j] <= c[j - 1]) return kSplineBadCorners;
  }
  return kSplineOk;
}

// Cuts the nodes into pieces and sizes every per-piece array.
void split_pieces(SplineCurve& cv, int n, int m, const double* t, const double* x,
                  const double* y, const int* c) {
  const int P = m + 1;
  cv.segments.assign(P, 0);
  cv.node_t.assign(P, {});
  cv.node_x.assign(P, {});
  cv.node_y.assign(P, {});
  cv.coef_x.assign(P, {});
  cv.coef_y.assign(P, {});
  cv.step.assign(P, {});
  cv.arc.assign(P, {});
  for (int k = 1; k <= P; ++k) {
    const int first = (k == 1) ? 1 : c[k - 2];
    const int last = (k == P) ? n : c[k - 1];
    const int ns = last - first;
    cv.segments[k - 1] = ns;
    cv.node_t[k - 1].assign(t + first - 1, t + last);
    cv.node_x[k - 1].assign(x + first - 1, x + last);
    cv.node_y[k - 1].assign(y + first - 1, y + last);
    cv.coef_x[k - 1].assign(4 * ns, 0.0);
    cv.coef_y[k - 1].assign(4 * ns, 0.0);
    cv.step[k - 1].assign(ns, 0.0);
    cv.arc[k - 1].assign(ns + 1, 0.0);
  }
}

// length, total_length (summed in piece order) and piece_end from step.
void sum_lengths(SplineCurve& cv) {
  const int P = cv.piece_count;
  cv.length.assign(P, 0.0);
  cv.piece_end.assign(P, 0.0);
  double L = 0.0;
  for (int k = 0; k < P; ++k) {
    double len = 0.0;
    for (double s : cv.step[k]) len += s;
    cv.length[k] = len;
    L += len;
    cv.piece_end[k] = L;
  }
  cv.total_length = L;
}

}  // namespace

int curve_init(SplineCurve& cv, int n, int m, const double* t, const double* x, const double* y,
               const int* c, bool periodic, int N, int* node, double* term) {
  if (cv.built()) return kSplineNotEmpty;
  int st = check_nodes(n, m, t, x, y, c);
  if (st != kSplineOk) return st;

  cv.corner_node.assign(std::max(m, 1), 0);
  std::copy(c, c + m, cv.corner_node.begin());
  cv.piece_count = m + 1;
  cv.periodic = periodic;
  cv.node_count = n;
  cv.point_count = N;
  split_pieces(cv, n, m, t, x, y, c);

  for (int k = 0; k < cv.piece_count && st == kSplineOk; ++k)
    st = arclength_param(cv.node_t[k].data(), cv.node_x[k].data(), cv.node_y[k].data(),
                         cv.segments[k] + 1, periodic, cv.coef_x[k].data(), cv.coef_y[k].data(),
                         cv.arc[k].data(), cv.step[k].data());
  if (st == kSplineOk) {
    sum_lengths(cv);
    st = uniform_partition(cv, N, node);
  }
  if (st == kSplineOk) {
    corner_angles(cv, term);
    st = spline_init(cv);
  }
  if (st != kSplineOk) curve_free(cv);  // a half-built curve is of no use to anyone
  return st;
}

int uniform_partition(SplineCurve& cv, int N, int* node) {
  const int P = cv.piece_count;
  if (P == 1) return kSplineOk;  // a single piece keeps its true arc length
  if (N < 1) return kSplineBadPartition;
  const double L = cv.total_length;
  std::vector<long long> parts(P);
  long long S = 0;
  for (int k = 0; k < P; ++k) {
    parts[k] = std::llround(cv.length[k] * N / L);  // half away from zero, product first
    S += parts[k];
  }
  if (S > N) {
    auto it = std::max_element(parts.begin(), parts.end());  // the first of the largest
    *it -= S - N;
  } else if (S < N) {
    auto it = std::min_element(parts.begin(), parts.end());  // the first of the smallest
    *it += N - S;
  }
  // A piece without an interval has no step, and a surplus larger than the
  // largest part leaves one negative: refuse rather than divide by zero.
  for (long long p : parts)
    if (p < 1) return kSplineBadPartition;

  for (int k = 1; k < P; ++k) node[k] = node[k - 1] + static_cast<int>(parts[k - 1]);

  double W = 0.0;
  for (int k = 0; k < P; ++k) W += cv.length[k] / static_cast<double>(parts[k]);
  W /= P;

  for (int k = 0; k < P; ++k) {
    const int ns = cv.segments[k];
    std::vector<double>& a = cv.arc[k];
    const double old_last = a[ns];
    const double new_len = static_cast<double>(parts[k]) * W;
    for (int i = 0; i <= ns; ++i) a[i] = a[i] * new_len / old_last;
    steffen_coeff(a.data(), cv.node_x[k].data(), ns + 1, cv.periodic, cv.coef_x[k].data());
    steffen_coeff(a.data(), cv.node_y[k].data(), ns + 1, cv.periodic, cv.coef_y[k].data());
    for (int i = 0; i < ns; ++i) cv.step[k][i] = a[i + 1] - a[i];
  }
  sum_lengths(cv);  // total_length = N W up to rounding
  return kSplineOk;
}

int spline_init(SplineCurve& cv) {
  const int P = cv.piece_count;
  bool any_positive = false;
  for (double len : cv.length) any_positive = any_positive || len > 0.0;
  if (!any_positive) {
    console_line(fmt::ListRecord() << "ERROR: spline_init: index=" << 0);
    return kSplineZeroLength;
  }
  const double L = cv.total_length;
  cv.interval.assign(2 * P, 0.0);
  for (int k = 0; k < P; ++k) cv.interval[P + k] = kSplineTwoPi * cv.length[k] / L;
  double e = 0.0;
  for (int k = 0; k < P; ++k) {
    e += cv.length[k];
    cv.piece_end[k] = e;
  }
  return kSplineOk;
}

int delete_corner(SplineCurve& cv, int o) {
  const int P = cv.piece_count;
  int k = 0;  // 1-based: the junction o lies between pieces k and k+1
  int at = 1;
  for (int j = 1; j <= P - 1; ++j) {
    at += cv.segments[j - 1];
    if (at == o) {
      k = j;
      break;
    }
  }
  if (k == 0) return kSplineBadJunction;

  const int a = k - 1, b = k;  // 0-based pieces merged into a
  const int na = cv.segments[a], nb = cv.segments[b];
  const int nm = na + nb;
  // Rows of piece a, then rows of piece b, in each of the four columns; the
  // cubics keep their coefficients relative to their own segment start.
  auto merge_coef = [&](std::vector<std::vector<double>>& coef) {
    std::vector<double> m(4 * nm);
    for (int col = 0; col < 4; ++col) {
      std::copy_n(coef[a].begin() + col * na, na, m.begin() + col * nm);
      std::copy_n(coef[b].begin() + col * nb, nb, m.begin() + col * nm + na);
    }
    coef[a] = std::move(m);
    coef.erase(coef.begin() + b);
  };
  merge_coef(cv.coef_x);
  merge_coef(cv.coef_y);
  cv.step[a].insert(cv.step[a].end(), cv.step[b].begin(), cv.step[b].end());
  cv.step.erase(cv.step.begin() + b);
  cv.segments[a] = nm;
  cv.segments.erase(cv.segments.begin() + b);

  std::vector<double> interval(2 * (P - 1));
  for (int j = 0, src = 0; j < P - 1; ++j, ++src) {
    if (j == a) {
      interval[j] = cv.interval[a];
      interval[(P - 1) + j] = cv.interval[P + a] + cv.interval[P + b];
      ++src;
    } else {
      interval[j] = cv.interval[src];
      interval[(P - 1) + j] = cv.interval[P + src];
    }
  }
  cv.interval = std::move(interval);
  cv.piece_count = P - 1;

  cv.arc.assign(P - 1, {});
  for (int j = 0; j < P - 1; ++j) {
    const std::vector<double>& s = cv.step[j];
    std::vector<double>& r = cv.arc[j];
    r.assign(s.size() + 1, 0.0);
    for (std::size_t i = 0; i < s.size(); ++i) r[i + 1] = r[i] + s[i];
  }
  // length and piece_end from the steps; total_length is kept as it was.
  const double keep_total = cv.total_length;
  sum_lengths(cv);
  cv.total_length = keep_total;
  return kSplineOk;
}

}  // namespace grating
