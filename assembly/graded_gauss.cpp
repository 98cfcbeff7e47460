// The graded rule: fixed panels of width 1, 1/2 or 1/4 away from p and, on
// [p - D, p + D], eleven panels shrinking geometrically toward p on each
// side and one remainder panel touching p. Every panel carries the 4-point
// Gauss-Legendre rule.
#include "assembly/graded_gauss.hpp"

#include "common/gauss_tables.hpp"

namespace grating {

namespace {

// The first graded width (for D = 1/2) and the ratio are the single
// precision values of 0.35 and 0.3, used in double arithmetic; with them
// the eleven graded panels cover all of D but D r^11 (about 8.9e-7 D/0.5).
constexpr double kFirstWidth = static_cast<double>(0.35f);
constexpr double kRatio = static_cast<double>(0.3f);
constexpr int kGradedPanels = 11;

struct RuleShape {
  double p;                 // the point the rule is graded toward
  double half_width;        // D: the graded part is [p - D, p + D]
  int n_before, n_after;    // breakpoints of the fixed panels on each side
  double before[5];         // from -2 to p - D
  double after[5];          // from p + D to 2
};

constexpr RuleShape kShapes[4] = {
    {-0.5, 0.5, 2, 4, {-2, -1}, {0, 0.5, 1, 2}},
    {-0.25, 0.25, 4, 5, {-2, -1, -0.75, -0.5}, {0, 0.25, 0.5, 1, 2}},
    {0.25, 0.25, 5, 4, {-2, -1, -0.5, -0.25, 0}, {0.5, 0.75, 1, 2}},
    {0.5, 0.5, 4, 2, {-2, -1, -0.5, 0}, {1, 2}},
};

// Appends the 4-point rule on [a, a + d].
void panel(double a, double d, int& count, double* nodes, double* weights) {
  GAUSS4(a, d, weights + count, nodes + count);
  count += 4;
}

}  // namespace

void GRADEDGAUSS(int k, int& count, double* nodes, double* weights) {
  count = 0;
  if (k < 1 || k > 4) return;
  const RuleShape& s = kShapes[k - 1];
  for (int i = 0; i + 1 < s.n_before; ++i)
    panel(s.before[i], s.before[i + 1] - s.before[i], count, nodes, weights);

  // Widths d0 r^i, i = 0..10, d0 scaled with D (0.35 for D = 1/2).
  double widths[kGradedPanels];
  widths[0] = kFirstWidth * (s.half_width / 0.5);
  for (int i = 1; i < kGradedPanels; ++i) widths[i] = widths[i - 1] * kRatio;

  double a = s.p - s.half_width;
  for (int i = 0; i < kGradedPanels; ++i) {
    panel(a, widths[i], count, nodes, weights);
    a += widths[i];
  }
  const double rest = s.p - a;  // D r^11 up to rounding
  panel(a, rest, count, nodes, weights);
  a = s.p;
  panel(a, rest, count, nodes, weights);
  a += rest;
  for (int i = kGradedPanels - 1; i >= 0; --i) {
    panel(a, widths[i], count, nodes, weights);
    a += widths[i];
  }

  for (int i = 0; i + 1 < s.n_after; ++i)
    panel(s.after[i], s.after[i + 1] - s.after[i], count, nodes, weights);
}

}  // namespace grating
