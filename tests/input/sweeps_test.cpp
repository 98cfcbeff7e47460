// Sweep lines: list and range forms, the echo length, the interval check.
#include "input/sweeps.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "tests/support/test_library.hpp"

namespace grating {
namespace {

// Not inlined: GCC 12 reads the inlined resize of a short string as a copy
// past its inline buffer (-Warray-bounds, a false positive).
[[gnu::noinline]] std::string pad100(std::string s) {
  s.resize(100, ' ');
  return s;
}

TEST(ReadSweep, ListAsTheHostDriverWritesIt) {
  // "  v1 " + F20.12 + " #", padded to 100 columns.
  std::string line = pad100("  v1       500.000000000000 #");
  SweepArray a;
  int pos = 0, status = 9;
  READSWEEP(line, a, pos, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(a[0], 1e8 + 1);
  EXPECT_EQ(a[1], 500.0);
  EXPECT_EQ(sweep_size(a), 1);
  // The echo is everything before " #".
  EXPECT_EQ(pos, static_cast<int>(line.find(" #")) + 1);
}

TEST(ReadSweep, Cases) {
  struct Case {
    const char* line;
    int status;
    std::vector<double> head;  // expected leading elements on success
  };
  const Case cases[] = {
      {" 400 500 10 #", 0, {400, 500, 10}},
      {"  V3 1.5, 2d0 -3 # comment 7 8", 0, {1e8 + 3, 1.5, 2.0, -3.0}},
      // The values start after both digits of the count.
      {" v12 1 2 3 4 5 6 7 8 9 10 11 12 #", 0, {1e8 + 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {" v 500 #", 1, {}},           // no count right after the letter
      {" v3 1 2 #", 1, {}},          // values missing before the comment
      {" v99999999 1 #", 1, {}},     // a count the line cannot hold
      {" 400 500 #", 1, {}},         // range without step
      {" 400 abc 10 #", -1, {}},
      {" v2 1 x2 #", -1, {}},
      {" vx 1 #", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SweepArray a;
    int pos = 0, status = 9;
    READSWEEP(pad100(c.line), a, pos, status);
    EXPECT_EQ(status, c.status);
    if (c.status != 0) continue;
    ASSERT_GE(a.size(), c.head.size());
    for (std::size_t i = 0; i < c.head.size(); ++i) EXPECT_EQ(a[i], c.head[i]) << i;
  }
}

TEST(ReadSweep, EchoOfRangeStopsBeforeComment) {
  SweepArray a;
  int pos = 0, status = 0;
  READSWEEP(pad100("   400   500   10 # range"), a, pos, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(pos, 18);  // the blank before "#"
}

TEST(CheckSweep, Ranges) {
  struct Case {
    double s, e, h, lo, hi;
    int status;
    double step;
    int size;
  };
  const Case cases[] = {
      {400, 500, 10, 0, 1e6, 0, 10, 11},
      {400, 500, -10, 0, 1e6, 0, 10, 11},   // step turned towards the end
      {400, 405, 2, 0, 1e6, 0, 2.5, 3},     // two whole steps
      {500, 400, 30, 0, 1e6, 0, -100.0 / 3, 4},
      {400, 400, 0, 0, 1e6, 0, 1, 1},       // start = end: step 1
      {400, 500, 0, 0, 1e6, -1, 0, 0},      // no step
      {0, 500, 10, 0, 1e6, -1, 0, 0},       // start on the open bound
      {400, 1e6, 10, 0, 1e6, -1, 0, 0},
      {400, 500, 1e-300, 0, 1e6, 0, 1e-300, 0},  // a huge step count needs no int
      // Not-a-number passes no comparison: refused as outside, not kept.
      {std::nan(""), 500, 10, 0, 1e6, -1, 0, 0},
      {400, std::nan(""), 10, 0, 1e6, -1, 0, 0},
      {400, 500, std::nan(""), 0, 1e6, -1, 0, 0},
      {400, 500, HUGE_VAL, 0, 1e6, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.e << " " << c.h);
    SweepArray a{c.s, c.e, c.h};
    int status = 7;
    CHECKSWEEP(a, c.lo, c.hi, status);
    EXPECT_EQ(status, c.status);
    if (c.status != 0) continue;
    EXPECT_NEAR(a[2], c.step, 1e-12 * std::abs(c.step));
    if (c.size > 0) {
      EXPECT_EQ(sweep_size(a), c.size);
    }
  }
}

TEST(CheckSweep, ListsKeepValuesInsideInOrder) {
  SweepArray a{1e8 + 3, -100, 10, 95};
  int status = 0;
  CHECKSWEEP(a, -90, 90, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(a[0], 1e8 + 1);
  EXPECT_EQ(a[1], 10);

  SweepArray b{1e8 + 4, 5, -1, 7, 3};
  CHECKSWEEP(b, 0, 6, status);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(b[1], 5);
  EXPECT_EQ(b[2], 3);

  SweepArray none{1e8 + 2, -100, 100};
  CHECKSWEEP(none, -90, 90, status);
  EXPECT_EQ(status, -1);

  SweepArray nan{1e8 + 2, std::nan(""), 10};
  CHECKSWEEP(nan, -90, 90, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(nan[1], 10);
}

class ReadVlist : public ::testing::Test {
 protected:
  void TearDown() override { set_test_library(ostrelin_traits()); }
};

TEST_F(ReadVlist, EnergyLineOfTheHostDriver) {
  std::string line = pad100("  v1 (      1.000000000000,      0.250000000000) # energy");
  const std::string original = line;
  std::string copy;
  ComplexSweep v;
  int pos = 0, status = 9;
  READVLIST(line, copy, v, pos, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0], std::complex<double>(1e8 + 1, 0));
  EXPECT_EQ(v[1], std::complex<double>(1.0, 0.25));
  EXPECT_EQ(copy, original.substr(0, original.find('#') + 1));
  EXPECT_EQ(pos, static_cast<int>(original.find(')')) + 2);
  // The parentheses and the comma are blanked in the caller's line.
  EXPECT_EQ(line.find_first_of("(),"), std::string::npos);
}

TEST_F(ReadVlist, MixedValuesAndStatuses) {
  struct Case {
    std::string line;
    int status;
  };
  const std::string far(60, ' ');
  const Case cases[] = {
      {" v2 1.5 (2,3) #", 0},
      {" 1.5 #", 1004},
      {" v #", 1},
      {" v2 1.5 #", 1},
      {" v1 x #", -1},
      {" v1 (1,x) #", -1},
      // A real whose closing blank lies beyond column 60.
      {std::string(" v1").append(54, ' ').append("1.2345 #"), -1},
      {std::string(" v1").append(50, ' ').append("1.2345 #"), 0},
      // A complex value whose ")" lies beyond column 60.
      {std::string(" v1").append(50, ' ').append("(1.0,2.0) #"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = pad100(c.line), copy;
    ComplexSweep v;
    int pos = 0, status = 9;
    READVLIST(line, copy, v, pos, status);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(ReadVlist, CoupledLibraryReachesColumn95AndRefusesEmptyLists) {
  set_test_library(quelmara_traits());
  std::string line = pad100(std::string(" v1").append(80, ' ').append("(1.0,2.0) #")), copy;
  ComplexSweep v;
  int pos = 0, status = 9;
  READVLIST(line, copy, v, pos, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(v[1], std::complex<double>(1.0, 2.0));

  line = pad100(" v0 #");
  READVLIST(line, copy, v, pos, status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(pos, -1);

  set_test_library(ostrelin_traits());
  line = pad100(" v0 #");
  READVLIST(line, copy, v, pos, status);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace grating
