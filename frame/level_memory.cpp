// Level arrays of one solver call.
#include "frame/level_memory.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace grating {
// Sizes and allocates the arrays one solver call works on, runs the solver and turns the outcome
// into a return code. The inclusive range lo..hi gives L, level_sizes turns L and P into element
// counts, and allocation stops at the first failure. The owners are locals of scattalloc, so the
// spans handed to the solver must not be kept after it returns. With L = 3 and P = 10 the counts
// are 6, 240, 240, 6, 6 and then 72 for the rest.
void level_sizes(std::int64_t L, std::int64_t P, std::int64_t (&size)[13]) {
  const std::int64_t two_l = checked_mul(2, L);
  const std::int64_t eight_pl = checked_mul(checked_mul(8, P), L);
  const std::int64_t eight_l2 = checked_mul(checked_mul(8, L), L);
  size[0] = two_l;
  size[1] = eight_pl;
  size[2] = eight_pl;
  size[3] = two_l;
  size[4] = two_l;
  for (int k = 5; k < 13; ++k) size[k] = eight_l2;
}

int scattalloc(LevelCall& call, ScatsolvFn solve) {
  const std::int64_t L = static_cast<std::int64_t>(call.hi) - call.lo + 1;
  const std::int64_t P = static_cast<std::int64_t>(call.n_level);
  std::int64_t size[13];
  level_sizes(L, P, size);

  WorkArray<int32_t> orders;
  WorkArray<double> d[12];
  std::int64_t requested = 0;  // bytes of the arrays asked for so far
  bool ok = true;
  for (int k = 0; k < 13 && ok; ++k) {
    const std::int64_t bytes = checked_bytes(size[k], k == 0 ? sizeof(int32_t) : sizeof(double));
    // The total feeds the failure message and includes the array that failed. Once it is -1 it
    // stays so, because later sums are skipped.
    if (bytes < 0 || requested < 0 || __builtin_add_overflow(requested, bytes, &requested))
      requested = -1;
    if (k == 0) {
      orders = try_allocate<int32_t>(size[0]);
      ok = orders != nullptr;
    } else {
      d[k - 1] = try_allocate<double>(size[k]);
      ok = d[k - 1] != nullptr;
      // Arrays 6 and 7 start cleared: the solver accumulates into them.
      if (ok && (k == 5 || k == 6))
        std::fill_n(d[k - 1].get(), static_cast<std::size_t>(size[k]), 0.0);
    }
  }
  if (!ok) {
    std::printf(" Memory to small, cannot allocate  %lu MB \n",
                static_cast<unsigned long>(megabytes(requested)));
    std::fflush(stdout);
    return -1;  // the arrays obtained are released by their owners
  }

  LevelArrays arrays;
  arrays.L = static_cast<int>(L);
  arrays.P = call.n_level;
  arrays.orders = orders.get();
  arrays.a2 = ComplexSpan::over_doubles(d[0].get(), size[1]);
  arrays.a3 = ComplexSpan::over_doubles(d[1].get(), size[2]);
  arrays.a4 = ComplexSpan::over_doubles(d[2].get(), size[3]);
  arrays.a5 = ComplexSpan::over_doubles(d[3].get(), size[4]);
  // d runs one behind size, whose entry 0 is the integer array: d[4] holds size[5] doubles.
  for (int k = 0; k < 8; ++k) arrays.m[k] = ComplexSpan::over_doubles(d[4 + k].get(), size[5 + k]);
  solve(call, arrays);
  // A negative status also gives 0, so the caller still has to look at call.status.
  return call.status > 0 ? 1 : 0;
}

}  // namespace grating
