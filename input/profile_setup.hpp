// The solver pass's profile reader: for every configuration and level the
// solver rewinds the geometry scratch that the check pass wrote and calls
// PROFSETUP once per profile, from the lowest upward. Each call reads one
// profile record with its data records and (but for the last profile) the
// layer record behind it, and builds the profile's node table through the
// set-up of its kind at the level's node count. It checks nothing: the
// check pass refused broken input already.
#pragma once
#include <complex>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/units.hpp"

namespace grating {

// Statuses of PROFSETUP besides those of the readers and set-ups.
constexpr int kProfSetupScratchEnded = 10;    // no further profile record
constexpr int kProfSetupNodeFileMissing = 20;  // a node data file cannot be opened

struct ProfileSetup {
  // In.
  int nprof = 0;
  int r = 1;             // refinement factor of the level
  int unit = kScratchUnit;         // the geometry scratch
  // In/out.
  int k = 0;             // profiles read so far; +1 per profile set up
  int N = 0;             // base interval count (see PROFSETUP)
  int n = 0;             // node count of the table
  // Out.
  int w = 0;             // corner window
  int layer_pc = 0;      // 1 when the layer above is a perfect conductor
  double param[8] = {};  // the numbers of the profile record, param[0] first
  std::vector<double> table;  // node table, n rows by 7 columns
  double xtop = 0.0, ymax = 0.0, ymin = 0.0;   // extents (scaled)
  double thickness = 0.0;                      // of the layer record
  std::complex<double> layer_eps, layer_mu;    // square roots of the layer's material
  int status = 0;
  // Work.
  std::string line;
  std::vector<double> work1;
  std::vector<std::int32_t> work2;
  char material[100] = {};
};

// The node-count rule of the kinds built on the level's grid, shared by both
// libraries' solver-pass readers. The ratio G = n / N of table rows to base
// intervals is taken before the record is read (1 before the first level);
// after it gave N: with G = 1 the base count is refined by the level
// factor r, and the table has G N rows.
inline int node_ratio(int N, int n) { return N > 0 ? n / N : 1; }
inline void level_node_counts(int G, int r, int& N, int& n) {
  if (G == 1) N *= r;
  n = G * N;
}

// Reads records of the scratch `unit` up to the next kind record: the first
// one whose first word begins with one of `keys` (three letters). Comment
// records ("#" in column 1) and other words are passed over. Only the first
// `width` columns of a record count; `line` holds them blank-padded to 150
// columns, with the first word (columns first..last, 1-based) upper-cased,
// and `key` its first three letters. False at the end of the scratch.
bool next_kind_record(int unit, std::span<const char* const> keys, int width, std::string& line, int& first,
                      int& last, std::string& key);

// The numbers of a solver-pass kind record from column `from` (0-based) on
// (READPARAMS with c values of which b are required, into param, N and the
// corner window w), then the node-count rule with ratio G and level factor
// r. False, with `status` set, when the numbers cannot be read.
bool read_level_numbers(const std::string& line, std::size_t from, int c, int b, double* param, int G, int r,
                        int& N, int& n, int& w, int& status);

// Reads and sets up the next profile of the scratch. Node counts: with
// G = n / N on entry, a node count on the record may lower N; then, for
// every kind but PLA, FIL and MEM, N := N*r when G = 1, and n := G*N. FIL
// and MEM thin their nodes to at most N*r and set N = n to the count used;
// PLA sets N := 1 and builds no table. A nonzero status ends the call after
// the failing step; k is then not incremented.
void PROFSETUP(ProfileSetup& s);

// The node data file named by the first word after column `after` of a
// solver-pass kind record (`width` columns): opens it on the node data unit
// and reads the numbers behind the name (shift, n, w) into param, n and w.
// Returns 0 with the unit open; `missing` (and an empty console line) when
// there is no name or the file cannot be opened; the number reader's status
// otherwise, with the unit closed again.
int open_node_file_record(const std::string& line, int after, int width, double* param, int& n, int& w,
                          int missing);

}  // namespace grating
