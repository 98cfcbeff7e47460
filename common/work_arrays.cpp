// The checked allocation of the memory layer.
#include "common/work_arrays.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace grating {

// Negative factors are refused before multiplying, since -1 times -1 would otherwise pass as a
// valid 1.
std::int64_t checked_mul(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (a < 0 || b < 0 || __builtin_mul_overflow(a, b, &r)) return -1;
  return r;
}

std::int64_t checked_bytes(std::int64_t count, std::size_t element_size) {
  return checked_mul(count, static_cast<std::int64_t>(element_size));
}

void advise_huge_pages(void* p, std::size_t bytes) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
  // Rounding begin up and end down keeps the advice off neighbouring memory: a block spanning 3 MB
  // to 9 MB is advised from 4 to 8.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
  // A block holding no whole aligned page can put end below begin, and the unsigned difference
  // would wrap.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::uint64_t megabytes(std::int64_t bytes) {
  if (bytes < 0) return UINT64_MAX >> 20;
  return static_cast<std::uint64_t>(bytes) / (1u << 20) + 1;
}

std::int64_t checked_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (a < 0 || b < 0 || __builtin_add_overflow(a, b, &r)) return -1;
  return r;
}

// Four arrays of 2^19 bytes with grouped = 2 give 2 for the head plus 1 + 1, so 4.
std::uint64_t table_megabytes(const std::int64_t* bytes, int count, int grouped) {
  std::int64_t head = 0;
  // One -1 makes head stay -1, which megabytes turns into its largest count.
  for (int k = 0; k < std::min(count, grouped); ++k) head = checked_add(head, bytes[k]);
  std::uint64_t mb = megabytes(head);
  for (int k = grouped; k < count; ++k) {
    const std::uint64_t add = megabytes(bytes[k]);
    mb = mb > UINT64_MAX - add ? UINT64_MAX : mb + add;
  }
  return mb;
}

}  // namespace grating
