// Word scanning, number texts, upper-casing and the stopwatch.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/text_utils.hpp"

using namespace grating;

// Checks fixed-width number texts, word and comment positions in character buffers, upper-casing
// and the stopwatch. Positions count from 1, and buffers are passed with a length or have a fixed
// size, so padding is compared as well.
TEST(TextUtils, NumberTexts) {
  char t30[30];
  INTTOSTR(t30, -42);
  EXPECT_EQ(std::string(t30, 30), "-42" + std::string(27, ' '));
  char t33[33];
  REALTOSTR(t33, 1.5);
  EXPECT_EQ(std::string(t33, 33), "1.500000000000" + std::string(19, ' '));
  EXPECT_EQ(int_text(2050), "2050");
  EXPECT_EQ(real_text(-0.25), "-0.250000000000");
}

TEST(TextUtils, WordScanning) {
  struct C { std::string text; int first, last; };
  // A blank text of five characters gives 6 for both ends, one past its length.
  const C cases[] = {{"  ab cd", 3, 4}, {"x", 1, 1}, {"     ", 6, 6}, {"abc", 1, 3}, {"  a", 3, 3}};
  for (const auto& c : cases) {
    int f = 0, l = 0;
    NEXTWORD(c.text.data(), static_cast<int>(c.text.size()), f, l);
    EXPECT_EQ(f, c.first) << '"' << c.text << '"';
    EXPECT_EQ(l, c.last) << '"' << c.text << '"';
  }
  std::string line(150, ' ');
  int f, l;
  FIRSTWORD(line.data(), f, l);
  EXPECT_EQ(f, 150);
  EXPECT_EQ(l, 150);
  line.replace(147, 3, "abc");  // the word runs into column 150, which is not searched
  FIRSTWORD(line.data(), f, l);
  EXPECT_EQ(f, 148);
  EXPECT_EQ(l, 149);

  std::string hundred(100, ' ');
  EXPECT_EQ(COMMENTPOS(hundred.data(), 100), 101);
  hundred[40] = '#';
  EXPECT_EQ(COMMENTPOS(hundred.data(), 100), 41);
  // The mark at index 40 is column 41; the result is one past it, and a blank text therefore gives
  // 1.
  EXPECT_EQ(LASTNONBLANK(hundred.data(), 100), 42);
  EXPECT_EQ(LASTNONBLANK("    ", 4), 1);
}

TEST(TextUtils, UpcaseConvertsNPlusOneCharacters) {
  char s[] = "abcd";
  upcase(s, 2);
  EXPECT_STREQ(s, "ABCd");
}

TEST(TextUtils, AddTimeChargesTimeSinceThePreviousCall) {
  float acc = 0, sys = 1;
  ADDTIME(acc, sys);  // may be the first call: starts the clock
  EXPECT_EQ(sys, 0.0f);
  // Drops whatever the first call charged, so only the sleep is measured.
  acc = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ADDTIME(acc, sys);
  // The bound lies below the 20 ms sleep to leave room for clock and float rounding.
  EXPECT_GE(acc, 0.015f);
  // Restarting discards the time already elapsed, so the next charge covers almost nothing.
  restart_stopwatch();
  float other = 0;
  ADDTIME(other, sys);
  EXPECT_LT(other, acc);
}
