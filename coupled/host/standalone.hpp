// The stand-alone road's helpers of quelmara: version banner, closing of
// the units, and case conversion of byte buffers. No entry reaches them;
// the stand-alone driver calls them.
#pragma once

namespace grating::coupled {

// The version banner and the list of profile kinds, on standard output.
void print_banner();
// Closes the input, results and following unit (kept), then says good-bye.
void GOODBYE();
// Lower-cases (upper-cases) the ASCII letters among the first `length`
// bytes in place; returns length.
int downcase(char* buffer, int length);
int upcase_buf(char* buffer, int length);

}  // namespace grating::coupled
