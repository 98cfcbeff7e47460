// Aids for inspecting the solver's complex matrices while developing it;
// nothing in a run calls them. The dumps write a scaled complex matrix, or
// an 11 x 11 window of it, to a text file on unit 60; CHECKTOEPLITZ tests
// that a square matrix is circulant, as the blocks of a flat interface are.
//
// Matrices are column-major with leading dimension ld, indexed from 1. The
// dump file is a plain file name in the run's folder, created or
// overwritten: a name with a path separator is refused like a file that
// cannot be opened (nothing is written then).
#pragma once
#include <complex>

namespace grating::coupled {

// n x n matrix A. n <= 10: the name, the real parts row by row (F15.4), then
// every entry (2I5, 2F15.8), unscaled. n > 10: ipar < 1 the name and every
// entry scaled (2I5, 2F15.8); 1 <= ipar < n the name with "  ipar=" and the
// 11 x 11 window of rows and columns ipar-5 .. ipar+5 taken cyclically;
// ipar >= n an empty file.
void DUMPCMATS(const char* name, int name_length, double scale, const std::complex<double>* A, int ld, int n,
               int ipar);

// rows x columns matrix A, entries scaled (2I5, 2F13.5): ipar < 0 every
// entry; 0 <= ipar < rows the window around ipar as DUMPCMATS (row indices
// cyclic in 1..rows, column indices in 1..columns); otherwise an empty file.
void DUMPCMATS2(const char* name, int name_length, double scale, const std::complex<double>* A, int ld, int rows,
                int columns, int ipar);

// status := 0 when every row i of the n x n matrix A is its first row
// shifted cyclically by i - 1 columns (to 1e-12), else 1. Differences of the
// first differing row are written to the console (free format: i, column,
// |difference|); later rows are not compared.
void CHECKTOEPLITZ(int n, int ld, const std::complex<double>* A, int& status);

}  // namespace grating::coupled
