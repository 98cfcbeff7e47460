// The vector pool: slots of blocks of doubles that outlive one level (the
// frames carry a single-polarisation run's vector from one discretisation
// level to the next; quelmara's solver keeps its blocks per profile).
#pragma once
#include <complex>
#include <cstdint>
#include <vector>

#include "common/work_arrays.hpp"

namespace grating {

// A table of slots, each holding one block of doubles. Blocks are released
// when the pool is destroyed, so no exit path leaks them. The sweep frame
// keeps kSlots slots; the coupled solver's block pool has one slot per
// profile and one more.
class VectorPool {
 public:
  static constexpr int kSlots = 4;
  struct Slot {
    WorkArray<double> block;
    std::int64_t size = 0;
  };
  explicit VectorPool(int slots = kSlots) : slots_(slots > 0 ? static_cast<std::size_t>(slots) : 0) {}
  int slots() const { return static_cast<int>(slots_.size()); }
  Slot& slot(int k) { return slots_[k - 1]; }  // k = 1 .. slots()

 private:
  std::vector<Slot> slots_;
};

// Allocates n doubles into slot `slot` (replacing what it held): status 0,
// or -1 when the allocation fails or the slot number is out of range.
void pool_alloc(int slot, VectorPool& table, std::int64_t n, int& status);
// Copies n doubles from source into the slot's block (at most its size).
void pool_put(int slot, VectorPool& table, std::int64_t n, const double* source);
// Copies n doubles from the slot's block into destination (at most its size).
void pool_get(int slot, VectorPool& table, std::int64_t n, double* destination);
// Releases the blocks of slots 1 .. count.
void pool_free(int count, VectorPool& table);
// Allocates n doubles into slot `slot` and copies n doubles from source
// into them: status 0, or -1 when the memory is not available (the slot
// then keeps what it held).
void pool_alloc_put(int slot, VectorPool& table, std::int64_t n, const double* source, int& status);
// The same three copies for blocks of complex values, which the pool holds as
// their interleaved (re, im) doubles: n still counts doubles, two a value.
void pool_put(int slot, VectorPool& table, std::int64_t n, const std::complex<double>* source);
void pool_get(int slot, VectorPool& table, std::int64_t n, std::complex<double>* destination);
void pool_alloc_put(int slot, VectorPool& table, std::int64_t n, const std::complex<double>* source, int& status);
// Releases the blocks held among slots 1 .. count (empty slots are skipped).
void pool_free_used(int count, VectorPool& table);

// The vector a single-polarisation run carries from one level to the next
// in slot 1. On the first level the slot is allocated (false when that
// fails) and `buffer` (n doubles) zeroed; later levels read the slot back
// into `buffer`.
bool carried_vector_in(VectorPool& pool, bool first_level, std::int64_t n, double* buffer);
// After a level: the last one releases the slot, the others keep `buffer` in it.
void carried_vector_out(VectorPool& pool, bool last_level, std::int64_t n, const double* buffer);

}  // namespace grating
