// Diagnostic writers for a developer examining a system matrix or the
// cleaned structure; nothing in the library calls them. The dumps write a
// complex matrix (column-major, leading dimension ld) into a text file named
// by the caller, created or overwritten; a file that cannot be opened gets
// nothing. COPYSCRATCH lists the geometry scratch file on the console.
#pragma once
#include <complex>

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

}  // namespace grating
