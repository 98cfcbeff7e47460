// The rewriting of "mem" lines before a run: every grating line that starts
// with lower-case "mem" names a node data file, which is loaded into a new
// profile block; the line becomes a "MEM"/"MEMI" line carrying the block's
// address.
#pragma once
#include <memory>

namespace grating {

// Rewrites the NUL-terminated text at *geometry line by line (every line,
// the last one included, ends with a line feed in the result; a text ending
// with a line feed gains one empty line) and stores the new text's address
// in *geometry (the caller's pointer variable; the text it pointed to is
// left untouched). The returned owner keeps the new text; the caller
// releases it when the run is over. A "mem" line longer than 149 characters
// is refused (log line, fatal 1065); a failing load raises its code through
// fatal_error (-1 when no memory was available for the block).
std::unique_ptr<char[]> expand_mem_lines(char** geometry);

// Calls LOADPROFILEFILE with the 150-character buffer *line (149 characters
// and a NUL), the status and the line's length.
void load_profile_line(char** line, int* status);

// Removes the leading and trailing characters that belong to `set` from the
// NUL-terminated text in place (trailing ones become NULs) and returns the
// address of the first kept character.
char* trim_chars(char* text, const char* set);

}  // namespace grating
