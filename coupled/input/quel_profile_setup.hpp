// quelmara's solver-pass profile reader. For every discretisation level the
// solver rewinds the geometry scratch that the check pass wrote and calls
// PROFSETUP once per profile, from the substrate upward. Each call reads one
// profile record with its data records and (but for the last profile) the
// layer record behind it, builds the profile in the current slot and its
// node table at the level's node count, moves it to its zero level y0 and
// returns the layer's thickness and material pair. Nothing is checked again:
// the scratch holds only what the check pass accepted.
#pragma once
#include <complex>
#include <string>
#include <vector>

#include "common/units.hpp"

namespace grating::coupled {

// Statuses of PROFSETUP besides those of the set-ups and readers.
constexpr int kQuelScratchEnded = 10;     // no further profile record
constexpr int kQuelNodeFileMissing = 20;  // the node data file of a FIL profile cannot be opened

struct QuelProfileSetup {
  // In.
  int unit = kScratchUnit;          // the geometry scratch
  // Columns of a kind record that reach the parsing: the whole record the
  // check pass writes (100 columns of a kind line, 149 of a "mem" line), so
  // that the numbers behind a long file name or address are not cut off.
  int line_length = 150;
  int nprof = 0;          // number of profiles P
  int L = 1;              // multiplier: the solver passes the level index
  double y0 = 0.0;        // zero level of this profile (scaled, period 2 pi)
  // In/out.
  int l = 0;              // profiles set up so far; +1 on success
  int n = 0;              // the profile's own node count (see PROFSETUP)
  int nN = 0;             // the node count at the current level
  // Out.
  int e = 1000;           // corner window of the profile line (1000 when not given)
  int pc = 0;             // 1 when the layer above is a perfect conductor
  double param[8] = {};   // numbers of the profile record, rearranged as the set-ups read them
  std::vector<double> table;  // node table, nN rows by 7 columns
  double xtop = 0.0, ymax = 0.0, ymin = 0.0;  // extents the set-up reported (before y0)
  double thickness = 0.0;                     // of the layer above (period's length unit)
  std::complex<double> layer_n, layer_m;      // csqrt(eps), csqrt(mu) of the layer above
  int status = 0;
  // Work.
  std::string line;       // 150-character record buffer
  char tag[60] = {};      // material tag of the layer record
  std::vector<int> marks; // spline node marks
};

// Reads and sets up the next profile of the scratch into current_profile().
// Node counts: w = nN / n is taken on entry. For the analytic kinds, spline
// and Fourier, a node count on the record may replace n; then n := L n and
// nN := n when w = 1, else nN := w n. FIL and MEM thin the data to at most
// L n nodes and set n = nN to the count used. The y of every table row and
// of every corner is raised by y0 (a spline is built at y0 directly).
// Status: 0, kQuelScratchEnded, kQuelNodeFileMissing, or the nonzero status
// of the reader or set-up that failed (the table is then not to be used);
// l is incremented only on success.
void PROFSETUP(QuelProfileSetup& s);

}  // namespace grating::coupled
