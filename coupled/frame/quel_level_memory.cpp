// quelmara's level memory: a level's eleven arrays and its block pool
// around one solver call, with the level's memory line.
#include <algorithm>
#include <cstdio>

#include "coupled/frame/quel_frames.hpp"

namespace grating::coupled {

// The counts are elements, not bytes: the ints of arrays 0, 1, 3 and 9 count singly, while complex
// data takes two doubles per value. For N = 100, size[7] = 8 * 100 * 100 = 80000 doubles, viewed
// later as 40000 complex values.
void solver_sizes(std::int64_t n, std::int64_t p, std::int64_t (&size)[SolverWork::kArrays]) {
  const std::int64_t n2 = checked_mul(n, n);
  size[0] = p;
  size[1] = p;
  // A negative P stays negative here; plain P + 1 would turn -1 into a valid pool of 0 slots, and
  // the size test in solveralloc would let it pass.
  size[2] = p < 0 ? -1 : p + 1;
  size[3] = checked_mul(2, n);
  size[4] = checked_mul(2, n);
  size[5] = checked_mul(16, n);
  size[6] = checked_mul(8, n);
  size[7] = checked_mul(8, n2);
  size[8] = checked_mul(8, n2);
  size[9] = checked_mul(8, n);
  size[10] = checked_mul(24, n);
}

int solveralloc(SolverCall& call, SolverFn solver) {
  SolverWork w;
  solver_sizes(call.n, call.nprof, w.size);
  // Bytes of each array as requested: int32 arrays 1, 2, 4, 10, pointers for the pool.
  auto bytes = [&](int k) {
    const std::size_t e = (k == 0 || k == 1 || k == 3 || k == 9) ? sizeof(int32_t)
                          : k == 2                                ? sizeof(void*)
                                                                  : sizeof(double);
    return checked_bytes(w.size[k], e);
  };
  std::int64_t requested = 0;
  bool ok = true;
  for (int k = 0; k < SolverWork::kArrays && ok; ++k) {
    // Added before the attempt, so the shortage message counts the arrays up to and including the
    // refused one, not the whole level.
    requested = checked_add(requested, bytes(k));
    switch (k) {
      case 0: ok = obtain(w.nodes, w.size[k]); break;
      case 1: ok = obtain(w.counts, w.size[k]); break;
      case 2:
        ok = w.size[k] >= 0 && bytes(k) >= 0 && bytes(k) <= memory_layer().byte_limit;
        // The pool takes an int, so the count is capped before the cast could wrap it.
        if (ok) w.pool = VectorPool(static_cast<int>(std::min<std::int64_t>(w.size[k], INT32_MAX)));
        break;
      case 3: ok = obtain(w.pivots, w.size[k]); break;
      case 4: ok = obtain(w.lowest_xy, w.size[k]); break;
      case 5: ok = obtain(w.columns, w.size[k]); break;
      case 6: ok = obtain(w.column_work, w.size[k]); break;
      case 7: ok = obtain(w.block39, w.size[k]); break;
      case 8: ok = obtain(w.block40, w.size[k]); break;
      case 9: ok = obtain(w.corner_int, w.size[k]); break;
      default: ok = obtain(w.corner_tables, w.size[k]); break;
    }
  }
  if (!ok) {
    std::printf(" Memory to small, cannot allocate  %llu MB \n",
                static_cast<unsigned long long>(megabytes(requested)));
    std::fflush(stdout);
    return -1;
  }
  w.zcolumns = ComplexSpan::over_doubles(w.columns.get(), w.size[5]);
  w.zcolumn_work = ComplexSpan::over_doubles(w.column_work.get(), w.size[6]);
  w.zblock39 = ComplexSpan::over_doubles(w.block39.get(), w.size[7]);
  w.zblock40 = ComplexSpan::over_doubles(w.block40.get(), w.size[8]);
  // The block pool's blocks are counted as 192 N P bytes.
  const std::int64_t total = checked_add(requested, checked_mul(192, checked_mul(call.n, call.nprof)));
  const std::uint64_t total_mb = megabytes(total);
  // Saturates instead of wrapping when the run's megabytes are added.
  const std::uint64_t mb = total_mb > UINT64_MAX - call.run_mb ? UINT64_MAX : total_mb + call.run_mb;
  std::printf(" Basis  discretization : %4d      ----      %llu MB RAM required \n", call.n,
              static_cast<unsigned long long>(mb));
  std::fflush(stdout);
  solver(call, w);
  // -1 also stands for a shortage above; the sweep frame tells the two apart by call.status, which
  // the shortage path leaves alone.
  return call.status > 0 ? 1 : (call.status < 0 ? -1 : 0);
}

}  // namespace grating::coupled
