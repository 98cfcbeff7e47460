// SETNULL and ADDIDENT: clearing and diagonal updates with several thread
// counts, the leading-block form, and calls from inside a parallel region.
#include "common/array_helpers.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <complex>
#include <vector>

namespace grating {
namespace {

using cplx = std::complex<double>;

// Exercises array clearing and diagonal updates under chosen OpenMP thread counts and compares the
// results element by element. ThreadCount holds a count for one scope: its initialiser reads the
// old maximum before the constructor body changes it, and the destructor puts it back, so a
// setting does not leak into later loop passes or tests. Elements outside the requested range show
// whether a call wrote too much. The values are exact binary fractions, so the equality checks
// need no tolerance.
class ThreadCount {
 public:
  explicit ThreadCount(int n) : saved_(omp_get_max_threads()) { omp_set_num_threads(n); }
  ~ThreadCount() { omp_set_num_threads(saved_); }

 private:
  int saved_;
};

TEST(Setnull, ClearsExactlyNElementsForEveryThreadCount) {
  // n = 25: one thread takes the memory-fill path, four threads clear ranges
  // of 7 or 6 element by element; 1000 uses the fill on every thread.
  for (int n : {1, 12, 13, 25, 1000}) {
    for (int threads : {1, 4, 8}) {
      ThreadCount tc(threads);
      // One guard element on each side: the call gets elements 1 to n, so 0 and n + 1 must keep
      // 3.5.
      std::vector<double> x(n + 2, 3.5);
      SETNULL(n, x.data() + 1);
      EXPECT_EQ(x.front(), 3.5);
      EXPECT_EQ(x.back(), 3.5) << "n=" << n << " threads=" << threads;
      for (int i = 1; i <= n; ++i) ASSERT_EQ(x[i], 0.0) << "n=" << n << " i=" << i;
    }
  }
}

TEST(Setnull, NonPositiveCountLeavesArrayUntouched) {
  std::vector<double> x(4, 1.0);
  SETNULL(0, x.data());
  SETNULL(-3, x.data());
  for (double v : x) EXPECT_EQ(v, 1.0);
}

TEST(Setnull, ClearsComplexArrayAsTwiceAsManyDoubles) {
  std::vector<cplx> z(10, cplx(1.0, -2.0));
  SETNULL(2 * 9, reinterpret_cast<double*>(z.data()));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(z[i], cplx(0.0, 0.0));
  EXPECT_EQ(z[9], cplx(1.0, -2.0));
}

TEST(Addident, AddsToRealPartOfDiagonalOnly) {
  const int n = 37;
  for (int threads : {1, 8}) {
    ThreadCount tc(threads);
    std::vector<cplx> a(n * n, cplx(0.25, -1.0));
    // A step of n + 1 walks the diagonal of an n by n array; adding -1.0 to 0.5 must give -0.5
    // there.
    for (int i = 0; i < n; ++i) a[i * (n + 1)] = cplx(0.5, 2.0);
    ADDIDENT(n, -1.0, a.data());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(a[i + j * n], i == j ? cplx(-0.5, 2.0) : cplx(0.25, -1.0));
  }
}

TEST(Addident, LeadingBlockFormTouchesOnlyFirstMDiagonalEntries) {
  const int ld = 10, m = 4;
  std::vector<cplx> a(ld * ld, cplx(0.0, 0.0));
  ADDIDENT(m, ld, 2.0, a.data());
  for (int j = 0; j < ld; ++j)
    for (int i = 0; i < ld; ++i)
      EXPECT_EQ(a[i + j * ld].real(), (i == j && i < m) ? 2.0 : 0.0);
  // A count of zero or below must add nothing, so the 2.0 from the first call survives.
  ADDIDENT(0, ld, 5.0, a.data());
  ADDIDENT(-1, 7.0, a.data());
  EXPECT_EQ(a[0].real(), 2.0);
}

TEST(ArrayHelpers, RunSeriallyInsideAnotherParallelRegion) {
  ThreadCount tc(4);
  const int n = 50;
  // One array per thread, indexed by thread number, so the calls share no data.
  std::vector<std::vector<double>> x(4, std::vector<double>(n, 1.0));
  std::vector<std::vector<cplx>> a(4, std::vector<cplx>(9, cplx(1.0, 1.0)));
#pragma omp parallel num_threads(4)
  {
    const int id = omp_get_thread_num();
    SETNULL(n, x[id].data());
    ADDIDENT(3, 1.0, a[id].data());
  }
  for (int id = 0; id < 4; ++id) {
    for (double v : x[id]) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(a[id][0], cplx(2.0, 1.0));
    EXPECT_EQ(a[id][4], cplx(2.0, 1.0));
    EXPECT_EQ(a[id][8], cplx(2.0, 1.0));
    EXPECT_EQ(a[id][1], cplx(1.0, 1.0));
  }
}

}  // namespace
}  // namespace grating
