// The registry of profile blocks that "MEM" lines may name, and the hex text
// of their addresses.
#include "input/profile_blocks.hpp"

#include <cstring>
#include <new>

namespace grating {

// Lists the addresses that may be read as node blocks and converts addresses to and from hex text.
// allocate and add_host_block enter a block's start address in one map under the mutex, and
// address_to_hex gives the text for it. resolve_block takes the opposite path: it decodes the
// text, looks the result up with find and hands out the pointer after a match. A block therefore
// has to be entered before its text is resolved, and the text has meaning only within the running
// process.
double* ProfileBlockRegistry::allocate(int nodes) {
  if (nodes < 1) return nullptr;
  std::unique_ptr<double[]> block(new (std::nothrow) double[static_cast<std::size_t>(nodes) *
                                                            kNodeColumns]);
  if (!block) return nullptr;
  double* p = block.get();
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    // Ownership is stored before the map entry: if the map throws, the catch block finds p at the
    // back and frees it. If push_back itself throws, block still owns the memory and frees it on
    // return.
    owned_.push_back(std::move(block));
    // Assignment replaces an older host entry at the same address, so the node count of the new
    // block holds.
    entries_[reinterpret_cast<std::uintptr_t>(p)] = Entry{Owner::Library, nodes};
  } catch (const std::bad_alloc&) {
    // The list could not grow: the block is not handed out (a block that is
    // not listed could never be read).
    if (!owned_.empty() && owned_.back().get() == p) owned_.pop_back();
    return nullptr;
  }
  return p;
}

void ProfileBlockRegistry::add_host_block(const void* address) {
  if (address == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  // A library block keeps its entry (and so its node count).
  entries_.emplace(reinterpret_cast<std::uintptr_t>(address), Entry{Owner::Host, 0});
}

ProfileBlockRegistry::Owner ProfileBlockRegistry::find(std::uintptr_t address, int& nodes) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(address);
  if (it == entries_.end()) return Owner::Unknown;
  nodes = it->second.nodes;
  return it->second.owner;
}

int bytes_to_hex(const void* bytes, int n, char* text, int length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (length > 0) std::memset(text, 0, static_cast<std::size_t>(length));
  if (n < 0 || length != 2 * n) return 8;
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (int i = 0; i < n; ++i) {
    text[2 * i] = kDigits[b[i] >> 4];
    text[2 * i + 1] = kDigits[b[i] & 0xF];
  }
  return 0;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

int hex_to_bytes(const char* text, int length, void* bytes, int n) {
  auto* b = static_cast<unsigned char*>(bytes);
  if (n > 0) std::memset(b, 0, static_cast<std::size_t>(n));
  if (length < 0 || length % 2 != 0 || n != length / 2) return 8;
  for (int i = 0; i < n; ++i) {
    int hi = hex_value(text[2 * i]);
    int lo = hex_value(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return 8;
    b[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  return 0;
}

void address_to_hex(const void* address, char* text) {
  // &address passes the bytes of the pointer itself, not those of the block. With 8-byte
  // little-endian pointers, 0x1234 becomes "3412000000000000".
  bytes_to_hex(&address, static_cast<int>(sizeof address), text, kAddressDigits);
}

BlockRefusal resolve_block(const char* text, int length, int nodes, const double*& block) {
  block = nullptr;
  void* address = nullptr;
  if (length != kAddressDigits ||
      hex_to_bytes(text, length, &address, static_cast<int>(sizeof address)) != 0)
    return BlockRefusal::NotAnAddress;
  int capacity = 0;
  switch (profile_block_registry().find(reinterpret_cast<std::uintptr_t>(address), capacity)) {
    case ProfileBlockRegistry::Owner::Unknown:
      return BlockRefusal::Unknown;
    case ProfileBlockRegistry::Owner::Library:
      // A host entry carries the count 0, so this comparison must stay limited to library blocks.
      if (nodes > capacity) return BlockRefusal::TooManyNodes;
      break;
    case ProfileBlockRegistry::Owner::Host:
      break;
  }
  block = static_cast<const double*>(address);
  return BlockRefusal::None;
}

}  // namespace grating
