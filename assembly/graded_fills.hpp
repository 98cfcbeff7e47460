// Parallel fills of the operator blocks of one medium for the graded-mesh
// Nystrom discretisation of a periodic profile (or an included body):
// kernel values at every pair of collocation nodes scaled by 1/N, the
// analytic diagonal limits, the corner terms on the double-layer diagonal
// and the circulant logarithmic (and cotangent) weight corrections.
//
// Blocks are N x N complex, column-major with leading dimension N; entry
// (i, j) couples observation node i with source node j. Every entry is
// overwritten. The caller subtracts the identity afterwards.
#pragma once
#include <complex>
#include <cstdint>

#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

// The Ewald records of the medium being filled, prepared by the caller with
// EWALDINITR (real part used) or EWALDINITC (complex part used, when the
// medium's complex-wave-number switch is set). The fills only pass them on.
struct EwaldRecords {
  EwaldParams real;
  EwaldParamsComplex complex;
  EwaldCounts counts;
  EwaldCoefficients coeffs;
  EwaldCoefficientsComplex coeffsComplex;
};

// What the fills read besides their arrays: the kernel set-up of both media
// (upper = medium 1, lower = medium 2), the current profile's corner table
// (kind code, corner node rows, correction terms) and the kernel accuracy.
struct GradedFillSetup {
  const KernelCommon& kernels;
  const CornerTable& corners;
  double eps;
};

// Both media of an interface as the fills read them: kappa^2 of the medium
// above (1) and below (2) and their Rayleigh tables (doubles; a
// complex-path table is read as complex pairs). A fill of one medium reads
// only that medium's pair.
struct FillMedia {
  std::complex<double> kappa1, kappa2;
  const double* table1 = nullptr;
  const double* table2 = nullptr;
};

// The kernel set-up of one medium for a fill in both forms; the medium's
// complex switch says which one its table holds (complexPath). A fill
// builds it once, before its pair loop; it refers to the records it was
// built from, which must outlive it.
struct MediumKernels {
  KernelSetupR real;
  KernelSetupC complex;
  bool complexPath;
};

// The set-up of medium 1 (upper) or 2 (lower) of `setup` with its kappa^2,
// Rayleigh table (doubles; read as complex pairs on the complex path) and
// the fill's Ewald records.
MediumKernels medium_kernels(const GradedFillSetup& setup, int medium, std::complex<double> kappa, const double* table,
                             const EwaldRecords& ew);

// One six-value kernel call for the observation node j of `obs` and the
// source node i of `src` (the two may be one curve): the sign of the
// height difference goes into the signed tangent slots. Returns the
// kernel's status.
[[nodiscard]] int32_t pair_kernel6(const MediumKernels& k, const NodeView& obs, int32_t j, const NodeView& src,
                                   int32_t i, int32_t piece, KernelValues6& v);

// Fills V, D and T of medium 1 with the six-value kernels. `medium` is not
// read. nodes: the node table (LD rows x 7 columns), collocation node j at
// row (j-1)*ND+1. Wlog (N doubles) and Wcot (N complex) are the weights of
// LOGWEIGHTS for N points (N/2 points for kind 21). Only medium 1's wave
// number and Rayleigh table are read. Requires N >= 1 (nothing is done
// otherwise) and an even N for kind 21.
//
// Returns 0, or the positive status of the first kernel evaluation that
// failed (a status::kKernel* code: a series or lattice cap reached, or an
// overflow in the Faddeeva function); the blocks are then incomplete and
// must not be used. A failure inside a parallel loop is collected and
// returned after the loop; nothing throws out of the parallel region.
[[nodiscard]] int32_t FILMATRIX3(int32_t medium, int32_t N, const NodeView& nodes, const double* Wlog,
                                 const std::complex<double>* Wcot, const FillMedia& media, std::complex<double>* V,
                                 std::complex<double>* D, std::complex<double>* T, const EwaldRecords& ewald,
                                 const GradedFillSetup& setup);

// Fills V and D of one medium with the four-value kernels: medium 2 when
// `medium` is 2 (lower records, kappa2, table2; D then in its adjoint form),
// medium 1 otherwise. Only the selected wave number and table are read.
// Returns as FILMATRIX3.
[[nodiscard]] int32_t FILMATRIX1(int32_t medium, int32_t N, const NodeView& nodes, const double* Wlog,
                                 const FillMedia& media, std::complex<double>* V, std::complex<double>* D,
                                 const EwaldRecords& ewald, const GradedFillSetup& setup);

}  // namespace grating
