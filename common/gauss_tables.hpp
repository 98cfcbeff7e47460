// Gauss-Legendre rules on [0, 1] with 1 to 20 points, and the fixed 4-point
// rule. Every quadrature rule of the discretisation is assembled from these;
// the corner-window check of the geometry reads the smallest node of each
// rule as the relative size of its first step.
//
// The table is process-wide, filled once by INITGAUSS and read-only after
// that, so any number of threads may read it without a lock.
#pragma once
#include <array>
#include <cstddef>
#include <mutex>

namespace grating {

// Rule n (n = 1..20) occupies positions start(n) .. start(n+1) - 1 (1-based)
// of `nodes` and `weights`: node (1 + xi_i)/2, weight w_i/2 of the n-point
// rule on [-1, 1], nodes ascending, weights summing to 1. start(21) = 211 is
// the end mark. `nodes` and `weights` are zero until INITGAUSS has run.
struct GaussTables {
  static constexpr int kMaxPoints = 20;
  static constexpr int kSize = kMaxPoints * (kMaxPoints + 1) / 2;  // 210

  std::array<double, kSize> nodes{};
  std::array<double, kSize> weights{};

  // 1 + n(n-1)/2, n = 1..21.
  static constexpr int start(int n) { return 1 + n * (n - 1) / 2; }
  double node(int pos) const { return nodes[static_cast<std::size_t>(pos - 1)]; }
  double weight(int pos) const { return weights[static_cast<std::size_t>(pos - 1)]; }
  // The smallest node of the n-point rule.
  double first_node(int n) const { return node(start(n)); }
};

// The library's table and the flag of its one filling (part of its
// LibraryState).
struct GaussTableStore {
  GaussTables tables;
  std::once_flag filled;
};
GaussTableStore& gauss_table_store();

// The process-wide table (read it after INITGAUSS).
const GaussTables& gauss_tables();

// Fills gauss_tables() on the first call in the process; every later call
// returns at once. Safe to call from several threads: the first call fills,
// the others wait for it.
void INITGAUSS();

// The 4-point rule on [a, a + h]: X(i) = a + h x_i, W(i) = h w_i, with the
// 4-point constants (W and X hold 4 doubles each).
void GAUSS4(double a, double h, double* W, double* X);

// The same rule, taken from rule 4 of gauss_tables() (fills the table first
// if no one has).
void GAUSS4T(double a, double h, double* W, double* X);

}  // namespace grating
