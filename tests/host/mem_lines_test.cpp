// The rewriting of "mem" lines before a run, trim_chars, and get_hexaddr.
#include "host/mem_lines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/units.hpp"
#include "host/hexaddr.hpp"
#include "input/node_data.hpp"
#include "input/profile_blocks.hpp"

namespace grating {
namespace {

// Returns 0 when f completes, so 0 stands for success in these tests. Any exception other than
// FatalError passes through and fails the test.
int fatal_code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.code();
  }
  return 0;
}

// Hands expand_mem_lines a writable, terminated copy of the text, as a host would. The call
// redirects g to a new buffer that owner holds; the return copies it into a string before owner
// frees it. After a fatal error the result is empty and only code tells the outcome.
std::string expand(const std::string& text, int& code) {
  std::vector<char> host(text.begin(), text.end());
  host.push_back('\0');
  char* g = host.data();
  std::unique_ptr<char[]> owner;
  code = fatal_code_of([&] { owner = expand_mem_lines(&g); });
  if (code != 0) return {};
  EXPECT_EQ(g, owner.get());
  EXPECT_EQ(std::string(host.data()), text);  // the host's text is untouched
  return g;
}

// An N-node file of a flat profile with equidistant parameters.
std::string node_file(int N) {
  // The parameter t runs from 0 to 2*pi*(N-1)/N, so the end of the period is not repeated as a
  // node. %.17g writes enough digits for a double to be read back exactly.
  std::string s = "NODES: " + std::to_string(N) + "\n";
  for (int k = 1; k <= N; ++k) {
    const double t = 2 * std::numbers::pi * (k - 1) / N;
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d %.17g %.17g 0 1 0 0 0 0 0\n", k, t, t);
    s += buf;
  }
  return s;
}

TEST(ExpandMemLines, TextsWithoutMemLinesOnlyGainLineEnds) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"SIN 1 2\n1.0 2.25", "SIN 1 2\n1.0 2.25\n"},
      {"SIN 1 2\n1.0 2.25\n", "SIN 1 2\n1.0 2.25\n\n"},
      // Upper-case, indented and mid-line "mem" pass unchanged.
      {"MEM   0000 1\n  mem x\nPLA mem", "MEM   0000 1\n  mem x\nPLA mem\n"},
      {"", "\n"},
  };
  for (const auto& c : cases) {
    int code = 0;
    EXPECT_EQ(expand(c.in, code), c.out);
    EXPECT_EQ(code, 0);
  }
}

TEST(ExpandMemLines, MemLineBecomesTrimmedMemLine) {
  const std::string file = (std::filesystem::temp_directory_path() / ("gi_mem_lines." + std::to_string(::getpid()) + ".dat")).string();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // expand reads it. The process id in its name keeps parallel test processes apart.
  std::ofstream(file) << node_file(64);
  int code = 0;
  const std::string out = expand("PLA\n1.0 2.25\nmem " + file + " 0.25 40\n1.0 1.0", code);
  // Removed before the first assertion, so a failing ASSERT leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_EQ(code, 0);
  const std::size_t at = out.find("MEM     ");
  ASSERT_NE(at, std::string::npos);
  const std::string line = out.substr(at, out.find('\n', at) - at);
  // The line is "MEM" padded to 8 columns, 16 hex digits of the address, the node count in 6
  // columns, and the rest of the host's line: 8 + 16 + 6 + 8 = 38. The count therefore starts at
  // column offset 24.
  EXPECT_EQ(line.size(), 8 + 16 + 6 + std::string(" 0.25 40").size());
  EXPECT_EQ(line.substr(24), "    64 0.25 40");
  EXPECT_EQ(out.substr(0, at), "PLA\n1.0 2.25\n");
  EXPECT_EQ(out.substr(out.find('\n', at)), "\n1.0 1.0\n");
}

