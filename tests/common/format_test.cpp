// Edit-descriptor formatting against hand-worked Fortran layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/fortran_format.hpp"

using namespace grating;

// Compares formatted text, blanks included, with fixed expected strings. Each FmtCase pairs a
// finished string with the wanted layout and a label that is printed on a mismatch. The formatting
// calls run while the table is being built, and one loop then checks the rows, so a wrong row does
// not hide the later ones. List-directed output, which has no fixed widths, is checked separately
// on one mixed record.
struct FmtCase {
  const char* what;
  std::string got;
  const char* want;
};

TEST(Format, EditDescriptors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Widths step down around the point where a value stops fitting. 1234.56 with four digits is
  // 0.1235E+04, ten characters: width 12 pads it on the left, 9 drops the leading zero, and 8
  // gives only asterisks. An exponent of three digits takes the place of the letter, as in
  // -0.1000-119. The fixed G form keeps four blanks on the right where an exponent would stand.
  const FmtCase cases[] = {
      {"I5", fmt::I(42, 5), "   42"},
      {"I3 negative", fmt::I(-42, 3), "-42"},
      {"I2 overflow", fmt::I(-42, 2), "**"},
      {"I5.3", fmt::I(7, 5, 3), "  007"},
      {"I3.0 of zero", fmt::I(0, 3, 0), "   "},
      {"I12 of the most negative int", fmt::I(-2147483647 - 1, 12), " -2147483648"},
      {"F8.3", fmt::F(3.14159, 8, 3), "   3.142"},
      {"F5.3 leading zero", fmt::F(0.5, 5, 3), "0.500"},
      {"F4.3 zero dropped", fmt::F(0.5, 4, 3), ".500"},
      {"F3.3 overflow", fmt::F(0.5, 3, 3), "***"},
      {"F6.2 negative zero", fmt::F(-0.001, 6, 2), " -0.00"},
      {"F5.0", fmt::F(2.0, 5, 0), "   2."},
      {"F20.12", fmt::F(1.5, 20, 12), "      1.500000000000"},
      {"F4.1 overflow", fmt::F(123.4, 4, 1), "****"},
      {"F5.1 NaN", fmt::F(nan, 5, 1), "  NaN"},
      {"F8.1 -Inf", fmt::F(-HUGE_VAL, 8, 1), "    -Inf"},
      {"E12.4", fmt::E(1234.56, 12, 4), "  0.1235E+04"},
      {"E10.4 exact width", fmt::E(1234.56, 10, 4), "0.1235E+04"},
      {"E9.4 zero dropped", fmt::E(1234.56, 9, 4), ".1235E+04"},
      {"E8.4 overflow", fmt::E(1234.56, 8, 4), "********"},
      {"E12.4 three-digit exponent", fmt::E(-1e-120, 12, 4), " -0.1000-119"},
      {"E15.5 rounding carries", fmt::E(0.999999, 15, 5), "    0.10000E+01"},
      {"D12.4 of zero", fmt::D(0.0, 12, 4), "  0.0000D+00"},
      {"ES12.4", fmt::ES(1234.56, 12, 4), "  1.2346E+03"},
      {"ES10.3", fmt::ES(-0.000123, 10, 3), "-1.230E-04"},
      {"G12.4 fixed", fmt::G(1234.56, 12, 4), "   1235.    "},
      {"G12.4 small", fmt::G(0.05, 12, 4), "  0.5000E-01"},
      {"G12.4 zero", fmt::G(0.0, 12, 4), "   0.000    "},
      {"G10.3 large", fmt::G(99999.0, 10, 3), " 0.100E+06"},
      {"G12.4 one", fmt::G(1.0, 12, 4), "   1.000    "},
      {"A5", fmt::A("abc", 5), "  abc"},
      {"A3 cut", fmt::A("abcdef", 3), "abc"},
      {"record", fmt::Record().X(2).E(1.0, 15, 5).E(-2.5, 15, 5).str(),
       "      0.10000E+01   -0.25000E+01"},
      {"slash", fmt::Record().A("a").slash().A("b").str(), "a\nb"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Format, ListDirectedRecordReadsBack) {
  fmt::ListRecord r;
  // Items are separated by one blank and the record starts with one; the integer has no decimal
  // point, while the real 3.0 keeps its own.
  r << 5 << 0.1 << std::complex<double>(1.0, -2.0) << "text" << 3.0;
  EXPECT_EQ(r.str(), " 5 0.1 (1.0,-2.0) text 3.0");
}
