// The block system of the coupled solver against plain loops over the
// formulas the blocks stand for (elimination, update, right-hand side),
// against the systems they solve (residuals, A A^-1 = I), and its
// cancellation and pool statuses.
#include "coupled/solver/block_system.hpp"

#include <gtest/gtest.h>

#include "tests/coupled/solver/scratch_unit.hpp"

#include <cmath>
#include <random>
#include <vector>

#include "common/status_codes.hpp"
#include "common/units.hpp"

namespace grating::coupled {
namespace {

using Block = std::vector<cplx>;

// A fixed seed makes the entries repeatable from run to run. Callers give each operand its own
// seed so that mixing up two operands shows in the result.
Block random_block(std::size_t size, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Block b(size);
  for (cplx& z : b) z = cplx(u(g), u(g));
  return b;
}

// Element (i, j), 0-based, of a column-major block with leading dimension ld.
cplx& el(Block& A, int ld, int i, int j) { return A[static_cast<std::size_t>(j) * ld + i]; }
// The const overload lets the reference loops read operands they must not change. With ld = 6,
// element (1, 2) is entry 2 * 6 + 1 = 13.
cplx el(const Block& A, int ld, int i, int j) { return A[static_cast<std::size_t>(j) * ld + i]; }

// The length of a governs the loop, so b must hold at least as many entries.
double max_diff(const Block& a, const Block& b) {
  double d = 0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::abs(a[k] - b[k]));
  return d;
}

using testing::ScratchOpen;

// Four different complex factors, so that a swapped or conjugated one changes the result.
const Coupling kCoupling{{1.3, -0.2}, {0.7, 0.4}, {0.25, 0.1}, {-0.3, 0.05}};

// Buf = c (.) (P B40) - W' B39 written out element by element, with W' =
// [[G, -c3 Y], [c4 Y, G]] (cross quarters only in conical mounting).
Block reference_elimination(bool classical, int nb, int na, const Coupling& c, const Block& P,
                            const Block& B39, const Block& B40, const Block& B42) {
  const int la = 2 * na, lb = 2 * nb;
  // Starting from zero matters in the classical case, where the cross quarters are never assigned
  // but the sum over k below still runs across them.
  Block W(static_cast<std::size_t>(la) * lb, 0.0);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j) {
      // Only the upper na rows of B42 are read: G from its first nb columns, Y from the next nb.
      // The leading dimension is still la.
      const cplx G = el(B42, la, i, j), Y = el(B42, la, i, nb + j);
      el(W, la, i, j) = G;
      el(W, la, na + i, nb + j) = G;
      if (!classical) {
        el(W, la, i, nb + j) = -c.c3 * Y;
        el(W, la, na + i, j) = c.c4 * Y;
      }
    }
  Block out(static_cast<std::size_t>(la) * lb, 0.0);
  for (int i = 0; i < la; ++i)
    for (int j = 0; j < lb; ++j) {
      const bool first = i < na;
      if (classical && first != (j < nb)) continue;  // cross quarters stay untouched
      cplx pb = 0, wb = 0;
      // P has na rows and serves both halves, so the row index is folded while B40 is read from
      // its matching half. With nb = 5 and na = 7, row i = 9 takes row 2 of P and rows 5 to 9 of
      // B40.
      for (int k = 0; k < nb; ++k) pb += el(P, na, i % na, k) * el(B40, lb, (first ? 0 : nb) + k, j);
      for (int k = 0; k < lb; ++k) wb += el(W, la, i, k) * el(B39, lb, k, j);
      el(out, la, i, j) = (first ? c.c1 : c.c2) * pb - wb;
    }
  return out;
}

TEST(BlockSystem, EliminationEqualsTheBlockFormula) {
  // The scratch unit must be open during the call; with it closed BLOCKELIM reports cancellation,
  // as the next test shows.
  ScratchOpen scratch;
  for (bool classical : {true, false}) {
    // Shapes with nb below, equal to and above na, so that exchanged dimensions cannot go
    // unnoticed.
    for (auto [nb, na] : {std::pair{5, 7}, std::pair{6, 6}, std::pair{8, 3}}) {
      SCOPED_TRACE(::testing::Message() << "classical=" << classical << " nb=" << nb << " na=" << na);
      const std::size_t lb = 2 * nb, la = 2 * na;
      const Block P = random_block(na * nb, 1), B39 = random_block(lb * lb, 2), B40 = random_block(lb * lb, 3);
      Block B42 = random_block(la * lb, 4);
      // Computed before the call, because BLOCKELIM receives B42 through a writable pointer.
      const Block want = reference_elimination(classical, nb, na, kCoupling, P, B39, B40, B42);
      Block buf(la * lb, 0.0);
      int status = 0;
      BLOCKELIM(classical, nb, na, status, kCoupling, buf.data(), B39.data(), B40.data(), P.data(), B42.data());
      ASSERT_EQ(status, 0);
      if (classical) {
        // Classical mounting compares the two diagonal quarters only; the reference leaves zeros
        // in the others, which are not part of the result.
        for (int i = 0; i < 2 * na; ++i)
          for (int j = 0; j < 2 * nb; ++j)
            if ((i < na) == (j < nb)) {
              EXPECT_LT(std::abs(el(buf, la, i, j) - el(want, la, i, j)), 1e-13);
            }
      } else {
        EXPECT_LT(max_diff(buf, want), 1e-13);
      }
    }
  }
}

