// quelmara's matrix dumps and circulant check, on the dump pieces of
// ostrelin's results side.
#include "coupled/frame/matrix_dumps.hpp"

#include <string>

#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "solver/debug_dumps.hpp"

namespace grating::coupled {
namespace {

using cplx = std::complex<double>;

constexpr int kDumpUnit = 60;
constexpr int kWindowHalf = 5;
// Entries closer than this count as equal in the circulant check.
constexpr double kCirculantTolerance = 1e-12;

// Opens the dump file when its name names a file of the run's folder.
bool open_in_run_folder(const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) return false;
  return dump::open(kDumpUnit, name);
}

// Index i brought into 1..n by whole periods.
int cyclic(int i, int n) { return ((i - 1) % n + n) % n + 1; }

// The window of rows and columns ipar-5 .. ipar+5 (cyclic in 1..rows and
// 1..columns), column by column.
void window(const cplx* A, int ld, int rows, int columns, int ipar, double scale, int w, int d) {
  for (int c = ipar - kWindowHalf; c <= ipar + kWindowHalf; ++c) {
    const int i = cyclic(c, columns);
    for (int r = ipar - kWindowHalf; r <= ipar + kWindowHalf; ++r) {
      const int j = cyclic(r, rows);
      const cplx z = dump::element(A, ld, j, i);
      dump::entry(kDumpUnit, j, i, scale * z.real(), scale * z.imag(), w, d);
    }
  }
}

void all_entries(const cplx* A, int ld, int rows, int columns, double scale, int w, int d) {
  for (int i = 1; i <= columns; ++i)
    for (int j = 1; j <= rows; ++j) {
      const cplx z = dump::element(A, ld, j, i);
      dump::entry(kDumpUnit, j, i, scale * z.real(), scale * z.imag(), w, d);
    }
}

std::string ipar_line(const std::string& name, int ipar) {
  return fmt::Record().A(name).A("  ipar=").I(ipar, 4).str();
}

}  // namespace

void DUMPCMATS(const char* name, int name_length, double scale, const cplx* A, int ld, int n, int ipar) {
  const std::string text = dump::name_text(name, name_length);
  if (!open_in_run_folder(text)) return;
  if (n <= 10) {
    dump::plain(kDumpUnit, text, A, n, ld);
  } else if (ipar < 1) {
    units().write_record(kDumpUnit, text);
    all_entries(A, ld, n, n, scale, 15, 8);
  } else if (ipar < n) {
    units().write_record(kDumpUnit, ipar_line(text, ipar));
    window(A, ld, n, n, ipar, scale, 15, 8);
  }
  units().close(kDumpUnit);
}

void DUMPCMATS2(const char* name, int name_length, double scale, const cplx* A, int ld, int rows, int columns,
                int ipar) {
  const std::string text = dump::name_text(name, name_length);
  if (!open_in_run_folder(text)) return;
  if (ipar < 0) {
    units().write_record(kDumpUnit, text);
    all_entries(A, ld, rows, columns, scale, 13, 5);
  } else if (ipar < rows && columns >= 1) {
    units().write_record(kDumpUnit, ipar_line(text, ipar));
    window(A, ld, rows, columns, ipar, scale, 13, 5);
  }
  units().close(kDumpUnit);
}

void CHECKTOEPLITZ(int n, int ld, const cplx* A, int& status) {
  status = 0;
  if (n < 2) return;
  for (int i = 2; i <= n; ++i) {
    for (int c = 1; c <= n; ++c) {
      int k = i + c - 1;
      if (k > n) k -= n;
      const double diff = std::abs(dump::element(A, ld, 1, c) - dump::element(A, ld, i, k));
      if (diff > kCirculantTolerance) {
        units().write_record(unit_table().console.load(), (fmt::ListRecord() << i << c << diff).str());
        status = 1;
      }
    }
    if (status != 0) return;
  }
}

}  // namespace grating::coupled
