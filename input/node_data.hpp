// Profiles given as node tables: node data files ("FIL" lines, and "mem"
// lines of the host's text, which are loaded into memory before a run) and
// node data in memory ("MEM"/"MEMI" lines that carry a block's address).
//
// Node data file: header lines (only the first word counts: "INCLUS" marks
// an included body, "NODES:" carries the node count N), then N records of
// one integer and nine reals, list-directed (a record may run over several
// lines): k, t, x, y, x', y', curvature term, log|r'|^2, unused, tangential
// term. Nodes must sit at t_j = 2*pi*(j-1)/N.
//
// Tables are ProfileNodeTable layout: n rows by 7 columns, column-major with
// leading dimension n, where n is the node count the reader returns in nmax
// (so a table must hold 7*nmax doubles for the nmax passed in).
//
// The kind and corner count the readers write are passed in (the profile
// record of the library using them). Unit 13 carries the node data file.
#pragma once
#include <string>
#include <vector>

#include "common/units.hpp"

namespace grating {

// The node count of a "MEM" line is written with I6 and must leave column 25
// blank, so blocks hold fewer than 100000 nodes.
constexpr int kMaxBlockNodes = 99999;

// Thinning: with N nodes and at most nmax wanted, nmax := N when N <= nmax,
// else the largest divisor d of N with 2 <= d <= N/2 and d <= nmax (stride
// N/d). status 0, or -3 when there is none (nmax unchanged).
void NODEDIVISOR(int N, int& nmax, int& status);

// Reads the node data file open on unit 13 into `table`, thinned to at most
// nmax nodes; shift = params[0] (in periods) moves x by 2*pi*shift. line is
// a 150-character work buffer. kind := 7 (17 for an included body), and
// corner_count := 0. Extents: xtop the unshifted x of the first highest
// node, upper/lower the greatest/least y. status 0; -1 no "NODES:" line;
// -2 header read error, bad count or failed parametrisation check (table
// filled); -3 no thinning; -4 end of file among the records; -5 an included
// body in the coupled library, which has none. Unit 13 stays open.
void READNODES(char* line, int& nmax, const double* params, double* table, double& xtop,
               double& upper, double& lower, int& status, int& kind, int& corner_count);

// The numbers behind the address of a "MEM"/"MEMI" line, list-directed:
// the block's node count N, then optionally the shift (0 when absent), then
// optionally a node limit L that lowers nmax when 10 <= L < nmax.
// status 0, or kMemArgsUnreadable when N cannot be read or a number is
// unreadable.
constexpr int kMemArgsUnreadable = -1;
void READMEMARGS(const char* text, int length, double& shift, int& N, int& nmax, int& status);

// Copies N block rows, thinned to nmax, into the table with x shifted by
// 2*pi*shift; xtop is the shifted x of the first highest node. status -2
// when N < 1, -3 when no thinning exists; otherwise left as the caller set.
void MEMPROFILE(int N, int& nmax, const double* block, double shift, double* table, double& xtop,
                double& upper, double& lower, int& status);

// MEMPROFILE without extents, for the solver pass: corner_count := 0, and in
// the coupled library kind := 8. status 0, -2 (N < 1) or -3 (no thinning:
// nothing is copied, since a table that does not cover the period is
// useless).
void MEMINCLUSION(int N, int& nmax, const double* block, double shift, double* table, int& kind,
                  int& corner_count, int& status);

// Resolve the address word of a "MEM"/"MEMI" line (through the block
// registry) and copy the block. An address that is not 16 hex digits, names
// no known block, or a library block with fewer than N nodes ends the run
// (log line, fatal 1065) before anything is read.
int hex_mem_profile(const char* address, int length, int N, int& nmax, double shift,
                    double* table, double& xtop, double& upper, double& lower);
int hex_mem_inclusion(const char* address, int length, int N, int& nmax, double shift,
                      double* table, int& kind, int& corner_count);

// The solver pass's node data of a "MEM"/"MEMI" record: READMEMARGS on
// `numbers` (the text behind the address word), the node count times the
// level's `ratio`, `table` sized to that many rows of the node table (at
// least one) and the block copied into it by hex_mem_inclusion, which sees
// `kind` as the caller sets it. Returns kMemArgsUnreadable when the numbers
// cannot be read (nothing sized or copied), else hex_mem_inclusion's status
// (0, -2 or -3).
int read_memory_record(const std::string& address, const std::string& numbers, int ratio,
                       double& shift, int& nodes, std::vector<double>& table, int& kind,
                       int& corner_count);

// Rewrites a "mem" line (150-character buffer; columns 1-149 blank-padded)
// into its "MEM"/"MEMI" form after loading the named node data file into a
// new registered block. status 0, or -1 when no memory was available; every
// other failure is fatal: 1058 file not found, 1065 unreadable data, a count
// of 100000 or more, or a rewritten line beyond 149 characters, 1066 no
// "NODES:" line or parametrisation, 1067 an included body in the coupled
// library. The length argument is not used.
void LOADPROFILEFILE(char* line, int& status, int length);

// Allocates a registered block of 7*N doubles and fills it from unit 13
// (READPROFILEDATA). Returns -1 when the memory is not available, else
// READPROFILEDATA's status. rest_position is not used.
int alloc_profile_block(bool inclusion, char* line, int rest_position, int N, const char* rest,
                        int rest_length);

// Reads N records of unit 13 into the block (no thinning, no shift), closes
// the unit and, when the parametrisation check passes, rewrites the line:
// "MEM  " or "MEMI ", 3 blanks, the address text, N (I6), the rest; cut at
// 149 characters with a NUL in column 150. status 0, -2 or -4.
void READPROFILEDATA(bool inclusion, char* line, int rest_position, int N, double* block,
                     const char* rest, int rest_length, const char* address, int address_length,
                     int& status);

}  // namespace grating