TEST(BlockSystem, EliminationStopsOnCancellation) {
  const int n = 4;
  Block P = random_block(n * n, 1), B39 = random_block(4 * n * n, 2), B40 = random_block(4 * n * n, 3),
        B42 = random_block(4 * n * n, 4), buf(4 * n * n);
  for (bool classical : {true, false}) {
    // No ScratchOpen stands in this test: the closed scratch unit is what signals the
    // cancellation.
    int status = 0;
    BLOCKELIM(classical, n, n, status, kCoupling, buf.data(), B39.data(), B40.data(), P.data(), B42.data());
    EXPECT_EQ(status, status::kCancelled);
  }
}

TEST(BlockSystem, UpdateIsHalfTheProductWithThePooledBlock) {
  for (bool classical : {true, false}) {
    const int nb = 5, na = 4, la = 2 * na, lb = 2 * nb;
    const Block buf = random_block(la * lb, 7), X = random_block(lb * la, 8);
    VectorPool pool(3);
    int s = 0;
    // The pool counts doubles, not complex numbers: the lb x la block has 4 * nb * na entries,
    // here 80, hence 160 doubles.
    pool_alloc_put(2, pool, 8LL * nb * na, reinterpret_cast<const double*>(X.data()), s);
    ASSERT_EQ(s, 0);
    Block B39(la * la, cplx(9, 9)), B40(lb * la);
    ASSERT_EQ(BLOCKUPDATE(classical, nb, na, 2, pool, buf.data(), B39.data(), B40.data()), 0);
    EXPECT_EQ(max_diff(B40, X), 0.0);
    for (int i = 0; i < la; ++i)
      for (int j = 0; j < la; ++j) {
        if (classical && (i < na) != (j < na)) {
          EXPECT_EQ(el(B39, la, i, j), cplx(9, 9));  // cross quarters untouched
          continue;
        }
        cplx sum = 0;
        // In classical mounting row i meets only the half of k on its own side, so each diagonal
        // quarter is a product of two quarters.
        for (int k = 0; k < lb; ++k)
          if (!classical || (k < nb) == (i < na)) sum += el(buf, la, i, k) * el(X, lb, k, j);
        EXPECT_LT(std::abs(el(B39, la, i, j) - 0.5 * sum), 1e-13);
      }
    // A slot that holds less than the block is refused, not read past.
    pool_alloc_put(3, pool, 8LL * nb * na - 2, reinterpret_cast<const double*>(X.data()), s);
    EXPECT_EQ(BLOCKUPDATE(classical, nb, na, 3, pool, buf.data(), B39.data(), B40.data()),
              status::kQuelSolverNoMemory);
    // The pool was made with three slots, so slot 4 does not exist and must give the same status
    // as a slot that is too short.
    EXPECT_EQ(BLOCKUPDATE(classical, nb, na, 4, pool, buf.data(), B39.data(), B40.data()),
              status::kQuelSolverNoMemory);
  }
}

TEST(BlockSystem, PerfectConductorBlocksAndStoredBlocks) {
  const int n = 3, l = 2 * n;
  // Random contents show that SETPMIDENT writes the zeros too, not just the diagonals.
  Block B39 = random_block(l * l, 1), B40 = random_block(l * l, 2);
  SETPMIDENT(n, B39.data(), B40.data());
  for (int i = 0; i < l; ++i)
    for (int j = 0; j < l; ++j) {
      EXPECT_EQ(el(B40, l, i, j), cplx(i == j && i < n ? -1 : 0, 0));
      EXPECT_EQ(el(B39, l, i, j), cplx(i == j && i >= n ? 1 : 0, 0));
    }

  const Block V = random_block(n * n, 3), full = random_block(l * l, 4);
  Block B41 = V;
  VectorPool pool(2);
  int status = 0;
  BLOCKSTORE(pool, n, B41.data(), full.data(), status);
  ASSERT_EQ(status, 0);
  Block got(n * n);
  pool_get(1, pool, 2 * n * n, reinterpret_cast<double*>(got.data()));
  EXPECT_EQ(max_diff(got, V), 0.0);
  // Slot 2 holds the upper left quarter of full, repacked with leading dimension n instead of 2n.
  pool_get(2, pool, 2 * n * n, reinterpret_cast<double*>(got.data()));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_EQ(el(got, n, i, j), el(full, l, i, j));

  VectorPool none(0);  // no slot to put them in
  BLOCKSTORE(none, n, B41.data(), full.data(), status);
  EXPECT_EQ(status, status::kQuelSolverNoMemory);
}

