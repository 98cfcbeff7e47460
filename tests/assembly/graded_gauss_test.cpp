// The graded rule: layout (counts, ascending nodes, the graded panels'
// worked widths, mirror symmetry), exactness on polynomials of degree 7,
// and accuracy on integrands singular at the grading point against closed
// forms.
#include "assembly/graded_gauss.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/gauss_tables.hpp"

namespace grating {
namespace {

struct Rule {
  int count = -1;
  std::vector<double> x = std::vector<double>(kGradedGaussMaxPoints, NAN);
  std::vector<double> w = std::vector<double>(kGradedGaussMaxPoints, NAN);
  double p;
  explicit Rule(int k) : p(k == 1 ? -0.5 : k == 2 ? -0.25 : k == 3 ? 0.25 : 0.5) {
    GRADEDGAUSS(k, count, x.data(), w.data());
  }
  template <class F>
  double integrate(F f) const {
    double s = 0;
    for (int i = 0; i < count; ++i) s += w[i] * f(x[i]);
    return s;
  }
};

TEST(GradedGauss, LayoutOfTheFourRules) {
  const int counts[4] = {112, 124, 124, 112};
  // Distance of the two nodes nearest p: the remainder width D r^11 times
  // the smallest 4-point node.
  const double nearest[4] = {6.15e-8, 3.07e-8, 3.07e-8, 6.15e-8};
  for (int k = 1; k <= 4; ++k) {
    const Rule r(k);
    ASSERT_EQ(r.count, counts[k - 1]);
    // Summed in long double: the test's own rounding over 124 terms would
    // otherwise be as large as the tolerance.
    long double sum = 0;
    double closest_left = 1, closest_right = 1;
    for (int i = 0; i < r.count; ++i) {
      sum += r.w[i];
      EXPECT_GT(r.w[i], 0.0);
      EXPECT_GT(r.x[i], -2.0);
      EXPECT_LT(r.x[i], 2.0);
      if (i > 0) {
        EXPECT_LT(r.x[i - 1], r.x[i]) << "k=" << k << " i=" << i;
      }
      EXPECT_NE(r.x[i], r.p);
      if (r.x[i] < r.p) closest_left = std::min(closest_left, r.p - r.x[i]);
      if (r.x[i] > r.p) closest_right = std::min(closest_right, r.x[i] - r.p);
    }
    EXPECT_NEAR(static_cast<double>(sum), 4.0, 1e-15) << k;
    EXPECT_NEAR(closest_left, nearest[k - 1], 0.01e-8) << k;
    EXPECT_NEAR(closest_right, nearest[k - 1], 0.01e-8) << k;
  }
}

// The graded panels of k = 1 (each panel's weights sum to its width): after
// [-2, -1] come the widths 0.35f, 0.35f*0.3f, ... and the remainder.
TEST(GradedGauss, GradedWidthsOfTheFirstRule) {
  const Rule r(1);
  auto width = [&](int panel) {
    double s = 0;
    for (int i = 4 * panel; i < 4 * panel + 4; ++i) s += r.w[i];
    return s;
  };
  const double widths[] = {0.3499999940395355, 0.10500000238418572, 0.03150000196695329,
                           0.009450000965595272, 0.0028350004023313716, 0.0008505001544952498,
                           0.00025515005648732686, 7.654501998782375e-05, 2.296350690883487e-05,
                           6.8890523463967955e-06, 2.0667157860429424e-06};
  EXPECT_NEAR(width(0), 1.0, 1e-15);
  for (int i = 0; i < 11; ++i) {
    EXPECT_NEAR(width(1 + i), widths[i], 1e-16) << i;
    EXPECT_NEAR(width(24 - i), widths[i], 1e-16) << i;  // mirrored beyond p
  }
  EXPECT_NEAR(width(12), 8.85735387e-7, 1e-14);
  EXPECT_NEAR(width(13), 8.85735387e-7, 1e-14);
  // The first graded panel is [-1, -0.6500000059604645].
  EXPECT_NEAR(r.x[7] + r.x[4], -1.0 - 0.6500000059604645, 1e-15);
}

TEST(GradedGauss, RulesForPositivePointsMirrorTheNegativeOnes) {
  for (int k : {1, 2}) {
    const Rule a(k), b(5 - k);
    ASSERT_EQ(a.count, b.count);
    for (int i = 0; i < a.count; ++i) {
      EXPECT_NEAR(b.x[b.count - 1 - i], -a.x[i], 1e-15) << k << " " << i;
      EXPECT_NEAR(b.w[b.count - 1 - i], a.w[i], 1e-15) << k << " " << i;
    }
  }
}

TEST(GradedGauss, ExactForPolynomialsOfDegreeSeven) {
  for (int k = 1; k <= 4; ++k) {
    const Rule r(k);
    for (int d = 0; d <= 7; ++d) {
      // Monomials about p as well as about 0: both are degree-d polynomials.
      const double exact0 = (std::pow(2.0, d + 1) - std::pow(-2.0, d + 1)) / (d + 1);
      const double exactp = (std::pow(2.0 - r.p, d + 1) - std::pow(-2.0 - r.p, d + 1)) / (d + 1);
      EXPECT_NEAR(r.integrate([&](double s) { return std::pow(s, d); }), exact0, 1e-13 * std::pow(2.0, d))
          << "k=" << k << " d=" << d;
      EXPECT_NEAR(r.integrate([&](double s) { return std::pow(s - r.p, d); }), exactp,
                  1e-13 * std::pow(2.5, d))
          << "k=" << k << " d=" << d;
    }
  }
}

// Singular at p: x^n log|x| (x = s - p) times the powers a cubic trial
// function brings, against int x^n log|x| dx = x^(n+1)/(n+1) (log|x| - 1/(n+1)).
// With the ratio 0.3 every graded panel lies 0.43 of its width from p, where
// the 4-point rule resolves the logarithm to about 5e-5 of the panel's
// share; summed over the panels that is about 1.4e-5 at most.
TEST(GradedGauss, LogarithmicSingularityAtThePoint) {
  for (int k = 1; k <= 4; ++k) {
    const Rule r(k);
    const double lo = -2.0 - r.p, hi = 2.0 - r.p;
    for (int n = 0; n <= 3; ++n) {
      auto G = [&](double x) { return std::pow(x, n + 1) / (n + 1) * (std::log(std::fabs(x)) - 1.0 / (n + 1)); };
      const double got = r.integrate([&](double s) { return std::pow(s - r.p, n) * std::log(std::fabs(s - r.p)); });
      EXPECT_NEAR(got, G(hi) - G(lo), 2e-5) << "k=" << k << " n=" << n;
    }
  }
}

// |x|^(-1/2): most of the error is that of the 4-point rule on the two
// remainder panels of width delta = D r^11 touching p, 2 sqrt(delta) e,
// with e the 4-point rule's error on the integral of x^(-1/2) over [0, 1]
// (exact value 2); the graded panels add about a tenth of that. A wrong
// remainder width (a factor 2 in D is 41% here) or a missing panel shows.
TEST(GradedGauss, InverseSquareRootErrorIsThatOfTheTwoInnermostPanels) {
  double w[4], x[4];
  GAUSS4(0.0, 1.0, w, x);
  double e = -2.0;
  for (int i = 0; i < 4; ++i) e += w[i] / std::sqrt(x[i]);
  const double r11 = std::pow(static_cast<double>(0.3f), 11);
  for (int k = 1; k <= 4; ++k) {
    const Rule r(k);
    const double D = (k == 1 || k == 4) ? 0.5 : 0.25;
    const double exact = 2 * (std::sqrt(2.0 - r.p) + std::sqrt(2.0 + r.p));
    const double got = r.integrate([&](double s) { return 1.0 / std::sqrt(std::fabs(s - r.p)); });
    const double predicted = 2 * std::sqrt(D * r11) * e;
    EXPECT_NEAR(got - exact, predicted, 0.2 * std::fabs(predicted)) << "k=" << k;
  }
}

TEST(GradedGauss, OtherIndicesGiveAnEmptyRule) {
  for (int k : {0, 5, -1}) {
    Rule r(k);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(std::isnan(r.x[0]));
  }
}

}  // namespace
}  // namespace grating
