// Console blocks of the structure: layouts of the profile and material
// blocks, checked against lines composed by hand.
#include "input/console_blocks.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/input/console_capture.hpp"

namespace grating {
namespace {

using testing_support::ConsoleCapture;
using Lines = std::vector<std::string>;
// The rule of 71 dashes that opens a block; the inclusion blocks below come without it.
const std::string kDashes(71, '-');
constexpr double kTwoPi = 6.283185307179586476925286766559;

TEST(ConsoleBlocks, SmoothProfilesAndBodies) {
  ConsoleCapture cap("check_console_smooth.txt");
  // With a first parameter of 0 and both extremes 0 the block is titled as a plane interface and
  // has no min/max line; the sine below has both a different title and that line.
  const double flat[] = {0.0, 0.1, 64, 1000};
  OUTSIN(2, flat, 500.0, 100.0, 0.0, 0.0);
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Profile   2 :  Plane interface ",
                                "    Shift to zero level:     100.00 nm"}));

  const double sine[] = {0.25, 0.0};
  OUTSIN(1, sine, 500.0, 0.0, -62.5, 62.5);
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Profile   1 :  Sinus ", "    Shift to zero level:       0.00 nm",
                                "    min=   -62.50 nm, max=    62.50 nm"}));

  // Two equal leading parameters give the title "Circle". The extremes are printed with the shift
  // added: -50 + 40 = -10 and 50 + 40 = 90.
  const double circle[] = {0.2, 0.2, 0.0, 0.0};
  OUTELL(3, circle, 500.0, 40.0, -50.0, 50.0);
  EXPECT_EQ(cap.lines(), (Lines{"  Inclusion   3 :  Circle ", "    Shift to zero level:      40.00 nm",
                                "    min=   -10.00 nm, max=    90.00 nm"}));

  OUTPLANE(12, -3.456);
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Profile  12 :  Plane ", "    Shift to zero level:      -3.46 nm"}));

  OUTFOU(4, 7, 500.0, 1.0, -2.0, 3.0);
  OUTDATAFILE("FILE  my.dat  0.1", 7, 12, 5, 17, 0.0, 0.0, 1.0);
  OUTMEMDATA("00AB", 6, 8, 0.0, 0.0, 1.0);
  // One read takes the output of all three calls: 4 lines for the Fourier profile, 3 for the
  // inclusion, which has no dashes, and 4 for the memory data. That puts the titles at 1, 4 and 8.
  const Lines l = cap.lines();
  ASSERT_EQ(l.size(), 11u);
  EXPECT_EQ(l[1], " Profile   4 :  Fourier series with   7 terms");
  EXPECT_EQ(l[4], "  Inclusion   5 :  Data from file \"my.dat\"");
  EXPECT_EQ(l[7], kDashes);
  EXPECT_EQ(l[8], " Profile   6 : Memory data from file \"00AB\"");
}

TEST(ConsoleBlocks, CorneredKindsListTheirCorners) {
  ConsoleCapture cap("check_console_corners.txt");
  CornerTable c;
  c.kind = kKindTriangular;
  c.count = 2;
  c.x(1) = 0.0;
  c.y(1) = 0.0;
  // The corner (pi, 1) prints as 3.142 and 11.000 with the shift of 10. The 45 degree angles do
  // not follow from this table, where a rise of 1 over pi would be about 17.7 degrees; they come
  // from the parameters in tri.
  c.x(2) = kTwoPi / 2;
  c.y(2) = 1.0;
  // d = 2*pi makes the scale 1: corners print as x and y + z.
  const double tri[] = {0.5, 0.0, 2.0, 0.0};
  OUTTRI(c, 1, tri, kTwoPi, 10.0, 0.0, 1.0);
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Profile   1 :  Triangle ",
                                "    Shift to zero level:      10.00 nm",
                                "    left angle:             45.00 degree",
                                "    right angle:            45.00 degree",
                                "    min=    10.00 nm, max=    11.00 nm",
                                "    mesh scaling factor:    2.00",
                                "   Corner coordinates:",
                                "        1       0.000         10.000",
                                "        2       3.142         11.000"}));

  // A polygon of 1000 corners: the count and numbers above 999 overflow.
  c.kind = kKindPolygonal;
  // Numbers have three columns, so 1000 prints as asterisks. The block has 6 lines before the
  // corners (dashes, title, shift, min/max, mesh factor, heading), which makes 1006.
  c.count = 1000;
  const double pol[] = {1000, 1.0, 3.0};
  OUTPOL(c, 1, pol, kTwoPi, 0.0, 0.0, 1.0);
  Lines l = cap.lines();
  ASSERT_EQ(l.size(), 1006u);
  EXPECT_EQ(l[1], " Profile   1 :  Polygonal with*** corners ");
  EXPECT_EQ(l[4], "    mesh scaling factor:    3.00");
  EXPECT_EQ(l.back().substr(0, 9), "      ***");

  // Lamellar and rectangle: a blank ends the label; the rectangle has no dashes.
  c.count = 4;
  // c.kind still says polygonal, so the title "Rectangle" comes from the routine itself. Five
  // lines precede the 4 corners, 9 in all.
  OUTREC(c, 2, pol, kTwoPi, 0.0, 0.0, 1.0);
  l = cap.lines();
  EXPECT_EQ(l[0], "  Inclusion   2 :  Rectangle ");
  EXPECT_EQ(l[3], "    mesh scaling factor:     3.00");
  EXPECT_EQ(l.size(), 9u);

  // Spline: no dashes, " Profile" also for a body, corners only when present.
  c.kind = kKindIncludedSpline;
  // With no corners the title ends after the node count; with 2 it also names them, and their
  // lines follow.
  c.count = 0;
  OUTSPL(c, 3, 19, pol, kTwoPi, 0.0, 0.0, 1.0);
  EXPECT_EQ(cap.lines()[0], " Profile   3 :  Spline inclusion with  19 nodes");
  c.kind = kKindSpline;
  c.count = 2;
  OUTSPL(c, 3, 19, pol, kTwoPi, 0.0, 0.0, 1.0);
  l = cap.lines();
  EXPECT_EQ(l[0], " Profile   3 :  Spline profile with  19 nodes and   2 corners ");
  EXPECT_EQ(l.size(), 7u);
}

