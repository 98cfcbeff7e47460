// The records of one run that the host driver, the run memory and the run
// frame share (settings, the host's result arrays, the parameter lines, the
// run's work arrays), and the checked allocation of the memory layer: every
// size in 64-bit arithmetic, a failure reported as an empty array.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "solver/results.hpp"

namespace grating {

// Lengths of the parameter lines the host driver builds.
constexpr int kParamLineLength = 100;
constexpr int kWorkLineLength = 150;

// The scalar settings of one run, as the host driver derived them.
struct RunSetup {
  bool check_only = false;       // structure check only, no computation
  bool hankel = false;           // included bodies may use the Hankel treatment
  bool geometry_output = false;  // the check pass writes the ".geo" file
  int n = 0;                     // basic discretisation N
  int nmax = 0;                  // N times the number of levels
  int nsum = 0;                  // kernel series length
  int imod = 0;                  // mode parameter
  int nscat = 0;                 // evanescent orders reported on each side
};

// The parameter lines: each points to kParamLineLength blank-padded,
// writable characters (work: kWorkLineLength). The run frame reads them and
// the check pass uses some of them as text buffers afterwards.
struct RunLines {
  char* period = nullptr;
  char* delta = nullptr;
  char* psi = nullptr;
  char* cover = nullptr;
  char* substrate = nullptr;
  char* lambda = nullptr;
  char* phi = nullptr;
  char* theta = nullptr;
  char* energy = nullptr;
  char* work = nullptr;
};

// A work array obtained without initialisation; empty when not obtained.
template <class T>
using WorkArray = std::unique_ptr<T[]>;

// The eighteen arrays of one run, in allocation order. Complex arrays are
// stored as interleaved (re, im) doubles; sizes are in elements.
struct RahmenWork {
  WorkArray<int32_t> iwork;   // 2*Nmax; (1) nscat to the solver, (3) its margin increase
  WorkArray<double> circ;     // 4*Nmax
  WorkArray<double> profile;  // 7*Nmax: node table, Nmax nodes x 7 columns
  WorkArray<double> vlamb;    // sweep arrays, count_sweep_values of their lines
  WorkArray<double> vthet;
  WorkArray<double> vphi;
  WorkArray<double> vdelta;
  WorkArray<double> vpsi;
  WorkArray<double> venergy;  // 2 * count of the energy line (complex)
  WorkArray<double> zsys;     // 2*(2*Nmax)*max(2*Nmax, 38): complex system matrix
  WorkArray<double> betas;    // 16*nsum: cover table, then substrate table (8*nsum each)
  WorkArray<double> zfeldv1;  // 2*Nmax^2 each: complex Nmax x Nmax blocks
  WorkArray<double> zfeldv2;
  WorkArray<double> zfeldk1;
  WorkArray<double> zfeldl2;
  WorkArray<double> zfeldj;   // its first 4*W values: the vector the pool keeps
  WorkArray<double> zmod;     // 6*(2*imod + 1)^2
  WorkArray<double> work;     // max(14*Nmax, 1500)

  // Element counts of the eighteen arrays, in allocation order (index 0 is
  // iwork); -1 where a count does not fit in 64 bits.
  static constexpr int kArrays = 18;
  std::int64_t size[kArrays] = {};
};

// --- Checked allocation shared by the memory layer ---

// The bytes of `count` elements of `element_size` bytes, or -1 when the
// product is negative or beyond 64 bits.
std::int64_t checked_bytes(std::int64_t count, std::size_t element_size);
// a * b for non-negative counts; -1 when a factor is -1 (an earlier
// overflow) or the product does not fit in 64 bits.
std::int64_t checked_mul(std::int64_t a, std::int64_t b);
// Megabytes reported for `bytes` (bytes / 2^20 + 1); an unrepresentable
// size (-1) reports the largest count.
std::uint64_t megabytes(std::int64_t bytes);
// a + b for non-negative byte counts; -1 when a term is -1 or the sum does
// not fit in 64 bits.
std::int64_t checked_add(std::int64_t a, std::int64_t b);
// The memory figure of the arrays 0 .. count-1 of a table whose array k
// takes bytes[k]: the first `grouped` counted together, each later one
// rounded up by itself. Saturates instead of wrapping.
std::uint64_t table_megabytes(const std::int64_t* bytes, int count, int grouped);

// Process-wide settings of the memory layer. `byte_limit` refuses any
// single array larger than it (a test lowers it to provoke the failure path;
// the default leaves the decision to the system allocator).
struct MemoryLayer {
  std::int64_t byte_limit = INT64_MAX;
};
MemoryLayer& memory_layer();

// Asks the system to back the whole 2 MB pages inside [p, p + bytes) with
// huge pages: the operator blocks are touched first inside the parallel
// fills, where a fault per 4 KB page costs several microseconds on a
// virtual machine. Only a hint; nothing changes when it is refused.
void advise_huge_pages(void* p, std::size_t bytes);

// Obtains `count` uninitialised elements, or an empty pointer when the size
// is not representable, beyond the layer's limit or refused by the system.
template <class T>
WorkArray<T> try_allocate(std::int64_t count) {
  const std::int64_t bytes = checked_bytes(count, sizeof(T));
  if (bytes < 0 || bytes > memory_layer().byte_limit ||
      static_cast<std::uint64_t>(count) > SIZE_MAX / sizeof(T))
    return nullptr;
  WorkArray<T> a(new (std::nothrow) T[static_cast<std::size_t>(count)]);
  if (a) advise_huge_pages(a.get(), static_cast<std::size_t>(bytes));
  return a;
}
// try_allocate into `a`; false when the array was not obtained.
template <class T>
bool obtain(WorkArray<T>& a, std::int64_t count) {
  a = try_allocate<T>(count);
  return a != nullptr;
}

}  // namespace grating
