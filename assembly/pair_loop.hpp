// The parallel pair loop of the graded-mesh fills: every unordered pair of
// distinct collocation nodes once, with the first failing status kept.
#pragma once
#include <atomic>
#include <cstdint>

namespace grating {

// Runs pair(i, B) -> status for every i < B in one parallel region: the
// columns B are handed out four at a time from the longest down, as threads
// come free (the work of column B grows with B), and a thread does all the
// rows of its columns. A pair writes (i, B) and (B, i), both owned by the
// thread of column B, so no two threads write one entry; four neighbouring
// columns on one thread write neighbouring (B, i) of one cache line, which
// columns dealt one at a time to different threads kept passing between
// the cores. One region, not one per column: a barrier per column costs
// more than the column itself when some cores are busy elsewhere. Returns 0, or the status of the first
// failing pair as the threads recorded it (the remaining pairs are skipped).
template <class Pair>
int32_t pair_loop(int32_t N, const Pair& pair) {
  std::atomic<int32_t> failed{0};
#pragma omp parallel for schedule(dynamic, 4)
  for (int32_t B = N; B >= 2; --B) {
    for (int32_t i = 1; i < B; ++i) {
      if (failed.load(std::memory_order_relaxed) != 0) break;
      const int32_t st = pair(i, B);
      if (st != 0) {
        int32_t none = 0;
        failed.compare_exchange_strong(none, st, std::memory_order_relaxed);
      }
    }
  }
  return failed.load();
}

}  // namespace grating
