// Node data files and node data in memory: reading, thinning, copying, and
// the rewriting of "mem" lines into "MEM"/"MEMI" lines.
#include "input/node_data.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/lapack.hpp"
#include "common/library.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/math_constants.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/profile_records.hpp"
#include "input/profile_blocks.hpp"

namespace grating {

namespace {

using math::kTwoPi;
// Equidistant parameters close the period: |t_n + t_2 - 2*pi| within this.
constexpr double kParamTolerance = 1e-10;
// Width of the line a node data file is read with.
constexpr int kLineColumns = 150;
// The rewritten "MEM" line must end before its terminator in column 150.
constexpr int kMemLineColumns = 149;
// Columns 1-30 of a "MEM" line: keyword, blanks, address, count.
constexpr int kMemHeadColumns = 30;

// The columns of a header line that count: 80 in ostrelin's loaders; the
// coupled library reads the whole line.
int header_columns() { return library().node_file_inclusions ? 80 : library().line_width; }

// One node record: k and the nine reals v[0..8] (t, x, y, x', y', curvature
// term, log term, unused, tangential term), read list-directed over as many
// lines as it takes. Returns 0, -1 at the end of the file (any read failure
// counts as the end, so that a unit closed under the reader cannot keep it
// looping), or 1 for an unreadable record, which is consumed.
int read_node_record(int& k, double v[9]) {
  std::string rec;
  int got = 0;
  while (got < 10) {
    if (units().read_record(kNodeDataUnit, rec) != 0) return -1;
    ListReader r(rec);
    while (got < 10) {
      ReadStatus s = got == 0 ? r.read(k) : r.read(v[got - 1]);
      if (s == ReadStatus::End) break;
      if (s == ReadStatus::Bad) return 1;
      ++got;
    }
  }
  // The coordinates are in scaled units (period 2 pi); a node farther than
  // a million periods out is refused like an unreadable record, for the
  // reasons the corner lines of a polygon give for the same bound.
  constexpr double kMaxNodeCoordinate = 2.0 * 3.141592653589793 * 1e6;
  if (!(std::abs(v[1]) <= kMaxNodeCoordinate && std::abs(v[2]) <= kMaxNodeCoordinate)) return 1;
  return 0;
}

// Stores record values into row i of an n-row table (columns 3 to 7 from
// x', y', the curvature, log and tangential terms).
void store_derived_columns(double* table, int n, int i, const double v[9]) {
  static constexpr int kFrom[5] = {3, 4, 5, 6, 8};
  for (int c = 0; c < 5; ++c) table[static_cast<std::size_t>(c + 2) * n + i] = v[kFrom[c]];
}

bool parametrisation_ok(double t2, double tn) { return std::abs(tn + t2 - kTwoPi) <= kParamTolerance; }

// What the header loop found.
enum class Header { Nodes, EndOfFile, ReadError, BadCount, Inclusion };

// Reads header lines of unit 13 until "NODES:"; "INCLUS" sets inclusion, or
// stops the loop when stop_at_inclusion is set. `line` (150 columns) gets a
// copy of each header line when given.
Header read_header(int& N, bool& inclusion, bool stop_at_inclusion, char* line) {
  const int w = header_columns();
  std::string rec;
  for (;;) {
    int rc = units().read_fixed(kNodeDataUnit, rec, kLineColumns);
    if (rc == kEndOfFile) return Header::EndOfFile;
    if (rc != 0) return Header::ReadError;
    if (line) {
      std::string l = fixed_width(rec, kLineColumns);
      std::memcpy(line, l.data(), l.size());
    }
    std::string h = fixed_width(rec, w);
    int first = 0, last = 0;
    NEXTWORD(h.data(), w, first, last);
    if (first > w) continue;
    std::string word = h.substr(first - 1, static_cast<std::size_t>(last - first + 1));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word.compare(0, 6, "INCLUS") == 0 && word.size() >= 6) {
      inclusion = true;
      if (stop_at_inclusion) return Header::Inclusion;
      continue;
    }
    if (word.size() >= 6 && word.compare(0, 6, "NODES:") == 0) {
      ListReader r(std::string_view(h).substr(static_cast<std::size_t>(last)));
      int n = 0;
      if (r.read(n) != ReadStatus::Ok || n <= 0) return Header::BadCount;
      N = n;
      return Header::Nodes;
    }
  }
}

// Ends the run over a "MEM"/"MEMI" address that may not be followed.
[[noreturn]] void refuse_block(BlockRefusal why, const char* address, int length, int N) {
  std::string addr(address, static_cast<std::size_t>(std::max(length, 0)));
  std::string msg = "MEM line refused: address " + addr;
  switch (why) {
    case BlockRefusal::NotAnAddress: msg += " is not 16 hex digits"; break;
    case BlockRefusal::Unknown: msg += " names no profile data block of the library"; break;
    default: msg += " names a block of fewer than " + int_text(N) + " nodes"; break;
  }
  WRITELOG(msg);
  fatal_error(status::kMemoryData);
}

const double* checked_block(const char* address, int length, int N) {
  const double* block = nullptr;
  BlockRefusal why = resolve_block(address, length, N, block);
  if (why != BlockRefusal::None) refuse_block(why, address, length, N);
  return block;
}

// Copies block columns 3..7 of rows 1, 1+s, ... into the table (n rows).
void copy_derived_columns(const double* block, int N, int s, double* table, int n) {
  const int one = 1;
  for (int c = 2; c < kNodeColumns; ++c)
    dcopy_(&n, block + static_cast<std::size_t>(c) * N, &s, table + static_cast<std::size_t>(c) * n,
           &one);
}

[[noreturn]] void fail_file(const std::string& message, int code) {
  WRITELOG(message);
  units().close(kNodeDataUnit, CloseStatus::Keep);
  fatal_error(code);
}

}  // namespace

