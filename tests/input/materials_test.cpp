// Material texts, the cover/substrate check and the layer-line readers.
#include "input/materials.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/layers.hpp"
#include "tests/input/input_test_support.hpp"
#include "tests/support/test_library.hpp"

namespace grating {
namespace {

using testing_input::fatal_code;
using testing_input::last_log_line;

// Checks how material texts are turned into numbers at three levels: one text alone, the cover and
// substrate pair, and whole layer lines read from a unit. The readers get fixed-width,
// blank-padded fields that they may rewrite in place, so the tests compare both the returned
// numbers and the text left behind. Refusals arrive as a FatalError, whose code and last log line
// are checked against tables. The unit table, the open units, the log and the selected library are
// shared state, so a fixture prepares the units it needs before its reader runs.
struct Parsed {
  int status = 0;
  dcomplex eps, mu;
  int last = 0;
  std::string text;
};

// Pads or cuts the text to the 100 columns passed as the field length. The reader works on the
// copy in p.text, so a test can look at what was rewritten there.
Parsed parse(std::string text) {
  text.resize(100, ' ');
  Parsed p;
  p.text = text;
  READMATERIAL(p.text.data(), 100, p.eps, p.mu, p.last, p.status);
  return p;
}

// Here last is the 1-based column of the final character used: " 2.25 1.0" gives 9, and the
// closing parenthesis of " (2.25,0.1) (1.0,0.)" stands in column 20. Status 1 means too few
// numbers, -1 text that cannot be read as a number.
TEST(ReadMaterial, Forms) {
  struct Case {
    const char* text;
    int status;
    dcomplex eps, mu;
    int last;
  };
  const Case cases[] = {
      {" 2.25 1.0", 0, {2.25, 0}, {1, 0}, 9},
      {" (2.25,0.1) (1.0,0.)", 0, {2.25, 0.1}, {1, 0}, 20},
      {"  -5.0d0   (1.5,-2)", 0, {-5, 0}, {1.5, -2}, 19},
      {" .5 7", 0, {0.5, 0}, {7, 0}, 5},
      {" 2.25", 1, {2.25, 0}, {1, 0}, 0},   // permeability missing
      {"", 1, {}, {}, 0},
      {" abc 1.0", -1, {}, {}, 8},          // not a number, not "i"
      {" 2.25x 1.0", -1, {}, {}, 0},
      {" (2.25 0.1", -1, {}, {}, 0},         // no comma
      {" (2.25,0.1 1.0", -1, {}, {}, 0},     // no closing parenthesis
      {" 2.25 (1.0,x)", -1, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p = parse(c.text);
    EXPECT_EQ(p.status, c.status);
    // Among the refused rows only the one with 8 has its last compared; the 0 in the others is
    // filler.
    if (c.status == -1 && c.last == 8) {
      EXPECT_EQ(p.last, 8);
    }
    if (c.status != 0) continue;
    EXPECT_EQ(p.eps, c.eps);
    EXPECT_EQ(p.mu, c.mu);
    EXPECT_EQ(p.last, c.last);
    EXPECT_EQ(p.text[0], ' ');
  }
}

// The conductor word and the permeability are put back in a fixed form: "Inf", three blanks and
// "(1.0,0.)". Starting in column 2 this ends in column 15, so last is 16, unlike a plain pair,
// where it is the final character itself.
TEST(ReadMaterial, PerfectConductorIsRewrittenInsideTheField) {
  Parsed p = parse(" Inf    1.0");
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(is_perfect_conductor(p.eps));
  EXPECT_EQ(p.mu, dcomplex(1, 0));
  EXPECT_EQ(p.text.substr(0, 16), " Inf   (1.0,0.) ");
  EXPECT_EQ(p.last, 16);  // one column behind ")"

  // A word near the end of a short field: the rewrite stops at the field's
  // end instead of writing past it (the guard bytes stay).
  char buf[24];
  std::memset(buf, '@', sizeof buf);
  // Copies six blanks and an eight-letter word without the terminating NUL. The rewritten form
  // would need 6 + 14 columns, so in a field of 14 it is cut after "(1" and last is held at 14.
  std::memcpy(buf, "      infinite", 14);
  dcomplex eps, mu;
  int last = 0, status = 0;
  READMATERIAL(buf, 14, eps, mu, last, status);
  EXPECT_TRUE(is_perfect_conductor(eps));
  EXPECT_EQ(std::string(buf, 14), "      Inf   (1");
  EXPECT_EQ(last, 14);
  EXPECT_EQ(std::string(buf + 14, 10), std::string(10, '@'));
}

// Sends the results unit to a scratch file and keeps every output as a member, so that a test can
// still inspect them after run returns.
class TopBottom : public testing_input::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    unit_table().results = 7;
    ASSERT_EQ(units().open(7, path("results"), OpenStatus::Replace), 0);
  }
  // Runs READTOPBOTTOM on 100-column copies of the two texts.
  int run(std::string top, std::string bottom) {
    top.resize(100, ' ');
    bottom.resize(100, ' ');
    top_ = top;
    bottom_ = bottom;
    return fatal_code([&] {
      READTOPBOTTOM(top_.data(), 100, bottom_.data(), 100, eps_top, eps_bot, mu_top, mu_bot,
                    sw_top, sw_bot, status, &kernel_switch);
    });
  }
  // Closes the unit before reading, so that all output is in the file; a later write needs the
  // unit opened again.
  std::string results() {
    units().close(7);
    return read_all(path("results"));
  }
  std::string top_, bottom_;
  dcomplex eps_top, eps_bot, mu_top, mu_bot;
  // The two sw_ values start at 5, which no test expects, so a 0 shows that the call really set
  // them.
  int sw_top = 5, sw_bot = 5, status = 0, kernel_switch = 0;
};

TEST_F(TopBottom, DielectricCoverAbsorbingSubstrate) {
  ASSERT_EQ(run(" 2.25 1.0", " (2.25,0.1) (1.0,0.)"), 0);
  // The outputs are square roots, not the numbers in the text: 2.25 comes back as 1.5.
  EXPECT_EQ(eps_top, dcomplex(1.5, 0));
  EXPECT_EQ(mu_top, dcomplex(1, 0));
  EXPECT_NEAR(std::abs(eps_bot - std::sqrt(dcomplex(2.25, 0.1))), 0, 1e-15);
  EXPECT_EQ(sw_top, 0);
  EXPECT_EQ(sw_bot, 0);
  EXPECT_EQ(kernel_switch, 0);
  // Each text is echoed up to its last column, without the padding to 100. The second blank behind
  // the bar is the text's own first column.
  EXPECT_EQ(results(),
            "Top               |  2.25 1.0\n"
            "Bottom            |  (2.25,0.1) (1.0,0.)\n");
}

TEST_F(TopBottom, PerfectlyConductingSubstrate) {
  ASSERT_EQ(run(" 1.0 1.0", " Inf    1.0"), 0);
  EXPECT_EQ(sw_bot, 1);
  EXPECT_EQ(kernel_switch, 1);
  // The principal root is about 14391 - 34743i, so the tolerance of 1e-3 used below is tiny beside
  // it.
  EXPECT_EQ(eps_bot, kPerfectConductorRoot);
  EXPECT_EQ(mu_bot, dcomplex(1, 0));
  // The stored constant is the principal root of the marker value.
  EXPECT_NEAR(std::abs(eps_bot - std::sqrt(dcomplex(-1e9, -1e9))), 0, 1e-3);
  // The blank before the final newline is column 16 of the rewritten text, the value READMATERIAL
  // returns as last.
  EXPECT_EQ(results(), "Top               |  1.0 1.0\nBottom            |  Inf   (1.0,0.) \n");
}

// A negative permittivity alone passes; its root is 2.236i. With a permeability of -1 the product
// of the two roots becomes -2.236, which is the index refused in the last row of Refusals.
TEST_F(TopBottom, MetalSubstrateIsAccepted) {
  EXPECT_EQ(run(" 1.0 1.0", " (-5.0,0.0) (1.0,0.0)"), 0);
  EXPECT_EQ(eps_bot, std::sqrt(dcomplex(-5, 0)));
}

// Code 1001 stands for the top text and 1002 for the bottom one. The 18 blanks in the last row
// fill the 15-character number up to 33 columns.
TEST_F(TopBottom, Refusals) {
  struct Case {
    const char* top;
    const char* bottom;
    int code;
    std::string log;
  };
  const Case cases[] = {
      {" Inf    1.0", " 1.0 1.0", 1001,
       "Only bottom material or inclusion can be perfectly conducting!"},
      {" 2.25", " 1.0 1.0", 1001, "Error, I need more numbers for top material"},
      {" x 1.0", " 1.0 1.0", 1001, "Error reading top material coefficients"},
      {" (1.0,0.1) 1.0", " 1.0 1.0", 1001,
       "Error, do not handle top permittivity: 1.000000000000, 0.100000000000"},
      {" -2.0 1.0", " 1.0 1.0", 1001,
       "Error, do not handle top permittivity: -2.000000000000, 0.000000000000"},
      {" 1.0 0.0", " 1.0 1.0", 1001,
       "Error, do not handle top permeability: 0.000000000000, 0.000000000000"},
      {" 1.0 1.0", " 2.0", 1002, "Error, I need more numbers for bottom material"},
      {" 1.0 1.0", " q 1.0", 1002, "Error reading bottom material coefficients"},
      {" 1.0 1.0", " (0.0,0.0) 1.0", 1002,
       "Error, do not handle bottom permittivity: 0.000000000000, 0.000000000000"},
      {" 1.0 1.0", " (2.0,-0.1) 1.0", 1002,
       "Error, do not handle bottom permittivity: 2.000000000000, -0.100000000000"},
      {" 1.0 1.0", " 2.0 (1.0,-1.0)", 1002,
       "Error, do not handle bottom permeability: 1.000000000000, -1.000000000000"},
      {" 1.0 1.0", " (-5.0,0.0) (-1.0,0.0)", 1002,
       "Error, do not handle negative index of substrat -2.236067977500" + std::string(18, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + " / " + c.bottom);
    host_log().text.clear();
    units().open(7, path("results"), OpenStatus::Replace);
    EXPECT_EQ(run(c.top, c.bottom), c.code);
    EXPECT_EQ(last_log_line(), c.log);
  }
}

// With quelmara a real negative cover permittivity is accepted, which Refusals shows rejected
// otherwise; absorbing and zero values stay refused.
TEST_F(TopBottom, CoupledLibraryForms) {
  set_test_library(quelmara_traits());
  struct Case {
    const char* top;
    const char* bottom;
    int code;
    std::string log;
  };
  const Case cases[] = {
      {" -2.0 1.0", " 2.25 1.0", 0, ""},  // a cover of negative permittivity
      {" 1.0 1.0", " (-4.0,0.0) 1.0", 0, ""},
      {" (1.0,0.1) 1.0", " 2.25 1.0", 1001,
       "Error, do not handle top permittivity: 1.000000000000, 0.100000000000"},
      {" 0.0 1.0", " 2.25 1.0", 1001,
       "Error, do not handle top permittivity: 0.000000000000, 0.000000000000"},
      {" Inf    1.0", " 2.25 1.0", 1001, "Only bottom material can be perfectly conducting!"},
      {" 1.0 1.0", " -4.0 -1.0", 1002,
       "Error, do not handle negative index of substrat -2.000000000000" + std::string(18, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + " / " + c.bottom);
    host_log().text.clear();
    units().open(7, path("results"), OpenStatus::Replace);
    EXPECT_EQ(run(c.top, c.bottom), c.code);
    if (c.code != 0) {
      EXPECT_EQ(last_log_line(), c.log);
    }
  }
  EXPECT_EQ(eps_bot, std::sqrt(dcomplex(-4.0, 0.0)));  // -4 gives the factor 2i
  // The selected library outlasts the test, and this fixture has no teardown that puts it back.
  set_test_library(ostrelin_traits());
}

// Layer lines come from the input unit in the check pass and from the
// geometry scratch (unit 15) in the solver pass.
class Layers : public testing_input::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    unit_table().input = 4;
  }
  // The messages count from the profiles already finished, so the default of 2 makes them name
  // profile 3.
  int read_layer(const std::string& text, int profiles_finished = 2) {
    write("input", text);
    units().open(4, path("input"), OpenStatus::Old);
    // The fillers are neither blank nor digits, so columns the reader failed to write would show
    // up in the comparisons.
    line.assign(150, '?');
    material.assign(100, 'M');
    return fatal_code([&] {
      READLAYERS(pc, line.data(), 150, material.data(), 100, thickness, sqrt_eps, sqrt_mu,
                 profiles_finished, status);
    });
  }
  std::string line, material;
  int pc = 9, status = 9;
  double thickness = 0;
  dcomplex sqrt_eps, sqrt_mu;
};

TEST_F(Layers, CommentIsReplacedByMarkBehindTheMaterial) {
  ASSERT_EQ(read_layer("# a comment\n#another\n  0.5  (2.25,0.1) 1.0   # layer 1\n"), 0);
  EXPECT_EQ(thickness, 0.5);
  EXPECT_EQ(pc, 0);
  EXPECT_EQ(status, 0);
  EXPECT_NEAR(std::abs(sqrt_eps - std::sqrt(dcomplex(2.25, 0.1))), 0, 1e-15);
  EXPECT_EQ(sqrt_mu, dcomplex(1, 0));
  EXPECT_EQ(material[0], ' ');
  // Up to the mark: the line without its comment, and one blank.
  EXPECT_EQ(line.substr(0, line.find('#') + 1), "  0.5  (2.25,0.1) 1.0 #");
}

TEST_F(Layers, PerfectConductorInBothPasses) {
  // The line gives no permeability; for a conductor the reader supplies 1 and writes it into the
  // text.
  ASSERT_EQ(read_layer("1.0 Inf\n"), 0);
  EXPECT_EQ(pc, 1);
  EXPECT_EQ(sqrt_mu, dcomplex(1, 0));
  const std::string copied = line.substr(0, line.find('#') + 1);
  // Of the two blanks before the mark, the first ends the rewritten material text and the second
  // separates the mark from it.
  EXPECT_EQ(copied, "1.0 Inf   (1.0,0.)  #");

  // The solver pass reads the copied record back from the geometry scratch.
  write("scratch", "# comment\n" + copied + "\n");
  units().open(15, path("scratch"), OpenStatus::Old);
  int pc2 = 0, status2 = 9;
  double t2 = 0;
  dcomplex e2, m2;
  std::string line2(150, ' '), mat2(100, 'M');
  // The copied record must be readable again, since its text is all that this pass gets from the
  // first one. The comment line in front has to be skipped.
  READNUMLINE(pc2, line2.data(), 150, mat2.data(), 100, t2, e2, m2, status2);
  EXPECT_EQ(status2, 0);
  EXPECT_EQ(pc2, 1);
  EXPECT_EQ(t2, 1.0);
  EXPECT_NEAR(std::abs(e2 - std::sqrt(dcomplex(-1e9, -1e9))), 0, 1e-9);
  EXPECT_EQ(m2, dcomplex(1, 0));
}

// Code 1010 means that no thickness could be read, 1011 that it is zero or negative, and 1012 that
// the materials are at fault. A thickness of 0 gets the "negative" message too.
TEST_F(Layers, Refusals) {
  struct Case {
    std::string text;
    int code;
    std::string log;
  };
  const Case cases[] = {
      {"# only a comment\n", 1010, "Error reading material data from input file"},
      {"abc 1.0 1.0\n", 1010, "Error reading material data from input file"},
      {"0 1.0 1.0\n", 1011, "Error, negative thickness for profile 3"},
      {"-1 1.0 1.0\n", 1011, "Error, negative thickness for profile 3"},
      {"1.0 2.0\n", 1012, "Error, I need more materials for profile 3"},
      {"1.0 x 1.0\n", 1012, "Error reading material data above profile 3"},
      {"1.0 (0.0,-1.0) 1.0\n", 1012,
       "Error, do not handle the permittivity: 0.000000000000" + std::string(19, ' ') +
           ", -1.000000000000" + std::string(18, ' ')},
      {"1.0 1.0 (1.0,-1.0)\n", 1012,
       "Error, do not handle the permeability: 1.000000000000" + std::string(19, ' ') +
           ", -1.000000000000" + std::string(18, ' ')},
      // A material that ends in column 149 leaves no room for the mark.
      {std::string(132, ' ') + "1.0 2.25 1.000000\n", 1012,
       "Error, material text too long for profile 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    host_log().text.clear();
    EXPECT_EQ(read_layer(c.text), c.code);
    EXPECT_EQ(last_log_line(), c.log);
  }
}

TEST_F(Layers, MaterialEndingInColumn148FitsExactly) {
  // 131 blanks and 17 characters end in column 148. The separating blank takes column 149 and the
  // mark column 150, which is index 149; one more column of text gives the refusal in the table
  // above.
  ASSERT_EQ(read_layer(std::string(131, ' ').append("1.0 2.25 1.000000\n")), 0);
  EXPECT_EQ(line[149], '#');
}

}  // namespace
}  // namespace grating