TEST(BlockSystem, IncidentColumnsAndTheirSolve) {
  const int n = 6, ntab = 2 * n, stride = 2;
  // The table is column-major with ntab rows, so y, its second column, starts at offset ntab. With
  // stride 2, unknown j = 3 reads row 6, where y = 0.3.
  std::vector<double> table(7 * ntab);
  for (int r = 0; r < ntab; ++r) table[ntab + r] = 0.1 * r - 0.3;  // y column
  const double b = 1.7;
  Block rhs(4 * n, cplx(5, 5));
  EXPCOLUMN(n, ntab, stride, b, table.data(), rhs.data());
  for (int j = 0; j < n; ++j) {
    const double y = table[ntab + j * stride];
    // The expected value is -2 exp(-i b y). The right-hand side is two columns of length 2n,
    // filled in the upper half of the first and the lower half of the second.
    EXPECT_LT(std::abs(rhs[j] - cplx(-2 * std::cos(b * y), 2 * std::sin(b * y))), 1e-15);
    EXPECT_EQ(rhs[3 * n + j], rhs[j]);
  }
  for (int j = n; j < 3 * n; ++j) EXPECT_EQ(rhs[j], cplx(0, 0));

  for (bool classical : {true, false}) {
    Block A = random_block(4 * n * n, 11), x = random_block(4 * n, 12);
    for (int k = 0; k < 2 * n; ++k) el(A, 2 * n, k, k) += 4.0;  // well conditioned
    // The solution replaces x, and A is handed over writable, so the residual needs copies of
    // both.
    const Block A0 = A, x0 = x;
    std::vector<int> ipiv(2 * n);
    int info = -7;
    SOLVEPAIR(classical, n, ipiv.data(), A.data(), x.data(), info);
    ASSERT_EQ(info, 0);
    // Residual of each solved column (classical: the diagonal quarters).
    for (int col = 0; col < 2; ++col)
      for (int i = 0; i < 2 * n; ++i) {
        // The classical system splits in two: column 0 is checked in rows 0 to n - 1, column 1 in
        // rows n to 2n - 1.
        if (classical && (i < n) != (col == 0)) continue;
        cplx r = -x0[col * 2 * n + i];
        for (int k = 0; k < 2 * n; ++k)
          if (!classical || (k < n) == (i < n)) r += el(A0, 2 * n, i, k) * x[col * 2 * n + k];
        EXPECT_LT(std::abs(r), 1e-12);
      }
    if (classical) {
      for (int j = n; j < 3 * n; ++j) EXPECT_EQ(x[j], x0[j]);
    }
  }
  // A singular first quarter stops before the second solve.
  Block A(4 * n * n, 0.0), x = random_block(4 * n, 13);
  const Block x0 = x;
  std::vector<int> ipiv(2 * n);
  int info = 0;
  SOLVEPAIR(true, n, ipiv.data(), A.data(), x.data(), info);
  EXPECT_GT(info, 0);
  // The last n entries are the second solve's right-hand side; finding them unchanged shows that
  // it did not run.
  for (int j = 3 * n; j < 4 * n; ++j) EXPECT_EQ(x[j], x0[j]);
}

TEST(BlockSystem, InverseInPlaceAndItsStatuses) {
  // A leading dimension larger than n catches code that takes the block as packed.
  const int n = 7, lda = 10;
  Block A = random_block(lda * n, 21);
  for (int k = 0; k < n; ++k) el(A, lda, k, k) += 3.0;
  const Block A0 = A;
  std::vector<int> ipiv(n);
  Block work(n * n);
  int info = -1;
  {
    // The inner scope ends the open scratch unit before the cancellation loop below, which needs
    // it closed.
    ScratchOpen scratch;
    INVBLOCK(n, n, A.data(), lda, ipiv.data(), work.data(), info);
  }
  ASSERT_EQ(info, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      cplx s = 0;
      for (int k = 0; k < n; ++k) s += el(A0, lda, i, k) * el(A, lda, k, j);
      EXPECT_LT(std::abs(s - cplx(i == j ? 1 : 0, 0)), 1e-13);
    }
  // With the scratch unit closed (cancellation) the answer is 300, singular
  // or not.
  for (bool singular : {false, true}) {
    Block B = singular ? Block(lda * n, 0.0) : A0;
    INVBLOCK(n, n, B.data(), lda, ipiv.data(), work.data(), info);
    EXPECT_EQ(info, status::kCancelled);
  }
  // Opened again so that the zero matrix reaches the factorization and gives a positive info
  // instead of the cancellation status.
  ScratchOpen scratch;
  Block Z(lda * n, 0.0);
  INVBLOCK(n, n, Z.data(), lda, ipiv.data(), work.data(), info);
  EXPECT_GT(info, 0);
}

}  // namespace
}  // namespace grating::coupled
