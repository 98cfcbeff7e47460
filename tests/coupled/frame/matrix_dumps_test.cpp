// quelmara's matrix dumps (files read back line by line) and the circulant
// check.
#include "coupled/frame/matrix_dumps.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace grating::coupled {
namespace {

using cplx = std::complex<double>;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Entry (j, i) = j + 100 i + 0.5i j, leading dimension ld.
std::vector<cplx> matrix(int rows, int columns, int ld) {
  std::vector<cplx> a(static_cast<std::size_t>(ld) * columns, cplx(-1, -1));
  for (int i = 1; i <= columns; ++i)
    for (int j = 1; j <= rows; ++j) a[(j - 1) + (i - 1) * ld] = cplx(j + 100.0 * i, 0.5 * j);
  return a;
}

std::string entry(int j, int i, double re, double im, int w, int d) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%5d%5d%*.*f%*.*f", j, i, w, d, re, w, d, im);
  return buf;
}

namespace fs = std::filesystem;

// Each test writes its dumps in a folder of its own: ctest runs the tests of
// this file as parallel processes, and one shared file name let one test read
// another's half-written dump.
class Dumps : public ::testing::Test {
 protected:
  const std::string name = "quel_dump_test.txt";
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("queldump_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::create_directories(dir_ / "run");
    old_ = fs::current_path();
    fs::current_path(dir_ / "run");
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  std::vector<std::string> dump(double scale, const std::vector<cplx>& a, int ld, int n, int ipar) {
    DUMPCMATS(name.c_str(), static_cast<int>(name.size()), scale, a.data(), ld, n, ipar);
    return read_lines(name);
  }

 private:
  fs::path dir_, old_;
};

TEST_F(Dumps, SmallMatrixIsListedUnscaled) {
  const auto a = matrix(3, 3, 4);
  const auto l = dump(2.0, a, 4, 3, 7);
  ASSERT_EQ(l.size(), 1u + 3u + 9u);
  EXPECT_EQ(l[0], name);
  EXPECT_EQ(l[1], "       101.0000       201.0000       301.0000");
  EXPECT_EQ(l[4], entry(1, 1, 101, 0.5, 15, 8));
  EXPECT_EQ(l[12], entry(3, 3, 303, 1.5, 15, 8));
}

TEST_F(Dumps, LargeMatrixWholeOrItsCyclicWindow) {
  const int n = 12;
  const auto a = matrix(n, n, n);
  auto l = dump(2.0, a, n, n, 0);
  ASSERT_EQ(l.size(), 1u + n * n);
  EXPECT_EQ(l[0], name);
  EXPECT_EQ(l[1], entry(1, 1, 202, 1.0, 15, 8));
  EXPECT_EQ(l[n * n], entry(n, n, 2 * (n + 100.0 * n), n, 15, 8));
  // Window around 2: rows and columns 9..12, 1..7, column by column.
  l = dump(1.0, a, n, n, 2);
  ASSERT_EQ(l.size(), 1u + 121u);
  EXPECT_EQ(l[0], name + "  ipar=   2");
  EXPECT_EQ(l[1], entry(9, 9, 909, 4.5, 15, 8));
  EXPECT_EQ(l[5], entry(1, 9, 901, 0.5, 15, 8));
  EXPECT_EQ(l[121], entry(7, 7, 707, 3.5, 15, 8));
  // ipar at or beyond n: the file is made empty.
  EXPECT_TRUE(dump(1.0, a, n, n, n).empty());
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(Dumps, RectangularMatrixWholeOrItsWindowWithinItsBounds) {
  const int rows = 3, columns = 4;
  const auto a = matrix(rows, columns, 5);
  DUMPCMATS2(name.c_str(), static_cast<int>(name.size()), 2.0, a.data(), 5, rows, columns, -1);
  auto l = read_lines(name);
  ASSERT_EQ(l.size(), 1u + rows * columns);
  EXPECT_EQ(l[1], entry(1, 1, 202, 1.0, 13, 5));
  // The window of a matrix smaller than 11 x 11 wraps more than once and
  // still reads only entries of the matrix.
  DUMPCMATS2(name.c_str(), static_cast<int>(name.size()), 1.0, a.data(), 5, rows, columns, 0);
  l = read_lines(name);
  ASSERT_EQ(l.size(), 1u + 121u);
  EXPECT_EQ(l[0], name + "  ipar=   0");
  for (std::size_t k = 1; k < l.size(); ++k) {
    int j = 0, i = 0;
    double re = 0, im = 0;
    ASSERT_EQ(std::sscanf(l[k].c_str(), "%5d%5d%lf%lf", &j, &i, &re, &im), 4);
    ASSERT_TRUE(j >= 1 && j <= rows && i >= 1 && i <= columns) << l[k];
    EXPECT_EQ(re, j + 100.0 * i);
  }
  DUMPCMATS2(name.c_str(), static_cast<int>(name.size()), 1.0, a.data(), 5, rows, columns, rows);
  EXPECT_TRUE(read_lines(name).empty());
}

// The file name names a file of the run's folder: a path is refused and
// nothing is written; a name shorter than its stated length ends at its
// terminator.
TEST_F(Dumps, NameIsAFileOfTheRunsFolder) {
  const auto a = matrix(3, 3, 3);
  const std::string escape = "../quel_dump_escape.txt";
  DUMPCMATS(escape.c_str(), static_cast<int>(escape.size()), 1.0, a.data(), 3, 3, 0);
  EXPECT_FALSE(std::filesystem::exists(escape));
  DUMPCMATS(name.c_str(), static_cast<int>(name.size()) + 40, 1.0, a.data(), 3, 3, 0);
  EXPECT_EQ(read_lines(name).size(), 13u);
}

TEST(CheckToeplitz, CirculantPassesAndTheFirstDifferingRowIsReported) {
  const int n = 5, ld = 6;
  std::vector<cplx> a(ld * n);
  for (int i = 1; i <= n; ++i)
    for (int c = 1; c <= n; ++c) {
      int k = i + c - 1;
      if (k > n) k -= n;
      a[(i - 1) + (k - 1) * ld] = cplx(c, -2.0 * c);
    }
  int status = -1;
  CHECKTOEPLITZ(n, ld, a.data(), status);
  EXPECT_EQ(status, 0);
  a[2 + 1 * ld] += 1e-9;  // row 3, column 2: compared with A(1, 5)
  a[3 + 3 * ld] += 1e-9;  // row 4 is not compared any more
  ::testing::internal::CaptureStdout();
  CHECKTOEPLITZ(n, ld, a.data(), status);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_NE(out.find(" 3 5 "), std::string::npos) << out;
  EXPECT_EQ(out.find(" 4 "), std::string::npos) << out;
  CHECKTOEPLITZ(1, 1, a.data(), status);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace grating::coupled
