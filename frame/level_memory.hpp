// The level memory: the arrays of one discretisation level, obtained for one
// solver call and released after it; and the vector pool, which keeps one
// vector alive from one level to the next.
#pragma once
#include <cstdint>

#include "frame/run_records.hpp"
#include "solver/scatsolv.hpp"

namespace grating {

// Element counts of the thirteen level arrays for a window of L orders and
// P = n_level (-1 where a count does not fit in 64 bits).
void level_sizes(std::int64_t L, std::int64_t P, std::int64_t (&size)[13]);

// Obtains the level arrays for call.lo .. call.hi (arrays 6 and 7 zeroed),
// runs `solve` once on them and releases them. Result: -1 when an
// allocation failed (" Memory to small, cannot allocate  <MB> MB " on
// standard output; the solver is not called), 1 when call.status is
// positive afterwards, 0 otherwise.
int scattalloc(LevelCall& call, ScatsolvFn solve);

// A table of slots, each holding one block of doubles. Blocks are released
// when the pool is destroyed, so no exit path leaks them.
class VectorPool {
 public:
  static constexpr int kSlots = 4;
  struct Slot {
    WorkArray<double> block;
    std::int64_t size = 0;
  };
  Slot& slot(int k) { return slots_[k - 1]; }  // k = 1 .. kSlots

 private:
  Slot slots_[kSlots];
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

}  // namespace grating