void NODEDIVISOR(int N, int& nmax, int& status) {
  if (nmax >= N) {
    nmax = N;
    status = 0;
    return;
  }
  // Largest divisor first; starting at min(N/2, nmax) skips the candidates
  // above nmax that could never qualify.
  for (int d = std::min(N / 2, nmax); d >= 2; --d) {
    if (N % d == 0) {
      nmax = d;
      status = 0;
      return;
    }
  }
  status = -3;
}

void READNODES(char* line, int& nmax, const double* params, double* table, double& xtop,
               double& upper, double& lower, int& status, int& kind, int& corner_count) {
  kind = 7;
  corner_count = 0;
  status = 0;
  upper = -1e6;
  lower = 1e6;
  const double shift = kTwoPi * params[0];
  int N = 0;
  bool inclusion = false;
  const bool inclusions_allowed = library().node_file_inclusions;
  switch (read_header(N, inclusion, !inclusions_allowed, line)) {
    case Header::Nodes: break;
    case Header::EndOfFile: status = -1; return;
    case Header::Inclusion: status = -5; return;
    default: status = -2; return;
  }
  if (inclusion) kind = 17;
  NODEDIVISOR(N, nmax, status);
  if (status != 0) return;
  const int n = nmax;
  const int s = N / n;
  int k = 0;
  double v[9] = {};
  double t2 = 0, tn = 0;
  for (int i = 0; i < n;) {
    int r = read_node_record(k, v);
    if (r < 0) {
      status = -4;
      return;
    }
    if (r > 0 || k != 1 + i * s) continue;
    table[i] = v[1] + shift;
    table[static_cast<std::size_t>(n) + i] = v[2];
    store_derived_columns(table, n, i, v);
    if (v[2] > upper) {
      upper = v[2];
      xtop = v[1];
    }
    if (v[2] < lower) lower = v[2];
    if (i == 1) t2 = v[0];
    tn = v[0];
    ++i;
  }
  if (!parametrisation_ok(t2, tn)) status = -2;
}

