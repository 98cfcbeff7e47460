// quelmara's run memory: the run's sixteen arrays around RAHMEN, with their
// memory figure.
#include <algorithm>
#include <cstdio>

#include "common/errors.hpp"
#include "coupled/host/quel_run_memory.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "host/run_memory.hpp"

namespace grating::coupled {
namespace {

// The arrays up to this one (1-based) are counted together in the run figure.
constexpr int kFirstCounted = 11;

// Obtains the arrays in table order; returns the number obtained (16: all).
int allocate_run(RahmenWork& w) {
  // The integer array stands outside the table because its element type differs; this shifts the
  // table by one, so d[k - 1] belongs to size[k].
  if (!obtain(w.iwork, w.size[0])) return 0;
  WorkArray<double>* d[] = {&w.weights, &w.profile, &w.profile_below, &w.lambda,  &w.theta,
                            &w.phi,     &w.delta,   &w.psi,           &w.energy,  &w.kwork,
                            &w.block42, &w.rayleigh, &w.block41,      &w.operators, &w.fft};
  // When array k fails, arrays 0 to k - 1 exist, so k is also the number obtained. If w.weights
  // fails, the result is 1.
  for (int k = 1; k < RahmenWork::kArrays; ++k)
    if (!obtain(*d[k - 1], w.size[k])) return k;
  // The complex views lie over the double arrays and are set only once every array exists. Their
  // lengths are still given in doubles.
  w.zblock42 = ComplexSpan::over_doubles(w.block42.get(), w.size[11]);
  w.zblock41 = ComplexSpan::over_doubles(w.block41.get(), w.size[13]);
  w.zfft = ComplexSpan::over_doubles(w.fft.get(), w.size[15]);
  return RahmenWork::kArrays;
}

}  // namespace
void rahmen_sizes(const RunSetup& s, const RunLines& lines, std::int64_t (&size)[RahmenWork::kArrays]) {
  const std::int64_t u = s.nmax;
  const std::int64_t two_u = checked_mul(2, u);
  // For example, imod = 3 gives m = 7 and size[14] = 6 * 49 = 294. The cast comes before the
  // doubling so that it is done in 64 bits.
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
  // With nmax = 100, two_u is 200 and this is 2 * 200 * 200 = 80000 doubles, the leading 2 being
  // for real and imaginary part.
  size[10] = checked_mul(2, checked_mul(two_u, two_u));
  size[11] = size[10];
  size[12] = checked_mul(16, s.nsum);
  size[13] = checked_mul(2, checked_mul(u, u));
  size[14] = checked_mul(6, checked_mul(m, m));
  const std::int64_t w14 = checked_mul(14, u);
  // A negative product marks a failed multiplication and must stay negative; the maximum alone
  // would turn it into a plausible 1500. For nmax = 100 the product 1400 is raised to 1500.
  size[15] = w14 < 0 ? -1 : std::max<std::int64_t>(w14, 1500);
}

std::uint64_t run_megabytes(const std::int64_t (&size)[RahmenWork::kArrays], int count) {
  std::int64_t bytes[RahmenWork::kArrays];
  const int n = std::clamp(count, 0, RahmenWork::kArrays);
  // Only the first array holds 32-bit integers. Entries of bytes from n onward stay unset, so n
  // must go along with the table.
  for (int k = 0; k < n; ++k) bytes[k] = checked_bytes(size[k], k == 0 ? sizeof(int32_t) : sizeof(double));
  return table_megabytes(bytes, n, kFirstCounted);
}

int rahmen_alloc(const RunSetup& setup, int& n_top, int& n_bottom, const ResultArrays& results,
                 const RunLines& lines, const SweepEntries& entries) {
  RahmenWork w;  // owns the arrays: released on every exit below
  rahmen_sizes(setup, lines, w.size);
  // allocate_run is an argument, so it has filled w before run_on_arrays is entered. The lambdas
  // hold w by reference and therefore see the sizes and arrays as they stand when called.
  return run_on_arrays(
      allocate_run(w), RahmenWork::kArrays, [&](int count) { return run_megabytes(w.size, count); },
      [&](int& run_status) {
        RAHMEN(setup, run_status, run_megabytes(w.size, RahmenWork::kArrays), lines, w, n_top, n_bottom, results,
               entries);
      },
      [&] { w = RahmenWork(); });
}

}  // namespace grating::coupled
