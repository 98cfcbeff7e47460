// Fuzz target: a grating text through ostrel and quelma. The input's first
// line gives the number of profiles (1 to 8; anything else counts as 1), the
// rest is the grating text as a host hands it over. Each library runs the
// check pass and, when that passes, a one-level solve at N = 32: small
// enough for many runs a second, large enough for every profile kind.
//
// Whatever the text holds, a run must end with a status and a log: a crash,
// a sanitizer report, a leak or a run that does not end is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_host.hpp"

namespace {
constexpr int kNodes = 32;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_host::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The entries take NUL-terminated texts: a NUL ends the host's text.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  const std::size_t eol = text.find('\n');
  const std::string head = text.substr(0, eol);
  const std::string geometry = eol == std::string::npos ? "" : text.substr(eol + 1);
  int nprof = 1;
  if (head.size() == 1 && head[0] >= '1' && head[0] <= '8') nprof = head[0] - '0';
  for (const fuzz_host::Library& l : fuzz_host::libraries()) {
    const int checked = fuzz_host::run(l, fuzz_host::glass(nprof, kNodes, 0), geometry, "fuzz.res");
    if (checked == 0) fuzz_host::run(l, fuzz_host::glass(nprof, kNodes, 1), geometry, "fuzz.res");
  }
  return 0;
}
