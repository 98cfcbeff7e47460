// Graded-mesh blocks of the interior of an included body: the free-space
// kernels built from the Hankel functions of the first kind,
//   V(p, q) = -i pi H0(k r),
//   D(p, q) = -i pi k H1(k r) ((x_p - x_q) y'_p - (y_p - y_q) x'_p) / r
// (normal at the observation node), with k the root of kappa^2 with
// Im k >= 0, scaled by 1/N with the analytic diagonal limits, the corner
// terms and the logarithmic weights times the kernels' log factors
// (FILHANKEL1). The interior branch of the system assembly that runs it
// (included_body_blocks) lives with the assembly.
#pragma once
#include <complex>
#include <cstdint>

#include "geometry/profile_records.hpp"

namespace grating {

// The interior wave number: the principal root of kappa^2, negated when its
// imaginary part is negative, so that Im k >= 0.
std::complex<double> interior_wave_number(std::complex<double> kappa2);

// H0(z) and H1(z) of the first kind. Returns 0, or status::kKernelHankel
// when the routine could not evaluate them (|z| below its tolerance or
// beyond its range, or no start for its recurrence): h0, h1 are then not
// values and must not be used.
int hankel01(std::complex<double> z, std::complex<double>& h0, std::complex<double>& h1);

// The free-space kernels of one point pair, observation minus source
// (dx, dy) at r = |(dx, dy)| > 0, the normal at the observation point from
// its tangent (ax, ay): V = -i pi H0(k r), D = -i pi k H1(k r)
// (dx ay - dy ax)/r. Returns 0 or status::kKernelHankel (V, D unwritten).
int free_space_kernels(std::complex<double> k, double dx, double dy, double ax, double ay, std::complex<double>& V,
                       std::complex<double>& D);

// Fills V and D (N x N, leading dimension N, every entry overwritten) of the
// interior of the body whose node table is `profile` (LD rows, node j at
// row (j-1)*ND+1). Wlog: the log weights of N points (N/2 for two circles,
// kind 21). A circle (kind 12) and two circles (kind 21, N even) use the
// circulant structure of their blocks: one column per circle. Returns 0 or
// status::kKernelHankel (the blocks are then incomplete).
int32_t FILHANKEL1(int32_t N, int32_t LD, int32_t ND, const double* profile, const double* Wlog,
                   std::complex<double> kappa2, const CornerTable& corners, std::complex<double>* V,
                   std::complex<double>* D);


}  // namespace grating