void READMEMARGS(const char* text, int length, double& shift, int& N, int& nmax, int& status) {
  status = 0;
  ListReader r(std::string_view(text, static_cast<std::size_t>(std::max(length, 0))));
  int n = 0;
  if (r.read(n) != ReadStatus::Ok) {
    status = -1;
    return;
  }
  N = n;
  double x = 0;
  ReadStatus s = r.read(x);
  if (s == ReadStatus::Bad) {
    status = -1;
    return;
  }
  shift = s == ReadStatus::Ok ? x : 0.0;
  if (s == ReadStatus::End) return;
  int limit = 0;
  s = r.read(limit);
  if (s == ReadStatus::Bad) {
    status = -1;
    return;
  }
  // Limits below 10 nodes are ignored: too coarse for any profile.
  if (s == ReadStatus::Ok && limit >= 10 && limit < nmax) nmax = limit;
}

void MEMPROFILE(int N, int& nmax, const double* block, double shift, double* table, double& xtop,
                double& upper, double& lower, int& status) {
  upper = -1e10;
  lower = 1e10;
  if (N < 1) {
    status = -2;
    return;
  }
  int st = 0;
  NODEDIVISOR(N, nmax, st);
  if (st != 0) {
    status = st;
    return;
  }
  const int n = nmax;
  const int s = N / n;
  const double dx = kTwoPi * shift;
  for (int i = 0; i < n; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * s;
    table[i] = block[row] + dx;
    const double y = block[static_cast<std::size_t>(N) + row];
    table[static_cast<std::size_t>(n) + i] = y;
    if (y > upper) {
      upper = y;
      xtop = table[i];
    }
    if (y < lower) lower = y;
  }
  copy_derived_columns(block, N, s, table, n);
}

void MEMINCLUSION(int N, int& nmax, const double* block, double shift, double* table, int& kind,
                  int& corner_count, int& status) {
  corner_count = 0;
  if (!library().node_file_inclusions) kind = 8;
  status = 0;
  if (N < 1) {
    status = -2;
    return;
  }
  NODEDIVISOR(N, nmax, status);
  if (status != 0) return;
  const int n = nmax;
  const int s = N / n;
  const double dx = kTwoPi * shift;
  for (int i = 0; i < n; ++i) {
    const std::size_t row = static_cast<std::size_t>(i) * s;
    table[i] = block[row] + dx;
    table[static_cast<std::size_t>(n) + i] = block[static_cast<std::size_t>(N) + row];
  }
  copy_derived_columns(block, N, s, table, n);
}

int hex_mem_profile(const char* address, int length, int N, int& nmax, double shift,
                    double* table, double& xtop, double& upper, double& lower) {
  const double* block = checked_block(address, length, N);
  int status = 0;
  MEMPROFILE(N, nmax, block, shift, table, xtop, upper, lower, status);
  return status;
}

int hex_mem_inclusion(const char* address, int length, int N, int& nmax, double shift,
                      double* table, int& kind, int& corner_count) {
  const double* block = checked_block(address, length, N);
  int status = 0;
  MEMINCLUSION(N, nmax, block, shift, table, kind, corner_count, status);
  return status;
}

int read_memory_record(const std::string& address, const std::string& numbers, int ratio,
                       double& shift, int& nodes, std::vector<double>& table, int& kind,
                       int& corner_count) {
  int block_nodes = 0, status = 0;
  READMEMARGS(numbers.data(), static_cast<int>(numbers.size()), shift, block_nodes, nodes, status);
  if (status != 0) return status;
  nodes *= ratio;
  table.assign(static_cast<std::size_t>(std::max(nodes, 1)) * kNodeColumns, 0.0);
  return hex_mem_inclusion(address.data(), static_cast<int>(address.size()), block_nodes, nodes, shift,
                           table.data(), kind, corner_count);
}

