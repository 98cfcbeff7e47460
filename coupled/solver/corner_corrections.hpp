// Corner corrections of quelmara's graded-mesh blocks: after a fill, the
// entries of a window of 2m + 1 target nodes by 2m + 1 trial nodes around
// every corner node are replaced by product integrals of the kernel with
// the cubic cardinal functions of the trial nodes over the corner
// quadrature's point lists, the Cauchy part of the tangential kernel taken
// exactly, and the corner terms on the double-layer diagonal.
//
// The window integrals are ostrelin's corner windows (assembly/
// corner_windows.hpp) on the profile slot's curve and row rule; what is
// quelmara's own is the placing: V and K take the window negated, K' and T
// as it is, and K, K' and T sit in the first n rows of arrays of 2n rows,
// as the fills of slot_fills.hpp leave them. Windows are overwritten, never
// added to; where the windows of two corners overlap the later corner's
// values stay.
//
// Each row's kernel values are computed in parallel; every write into a
// window or a block runs on the calling thread in a fixed order, so the
// blocks do not depend on the number of threads.
//
// Every driver returns 0, a negative status of the corner quadrature (-1:
// the grading is too strong for the rule; -10, on the lower slot -40: a
// point list does not fit its capacity, or the mesh has fewer than 6 nodes)
// or a positive status::kKernel* code of a failed kernel evaluation. The
// window that failed is not copied; windows copied before stay.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/corner_windows.hpp"
#include "coupled/solver/corner_quadrature.hpp"
#include "coupled/solver/slot_fills.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The scratch of the corrections: the point list of the corner quadrature
// (capacity N_max), the single-layer, double-layer and tangential kernel
// values at its points (N_max each) and the three window matrices W_V, W_K,
// W_T (w x w each, w = 2m + 1, leading dimension w).
struct CornerWork {
  QuadPointList list;
  cplx* PV = nullptr;
  cplx* PK = nullptr;
  cplx* PT = nullptr;
  cplx* windows = nullptr;
};

// The complex values corner_work_in carves for an n-node level with window
// half width m and the solver's capacity 8n: 3 * 8n point values and 3 w^2
// window entries.
std::int64_t corner_values_size(int n, int m);
// The scratch of an n-node level from the solver's corner tables: interval
// (8n), tables (24n doubles: t, wref, wplain) and values
// (corner_values_size(n, m) complex values for the window half width m).
CornerWork corner_work_in(int n, std::int32_t* interval, double* tables, cplx* values);

// FILECK3: one pass p of a window into the window matrices: medium 2, W_V
// and W_K (the adjoint double layer K' of the second medium, its corner's
// own entry by the sub-point extrapolation below q = 2, else minus
// sin(theta pi/q)/sin(pi/q)); any other medium, W_V, W_K and W_T of the first
// medium (corner term theta added to W_K, the tangential table taken off
// W_T). Unsigned integrals. c is a call of the slot (see the drivers).
// FILECKVKHDOWN is FILECK3 with medium 1 on the call of the lower slot
// that ECKDRIVERHDOWN builds.
int FILECK3(const CornerWindowCall& c, int medium, const WindowPiece& p, cplx* WV, cplx* WK, cplx* WT,
            int side = kWindowColumns);

// The mesh the windows are laid on: n nodes, their node table (LD rows, ND
// rows per node) and the window half width m >= 1.
struct CornerMesh {
  int n = 0;
  NodeView nodes;
  int m = 0;
};

// ECKDRIVER3: the windows of every corner of setup.corners (the current
// slot's) over the blocks V, K, T (b) of QUELFILMATRIX3 with the same
// medium, mesh and media: medium 2, V := -W_V and K' := +W_K; otherwise
// V := -W_V, K := -W_K, T := +W_T. V has leading dimension n, K, K' and T
// 2n. ew: the records of the medium corrected.
int ECKDRIVER3(int medium, const CornerMesh& mesh, const FillMedia& media, const FillBlocks& b, const EwaldRecords& ew,
               const GradedFillSetup& setup, const CornerWork& work,
               const SlotWindowCurve& curve = current_window_curve());

// ECKDRIVERHDOWN: the same over the blocks of QUELFILVKHDOWN3 (V, K, T of
// the profile below in the second medium; setup.corners the lower slot's):
// V := -W_V, K := -W_K, T := +W_T. A capacity shortfall is -40.
int ECKDRIVERHDOWN(const CornerMesh& mesh, cplx kappa2, const double* rayleigh2, const FillBlocks& b,
                   const EwaldRecords& ew, const GradedFillSetup& setup, const CornerWork& work,
                   const SlotWindowCurve& curve = lower_window_curve());

// ECKSERIAL1: the corner step of the single-layer operator over the blocks
// of FILVK (V and the double layer K with the source's tangent, second
// medium, both n x n with leading dimension n; setup.corners the current
// slot's): V := -W_V, K := -W_K, the corner term theta added to W_K; no
// sub-point formula, sine term or tangential table (b.T is not read).
int ECKSERIAL1(const CornerMesh& mesh, cplx kappa2, const double* rayleigh2, const FillBlocks& b,
               const EwaldRecords& ew, const GradedFillSetup& setup, const CornerWork& work,
               const SlotWindowCurve& curve = current_window_curve());

}  // namespace grating::coupled
