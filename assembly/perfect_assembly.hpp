// Assembly of a curved profile over a perfect conductor (FILPERF): the field
// vanishes below the profile, so only the medium above carries a boundary
// operator; its single-layer block V and double-layer block D - I are
// handed over side by side as one N x 2N matrix.
//
// Complex matrices are column-major; N collocation nodes, node j at row
// (j-1)*ND+1 of the node table (LD rows, 7 columns, column-major).
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/fill_setup.hpp"
#include "assembly/graded_fills.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

// The arrays and records of one perfect-conductor assembly: the fills'
// set-up (only medium 1's Rayleigh table is read, Wcot is not) and what
// the conductor's assembly reads and writes besides.
struct PerfectAssembly : FillSetup {
  PerfectAssembly() = default;
  explicit PerfectAssembly(const FillSetup& f) : FillSetup(f) {}
  std::complex<double> m1;   // material factor of the medium above: kappa1^2 = q m1
  std::complex<double>* work = nullptr;  // out: at least 2N^2 values, [V | D - I] with leading dimension N
  std::int64_t work_size = 0;            // complex elements work holds; 0: exactly 2N^2
  std::complex<double>* V = nullptr;     // out: N x N single layer of medium 1
  std::complex<double>* D = nullptr;     // out: N x N, D - I
};

// Assembly of a profile over a perfect conductor, with spline collocation
// when a.spline is set (its point lists in `work`, 38N values; statuses as
// FILSPLINE1's, and kNearQuadCapacity when `work` cannot hold the lists),
// on the graded mesh otherwise. Returns 0 with V, D - I and [V | D - I]
// formed; a fill's failure status unchanged (the blocks are then
// incomplete, D - I and the work matrix not formed). With corners and
// m > 0 the corner windows follow the fill, their point lists in `work`
// (38N values needed) and their blocks in zmod; their statuses (-1 regrade,
// -10 too many points or no room) are returned unchanged.
// Makes no cancellation poll of its own: the caller polls right after.
int FILPERF(PerfectAssembly& a);

}  // namespace grating
