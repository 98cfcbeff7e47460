// Node data files, thinning, in-memory blocks, the address registry and the
// rewriting of "mem" lines.
#include "input/node_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "input/profile_blocks.hpp"
#include "tests/input/input_test_support.hpp"
#include "tests/support/test_library.hpp"

namespace grating {
namespace {

using testing_input::fatal_code;
using testing_input::last_log_line;
using testing_input::NodeFile;
// Checks how node data reaches a table, either straight from a file or through a block in memory
// named by a hexadecimal address. LOADPROFILEFILE reads a file into a registered block and
// rewrites the "mem" line to carry that block's address and node count; the copy routines then
// look the address up before they thin and shift the nodes. Tables and blocks hold seven columns
// one after the other, so every index depends on the node count in use. The registry, the units
// and the selected library are shared state, and fixtures whose tests change the library restore
// it in their teardown.
constexpr double kTwoPi = 2 * std::numbers::pi;

// The result is the largest divisor of N that does not exceed nmax: 100 with room for 30 gives 25.
// If only the divisor 1 is left, as for the primes 97 and 1009, the status is -3 and nmax keeps
// its value.
TEST(NodeDivisor, Table) {
  struct Case {
    int N, nmax, status, n;
  };
  const Case cases[] = {
      {100, 30, 0, 25}, {100, 100, 0, 100}, {100, 256, 0, 100}, {1000, 256, 0, 250},
      {97, 50, -3, 50}, {1009, 500, -3, 500}, {12, 5, 0, 4},     {12, 1, -3, 1},
      {2000000000, 300, 0, 256},  // the search starts at nmax, not at N/2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.N << " " << c.nmax);
    int nmax = c.nmax, status = 9;
    NODEDIVISOR(c.N, nmax, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(nmax, c.n);
  }
}

class NodeFiles : public testing_input::ScratchDir {
 protected:
  // Restoring the library here and not at the end of a test also covers a test that an ASSERT ends
  // early.
  void TearDown() override {
    set_test_library(ostrelin_traits());
    ScratchDir::TearDown();
  }
  // READNODES on a file with the given text; the table is sized for nmax.
  int read_nodes(const std::string& text, int nmax_in, double shift = 0) {
    // Returns the status of READNODES. On return nmax is the number of rows kept, which is also
    // the column length in the table and may be smaller than nmax_in.
    write("nodes.dat", text);
    EXPECT_EQ(units().open(kNodeDataUnit, path("nodes.dat"), OpenStatus::Old), 0);
    nmax = nmax_in;
    // The filler is a value no record holds, so an entry that was not written cannot pass for
    // data.
    table.assign(7 * static_cast<std::size_t>(nmax_in), -777.0);
    double params[3] = {shift, 0, 0};
    std::string line(150, ' ');
    int status = 9;
    kind = count = -1;
    READNODES(line.data(), nmax, params, table.data(), xtop, upper, lower, status, kind, count);
    units().close(kNodeDataUnit);
    return status;
  }
  // Row i (1-based) of the n-row table holds record k with the shift dx.
  void expect_row(int i, int k, double dx) {
    // Columns are packed to the reduced count, not to the room offered. With 25 rows, row 2 of
    // column 3 is at (3 - 1) * 25 + 2 - 1 = 51.
    const int n = nmax;
    EXPECT_DOUBLE_EQ(table[i - 1], NodeFile::x(k) + dx) << "row " << i;
    EXPECT_DOUBLE_EQ(table[n + i - 1], NodeFile::y(k)) << "row " << i;
    for (int c = 3; c <= 7; ++c) EXPECT_EQ(table[(c - 1) * n + i - 1], NodeFile::col(c, k)) << c;
  }
  int nmax = 0, kind = 0, count = 0;
  std::vector<double> table;
  double xtop = 0, upper = 0, lower = 0;
};

// 100 records with room for 30 leave 25 rows, so every fourth record is kept: 1, 5, up to 97. The
// shift is a fraction of the period, and 0.25 moves each abscissa by a quarter of 2*pi.
TEST_F(NodeFiles, ThinsHundredRecordsToTwentyFive) {
  NodeFile f;
  f.N = 100;
  ASSERT_EQ(read_nodes(f.text(), 30, 0.25), 0);
  EXPECT_EQ(nmax, 25);
  EXPECT_EQ(kind, 7);
  EXPECT_EQ(count, 0);
  for (int i = 1; i <= 25; ++i) expect_row(i, 1 + 4 * (i - 1), kTwoPi * 0.25);
  // Extents over the kept records; the top abscissa without the shift.
  double up = -1e9, lo = 1e9, xt = 0;
  // The ordinates sin(0.01 * k) rise over the whole file, so record 100 is higher than record 97.
  // Since 100 is dropped, the expected maximum is that of record 97, and extents taken over all
  // records would fail.
  for (int k = 1; k <= 97; k += 4) {
    if (NodeFile::y(k) > up) up = NodeFile::y(k), xt = NodeFile::x(k);
    lo = std::min(lo, NodeFile::y(k));
  }
  EXPECT_EQ(upper, up);
  EXPECT_EQ(lower, lo);
  EXPECT_EQ(xtop, xt);
}

TEST_F(NodeFiles, ThousandRecordsIntoTwoHundredFiftySix) {
  NodeFile f;
  f.N = 1000;
  ASSERT_EQ(read_nodes(f.text(), 256), 0);
  EXPECT_EQ(nmax, 250);
  expect_row(1, 1, 0);
  expect_row(2, 5, 0);
  // 1000 / 250 gives a step of 4, so the last row holds record 1 + 4 * 249 = 997.
  expect_row(250, 997, 0);
}

TEST_F(NodeFiles, FewerRecordsThanRoomAreNotPadded) {
  NodeFile f;
  f.N = 100;
  ASSERT_EQ(read_nodes(f.text(), 256), 0);
  // The table has room for 256 rows but its columns are 100 long; expect_row relies on that
  // through nmax.
  EXPECT_EQ(nmax, 100);
  expect_row(100, 100, 0);
}

// Status -1 means no header word, -2 an unusable count or a last parameter of 2*pi, -3 no divisor
// that fits and -4 a missing record. The header word is accepted in lower case.
TEST_F(NodeFiles, Statuses) {
  NodeFile prime;
  prime.N = 97;
  NodeFile closing;
  closing.N = 20;
  closing.last_t_is_two_pi = true;
  NodeFile lower_word;
  lower_word.N = 12;
  lower_word.header_word = "nodes:";
  NodeFile ok;
  ok.N = 12;
  std::string r = ok.text();
  // A comment line between two records is skipped.
  std::string with_comment = r;
  // The search starts at a newline so that only a line beginning with record number 6 matches;
  // adding 1 keeps that newline in front of the inserted text.
  with_comment.insert(with_comment.find("\n6 ") + 1, "# between records\n");
  // Record 7 where 6 is expected: 6 is never found.
  std::string missing6 = r;
  missing6.erase(missing6.find("\n6 ") + 1, ok.record(6).size());
  // A record split over two lines is one record.
  std::string split = r;
  // The line break goes in front of the 9999 entry of record 3, so the last column is read from
  // the second line.
  split.replace(split.find(" 9999 ", split.find("\n3 ")), 6, "\n 9999 ");
  struct Case {
    std::string text;
    int nmax, status;
  };
  const Case cases[] = {
      {prime.text(), 50, -3},
      {closing.text(), 20, -2},
      {lower_word.text(), 12, 0},
      {"NODES:12\n" + r.substr(r.find("\n1 ") + 1), 12, -2},  // count glued to the word
      {"# nothing\n", 12, -1},
      {"NODES: x\n", 12, -2},
      {"NODES: 0\n", 12, -2},
      {with_comment, 12, 0},
      {missing6, 12, -4},
      {split, 12, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(read_nodes(c.text, c.nmax), c.status);
  }
}

// An inclusion file gives kind 17 where a profile gave 7. Under quelmara the same file is refused
// with -5.
TEST_F(NodeFiles, InclusionsByLibrary) {
  NodeFile f;
  f.N = 10;
  f.inclusion = true;
  EXPECT_EQ(read_nodes(f.text(), 10), 0);
  EXPECT_EQ(kind, 17);
  set_test_library(quelmara_traits());
  EXPECT_EQ(read_nodes(f.text(), 10), -5);
}

// The third number replaces nmax only if it is at least 10 and below the nmax passed in. A missing
// shift counts as 0, but a missing N is an error.
TEST(ReadMemArgs, Table) {
  struct Case {
    const char* text;
    int nmax_in, status, N;
    double shift;
    int nmax;
  };
  const Case cases[] = {
      {"   128 0.25 40", 100, 0, 128, 0.25, 40},
      {"   128 0.25 200", 100, 0, 128, 0.25, 100},  // not below nmax
      {"   128 0.25 8", 100, 0, 128, 0.25, 100},    // limits below 10 ignored
      {"   128 -0.1", 100, 0, 128, -0.1, 100},
      {"   128", 100, 0, 128, 0.0, 100},
      {"", 100, -1, -5, 7.0, 100},
      {" x 0.1", 100, -1, -5, 7.0, 100},
      {" 128 y", 100, -1, 128, 7.0, 100},
      {" 128 0.1 z", 100, -1, 128, 0.1, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // These starting values show what a failed call leaves alone: after " 128 y" N is already 128
    // while shift is still 7.
    double shift = 7.0;
    int N = -5, nmax = c.nmax_in, status = 9;
    READMEMARGS(c.text, static_cast<int>(std::strlen(c.text)), shift, N, nmax, status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(N, c.N);
    EXPECT_EQ(shift, c.shift);
    EXPECT_EQ(nmax, c.nmax);
  }
}

// The digits follow the order of the bytes in memory, two per byte, and are written in upper case;
// reading accepts lower case too. Success is 0, while a buffer that is too short, an odd number of
// digits or a bad digit gives 8.
TEST(HexText, Conversions) {
  const unsigned char bytes[8] = {0x20, 0x50, 0xC3, 0xA4, 0x01, 0x02, 0x00, 0x00};
  char text[16];
  ASSERT_EQ(bytes_to_hex(bytes, 8, text, 16), 0);
  EXPECT_EQ(std::string(text, 16), "2050C3A401020000");
  EXPECT_EQ(bytes_to_hex(bytes, 8, text, 15), 8);

  unsigned char back[8];
  ASSERT_EQ(hex_to_bytes("2050c3a401020000", 16, back, 8), 0);
  EXPECT_EQ(std::memcmp(back, bytes, 8), 0);
  EXPECT_EQ(hex_to_bytes("2050C3A40102000", 15, back, 8), 8);
  EXPECT_EQ(hex_to_bytes("2050C3A401020000", 16, back, 7), 8);
  // The bytes before the first bad digit stay decoded.
  EXPECT_EQ(hex_to_bytes("2050G3A401020000", 16, back, 8), 8);
  EXPECT_EQ(back[0], 0x20);
  EXPECT_EQ(back[1], 0x50);
  // The byte with the bad digit is 0, not the 0xC3 that the successful call had stored there.
  EXPECT_EQ(back[2], 0x00);
}

// Blocks in memory: copying, thinning, and the refusal of addresses the
// library does not know.
class MemBlocks : public testing_input::ScratchDir {
 protected:
  void TearDown() override {
    set_test_library(ostrelin_traits());
    ScratchDir::TearDown();
  }
  // A registered library block of N nodes whose row k holds record k.
  double* make_block(int N) {
    // The block comes from the registry, which is what makes its address acceptable later. Its
    // columns are N long, the same layout as a table of N rows.
    double* b = profile_block_registry().allocate(N);
    for (int k = 1; k <= N; ++k) {
      b[k - 1] = NodeFile::x(k);
      b[N + k - 1] = NodeFile::y(k);
      for (int c = 3; c <= 7; ++c) b[(c - 1) * N + k - 1] = NodeFile::col(c, k);
    }
    return b;
  }
  static std::string hex(const void* p) {
    char t[kAddressDigits];
    address_to_hex(p, t);
    // The length is passed explicitly, so the digits need no terminating NUL.
    return std::string(t, kAddressDigits);
  }
};

// Does the same thinning as the file reader, from 100 nodes to 25, with a shift of 0.5 that adds
// pi. Here xtop includes the shift, whereas READNODES returns it without.
TEST_F(MemBlocks, ProfileCopyWithThinningShiftAndExtents) {
  double* b = make_block(100);
  std::string a = hex(b);
  std::vector<double> table(7 * 30);
  int nmax = 30;
  double xtop = 0, upper = 0, lower = 0;
  ASSERT_EQ(hex_mem_profile(a.data(), 16, 100, nmax, 0.5, table.data(), xtop, upper, lower), 0);
  ASSERT_EQ(nmax, 25);
  double best = -1e9, xt = 0;
  for (int i = 1; i <= 25; ++i) {
    const int k = 1 + 4 * (i - 1);
    EXPECT_DOUBLE_EQ(table[i - 1], NodeFile::x(k) + std::numbers::pi);
    EXPECT_EQ(table[25 + i - 1], NodeFile::y(k));
    for (int c = 3; c <= 7; ++c) EXPECT_EQ(table[(c - 1) * 25 + i - 1], NodeFile::col(c, k));
    if (NodeFile::y(k) > best) best = NodeFile::y(k), xt = NodeFile::x(k) + std::numbers::pi;
  }
  EXPECT_EQ(upper, best);
  EXPECT_DOUBLE_EQ(xtop, xt);  // with the shift
  EXPECT_EQ(lower, NodeFile::y(1));

  nmax = 50;
  // A node count of 0 is answered with status -2 and not with a fatal error, although the address
  // itself is known.
  EXPECT_EQ(hex_mem_profile(a.data(), 16, 0, nmax, 0, table.data(), xtop, upper, lower), -2);
}

// 97 is prime, so room for 50 leaves no usable divisor. The status is then -3, with corners
// already set to 0 but kind and the table untouched.
TEST_F(MemBlocks, InclusionCopyReportsMissingDivisor) {
  double* b = make_block(97);
  std::string a = hex(b);
  std::vector<double> table(7 * 97, -1.0);
  int nmax = 50, kind = 18, corners = 5;
  EXPECT_EQ(hex_mem_inclusion(a.data(), 16, 97, nmax, 0, table.data(), kind, corners), -3);
  EXPECT_EQ(corners, 0);
  EXPECT_EQ(kind, 18);
  EXPECT_EQ(table[0], -1.0);  // nothing copied

  nmax = 97;
  EXPECT_EQ(hex_mem_inclusion(a.data(), 16, 97, nmax, 0, table.data(), kind, corners), 0);
  EXPECT_EQ(table[96], NodeFile::x(97));

  set_test_library(quelmara_traits());
  // Unlike the file reader, the copy does not refuse an inclusion under quelmara; it returns kind
  // 8.
  EXPECT_EQ(hex_mem_inclusion(a.data(), 16, 97, nmax, 0, table.data(), kind, corners), 0);
  EXPECT_EQ(kind, 8);
}

TEST_F(MemBlocks, AddressesTheLibraryDoesNotKnowAreRefusedBeforeAnyRead) {
  double* known = make_block(16);
  // A live heap block that was never registered, and a freed one: reading
  // either would be caught by AddressSanitizer, so a refusal must come first.
  std::vector<double> foreign(7 * 16, 1.0);
  auto freed = std::make_unique<double[]>(7 * 16);
  // The address is taken as text while the block is still alive, since the pointer is gone after
  // the reset.
  const std::string freed_hex = hex(freed.get());
  freed.reset();
  struct Case {
    std::string address;
    int N;
    std::string log_tail;
  };
  // The address inside the block is refused although nine nodes from there would stay in bounds: 7
  // + 7 * 9 = 70 of 112 values. Only the start of a block counts as its name, and the node count
  // asked for may not exceed the 16 allocated.
  const Case cases[] = {
      {hex(foreign.data()), 16, " names no profile data block of the library"},
      {freed_hex, 16, " names no profile data block of the library"},
      {"0000DEADBEEF0000", 16, " names no profile data block of the library"},
      {hex(known + 7), 9, " names no profile data block of the library"},  // inside a block
      {hex(known).substr(0, 15), 16, " is not 16 hex digits"},
      {hex(known) + "0", 16, " is not 16 hex digits"},
      {"XX" + hex(known).substr(2), 16, " is not 16 hex digits"},
      {hex(known), 17, " names a block of fewer than 17 nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::vector<double> table(7 * 32);
    int nmax = 32, kind = 0, corners = 0;
    double xtop = 0, upper = 0, lower = 0;
    const int len = static_cast<int>(c.address.size());
    host_log().text.clear();
    EXPECT_EQ(fatal_code([&] {
                hex_mem_profile(c.address.data(), len, c.N, nmax, 0, table.data(), xtop, upper,
                                lower);
              }),
              1065);
    EXPECT_EQ(last_log_line(), "MEM line refused: address " + c.address + c.log_tail);
    // The inclusion copy has to make the same check with the same code.
    EXPECT_EQ(fatal_code([&] {
                hex_mem_inclusion(c.address.data(), len, c.N, nmax, 0, table.data(), kind,
                                  corners);
              }),
              1065);
  }
}

TEST_F(MemBlocks, HostBlocksAreAcceptedOnceAnnounced) {
  std::vector<double> host(7 * 10);
  for (int k = 1; k <= 10; ++k) host[k - 1] = k;
  std::string a = hex(host.data());
  std::vector<double> table(7 * 10);
  int nmax = 10;
  double xtop = 0, upper = 0, lower = 0;
  // The same address and arguments fail before the announcement and pass after it, so registration
  // alone decides.
  EXPECT_EQ(fatal_code([&] {
              hex_mem_profile(a.data(), 16, 10, nmax, 0, table.data(), xtop, upper, lower);
            }),
            1065);
  // No node count is passed along, so the caller answers for the block being large enough for the
  // later request.
  profile_block_registry().add_host_block(host.data());
  EXPECT_EQ(hex_mem_profile(a.data(), 16, 10, nmax, 0, table.data(), xtop, upper, lower), 0);
  EXPECT_EQ(table[9], 10.0);
}

// "mem" lines as the host entry hands them over: 149 columns and a NUL.
class MemLines : public testing_input::ScratchDir {
 protected:
  void TearDown() override {
    set_test_library(ostrelin_traits());
    ScratchDir::TearDown();
  }
  // A longer text would be cut at column 149 without notice, which is why the failure table checks
  // its line lengths first.
  std::string buffer(const std::string& text) {
    std::string b = text;
    b.resize(149, ' ');
    b.push_back('\0');
    return b;
  }
  int load(std::string& b, int& status) {
    status = 9;
    return fatal_code([&] { LOADPROFILEFILE(b.data(), status, 149); });
  }
};

TEST_F(MemLines, RewrittenLineCarriesAddressCountAndRest) {
  NodeFile f;
  f.N = 128;
  const std::string file = write("p.dat", f.text());
  std::string b = buffer("mem " + file + " 0.25 200");
  int status = 0;
  ASSERT_EQ(load(b, status), 0);
  EXPECT_EQ(status, 0);
  std::string line(b.c_str());
  ASSERT_EQ(line.size(), 149u);  // blank-padded behind the text
  const std::string address = line.substr(8, 16);
  // The address starts in column 9 behind the padded word and takes 16 columns; the count follows
  // in a field of six, and the rest of the line is carried over unchanged.
  EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), "MEM     " + address + "   128 0.25 200");
  EXPECT_EQ(b[149], '\0');
  EXPECT_FALSE(units().is_open(kNodeDataUnit));

  // The address names a registered block holding the file's records.
  const double* block = nullptr;
  ASSERT_EQ(resolve_block(address.data(), 16, 128, block), BlockRefusal::None);
  // The block holds the abscissa as it is in the file, 1.5 for record 1. The shift of 0.25 is only
  // passed on in the line and applied by a later copy.
  EXPECT_EQ(block[0], NodeFile::x(1));
  EXPECT_EQ(block[128 + 127], NodeFile::y(128));
  EXPECT_EQ(block[6 * 128 + 5], NodeFile::col(7, 6));

  // The rewritten line is what the readers take: address word and numbers.
  double shift = 0;
  int N = 0, nmax = 300, st = 9;
  // The numbers begin behind 8 columns of word and 16 of address, hence the offset 24. The limit
  // 200 replaces 300 because it is the smaller.
  READMEMARGS(line.data() + 24, static_cast<int>(line.size()) - 24, shift, N, nmax, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(N, 128);
  EXPECT_EQ(shift, 0.25);
  EXPECT_EQ(nmax, 200);
}

TEST_F(MemLines, InclusionFileGivesMemi) {
  NodeFile f;
  f.N = 16;
  f.inclusion = true;
  std::string b = buffer("mem " + write("inc.dat", f.text()));
  int status = 0;
  ASSERT_EQ(load(b, status), 0);
  EXPECT_EQ(std::string(b.c_str()).substr(0, 5), "MEMI ");
  // 8 columns of word, 16 of address and 6 of count make 30 when the line has no rest.
  EXPECT_EQ(std::string(b.c_str()).find_last_not_of(' ') + 1, 30u);

  set_test_library(quelmara_traits());
  b = buffer("mem " + path("inc.dat"));
  EXPECT_EQ(load(b, status), 1067);
  EXPECT_EQ(last_log_line(), "Error - quelmara does not handle inclusions");
}

TEST_F(MemLines, FailuresAndTheirLogLines) {
  NodeFile closing;
  closing.N = 8;
  closing.last_t_is_two_pi = true;
  NodeFile short_file;
  short_file.N = 8;
  std::string truncated = short_file.text();
  // Cuts the file in front of record 8 while the header still promises eight records.
  truncated.resize(truncated.find("\n8 ") + 1);
  NodeFile ok;
  ok.N = 8;
  const std::string p_closing = write("closing.dat", closing.text());
  const std::string p_trunc = write("trunc.dat", truncated);
  const std::string p_nohead = write("nohead.dat", "# nothing here\n1 2 3\n");
  const std::string p_badcount = write("badcount.dat", "NODES: -4\n");
  // The file holds a header and no records, so the message about the size shows that the count is
  // checked before any record is read.
  const std::string p_huge = write("huge.dat", "NODES: 100000\n");
  const std::string p_ok = write("ok.dat", ok.text());
  // A short name leaves room for a long rest on a 149-column line.
  const std::string p_short = "/tmp/gi_" + std::to_string(::getpid()) + ".dat";
  std::ofstream(p_short) << ok.text();
  const std::string missing = path("missing.dat");
  struct Case {
    std::string line;
    int code;
    std::string log;
  };
  // The last line fits when handed in, at 4 + 132 + 7 = 143 columns. Its rest keeps the blanks
  // behind the name, so for a name of 17 characters the rewritten line needs 30 + 115 + 7 = 152.
  const Case cases[] = {
      {"mem " + missing + " 0.1", 1058, "Profile data file " + missing + " not found"},
      {"mem " + p_nohead, 1066, "Number of nodes in " + p_nohead + " not found"},
      {"mem " + p_badcount, 1065, "Error reading profile data from " + p_badcount},
      {"mem " + p_trunc, 1065, "Error reading profile data from " + p_trunc},
      {"mem " + p_closing, 1066, "Parametrization of profile not ok"},
      {"mem " + p_huge, 1065, "Number of nodes in " + p_huge + " too large"},
      // The rewritten line would lose the end of its rest behind column 149.
      {"mem " + p_short + std::string(132 - p_short.size(), ' ') + " 0.1 40", 1065,
       "Profile line too long for the address of " + p_short},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_LE(c.line.size(), 149u);
    host_log().text.clear();
    std::string b = buffer(c.line);
    int status = 0;
    EXPECT_EQ(load(b, status), c.code);
    EXPECT_EQ(last_log_line(), c.log);
    // The node data unit must be closed after each failure too, or it would still be taken when
    // the next file is loaded.
    EXPECT_FALSE(units().is_open(kNodeDataUnit));
  }
  // This file lies outside the scratch directory, so the teardown does not remove it.
  std::remove(p_short.c_str());
}

}  // namespace
}  // namespace grating
