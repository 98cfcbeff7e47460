// The vector pool's slots: allocation through the memory layer, copies in
// and out bounded by the block, release.
#include "common/vector_pool.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace grating {

void pool_alloc(int slot, VectorPool& table, std::int64_t n, int& status) {
  status = -1;
  if (slot < 1 || slot > table.slots()) return;
  VectorPool::Slot& s = table.slot(slot);
  s.block.reset();
  s.size = 0;
  s.block = try_allocate<double>(n);
  if (!s.block) return;
  s.size = n;
  status = 0;
}

namespace {

// The copies work on the bytes of n doubles, so that a block of complex
// values (interleaved doubles) goes in and out as it is. They never reach
// beyond the slot's block: a request longer than the block moves only what
// the block holds.
void put_doubles(int slot, VectorPool& table, std::int64_t n, const void* source) {
  if (slot < 1 || slot > table.slots()) return;
  VectorPool::Slot& s = table.slot(slot);
  const std::int64_t m = std::min(n, s.size);
  if (m > 0) std::memcpy(s.block.get(), source, static_cast<std::size_t>(m) * sizeof(double));
}

void get_doubles(int slot, VectorPool& table, std::int64_t n, void* destination) {
  if (slot < 1 || slot > table.slots()) return;
  VectorPool::Slot& s = table.slot(slot);
  const std::int64_t m = std::min(n, s.size);
  if (m > 0)
    std::memcpy(destination, s.block.get(), static_cast<std::size_t>(m) * sizeof(double));
}

void alloc_put_doubles(int slot, VectorPool& table, std::int64_t n, const void* source, int& status) {
  status = -1;
  if (slot < 1 || slot > table.slots()) return;
  WorkArray<double> block = try_allocate<double>(n);
  if (!block) return;
  if (n > 0) std::memcpy(block.get(), source, static_cast<std::size_t>(n) * sizeof(double));
  VectorPool::Slot& s = table.slot(slot);
  s.block = std::move(block);
  s.size = n;
  status = 0;
}

}  // namespace

void pool_put(int slot, VectorPool& table, std::int64_t n, const double* source) {
  put_doubles(slot, table, n, source);
}
void pool_put(int slot, VectorPool& table, std::int64_t n, const std::complex<double>* source) {
  put_doubles(slot, table, n, source);
}

void pool_get(int slot, VectorPool& table, std::int64_t n, double* destination) {
  get_doubles(slot, table, n, destination);
}
void pool_get(int slot, VectorPool& table, std::int64_t n, std::complex<double>* destination) {
  get_doubles(slot, table, n, destination);
}

void pool_free(int count, VectorPool& table) {
  for (int k = 1; k <= std::min(count, table.slots()); ++k) {
    table.slot(k).block.reset();
    table.slot(k).size = 0;
  }
}

void pool_alloc_put(int slot, VectorPool& table, std::int64_t n, const double* source, int& status) {
  alloc_put_doubles(slot, table, n, source, status);
}
void pool_alloc_put(int slot, VectorPool& table, std::int64_t n, const std::complex<double>* source, int& status) {
  alloc_put_doubles(slot, table, n, source, status);
}

void pool_free_used(int count, VectorPool& table) { pool_free(count, table); }

bool carried_vector_in(VectorPool& pool, bool first_level, std::int64_t n, double* buffer) {
  if (!first_level) {
    pool_get(1, pool, n, buffer);
    return true;
  }
  int status = 0;
  pool_alloc(1, pool, n, status);
  if (status != 0) return false;
  std::fill_n(buffer, n, 0.0);
  return true;
}

void carried_vector_out(VectorPool& pool, bool last_level, std::int64_t n, const double* buffer) {
  if (last_level)
    pool_free(1, pool);
  else
    pool_put(1, pool, n, buffer);
}

}  // namespace grating
