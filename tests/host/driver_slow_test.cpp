// The shipped examples solve with the stand-alone driver as the README's
// main command runs them: every level closes its energy balance and the
// efficiencies settle from level to level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "driver_fixture.hpp"

using driver_test::Driver;

namespace {

// The numbers behind every occurrence of `key` in the output.
std::vector<double> values_after(const std::string& out, const std::string& key) {
  std::vector<double> v;
  for (std::size_t p = out.find(key); p != std::string::npos; p = out.find(key, p + 1))
    v.push_back(std::strtod(out.c_str() + p + key.size(), nullptr));
  return v;
}

}  // namespace

// The sinusoid converges spectrally, the cornered stack at about the third
// power of 1/N; the difference lines are in percent of the incident power.
TEST_F(Driver, ShippedExamplesSolve) {
  struct Case {
    const char* name;
    double balance;     // largest |total - 100| at the finest level, percent
    double difference;  // largest difference to the previous level there, percent
  };
  for (const Case& c : {Case{"sinusoid.inp", 1e-6, 1e-5}, Case{"lamellar.inp", 1e-3, 1e-2}}) {
    SCOPED_TRACE(c.name);
    driver_test::copy_example(dir_, c.name, false);
    const std::string out = run(c.name);
    EXPECT_EQ(status_, 0);
    EXPECT_NE(out.find("  All done. Results are in"), std::string::npos) << out;
    const std::vector<double> total = values_after(out, "total:");
    ASSERT_GE(total.size(), 2u) << out;  // TE and TM of at least one level
    for (std::size_t k = total.size() - 2; k < total.size(); ++k) EXPECT_NEAR(total[k], 100.0, c.balance);
    const std::vector<double> te = values_after(out, "efficiencies  TE:");
    const std::vector<double> tm = values_after(out, "TM:");
    ASSERT_GE(te.size(), 2u) << out;
    EXPECT_LT(te.back(), c.difference);
    EXPECT_LT(te.back(), te[te.size() - 2]);  // settling, not drifting
  }
}
