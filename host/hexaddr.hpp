// The hand-over of profile node data by address: a host builds a block of
// 7*N doubles (ProfileBlock layout), asks for its address text and writes a
// "MEM" or "MEMI" line with it into the grating text.
#pragma once

namespace grating {

// Body of the exported get_hexaddr(void* address, char** out): prints
// "get_hexaddr 1", "get_hexaddr 2", "get_hexaddr 3" and "nix=<text>" on
// standard output and stores in *out a new char[17] (the caller owns it,
// delete[]) holding the 16 upper-case hex digits of the pointer's bytes in
// memory order and a NUL. The address is not read; it is recorded as a host
// block, so that "MEM" lines may name it (a null address is not recorded).
// May throw std::bad_alloc; may be called from any thread.
void get_hexaddr_impl(void* address, char** out);

}  // namespace grating
