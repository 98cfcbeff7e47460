// Debug dumps: file layouts written out by hand from the entry-line and
// row-listing formats, DUMPCMATS' scaled dump and its window kept inside the
// matrix, files that cannot be opened, and the scratch copy.
#include <gtest/gtest.h>

#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "common/units.hpp"
#include "solver/debug_dumps.hpp"
#include "tests/solver/unit_capture.hpp"

namespace grating {
namespace {

using cplx = std::complex<double>;
using testing_solver::read_lines;
using testing_solver::UnitCapture;
namespace fs = std::filesystem;

std::string temp_path(const std::string& name) {
  return (fs::temp_directory_path() / (name + "." + std::to_string(::getpid()))).string();
}

// An n x n matrix in a column of leading dimension ld = n + 1; the padding
// row holds 999 and must never appear.
std::vector<cplx> matrix(int n) {
  std::vector<cplx> a(static_cast<std::size_t>(n + 1) * n, cplx(999, 999));
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a[(i - 1) * (n + 1) + (j - 1)] = cplx(j + 0.5 * i, -0.25 * j * i);
  return a;
}

TEST(DebugDumps, RealPartsAndEntries) {
  const std::string path = temp_path("dump_r");
  const std::vector<cplx> a = {{1.5, 0.25}, {-2, 1}, {999, 999}, {3.125, -0.5}, {0.0625, 4}, {999, 999}};
  DUMPCMATR(path.c_str(), static_cast<int>(path.size()), a.data(), 2, 3);
  EXPECT_EQ(read_lines(path), (std::vector<std::string>{
      path,
      "         1.5000         3.1250",
      "        -2.0000         0.0625",
      "    1    1     1.50000000     0.25000000",
      "    2    1    -2.00000000     1.00000000",
      "    1    2     3.12500000    -0.50000000",
      "    2    2     0.06250000     4.00000000"}));
  // A row of twelve continues on a second line after ten values.
  DUMPCMATR(path.c_str(), static_cast<int>(path.size()), matrix(12).data(), 12, 13);
  const auto lines = read_lines(path);
  ASSERT_EQ(lines.size(), 1u + 12 * 2 + 144);
  EXPECT_EQ(lines[1].size(), 150u);
  EXPECT_EQ(lines[2], "         6.5000         7.0000");  // Re A(1, 11), Re A(1, 12)
  fs::remove(path);
}

TEST(DebugDumps, RealArrayLayout) {
  const std::string path = temp_path("dump_plain");
  // ld = 3, n = 2: column i is 2 ld doubles, its row j at j and ld + j.
  const std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  DUMPCMAT(path.c_str(), static_cast<int>(path.size()), a.data(), 2, 3);
  EXPECT_EQ(read_lines(path), (std::vector<std::string>{
      path,
      "    1    1     1.00000000     4.00000000",
      "    2    1     2.00000000     5.00000000",
      "    1    2     7.00000000    10.00000000",
      "    2    2     8.00000000    11.00000000"}));
  fs::remove(path);
}

TEST(DebugDumps, ScaledDumpAndItsWindow) {
  const std::string path = temp_path("dump_s"), plain = temp_path("dump_s_plain");
  const int len = static_cast<int>(path.size());
  // n = 10: exactly what DUMPCMATR writes, scale and ipar ignored.
  DUMPCMATS(path.c_str(), len, 3.0, matrix(10).data(), 10, 11, 4);
  DUMPCMATR(plain.c_str(), static_cast<int>(plain.size()), matrix(10).data(), 10, 11);
  auto a = read_lines(path), b = read_lines(plain);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t k = 1; k < a.size(); ++k) EXPECT_EQ(a[k], b[k]);

  // n = 11, ipar = 0: every entry scaled, ten decimals.
  const std::vector<cplx> m = matrix(11);
  DUMPCMATS(path.c_str(), len, 2.0, m.data(), 11, 12, 0);
  a = read_lines(path);
  ASSERT_EQ(a.size(), 1u + 121);
  EXPECT_EQ(a[0], path);
  EXPECT_EQ(a[1], "    1    1   3.0000000000  -0.5000000000");  // 2 A(1,1) = 2 (1.5, -0.25)

  // The 11 x 11 window around ipar, clipped to the matrix at either edge.
  struct Case {
    int ipar, first, last;
  };
  for (const Case& c : {Case{2, 1, 7}, Case{6, 1, 11}, Case{10, 5, 11}}) {
    SCOPED_TRACE(c.ipar);
    DUMPCMATS(path.c_str(), len, 1.0, m.data(), 11, 12, c.ipar);
    a = read_lines(path);
    const int w = c.last - c.first + 1;
    ASSERT_EQ(a.size(), 1u + w * w);
    EXPECT_EQ(a[0], path + "  ipar=" + std::string(c.ipar < 10 ? "   " : "  ") + std::to_string(c.ipar));
    char first[64], last[64];
    std::snprintf(first, sizeof first, "%5d%5d", c.first, c.first);
    std::snprintf(last, sizeof last, "%5d%5d", c.last, c.last);
    EXPECT_EQ(a[1].substr(0, 10), first);
    EXPECT_EQ(a.back().substr(0, 10), last);
    for (const std::string& s : a) EXPECT_EQ(s.find("999"), std::string::npos);
  }
  // Any other ipar leaves the file empty.
  for (int ipar : {11, -1}) {
    DUMPCMATS(path.c_str(), len, 1.0, m.data(), 11, 12, ipar);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(read_lines(path).empty());
  }
  fs::remove(path);
  fs::remove(plain);
}

TEST(DebugDumps, UnopenableFileGetsNothing) {
  const std::string path = temp_path("no_such_dir") + "/dump";
  const std::vector<cplx> m = matrix(11);
  DUMPCMATR(path.c_str(), static_cast<int>(path.size()), m.data(), 2, 12);
  DUMPCMATS(path.c_str(), static_cast<int>(path.size()), 1.0, m.data(), 11, 12, 0);
  DUMPCMAT(path.c_str(), static_cast<int>(path.size()), reinterpret_cast<const double*>(m.data()), 2, 12);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
}

TEST(DebugDumps, CopyScratch) {
  const std::string path = temp_path("scratch15");
  units().open(15, path, OpenStatus::Replace);
  units().write_record(15, "PROFILES");
  units().write_record(15, "# comment");
  units().write_record(15, "SINUS 2.0 100");
  {
    UnitCapture cap("copy_scratch");
    char line[150];
    COPYSCRATCH(false, line);
    const auto lines = cap.console();
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& s : lines) EXPECT_EQ(s.size(), 150u);
    EXPECT_EQ(lines[2].substr(0, 14), "SINUS 2.0 100 ");
    EXPECT_EQ(std::string(line, 13), "SINUS 2.0 100");
    // Again from the start, then deleted.
    COPYSCRATCH(true, line);
    EXPECT_EQ(cap.console().size(), 3u);
  }
  EXPECT_FALSE(units().is_open(15));
  EXPECT_FALSE(fs::exists(path));

  // An empty scratch file: no line, and still deleted.
  units().open(15, path, OpenStatus::Replace);
  {
    UnitCapture cap("copy_scratch_empty");
    COPYSCRATCH(true, nullptr);
    EXPECT_TRUE(cap.console().empty());
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace grating
