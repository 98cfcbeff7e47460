// Sweeps: the values one run parameter (wavelength, angles, polarisation
// angles, energy) takes, read from the 100-column parameter lines.
//
// A SweepArray has two forms, told apart by its first element:
//   list form:  a(1) = 1e8 + n, a(2..n+1) the values;
//   range form: a(1..3) = start, end, step; the values are start + k*step,
//               k = 0 .. trunc((end - start)/step + 1e-4).
// The energy sweep holds complex values; its first element is (1e8 + n, 0).
// Columns are counted from 1 in the comments; the code uses 0-based indices.
#pragma once
#include <complex>
#include <string>
#include <string_view>
#include <vector>

namespace grating {

using SweepArray = std::vector<double>;
using ComplexSweep = std::vector<std::complex<double>>;

// Offset that marks the list form in the first element.
constexpr double kSweepListMark = 1e8;

// The list count n encoded in a first element (<= 0 for the range form).
int sweep_list_count(double first);
// The number of values a checked sweep holds (list count, or K + 1 for a
// range whose step CHECKSWEEP has normalised).
int sweep_size(const SweepArray& a);

// Parses a sweep line ("v<n> x1 .. xn #" or "start end step #") into `a`
// (resized to what the form needs). status 0 success, 1 data missing, -1 a
// field that is not a number. pos: the echo length, normally the column of
// the blank before "#" (1-based).
void READSWEEP(std::string_view line, SweepArray& a, int& pos, int& status);

// Parses a list-form line of real or "(re,im)" values into `values`
// (element 0 = (1e8 + n, 0)). `line` is modified: the parentheses and commas
// of complex values are blanked; `copy` keeps the line up to its comment as
// read. status 0, 1004 (not a list line), 1 (data missing), -1 (unreadable
// value, a value reaching beyond the library's last value column, or, in
// the coupled library's form, a count of 0). pos: the column after the last
// value (1-based).
void READVLIST(std::string& line, std::string& copy, ComplexSweep& values, int& pos, int& status);

// Validates `a` against the open interval (lo, hi) and normalises it: a
// range gets a step pointing from start to end that divides the interval
// evenly (status 0, or -1 when refused); a list loses its values outside
// the interval (status = number kept, -1 when none is left).
void CHECKSWEEP(SweepArray& a, double lo, double hi, int& status);

}  // namespace grating