TEST(ConsoleBlocks, MaterialLines) {
  ConsoleCapture cap("check_console_materials.txt");
  using C = std::complex<double>;
  // mode, number and kind choose the label, text is the material as written in the structure, and
  // line is the whole expected output.
  struct Case {
    int mode, number, kind;
    const char* text;
    C eps, mu;
    const char* line;
  };
  // RI is the square root of eps * mu: eps = 2.25 with mu = 1 + 0.2i gives the root of 2.25 +
  // 0.45i, which is 1.5074 + 0.1493i. Zero parts are left out, so eps = -4 prints only 2.0000 *i.
  // A text starting with "Inf" decides the output even when eps is finite, as in the layer case
  // with eps = 4. The value -1e9 in both parts of eps gives the perfect conductor wording when the
  // text is not "Inf".
  const Case cases[] = {
      {0, 0, 1, " 2.25 1", C(2.25, 0), C(1, 0), " Substrat : eps =   2.2500 , mu =    1.0000 , RI =    1.5000"},
      {0, 0, 1, " (2.25,0.1) 1", C(2.25, 0.1), C(1, 0),
       " Substrat : eps =   2.2500 +   0.1000 *i , mu =   1.0000 , RI =    1.5004 +   0.0333 *i"},
      {0, 0, 1, " -4 1", C(-4, 0), C(1, 0), " Substrat : eps =  -4.0000 , mu =    1.0000 , RI =    2.0000 *i"},
      {0, 0, 1, " 2.25 (1,0.2)", C(2.25, 0), C(1, 0.2),
       " substrat : eps =   2.2500 , mu =    1.0000 +   0.2000 *i , RI =    1.5074 +   0.1493 *i"},
      {0, 0, 1, "Inf   (1.0,0.) ", C(-1e9, -1e9), C(1, 0), " Substrat :  Inf  "},
      {0, 0, 1, " x", C(-1e9, -1e9), C(1, 0), " Substrat :  perfect conductor"},
      {0, 2, 4, " 4 1", C(4, 0), C(1, 0), " Layer  2 : eps =   4.0000 , mu =    1.0000 , RI =    2.0000"},
      {0, 2, 4, "Inf", C(4, 0), C(1, 0), " Layer  2 :  Inf  "},
      {0, 1, 11, " x", C(-1e9, -1e9), C(1, 0), "    Material:   perfect conductor,     RI =    Inf"},
      {0, 1, 11, " x", C(2, 0.5), C(1, 0.2),
       "     with  eps =   2.0000 +   0.5000 *i , mu =   1.0000 +   0.2000 *i , ri =    1.4146 +   0.3181 *i"},
      {0, 1, 13, " x", C(4, 0), C(1, 0), "    Material:  eps =   4.0000 , mu =    1.0000 , RI =    2.0000"},
  };
  for (const Case& c : cases) {
    OUTMATERIALS(c.mode, c.number, c.kind, c.text, c.eps, c.mu);
    // Compares the complete output, so an additional line, such as dashes before a substrate or
    // layer, would fail too.
    EXPECT_EQ(cap.lines(), Lines{c.line}) << c.line;
  }
  // The covering is the one material here that prints the dashes first, so it is checked outside
  // the table of single lines.
  OUTMATERIALS(-1, 1, 0, " 1 1", C(1, 0), C(1, 0));
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Covering : eps =   1.0000 , mu =    1.0000 , RI =    1.0000"}));
  // Here too the text "Inf" takes precedence over the finite eps of 1.
  OUTMATERIALS(-1, 1, 0, "Inf   (1.0,0.)", C(1, 0), C(1, 0));
  EXPECT_EQ(cap.lines(), (Lines{kDashes, " Covering :  Inf  "}));
}

}  // namespace
}  // namespace grating
