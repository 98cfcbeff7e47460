// Reading the node lines of a spline profile (check pass and solver pass)
// and the check pass's spline check.
//
// Node list layout (the callers' arrays): x(1..n) at nodes[0..n-1], y(1..n)
// at nodes[n..2n-1], in units of the period. Marks: marks[j-1] = 1 when node
// j is a corner.
#pragma once
#include <string>

#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

// Statuses of the readers and the check.
constexpr int kSplineTooFewNodes = -1;       // n < 3
constexpr int kSplineInclusionTooSmall = -2; // closed list of fewer than 4 nodes
constexpr int kSplineNotClosing = -3;        // open list not closing over one period
constexpr int kSplineNminTooSmall = -4;      // 3n > N
constexpr int kSplineNodeUnreadable = -12;   // a node line missing or unreadable
constexpr int kSplineSelfCrossing = -10;     // the table polygon crosses itself
constexpr int kSplineAnticlockwise = -20;    // an included body whose nodes run anticlockwise

// Reads one node line: a one-character mark word, x, y; failing that, x, y.
// mark = 1 when the mark word begins with c or C. False when neither form
// can be read.
bool read_spline_node(const std::string& line, double& x, double& y, int& mark);

// What tells the libraries' check-pass spline readers apart: whether a
// closed node list is an included body, and the wording of the refusals
// that differ.
struct SplineReadForm {
  // Null: a closed list of at least 4 nodes is an included body (kind 16).
  // Otherwise every closed list is refused with this text.
  const char* closed_refusal = nullptr;
  // The console record and the log line of a list that does not close over
  // one period.
  const char* unclosed_console = " Spline profile not continuos or inclusion.";
  const char* unclosed_log = "Spline profile not continuos or inclusion. Add last spline node";
};

// Check pass: reads the n node lines of one spline profile from the input
// unit of the unit table (lines beginning with "#" skipped), validates the
// closure, sets ct.kind (6, or 16 for a closed list) and ct.count, and
// rotates the list to begin at its first corner. N is the run's smallest
// discretisation. nodes holds at least 2n doubles, marks n integers.
// Returns 0 or a negative status, with its console and log messages; a
// closed list refused by the form returns kSplineInclusionTooSmall.
int READSPLINE(CornerTable& ct, int n, double* nodes, int N, int* marks,
               const SplineReadForm& form = {});

// The end of both readers' check passes, once the list closes: a corner
// mark on the first or last node (the same point) marks both, ct.count
// counts the corners, and a list with corners that does not begin at one is
// rotated to begin at its first corner (SPLINETABLE with ct.kind).
void finish_spline_marks(CornerTable& ct, int n, double* x, double* y, int* marks);

// Solver pass: reads the n cleaned node lines from `unit`; sets ct.kind and
// ct.count. Returns 0 or kSplineNodeUnreadable.
int READSPLNODES(CornerTable& ct, int unit, int n, double* nodes, int* marks);

// Check pass: builds the spline of the node list in `table` (2n doubles on
// entry; Ntot x 7 node table on return, x shifted by 2 pi p(4)), adds corners
// where the tangent vanishes, drops flat corners, and tests the table
// polygon for self-crossing and (kind 16) the orientation. final_nodes gets
// the final node list (x at 0..n-1, y at n..2n-1, period units, no shift);
// marks are updated. xext = (largest x, smallest x) and `extent` are
// written once the table is filled, before the crossing tests. The spline
// module is left empty. Returns 0, kSplineSelfCrossing, kSplineAnticlockwise,
// or a positive spline module status when the spline cannot be built.
int SPLINECHECK(SplineCurve& cv, CornerTable& ct, bool report, int profile, int Ntot,
                const double* p, int n, double* table, double* final_nodes, double* xext,
                int* marks, ProfileExtent& extent);

}  // namespace grating
