// The run's work arrays: sizing, checked allocation and release around the
// run frame.
#include "host/run_memory.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>

#include "common/errors.hpp"
#include "frame/run_frame.hpp"

namespace grating {

// Sizes the work arrays of one run, obtains them in a fixed order and runs the frame on them.
// rahmen_alloc lets rahmen_sizes fill the size table, then hands the number of arrays allocate_all
// obtained to run_on_arrays, which either reports the refused one or starts RAHMEN. The position
// in the size table links these steps, so the sizes, the pointer list and the byte count must keep
// the same order.
int count_sweep_values(const char* line) {
  constexpr int kLookedAt = 50;  // columns examined
  int k = 0;
  while (k < kLookedAt && line[k] == ' ') ++k;
  if (k >= kLookedAt || (line[k] != 'v' && line[k] != 'V')) return 3;
  ++k;
  while (k < kLookedAt && line[k] == ' ') ++k;
  bool negative = false;
  if (k < kLookedAt && (line[k] == '+' || line[k] == '-')) negative = line[k++] == '-';
  long long n = 0;
  while (k < kLookedAt && std::isdigit(static_cast<unsigned char>(line[k]))) {
    // The cap at INT_MAX - 1 leaves room for the one added on return; "v12" builds 1, then 12, and
    // returns 13.
    n = std::min<long long>(n * 10 + (line[k] - '0'), INT_MAX - 1);
    ++k;
  }
  if (negative) n = -n;
  return static_cast<int>(n + 1);
}

void rahmen_sizes(const RunSetup& s, const RunLines& lines,
                  std::int64_t (&size)[RahmenWork::kArrays]) {
  const std::int64_t nmax = s.nmax;
  const std::int64_t two_nmax = checked_mul(2, nmax);
  const std::int64_t nmax2 = checked_mul(nmax, nmax);
  const std::int64_t block = checked_mul(2, nmax2);
  // The overflow mark is tested before the one is added. For imod = 5 there are 11 modes, and
  // size[16] becomes 6 * 121 = 726.
  const std::int64_t modes = checked_mul(2, s.imod) < 0 ? -1 : 2 * static_cast<std::int64_t>(s.imod) + 1;
  size[0] = two_nmax;                                       // iwork
  size[1] = checked_mul(4, nmax);                                   // circ
  size[2] = checked_mul(7, nmax);                                   // profile
  size[3] = count_sweep_values(lines.lambda);               // vlamb
  size[4] = count_sweep_values(lines.theta);                // vthet
  size[5] = count_sweep_values(lines.phi);                  // vphi
  size[6] = count_sweep_values(lines.delta);                // vdelta
  size[7] = count_sweep_values(lines.psi);                  // vpsi
  size[8] = checked_mul(2, count_sweep_values(lines.energy));       // venergy
  // The system matrix has 2*Nmax rows and at least 38 columns.
  size[9] = checked_mul(checked_mul(2, two_nmax), std::max<std::int64_t>(two_nmax, 38));  // zsys
  size[10] = checked_mul(16, s.nsum);                               // betas
  for (int k = 11; k <= 15; ++k) size[k] = block;           // zfeldv1 .. zfeldj
  size[16] = checked_mul(6, checked_mul(modes, modes));                     // zmod
  const std::int64_t w14 = checked_mul(14, nmax);
  // An overflow mark has to pass through, since the maximum would turn -1 into a plausible 1500.
  size[17] = w14 < 0 ? -1 : std::max<std::int64_t>(w14, 1500);  // work
}

// Obtains the arrays in table order, each only when all before it were
// obtained. Returns the number obtained.
static int allocate_all(RahmenWork& w) {
  if (!obtain(w.iwork, w.size[0])) return 0;
  // Entry k - 1 belongs to size[k], because iwork holds integers and is obtained separately as
  // array 0.
  WorkArray<double>* doubles[] = {&w.circ,    &w.profile, &w.vlamb,   &w.vthet,   &w.vphi,
                                  &w.vdelta,  &w.vpsi,    &w.venergy, &w.zsys,    &w.betas,
                                  &w.zfeldv1, &w.zfeldv2, &w.zfeldk1, &w.zfeldl2, &w.zfeldj,
                                  &w.zmod,    &w.work};
  for (int k = 1; k < RahmenWork::kArrays; ++k)
    if (!obtain(*doubles[k - 1], w.size[k])) return k;
  return RahmenWork::kArrays;
}

int run_on_arrays(int obtained, int arrays, const std::function<std::uint64_t(int count)>& failure_mb,
                  const std::function<void(int& run_status)>& run, const std::function<void()>& release) {
  // The figure covers one array more than was obtained, so that the refused one is counted.
  if (obtained < arrays) {
    std::printf(" Memory to small, cannot allocate  %llu MB \n",
                static_cast<unsigned long long>(failure_mb(obtained + 1)));
    std::fflush(stdout);
    return -1;
  }
  int run_status = 0;
  try {
    run(run_status);
  } catch (const FatalError& e) {
    // Releasing comes before the report and the rethrow. Exceptions of other types pass through
    // here without a message.
    release();
    std::printf("Fehler RAHMEN=%d\n", e.code());
    std::fflush(stdout);
    throw;
  }
  return run_status > 0 ? 1 : (run_status < 0 ? -1 : 0);
}

int rahmen_alloc(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                 const RunLines& lines, const FrameEntries& entries) {
  RahmenWork w;  // owns the arrays: released on every exit below
  rahmen_sizes(setup, lines, w.size);
  // The arrays up to and including zsys are counted together.
  constexpr int kGrouped = 10;
  auto failure_mb = [&](int count) {
    std::int64_t bytes[RahmenWork::kArrays];
    // Only the first count entries are filled, and table_megabytes is given the same count. Array
    // 0 has 4-byte elements, the others 8-byte ones.
    for (int k = 0; k < count; ++k) bytes[k] = checked_bytes(w.size[k], k == 0 ? sizeof(int32_t) : sizeof(double));
    return table_megabytes(bytes, count, kGrouped);
  };
  // The arrays are obtained while this argument is evaluated, after the sizes are set and before
  // the run can start.
  return run_on_arrays(
      allocate_all(w), RahmenWork::kArrays, failure_mb,
      [&](int& run_status) { RAHMEN(setup, run_status, lines, w, n_top, n_bottom, results, entries); },
      [&] { w = RahmenWork(); });
}

}  // namespace grating
