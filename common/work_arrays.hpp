// The memory layer: work arrays obtained with checked sizes (every size in
// 64-bit arithmetic, a failure reported as an empty array) under the
// library's byte limit, and the memory figures of the refusal lines. Both
// libraries' run memories, level memories and solvers allocate through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace grating {

// A work array obtained without initialisation; empty when not obtained.
template <class T>
using WorkArray = std::unique_ptr<T[]>;

// The bytes of `count` elements of `element_size` bytes, or -1 when the
// product is negative or beyond 64 bits.
std::int64_t checked_bytes(std::int64_t count, std::size_t element_size);
// a * b for non-negative counts; -1 when a factor is -1 (an earlier
// overflow) or the product does not fit in 64 bits.
std::int64_t checked_mul(std::int64_t a, std::int64_t b);
// Megabytes reported for `bytes` (bytes / 2^20 + 1); an unrepresentable
// size (-1) reports the largest count.
std::uint64_t megabytes(std::int64_t bytes);
// a + b for non-negative byte counts; -1 when a term is -1 or the sum does
// not fit in 64 bits.
std::int64_t checked_add(std::int64_t a, std::int64_t b);
// The memory figure of the arrays 0 .. count-1 of a table whose array k
// takes bytes[k]: the first `grouped` counted together, each later one
// rounded up by itself. Saturates instead of wrapping.
std::uint64_t table_megabytes(const std::int64_t* bytes, int count, int grouped);

// Process-wide settings of the memory layer (part of the library's
// LibraryState). `byte_limit` refuses any
// single array larger than it (a test lowers it to provoke the failure path;
// the default leaves the decision to the system allocator).
struct MemoryLayer {
  std::int64_t byte_limit = INT64_MAX;
};
MemoryLayer& memory_layer();

// Asks the system to back the whole 2 MB pages inside [p, p + bytes) with
// huge pages: the operator blocks are touched first inside the parallel
// fills, where a fault per 4 KB page costs several microseconds on a
// virtual machine. Only a hint; nothing changes when it is refused.
void advise_huge_pages(void* p, std::size_t bytes);

// Obtains `count` uninitialised elements, or an empty pointer when the size
// is not representable, beyond the layer's limit or refused by the system.
template <class T>
WorkArray<T> try_allocate(std::int64_t count) {
  const std::int64_t bytes = checked_bytes(count, sizeof(T));
  if (bytes < 0 || bytes > memory_layer().byte_limit ||
      static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(T))
    return nullptr;
  WorkArray<T> a(new (std::nothrow) T[static_cast<std::size_t>(count)]);
  if (a) advise_huge_pages(a.get(), static_cast<std::size_t>(bytes));
  return a;
}
// try_allocate into `a`; false when the array was not obtained.
template <class T>
bool obtain(WorkArray<T>& a, std::int64_t count) {
  a = try_allocate<T>(count);
  return a != nullptr;
}

}  // namespace grating
