// The level memory: the arrays of one discretisation level, obtained for one
// solver call and released after it. The vector pool that keeps one vector
// alive from one level to the next is common/vector_pool.hpp.
#pragma once
#include <cstdint>

#include "common/vector_pool.hpp"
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

}  // namespace grating
