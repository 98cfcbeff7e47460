// Matrix dumps and the scratch copy. Entry lines: row and column (I5 each)
// and the two parts (F15.8, or F15.10 for the scaled dumps); row listings:
// ten F15.4 values a line.
#include "solver/debug_dumps.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/fortran_format.hpp"
#include "common/units.hpp"

namespace grating {

using cplx = std::complex<double>;

namespace {

// Writes complex matrices to text files for inspection and echoes the scratch unit to the console.
// Each matrix dump turns its name argument into a file name, replaces that file, writes through
// the shared unit table and closes the unit again. A dump whose file cannot be opened returns
// silently, so callers get no error. Rows and columns are numbered from 1 throughout.
constexpr int kDumpUnit = 65;
constexpr int kDumpUnitR = 60;
constexpr int kScratchRecord = 150;
constexpr int kRowValuesPerLine = 10;

}  // namespace

namespace dump {

std::string name_text(const char* name, int length) {
  if (name == nullptr || length <= 0) return {};
  // A name shorter than its stated length ends at its terminator.
  return std::string(name, strnlen(name, static_cast<std::size_t>(length)));
}

bool open(int unit, const std::string& name) {
  // Trailing blanks of a padded name must not become part of the path; a name of blanks alone
  // opens nothing.
  std::string path = name;
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty()) return false;
  return units().open(unit, path, OpenStatus::Replace) == 0;
}

void entry(int unit, int row, int col, double re, double im, int w, int decimals) {
  units().write_record(unit, fmt::Record().I(row, 5).I(col, 5).F(re, w, decimals).F(im, w, decimals).str());
}

cplx element(const cplx* a, int ld, int row, int col) {
  // Column-major with leading dimension ld; the 64-bit product keeps the offset of a large matrix
  // from overflowing int.
  return a[static_cast<long long>(col - 1) * ld + (row - 1)];
}

void plain(int unit, const std::string& name, const cplx* a, int n, int ld) {
  units().write_record(unit, name);
  for (int i = 1; i <= n; ++i) {
    fmt::Record line;
    for (int j = 1; j <= n; ++j) {
      line.F(element(a, ld, i, j).real(), 15, 4);
      // The second test flushes the short last line: n = 23 gives lines of 10, 10 and 3 values.
      if (j % kRowValuesPerLine == 0 || j == n) {
        units().write_record(unit, line.str());
        line = fmt::Record();
      }
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const cplx z = element(a, ld, j, i);
      entry(unit, j, i, z.real(), z.imag(), 15, 8);
    }
}

}  // namespace dump

using namespace dump;

void DUMPCMAT(const char* name, int name_length, const double* a, int n, int ld) {
  const std::string text = name_text(name, name_length);
  if (!open(kDumpUnit, text)) return;
  units().write_record(kDumpUnit, text);
  for (int i = 1; i <= n; ++i) {
    // Each column takes 2*ld doubles, first its real parts, then its imaginary parts. With ld = 4,
    // column 2 starts at a + 8 and its imaginary parts at a + 12.
    const double* column = a + 2LL * ld * (i - 1);
    for (int j = 1; j <= n; ++j) entry(kDumpUnit, j, i, column[j - 1], column[ld + j - 1], 15, 8);
  }
  units().close(kDumpUnit);
}

void DUMPCMATR(const char* name, int name_length, const cplx* a, int n, int ld) {
  const std::string text = name_text(name, name_length);
  if (!open(kDumpUnitR, text)) return;
  plain(kDumpUnitR, text, a, n, ld);
  units().close(kDumpUnitR);
}

void DUMPCMATS(const char* name, int name_length, double scale, const cplx* a, int n, int ld,
               int ipar) {
  // Up to order 10 the whole matrix is listed unscaled; scale and ipar have no effect here.
  if (n <= 10) {
    DUMPCMATR(name, name_length, a, n, ld);
    return;
  }
  const std::string text = name_text(name, name_length);
  if (!open(kDumpUnitR, text)) return;
  int first = 1, last = n;
  if (ipar == 0) {
    units().write_record(kDumpUnitR, text);
  } else if (ipar > 0 && ipar < n) {
    units().write_record(kDumpUnitR, fmt::Record().A(text).A("  ipar=").I(ipar, 4).str());
    // The window of rows and columns ipar-5 .. ipar+5, kept inside the matrix.
    first = std::max(1, ipar - 5);
    // For n = 40, ipar = 3 gives 1..8 and ipar = 38 gives 33..40.
    last = std::min(n, ipar + 5);
  } else {
    last = 0;  // nothing to write: the file stays empty
  }
  for (int i = first; i <= last; ++i)
    for (int j = first; j <= last; ++j) {
      const cplx z = element(a, ld, j, i);
      entry(kDumpUnitR, j, i, scale * z.real(), scale * z.imag(), 15, 10);
    }
  units().close(kDumpUnitR);
}

void COPYSCRATCH(bool delete_after, char* line) {
  units().rewind(kScratchUnit);
  std::string record;
  while (units().read_record(kScratchUnit, record) == 0) {
    const std::string padded = fixed_width(record, kScratchRecord);
    // The caller's buffer must hold 150 characters and gets no terminator; each record overwrites
    // the one before, so the last one remains.
    if (line != nullptr) std::memcpy(line, padded.data(), kScratchRecord);
    units().write_record(unit_table().console.load(), padded);
  }
  if (delete_after) units().close(kScratchUnit, CloseStatus::Delete);
}

}  // namespace grating
