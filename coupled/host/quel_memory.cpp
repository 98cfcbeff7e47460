// quelmara's memory frames: the run's sixteen arrays around RAHMEN and a
// level's eleven arrays around the solver, with their memory figures.
#include <algorithm>
#include <cstdio>

#include "common/errors.hpp"
#include "coupled/host/quel_frames.hpp"
#include "host/run_memory.hpp"

namespace grating::coupled {
namespace {

// The arrays up to this one (1-based) are counted together in the run figure.
constexpr int kFirstCounted = 11;

// Uses -1 as the mark for a sum that cannot be represented. The mark is sticky: once one operand
// is negative, all later sums stay -1 and cannot turn back into a plausible size.
std::int64_t add_bytes(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (a < 0 || b < 0 || __builtin_add_overflow(a, b, &r)) return -1;
  return r;
}

// Unsigned megabytes have no room for a -1 mark, so an overflowing sum stops at the largest value
// instead of wrapping to a small one.
std::uint64_t add_mb(std::uint64_t mb, std::uint64_t more) {
  return mb > UINT64_MAX - more ? UINT64_MAX : mb + more;
}

// Array 0 holds int32 and the others double: 2000 elements are 8000 bytes for k = 0 and 16000 for
// any other k.
std::int64_t run_bytes(const std::int64_t (&size)[RahmenWork::kArrays], int k) {
  return checked_bytes(size[k], k == 0 ? sizeof(int32_t) : sizeof(double));
}

// A refusal shows only as a null array; arrays obtained earlier stay with their owner.
template <class T>
bool obtain(WorkArray<T>& a, std::int64_t count) {
  a = try_allocate<T>(count);
  return a != nullptr;
}

// Obtains the arrays in table order; returns the number obtained (16: all).
int allocate_run(RahmenWork& w) {
  if (!obtain(w.iwork, w.size[0])) return 0;
  // The order must match the size table: entry k - 1 here gets size[k]. Swapping two names would
  // give each the other's length.
  WorkArray<double>* d[] = {&w.weights, &w.profile, &w.profile_below, &w.lambda,  &w.theta,
                            &w.phi,     &w.delta,   &w.psi,           &w.energy,  &w.kwork,
                            &w.block42, &w.rayleigh, &w.block41,      &w.operators, &w.fft};
  // Stops at the first refusal. The k returned is both the number obtained and the index of the
  // refused array, so a refusal of kwork returns 10.
  for (int k = 1; k < RahmenWork::kArrays; ++k)
    if (!obtain(*d[k - 1], w.size[k])) return k;
  return RahmenWork::kArrays;
}

}  // namespace

// Sizes are element counts, not bytes, and are computed in 64 bits from nmax, the rows of all
// levels together.
void rahmen_sizes(const RunSetup& s, const RunLines& lines, std::int64_t (&size)[RahmenWork::kArrays]) {
  const std::int64_t u = s.nmax;
  const std::int64_t two_u = checked_mul(2, u);
  // Counts the orders from -imod to imod: imod = 4 gives m = 9 and size[14] = 6 * 81 = 486. A
  // negative imod still gets one.
  const std::int64_t m = s.imod < 0 ? 1 : 2 * static_cast<std::int64_t>(s.imod) + 1;
  size[0] = two_u;
  size[1] = checked_mul(4, u);
  size[2] = checked_mul(7, u);
  size[3] = checked_mul(7, u);
  size[4] = count_sweep_values(lines.lambda);
  size[5] = count_sweep_values(lines.theta);
  size[6] = count_sweep_values(lines.phi);
  size[7] = count_sweep_values(lines.delta);
  size[8] = count_sweep_values(lines.psi);
  size[9] = checked_mul(2, count_sweep_values(lines.energy));
  size[10] = checked_mul(2, checked_mul(two_u, two_u));
  size[11] = size[10];
  size[12] = checked_mul(16, s.nsum);
  size[13] = checked_mul(2, checked_mul(u, u));
  size[14] = checked_mul(6, checked_mul(m, m));
  const std::int64_t w14 = checked_mul(14, u);
  // The overflow mark has to be tested before the maximum, which would turn -1 into a
  // valid-looking 1500. The floor applies up to u = 107, where 14 u = 1498.
  size[15] = w14 < 0 ? -1 : std::max<std::int64_t>(w14, 1500);
}

// The first eleven arrays are added in bytes and converted once; later ones are converted one by
// one. With count at most 11 the second loop does nothing.
std::uint64_t run_megabytes(const std::int64_t (&size)[RahmenWork::kArrays], int count) {
  std::int64_t head = 0;
  for (int k = 0; k < std::min(count, kFirstCounted); ++k) head = add_bytes(head, run_bytes(size, k));
  std::uint64_t mb = megabytes(head);
  for (int k = kFirstCounted; k < count; ++k) mb = add_mb(mb, megabytes(run_bytes(size, k)));
  return mb;
}

int rahmen_alloc(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                 const RunLines& lines) {
  RahmenWork w;  // owns the arrays: released on every exit below
  rahmen_sizes(setup, lines, w.size);
  const int obtained = allocate_run(w);
  if (obtained < RahmenWork::kArrays) {
    // The figure includes the array that was refused.
    std::printf(" Memory to small, cannot allocate  %llu MB \n",
                static_cast<unsigned long long>(run_megabytes(w.size, obtained + 1)));
    std::fflush(stdout);
    return -1;
  }
  int run_status = 0;
  try {
    RAHMEN(setup, run_status, run_megabytes(w.size, RahmenWork::kArrays), lines, w, n_top, n_bottom,
           results);
  } catch (const FatalError& e) {
    // Frees the arrays before the message is printed instead of waiting for the rethrow to leave
    // this function.
    w = RahmenWork();
    std::printf("Fehler RAHMEN=%d\n", e.code());
    std::fflush(stdout);
    throw;
  }
  // Only the sign of the status goes up: 7 becomes 1 and -12 becomes -1.
  return run_status > 0 ? 1 : (run_status < 0 ? -1 : 0);
}

void solver_sizes(std::int64_t n, std::int64_t p, std::int64_t (&size)[SolverWork::kArrays]) {
  const std::int64_t n2 = checked_mul(n, n);
  size[0] = p;
  size[1] = p;
  // Without the test a p of -1 would give 0, an ordinary count, and the overflow or error mark
  // would be lost.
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
    // Added before the attempt, so the failure message also counts the array that was refused.
    requested = add_bytes(requested, bytes(k));
    switch (k) {
      case 0: ok = obtain(w.nodes, w.size[k]); break;
      case 1: ok = obtain(w.counts, w.size[k]); break;
      case 2:
        // The pool is no plain array, so its pointer table is checked against the byte limit here
        // instead of through obtain.
        ok = w.size[k] >= 0 && bytes(k) >= 0 && bytes(k) <= memory_layer().byte_limit;
        // The pool takes an int, so the count is capped before narrowing; p = 3 gives 4 entries.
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
  // On this exit the solver has not run and call.status is unchanged.
  if (!ok) {
    std::printf(" Memory to small, cannot allocate  %llu MB \n",
                static_cast<unsigned long long>(megabytes(requested)));
    std::fflush(stdout);
    return -1;
  }
  // The block pool's blocks are counted as 192 N P bytes.
  const std::int64_t total = add_bytes(requested, checked_mul(192, checked_mul(call.n, call.nprof)));
  const std::uint64_t mb = add_mb(megabytes(total), call.run_mb);
  std::printf(" Basis  discretization : %4d      ----      %llu MB RAM required \n", call.n,
              static_cast<unsigned long long>(mb));
  std::fflush(stdout);
  // The arrays belong to w and go when this function returns, so the solver must not keep pointers
  // into them.
  solver(call, w);
  return call.status > 0 ? 1 : (call.status < 0 ? -1 : 0);
}

}  // namespace grating::coupled