TEST(ExpandMemLines, Refusals) {
  // The log is shared state that grows, so it is emptied before each refusal to allow an exact
  // comparison.
  host_log().text.clear();
  int code = 0;
  expand("PLA\nmem /no/such/file.dat 0.1\n", code);
  EXPECT_EQ(code, 1058);
  EXPECT_EQ(host_log().text, "Profile data file /no/such/file.dat not found\n");

  // A line that does not fit the loader's 149 columns is refused whole.
  host_log().text.clear();
  // 9 + 140 + 3 = 152 characters, just over the limit. The status is 1065 rather than the 1058 of
  // a missing file.
  const std::string long_line = "mem x.dat" + std::string(140, ' ') + "0.1";
  expand(long_line, code);
  EXPECT_EQ(code, 1065);
  EXPECT_EQ(host_log().text, "Profile line longer than 149 characters: " + long_line + "\n");
}

TEST(TrimChars, Cases) {
  const struct {
    const char* in;
    const char* set;
    const char* out;
  } cases[] = {
      {"  MEM x  ", " ", "MEM x"}, {"xxabcxx", "x", "abc"}, {"   ", " ", ""},
      {"", " ", ""},               {"abc", "", "abc"},      {" \tab\t ", " \t", "ab"},
  };
  for (const auto& c : cases) {
    // trim_chars gets the string's own writable buffer, so s has to live until the result has been
    // compared.
    std::string s = c.in;
    EXPECT_STREQ(trim_chars(s.data(), c.set), c.out) << c.in;
  }
}

TEST(GetHexaddr, TextOutputAndRegistration) {
  // The text lists the pointer's bytes in memory order, not its value as a number: on a
  // little-endian machine this address is 0x00000201A4C35020, yet the text starts with 2050C3A4.
  alignas(8) unsigned char bytes[8] = {0x20, 0x50, 0xC3, 0xA4, 0x01, 0x02, 0x00, 0x00};
  void* address = nullptr;
  std::memcpy(&address, bytes, sizeof address);
  char* text = nullptr;
  ::testing::internal::CaptureStdout();
  get_hexaddr_impl(address, &text);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "2050C3A401020000");
  EXPECT_EQ(out, "get_hexaddr 1\nget_hexaddr 2\nget_hexaddr 3\nnix=2050C3A401020000\n");
  delete[] text;

  // A host block announced this way is accepted by a MEM line; an address
  // never announced is not.
  std::vector<double> block(7 * 12, 0.0);
  char* hex = nullptr;
  ::testing::internal::CaptureStdout();
  get_hexaddr_impl(block.data(), &hex);
  ::testing::internal::GetCapturedStdout();
  const double* resolved = nullptr;
  EXPECT_EQ(resolve_block(hex, 16, 12, resolved), BlockRefusal::None);
  EXPECT_EQ(resolved, block.data());
  delete[] hex;
  // Same size as block, so only the announcement differs. block is still alive, so other cannot
  // have been given its address.
  std::vector<double> other(7 * 12);
  // Exactly the 16 digits with no room for a terminator, hence the explicit length in the call.
  char other_hex[16];
  address_to_hex(other.data(), other_hex);
  EXPECT_EQ(resolve_block(other_hex, 16, 12, resolved), BlockRefusal::Unknown);
}

TEST(GetHexaddr, ConcurrentCallsAllRegister) {
  constexpr int kThreads = 8, kPerThread = 50;
  // All 400 blocks exist before a thread starts and stay allocated to the end, so their addresses
  // are distinct. Thread t uses slots t * 50 to t * 50 + 49 only.
  std::vector<std::vector<double>> blocks(kThreads * kPerThread, std::vector<double>(7));
  ::testing::internal::CaptureStdout();
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t) {
    pool.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        char* text = nullptr;
        get_hexaddr_impl(blocks[t * kPerThread + i].data(), &text);
        delete[] text;
      }
    });
  }
  // All threads must be done before the capture ends and the lookups start.
  for (auto& th : pool) th.join();
  ::testing::internal::GetCapturedStdout();
  for (auto& b : blocks) {
    char h[16];
    address_to_hex(b.data(), h);
    const double* r = nullptr;
    // A registration lost between threads would show here as a refusal.
    EXPECT_EQ(resolve_block(h, 16, 1, r), BlockRefusal::None);
  }
}

}  // namespace
}  // namespace grating
