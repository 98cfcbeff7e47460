// Profile node data in memory (ProfileBlock: 7 doubles per node, column by
// column, leading dimension = node count) and the hex text that carries a
// block's address inside a grating line ("MEM"/"MEMI").
//
// Because that text may come from a structure file, an address is only
// followed when it names a block the library knows: one it allocated for a
// "mem" line (its node count recorded) or one a host announced through
// get_hexaddr. ProfileBlockRegistry is that list; it is process-wide per
// library and guarded by a mutex (get_hexaddr may be called from any thread).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "geometry/profile_records.hpp"  // kNodeColumns: a block has the node table's columns

namespace grating {

// Hex digits of an address: two per byte of a pointer.
constexpr int kAddressDigits = 2 * static_cast<int>(sizeof(void*));

class ProfileBlockRegistry {
 public:
  enum class Owner { Unknown, Library, Host };

  ProfileBlockRegistry() = default;
  ProfileBlockRegistry(const ProfileBlockRegistry&) = delete;
  ProfileBlockRegistry& operator=(const ProfileBlockRegistry&) = delete;

  // A new block of 7*nodes doubles, kept until the registry ends (the end of
  // the process); nullptr when nodes < 1 or the memory is not available.
  double* allocate(int nodes);
  // Records a host's block. A null address is never recorded.
  void add_host_block(const void* address);
  // Who owns the block that starts exactly at `address`; for a library
  // block, nodes receives its node count.
  Owner find(std::uintptr_t address, int& nodes);

 private:
  struct Entry {
    Owner owner;
    int nodes;  // library blocks only
  };
  std::mutex mutex_;
  std::map<std::uintptr_t, Entry> entries_;
  std::vector<std::unique_ptr<double[]>> owned_;
};

// This library's registry.
ProfileBlockRegistry& profile_block_registry();

// Writes the 2n upper-case hex digits of n bytes, in memory order, into
// text[0, length) after filling it with NULs; 8 (no digits) when
// length != 2n, else 0. No terminator is added.
int bytes_to_hex(const void* bytes, int n, char* text, int length);

// Decodes digit pairs (0-9, A-F, a-f; the first digit of a pair is the high
// half) into n bytes after zeroing them; 8 when length is odd, n != length/2
// or at the first character that is not a hex digit (the bytes decoded so
// far stay), else 0.
int hex_to_bytes(const char* text, int length, void* bytes, int n);

// The address text of a pointer value (kAddressDigits characters).
void address_to_hex(const void* address, char* text);

// Result of resolve_block: 0 the block may be read; otherwise why not.
enum class BlockRefusal { None = 0, NotAnAddress, Unknown, TooManyNodes };

// Decodes an address word of a "MEM"/"MEMI" line and checks it against the
// registry for a read of `nodes` rows: the word must be exactly 16 hex
// digits and name a registered block, and a library block must have at
// least `nodes` rows. On success block is the block; nothing is read here.
// A host block's size and lifetime cannot be checked: they are the host's
// contract (see get_hexaddr in host/exports.hpp).
BlockRefusal resolve_block(const char* text, int length, int nodes, const double*& block);

}  // namespace grating
