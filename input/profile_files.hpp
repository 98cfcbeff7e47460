// Profile data files and plot points, written in a check-only run for
// inspection: one "<code>_<number>.prof" file per non-plane profile with its
// node table and corner table, and the points of every profile (in the
// length unit of the period) on the check-only geometry file.
#pragma once
#include <string>

#include "common/array_view.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// The three-letter code of a kind in profile data file names ("" for a
// plane or an unknown kind).
const char* profile_file_code(int kind);

// The name of the profile data file of profile `number` of kind `kind`.
std::string profile_file_name(int kind, int number);

// Writes the profile data file of the current profile on unit 17 (created
// or overwritten, closed and kept): the node table's n rows (columns 1 to 7
// with the parameter t) and, when the profile has corners, the corner
// table. Announces the file on the console. A file that cannot be opened is
// skipped silently.
void WRITEPROFDATA(const CornerTable& corners, int number, int n, Mat1<const double> table);

// Writes `count` points of a closed curve (rows of `table`, x in column 1, y
// in column 2) folded into one period [0, period) as
// ((x + fold)*scale, y*scale + h), format (2X, 2E15.5), with an empty record
// before every change of fold; with two_periods a second copy one period to
// the right follows.
void WRITEPROFPLOT(bool two_periods, int unit, int count, double scale, double h, double period,
                   Mat1<const double> table);

// Writes the n points of an open profile's node table in curve order,
// rotated so that the output starts at the period origin; with two_periods
// a second copy one period to the right follows. No empty records.
void WRITEPROFCURVE(bool two_periods, int unit, int n, double scale, double h, double period,
                    Mat1<const double> table);

}  // namespace grating
