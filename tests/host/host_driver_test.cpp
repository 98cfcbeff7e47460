// The host driver's parameter lines and level clipping.
#include <gtest/gtest.h>

#include "host/host_driver.hpp"

using namespace grating;

namespace {
// Fields not set here stay zero through r{}, so the expected lines below show 0.000000000000 for
// the imaginary parts.
ParamRecord sample() {
  ParamRecord r{};
  r.nprof = 2;
  r.ndis = 100;
  r.nlevels = 3;
  r.imod = 4;
  r.nscat = 2;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.shift = 0.25;
  r.lambda = 632.8;
  r.eps_top = 1.0;
  r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;
  return r;
}
// Drops only trailing blanks. On an all-blank string find_last_not_of gives npos, and npos + 1
// wraps to 0, so the result is empty.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }
}  // namespace

TEST(HostDriver, ParameterLines) {
  ParamLines l = build_param_lines(sample(), "res.txt");
  for (const std::string* s : {&l.period, &l.lambda, &l.energy, &l.substrate, &l.mode, &l.name})
    EXPECT_EQ(s->size(), 100u);
  // Each real fills 20 columns with 12 decimals: 1000 takes 17 characters and gets 3 leading
  // blanks.
  EXPECT_EQ(trimmed(l.period), "   1000.000000000000          2       0.250000000000 #");
  EXPECT_EQ(trimmed(l.lambda), "  v1     632.800000000000 #");
  EXPECT_EQ(trimmed(l.energy), "  v1 (      1.000000000000,      0.000000000000) #");
  EXPECT_EQ(trimmed(l.substrate),
            " (      2.250000000000,      0.000000000000) (      1.000000000000,      0.000000000000) #");
  EXPECT_EQ(trimmed(l.discretisation), "       100          3 #");
  EXPECT_EQ(trimmed(l.kernel), "2000 1d-8");
  EXPECT_EQ(trimmed(l.name), "res.txt");

  ParamRecord pec = sample();
  // -2e8 in both parts of eps selects the Inf text in place of the two complex numbers.
  pec.eps_bot_re = pec.eps_bot_im = -2e8;
  EXPECT_EQ(trimmed(build_param_lines(pec, "x").substrate), " Inf    1.0");
  // A value too wide for F20.12 becomes asterisks, which the reader refuses.
  ParamRecord huge = sample();
  // 1e12 needs 13 digits, the point and 12 decimals, 26 characters for 20 columns.
  huge.lambda = 1e12;
  EXPECT_NE(build_param_lines(huge, "x").lambda.find("********************"), std::string::npos);
  // A long name is kept whole rather than cut to another file's name.
  const std::string long_name(120, 'n');
  EXPECT_EQ(build_param_lines(sample(), long_name).name, long_name);
}

TEST(HostDriver, LevelClipping) {
  struct C { int n, levels, count; bool check_only; };
  // The cap falls as n grows: 25 levels become 20 at n = 100 and 11 at n = 1000, while 3 stays 3.
  // Zero or negative levels give one level with check_only set.
  const C cases[] = {{100, 25, 20, false}, {1000, 25, 11, false}, {100, 3, 3, false},
                     {100, 0, 1, true},    {100, -4, 1, true},    {20000, 5, 1, false}};
  for (const auto& c : cases) {
    Levels lv = clip_levels(c.n, c.levels);
    EXPECT_EQ(lv.count, c.count) << c.n << " " << c.levels;
    EXPECT_EQ(lv.check_only, c.check_only) << c.n << " " << c.levels;
  }
}
