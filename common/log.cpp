// The run log: appending lines to the library's log (the record itself is
// part of the library's LibraryState).
#include "common/log.hpp"

#include <cstring>

namespace grating {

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
