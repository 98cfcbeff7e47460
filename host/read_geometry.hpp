// The stand-alone road's reader of a structure file.
#pragma once

namespace grating {

// Collects every line after the first line beginning with "Profiles", each
// followed by a line feed, into a new buffer (caller owns it, delete[]).
// When the file ends with a line end, one further empty line is collected.
// A file that cannot be opened, or has no "Profiles" line, gives "".
void read_geometry(const char* file_name, char** out);

}  // namespace grating
