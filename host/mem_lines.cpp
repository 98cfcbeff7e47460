// "mem" lines of the host's grating text, rewritten before the run.
#include "host/mem_lines.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/status_codes.hpp"
#include "input/node_data.hpp"

namespace grating {

namespace {
// The loader's work buffer: 149 characters and the terminator.
constexpr std::size_t kMemBuffer = 150;
}  // namespace

char* trim_chars(char* text, const char* set) {
  // strchr also matches the terminator of the set, so NUL is excluded here; otherwise the leading
  // skip would run past the end of the text.
  auto in_set = [set](char c) { return c != '\0' && std::strchr(set, c) != nullptr; };
  while (in_set(*text)) ++text;
  std::size_t n = std::strlen(text);
  while (n > 0 && in_set(text[n - 1])) text[--n] = '\0';
  return text;
}

void load_profile_line(char** line, int* status) {
  // The buffer from expand_mem_lines is padded with blanks, so the length passed is 149 however
  // short the line was.
  LOADPROFILEFILE(*line, *status, static_cast<int>(std::strlen(*line)));
}

std::unique_ptr<char[]> expand_mem_lines(char** geometry) {
  std::string_view text(*geometry);
  std::string out;
  out.reserve(text.size() + 1);
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = text.find('\n', from);
    // After a final line feed, from equals the text size and substr yields an empty line: "a\n"
    // becomes "a\n\n".
    std::string_view line = text.substr(from, nl == std::string_view::npos ? nl : nl - from);
    if (line.substr(0, 3) == "mem") {
      // Cutting the line would lose its shift and node limit unnoticed.
      if (line.size() > kMemBuffer - 1)
        fatal_with_log(("Profile line longer than 149 characters: " + std::string(line)).c_str(),
                       status::kMemoryData);
      char buffer[kMemBuffer];
      std::memset(buffer, ' ', kMemBuffer - 1);
      std::memcpy(buffer, line.data(), line.size());
      buffer[kMemBuffer - 1] = '\0';
      char* p = buffer;
      int status = 0;
      load_profile_line(&p, &status);
      // Raised before *geometry is assigned, so a failed load leaves the caller's pointer on its
      // original text.
      if (status != 0) fatal_error(status);
      out += trim_chars(buffer, " ");
    } else {
      out += line;
    }
    out += '\n';
    if (nl == std::string_view::npos) break;
    from = nl + 1;
  }
  auto owner = std::make_unique<char[]>(out.size() + 1);
  std::memcpy(owner.get(), out.c_str(), out.size() + 1);
  *geometry = owner.get();
  // Moving the owner out keeps the array's address, so *geometry stays valid just as long as the
  // returned owner lives.
  return owner;
}

}  // namespace grating
