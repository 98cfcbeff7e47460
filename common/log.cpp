// The run log. Constructed empty at library load; each library has its own
// (the shared code is linked into each with hidden symbols).
#include "common/log.hpp"

#include <cstring>

namespace grating {

HostLog& host_log() {
  static HostLog log;
  return log;
}

void log_append(const char* text) {
  std::string& s = host_log().text;
  s += text;
  s += '\n';
}

void WRITELOG(const char* text, int length) {
  // Exactly `length` characters, trailing blanks included; the text is a
  // fixed-length field, so it may hold fewer meaningful characters or none.
  std::string tmp(text, length > 0 ? static_cast<std::size_t>(length) : 0);
  log_append(tmp.c_str());
}

void WRITELOG(std::string_view text) { WRITELOG(text.data(), static_cast<int>(text.size())); }

}  // namespace grating