void READPROFILEDATA(bool inclusion, char* line, int /*rest_position*/, int N, double* block,
                     const char* rest, int rest_length, const char* address, int address_length,
                     int& status) {
  status = 0;
  int k = 0;
  double v[9] = {};
  double t2 = 0, tn = 0;
  for (int i = 0; i < N;) {
    int r = read_node_record(k, v);
    if (r < 0) {
      status = -4;
      return;
    }
    if (r > 0 || k != i + 1) continue;
    block[i] = v[1];
    block[static_cast<std::size_t>(N) + i] = v[2];
    store_derived_columns(block, N, i, v);
    if (i == 1) t2 = v[0];
    tn = v[0];
    ++i;
  }
  units().close(kNodeDataUnit, CloseStatus::Keep);
  if (!parametrisation_ok(t2, tn)) {
    status = -2;
    return;
  }
  std::string mem = fmt::Record()
                        .A(inclusion ? "MEMI " : "MEM  ")
                        .X(3)
                        .A(std::string_view(address, static_cast<std::size_t>(address_length)))
                        .I(N, 6)
                        .A(std::string_view(rest, static_cast<std::size_t>(std::max(rest_length, 0))))
                        .str();
  mem.resize(static_cast<std::size_t>(LASTNONBLANK(mem.data(), static_cast<int>(mem.size())) - 1));
  std::string fixed = fixed_width(mem, kLineColumns);
  std::memcpy(line, fixed.data(), fixed.size());
  line[kLineColumns - 1] = '\0';
}

int alloc_profile_block(bool inclusion, char* line, int rest_position, int N, const char* rest,
                        int rest_length) {
  double* block = profile_block_registry().allocate(N);
  if (!block) return -1;
  char address[kAddressDigits];
  address_to_hex(block, address);
  int status = 0;
  READPROFILEDATA(inclusion, line, rest_position, N, block, rest, rest_length, address,
                  kAddressDigits, status);
  return status;
}

void LOADPROFILEFILE(char* line, int& status, int /*length*/) {
  status = 0;
  int first = 0, last = 0;
  FIRSTWORD(line, first, last);
  upcase(line + first - 1, last - first);
  // The file name: the next word, searched up to column 148.
  std::string name;
  int name_end = last;
  if (last < 148) {
    int f = 0, l = 0;
    NEXTWORD(line + last, 148 - last, f, l);
    if (f <= 148 - last) {
      name.assign(line + last + f - 1, static_cast<std::size_t>(l - f + 1));
      name_end = last + l;
    }
  }
  if (units().open(kNodeDataUnit, name, OpenStatus::Old) != 0)
    fail_file("Profile data file " + name + " not found", status::kNodeFileMissing);

  int N = 0;
  bool inclusion = false;
  switch (read_header(N, inclusion, false, nullptr)) {
    case Header::Nodes: break;
    case Header::EndOfFile: fail_file("Number of nodes in " + name + " not found", status::kMemNodeCount);
    default: fail_file("Error reading profile data from " + name, status::kMemoryData);
  }
  // The count must fit the six columns of the rewritten line.
  if (N > kMaxBlockNodes) fail_file("Number of nodes in " + name + " too large", status::kMemoryData);

  // The rest: behind the file name through the last non-blank column.
  const int end = std::min(LASTNONBLANK(line, kMemLineColumns), kMemLineColumns);
  std::string rest;
  if (end > name_end) rest.assign(line + name_end, static_cast<std::size_t>(end - name_end));
  // The rewritten line must keep the shift and the node limit: a line that
  // would be cut is refused rather than silently shortened.
  const int rest_used = LASTNONBLANK(rest.data(), static_cast<int>(rest.size())) - 1;
  if (kMemHeadColumns + rest_used > kMemLineColumns)
    fail_file("Profile line too long for the address of " + name, status::kMemoryData);

  if (inclusion && !library().node_file_inclusions)
    fail_file("Error - " + std::string(library().name) + " does not handle inclusions", status::kInclusionNotHandled);
  status = alloc_profile_block(inclusion, line, name_end + 1, N, rest.data(),
                               static_cast<int>(rest.size()));
  if (status == -4) fail_file("Error reading profile data from " + name, status::kMemoryData);
  if (status == -2) fail_file("Parametrization of profile not ok", status::kMemNodeCount);
  line[kLineColumns - 1] = '\0';
  units().close(kNodeDataUnit, CloseStatus::Keep);
}

}  // namespace grating
