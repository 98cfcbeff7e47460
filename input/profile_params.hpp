// Readers of profile lines and corner lines of the grating structure text:
// the numbers of a profile line with their fallbacks, the corner lines of
// polygonal profiles and included polygons (check pass: read, checked and
// copied to the geometry scratch; solver pass: read back), and the split of
// a line at its comment.
#pragma once
#include <string>

#include "geometry/profile_records.hpp"

namespace grating {

// Reads at most c numbers list-directed from text[0..length) into
// values[0..c-1] (values(1..c)); a line must hold at least max(b, c - 3).
// The last value is the corner window w (1000 unless given), the one before
// it a node count n that lowers Np when 10 <= n < Np, the one before that the
// horizontal shift, 0 when the line stops before it. Values not read keep
// their contents. status: 0, or -1 when the numbers cannot be read (a word
// or "#" before the last wanted value, or too few values).
void READPARAMS(const char* text, int length, int c, int b, double* values, int& Np, int& w,
                int& status);

// Check pass: m = trunc(values[0]) corner lines from the input unit of the
// unit table ("#" lines skipped), each copied whole (line_length columns) to
// echo_unit; x into corners[0..m-1], y into corners[m..2m-1] (in periods).
// Stores m as the corner count of `table`. status: 0; -3 for fewer than 2 or
// more than 8096 corners; -4 when Np < 3m; -2 when a line cannot be read.
// Messages go to the console and the log. `line` is the line buffer.
void READPOLYGON(CornerTable& table, std::string& line, const double* values, double* corners,
                 int Np, int echo_unit, int& status, int line_length);
// The same with the messages of an included polygon.
void READINCPOLYGON(CornerTable& table, std::string& line, const double* values, double* corners,
                    int Np, int echo_unit, int& status, int line_length);

// Solver pass: reads the m = trunc(values[0]) corner lines back from `unit`
// into corners as READPOLYGON does and stores m in `table`. status: 0 when
// all m lines were read; -2 at the end of the file or on a line that cannot
// be read; -3 for a corner count outside 0..8096.
void READPOLYCORNERS(CornerTable& table, std::string& line, int unit, const double* values,
                     double* corners, int& status, int line_length);
// The same, and on a read error the console line "Error reading inluded
// polygon data".
void READINCCORNERS(CornerTable& table, std::string& line, int unit, const double* values,
                    double* corners, int& status, int line_length);

// Writes the part of `line` before its first "#" (columns 1..150 searched)
// to unit_a and the part up to and including the "#" to unit_b, one record
// each; a line without "#" writes nothing.
void SPLITCOMMENT(int unit_a, int unit_b, const std::string& line);

}  // namespace grating
