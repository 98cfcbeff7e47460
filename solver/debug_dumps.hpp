// Diagnostic writers for a developer examining a system matrix or the
// cleaned structure; nothing in the library calls them. The dumps write a
// complex matrix (column-major, leading dimension ld) into a text file named
// by the caller, created or overwritten; a file that cannot be opened gets
// nothing. COPYSCRATCH lists the geometry scratch file on the console.
#pragma once
#include <complex>
#include <string>

namespace grating {

// The matrix as a real ld x 2n array: columns 2i-1 and 2i hold the real and
// imaginary parts of column i. Unit 65. Requires n <= ld.
void DUMPCMAT(const char* name, int name_length, const double* a, int n, int ld);

// The real parts row by row (ten per line), then every entry. Unit 60.
void DUMPCMATR(const char* name, int name_length, const std::complex<double>* a, int n, int ld);

// As DUMPCMATR for n <= 10. For n >= 11 every entry scaled by `scale` with
// ten decimals (ipar = 0), or the 11 x 11 window around row and column ipar
// (0 < ipar < n), clipped to the matrix; any other ipar leaves the file
// empty. Unit 60.
void DUMPCMATS(const char* name, int name_length, double scale, const std::complex<double>* a,
               int n, int ld, int ipar);

// Copies the records of the geometry scratch file (unit 15) from its start
// to the console, each as 150 characters through `line` (150 characters,
// may be null); with delete_after set the scratch file is then deleted.
void COPYSCRATCH(bool delete_after, char* line);

// The pieces of the dumps, shared with quelmara's.
namespace dump {
// The name's first `length` characters, or fewer when it ends earlier.
std::string name_text(const char* name, int length);
// Opens `unit` on the file `name` (trailing blanks are not part of it),
// created or overwritten; false when it cannot be opened.
bool open(int unit, const std::string& name);
// An entry line: row and column (I5 each) and the two parts (Fw.d each).
void entry(int unit, int row, int col, double re, double im, int w, int decimals);
// Element (row, col) of a column-major matrix of leading dimension ld.
std::complex<double> element(const std::complex<double>* a, int ld, int row, int col);
// The name line, the real parts row by row (ten F15.4 a line), then every
// entry (F15.8), unscaled.
void plain(int unit, const std::string& name, const std::complex<double>* a, int n, int ld);
}  // namespace dump

}  // namespace grating
