// The Ewald set-up of a layer medium: the form follows Im K exactly, the
// splitting parameter switches at |kappa^2 K| = 2 (both sides), and the
// Taylor coefficients are (kappa^2 K d)^i / i! with the image cut-off of
// the least term count.
#include "coupled/solver/ewald_setup.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace grating::coupled {
namespace {

TEST(EwaldSetup, FormAndSplittingParameter) {
  const double eps = 1e-12;
  struct Case {
    double kappa2;
    std::complex<double> K;
    bool complex_form;
    double d;
    int nmin;
  } cases[] = {
      {1.0, {2.0, 0.0}, false, 1.0, 2},         // a = 2 exactly: no splitting
      {1.0, {2.0 + 1e-12, 0.0}, false, 6.0 / (2.0 + 1e-12), 6},
      {2.5, {1.44, 0.0}, false, 6.0 / 3.6, 6},
      {1.0, {1.5, 1e-300}, true, 1.0, 2},        // a tiny imaginary part: complex form
      {3.0, {-1.2, 0.9}, true, 6.0 / 4.5, 6},    // |A| = 3 * 1.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kappa2=" << c.kappa2 << " K=" << c.K);
    EwaldRecords r;
    const bool complex_form = SERIESCOEFZC(c.kappa2, c.K, 0.3, r, eps);
    EXPECT_EQ(complex_form, c.complex_form);
    EXPECT_EQ(r.counts.nmin, c.nmin);
    EXPECT_EQ(r.counts.status, 0);
    const std::complex<double> ad = c.kappa2 * c.K * c.d;
    std::complex<double> term = 1.0;
    for (int i = 1; i <= r.counts.N; ++i) {
      term *= ad / static_cast<double>(i);
      const std::complex<double> got = complex_form ? r.coeffsComplex.c[i - 1] : r.coeffs.c[i - 1];
      EXPECT_LT(std::abs(got - term), 1e-14 * std::abs(term) + 1e-300) << i;
    }
    // The series stops at the first term below the accuracy.
    EXPECT_LT(r.counts.N * std::abs(term), 0.2 * eps);
    const double d = complex_form ? r.complex.d : r.real.d;
    EXPECT_NEAR(d, c.d, 1e-15);
    const std::complex<double> c_least = complex_form ? r.coeffsComplex.c[c.nmin - 2] : r.coeffs.c[c.nmin - 2];
    const double xmax = complex_form ? r.complex.xmax : r.real.xmax;
    EXPECT_NEAR(xmax, -(std::log(0.5 * eps / std::abs(c_least)) + std::log(c.nmin - 1.0)), 1e-12);
  }
}

}  // namespace
}  // namespace grating::coupled
