// List-directed reading: values, separators, exponents and statuses.
#include <gtest/gtest.h>

#include "common/list_read.hpp"

using namespace grating;

// Feeds literal text to the number parser and the list reader and checks both the returned status
// and the values stored. Single tokens go through parse_real, whole records through read_values
// with a requested count, and mixed types through one ListReader that moves along its text from
// call to call. The statuses separate a record that runs out (End) from text that does not fit the
// type (Bad).
TEST(ListRead, RealForms) {
  struct C { const char* tok; double want; };
  const C ok[] = {{"1d-8", 1e-8}, {"2.5D+3", 2500.0}, {"1.5+3", 1500.0}, {"-.5", -0.5},
                  {"3.", 3.0},    {"1e2", 100.0},     {"7", 7.0},      {"+2q1", 20.0},
                  {"1e-400", 0.0}, {"1.7e308", 1.7e308}};
  // The exponent letter may be d, q or e, or be missing before a sign: 1.5+3 is 1500. Underflow is
  // accepted as zero, so 1e-400 passes while 1e400 below is refused.
  for (const auto& c : ok) {
    double x = 0;
    ASSERT_TRUE(parse_real(c.tok, x)) << c.tok;
    EXPECT_DOUBLE_EQ(x, c.want) << c.tok;
  }
  // Only finite values are numbers: NaN, infinities and values beyond the
  // double range are refused like any other text.
  for (const char* bad : {"", "+", ".", "1.5x", "e5", "1e", "1..2", "abc", "NaN", "nan", "-Inf", "inf",
                          "Infinity", "1e400", "-1d999"}) {
    double x;
    EXPECT_FALSE(parse_real(bad, x)) << bad;
  }
}

TEST(ListRead, SeparatorsNullsRepeatsAndEnd) {
  double x[5] = {-1, -1, -1, -1, -1};
  // Blanks around a comma belong to that one separator, so they do not create a null value.
  EXPECT_EQ(read_values("  1d-8 , 2,3  4", x, 4), ReadStatus::Ok);
  EXPECT_DOUBLE_EQ(x[0], 1e-8);
  EXPECT_DOUBLE_EQ(x[3], 4.0);

  double y[3] = {9, 9, 9};
  EXPECT_EQ(read_values("1,,3", y, 3), ReadStatus::Ok);
  EXPECT_EQ(y[1], 9.0);  // a null value leaves the target as it was
  EXPECT_EQ(y[2], 3.0);

  double z[4] = {0, 0, 0, 0};
  // 3*2.5 supplies three values, filling z[0] to z[2], and the 1 lands in z[3].
  EXPECT_EQ(read_values("3*2.5 1", z, 4), ReadStatus::Ok);
  EXPECT_EQ(z[2], 2.5);
  EXPECT_EQ(z[3], 1.0);

  double w[3] = {0, 0, 0};
  EXPECT_EQ(read_values("1 2", w, 3), ReadStatus::End);  // fewer values than asked
  EXPECT_EQ(w[1], 2.0);
  EXPECT_EQ(read_values("1 abc 3", w, 3), ReadStatus::Bad);
  // The slash ends the input after two values, so the 3 behind it is not read and the status is
  // End.
  EXPECT_EQ(read_values("1 2 / 3", w, 3), ReadStatus::End);

  int n[2] = {0, 0};
  EXPECT_EQ(read_values("12 -3", n, 2), ReadStatus::Ok);
  EXPECT_EQ(n[1], -3);
  EXPECT_EQ(read_values("1.0", n, 1), ReadStatus::Bad);
  // The digits are valid, but the value exceeds the range of a 32-bit int.
  EXPECT_EQ(read_values("99999999999", n, 1), ReadStatus::Bad);
}

TEST(ListRead, ComplexAndWords) {
  // The reads below must follow the order of this text; a doubled quote inside quotes stands for
  // one.
  ListReader r("(1.5,-2d0) ( 3 , 4 ) 'it''s here' word, 5");
  std::complex<double> a, b;
  std::string s, t;
  double v;
  EXPECT_EQ(r.read(a), ReadStatus::Ok);
  EXPECT_EQ(a, std::complex<double>(1.5, -2.0));
  EXPECT_EQ(r.read(b), ReadStatus::Ok);
  EXPECT_EQ(b, std::complex<double>(3.0, 4.0));
  EXPECT_EQ(r.read(s), ReadStatus::Ok);
  EXPECT_EQ(s, "it's here");
  EXPECT_EQ(r.read(t), ReadStatus::Ok);
  EXPECT_EQ(t, "word");
  EXPECT_EQ(r.read(v), ReadStatus::Ok);
  EXPECT_EQ(v, 5.0);
  EXPECT_EQ(r.read(v), ReadStatus::End);

  std::complex<double> c;
  // A complex value needs its parentheses; a bare real is not taken as the real part.
  EXPECT_EQ(ListReader("2.5").read(c), ReadStatus::Bad);
  EXPECT_EQ(ListReader("(1,x)").read(c), ReadStatus::Bad);
  EXPECT_EQ(ListReader("   ").read(c), ReadStatus::End);
}
