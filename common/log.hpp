// HostLog: the library's run log, a growable text of lines. Only the thread
// inside the solver entry appends to it; the entry hands the host a copy.
#pragma once
#include <string>
#include <string_view>

namespace grating {

struct HostLog {
  std::string text;
};

// This library's log (process-wide, emptied at load).
HostLog& host_log();

// Appends text and one line feed.
void log_append(const char* text);
// Appends exactly `length` characters of `text` (trailing blanks included)
// and a line feed; the numerical code's form.
void WRITELOG(const char* text, int length);
// Convenience for C++ callers: the whole view, as WRITELOG does.
void WRITELOG(std::string_view text);

}  // namespace grating
