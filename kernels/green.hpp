// Quasi-periodic Green's function kernels of the Helmholtz equation (period
// 2 pi), for the matrix fills of both libraries.
//
// With K(x, y) = -i sum_m e^{i(alpha+m)x} e^{i beta_m y}/beta_m (y >= 0,
// beta_m = sqrt(kappa^2 - (alpha+m)^2), Im >= 0), i.e. -4 pi times the
// outgoing quasi-periodic Green's function, and nu = u + alpha:
//
// Four-value kernels (KernelValues4), for the pair offset (dx, y = |dy|):
//   value1 = e^{-i nu dx} K(dx, y)
//   value2 = e^{-i nu dx} (cy1 K_y - cx1 K_x)(dx, y)
//   value3 = e^{+i nu dx} K(-dx, y)
//   value4 = e^{+i nu dx} (-cy2 K_y - cx2 K_x)(-dx, y)
// Six-value kernels (KernelValues6), for X = x_o - x_s, signed Y = y_o - y_s,
// a6..a11 = (sigma x'_s, sigma x'_o, x'_s, x'_o, y'_s, y'_o), sigma the sign
// of Y (-0 counts as +): values 1..4 as above with (cy1, cy2, cx1, cx2) =
// (a6, a7, a10, a11), and
//   value5 = e^{-i nu X} (x'_s d/dX + y'_s d/dY) K(X, |Y|)
//   value6 = value5 of the swapped pair.
//
// Far pairs (20 |kappa^2| y^2 > -ln(eps/2)) are summed as the mode series;
// near pairs by Ewald's splitting (images with E_n, modes with w(z)). On
// the complex path a strongly absorbing medium, whose images beyond 2 pi
// fall below eps, takes the direct lattice sum of Hankel functions at
// every offset instead (but a coincident image).
// At a coincident image (z <= 1e-10) the piece flag (lowest bit) decides:
// set, the singular term is kept; clear (same smooth piece), value2/value4
// take the curvature limit kt 2d e^{-z}/(t . offset), kt the cross product
// of the two tangents; it is left out for parallel tangents and where the
// offset is normal to the tangent (t . offset zero to rounding), where no
// limit along the curve exists.
//
// All kernels read only their arguments and the records handed in, write
// only their value record, and may run on many threads at once. eps is the
// kernel accuracy (KernelAccuracy).
//
// Every kernel returns a status: 0, or a positive status::kKernel* code when
// it could not finish (an offset or kappa^2 not finite; the mode series, the
// Ewald image or mode sum needing more terms than its cap; Ewald records
// whose set-up did not reach the accuracy, EwaldCounts::status; an overflow
// of w(z)). The values it writes are then quiet NaNs. Real routines take the real table
// (4*nsum doubles with the storage rule of the kernel parameters) and read
// only Re kappa2; complex routines the complex table.
#pragma once
#include <cstdint>

#include "kernels/kernel_records.hpp"

namespace grating {

// ---- four-value kernels ---------------------------------------------------
// Each takes the fill's set-up of the medium and one pair. GREEN1R writes
// values 1 and 2 only.
[[nodiscard]] int32_t GREEN1R(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values);
[[nodiscard]] int32_t GREENMAT1R(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values);
[[nodiscard]] int32_t GREEN1C(const KernelSetupC& setup, const KernelPair4& pair, KernelValues4& values);

// Building blocks of the four-value kernels.
// Ewald evaluation of values 1 and 2 at s = u + alpha, which stands in for
// the set-up's alpha.
[[nodiscard]] int32_t EWALD1R(const KernelSetupR& setup, double s, const KernelPair4& pair, KernelValues4& values);
// The same on the complex path, all four values (the Ewald splitting at
// every offset, also where GREEN1C takes the mode series or the lattice sum
// of a strongly absorbing medium).
[[nodiscard]] int32_t EWALD1C(const KernelSetupC& setup, double s, const KernelPair4& pair, KernelValues4& values);
// Mode series over orders |m| <= mPair (the caller's bound); RAYLEIGHSER1R
// writes values 1, 2. The series read neither the pair's piece flag nor the
// set-up's Ewald records and accuracy.
[[nodiscard]] int32_t RAYLEIGHSER1R(const KernelSetupR& setup, const KernelPair4& pair, int32_t mPair,
                                    KernelValues4& values);
[[nodiscard]] int32_t RAYLEIGHSERR(const KernelSetupR& setup, const KernelPair4& pair, int32_t mPair,
                                   KernelValues4& values);
[[nodiscard]] int32_t RAYLEIGHSERC(const KernelSetupC& setup, const KernelPair4& pair, int32_t mPair,
                                   KernelValues4& values);
// Incoming instead of outgoing waves in the propagating orders |m| <= M-1
// (medium switch -1), added to the record in place.
void RAYLEIGHCORR(const KernelSetupR& setup, const KernelPair4& pair, KernelValues4& values);

// ---- six-value kernels ------------------------------------------------------
// GREEN3R writes values 1, 2 and 5 only.
[[nodiscard]] int32_t GREEN3R(const KernelSetupR& setup, const KernelPair6& pair, KernelValues6& values);
[[nodiscard]] int32_t GREENMAT3R(const KernelSetupR& setup, const KernelPair6& pair, KernelValues6& values);
[[nodiscard]] int32_t GREEN3C(const KernelSetupC& setup, const KernelPair6& pair, KernelValues6& values);

// ---- piece tests ------------------------------------------------------------
// True when a corner row lies strictly between the rows of nodes i and j
// (rows stride*(k-1)+1), unless every corner lies between them (the two
// nodes are then joined across the period seam).
void CORNERBETWEEN(int32_t& flag, int32_t i, int32_t j, int32_t stride, int32_t count, const int32_t* cornerRows);
// True exactly when parameters t and s lie on different smooth pieces
// (corners ascending; the first and last piece join across the seam);
// false when t lies within 2^-52 of a corner.
void SAMEPIECE(int32_t& flag, double t, double s, int32_t count, const double* cornerParams);

}  // namespace grating
