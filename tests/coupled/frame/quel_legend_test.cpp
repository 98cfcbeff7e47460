// quelmara's legend and material lines against the texts the results file
// must hold: its own legend (no NSC line, the absorption codes), its layer
// lines (real part of the index, a blank inside a complex eps) and the
// bottom line of a perfectly conducting lower medium from its kernel
// records.
#include "coupled/frame/quel_legend.hpp"

#include <gtest/gtest.h>

#include <complex>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/units.hpp"
#include "coupled/frame/quel_records.hpp"
#include "tests/support/results_file.hpp"

namespace grating::coupled {
namespace {

class QuelLegend : public testing_support::ResultsFileTest {
 protected:
  QuelLegend() : ResultsFileTest("quel_legend_", ".res") {}
  void TearDown() override {
    ResultsFileTest::TearDown();
    quelmara_record().lower.switchWord = 0;
  }
};

TEST_F(QuelLegend, LegendOfTheCoupledSolver) {
  testing::internal::CaptureStdout();
  OUTLEGEND(true, 12.5, -30.25);
  const std::string console = testing::internal::GetCapturedStdout();
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 40u);  // empty, title, 36 code lines, empty, POL
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " Output description");
  EXPECT_EQ(l[8], " DIS - number of unknowns for one density");
  EXPECT_EQ(l[9], " TTE - classical TE polarisation - top modes");  // no NSC line
  EXPECT_EQ(l[17], "       total reflected and absorbed energy, their sum ");
  EXPECT_EQ(l[19], " TAE - classical TE polarisation, transparent grating with absorption");
  EXPECT_EQ(l[20], "       total reflected, transmitted and  absorbed energy, their sum ");
  EXPECT_EQ(l[24], " BTM, GTM, ATM, TAM - analog for classical TM polarisation");
  EXPECT_EQ(l[37], "       (| L_1 difference of efficiencies)");
  EXPECT_EQ(l[38], "");
  EXPECT_EQ(l[39], " POL:   12.50000  -30.25000");
  EXPECT_EQ(console, "\n Polarization angles of incoming wave : delta= 12.5000 psi= -30.2500\n\n");
}

TEST_F(QuelLegend, MaterialLinesInQuelmarasWording) {
  using C = std::complex<double>;
  const C one(1, 0), two(2, 0), i2(0, 2);
  OUTMAT(false, 0, 2, i2, one);                  // layer, eps = -4: the real part of the index
  OUTMAT(false, 0, 3, std::sqrt(C(3, 1)), one);  // layer, complex eps: a blank inside
  OUTMAT(false, 0, 0, i2, one);                  // bottom keeps the imaginary form
  OUTMAT(true, 0, 4, two, one);
  OUTMAT(false, 1, 1, two, one);
  quelmara_record().lower.switchWord = 1;
  OUTMAT(false, 0, 0, two, one);
  const std::vector<std::string> l = lines();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], " MAT:  layer  2   -4.00000 |     1.00000 |     0.00000");
  EXPECT_TRUE(l[1].rfind(" MAT:  layer  3    3.00000     1.00000*i |     1.00000 | ", 0) == 0) << l[1];
  EXPECT_EQ(l[2], " MAT:  bottom     -4.00000 |     1.00000 |     2.00000 *i");
  EXPECT_EQ(l[3], " MAT:  top         4.00000 |     1.00000 |     2.00000");
  EXPECT_EQ(l[4], " MAT:  layer  1    Inf");
  EXPECT_EQ(l[5], " MAT:  bottom      Inf");
}

}  // namespace
}  // namespace grating::coupled
