// The operator drivers of quelmara's solver for curved profiles on the
// graded mesh: the blocks of a curved lowest profile (LAYEROP), the profile
// below seen from the layer above it (HDOWNOP) and the final system of a
// curved top profile against the cover (TWOPROFOP). They fill through the
// slot fills (slot_fills.hpp) and combine as the flat drivers do
// (BLOCKELIM, invert_coupling). A profile whose corner count times window
// half width is positive has its corner windows corrected right after each
// fill (corner_corrections.hpp), before any identity is added (graded mesh only).
//
// A profile discretised by spline collocation (GradedProfile::spline set)
// fills through the spline fills (slot_spline_fills.hpp) in the same
// places; what follows a fill is the same for both discretisations.
#pragma once
#include "common/units.hpp"
#include "coupled/solver/block_system.hpp"
#include "coupled/solver/corner_corrections.hpp"
#include "coupled/solver/slot_fills.hpp"
#include "coupled/solver/slot_spline_fills.hpp"

namespace grating::coupled {

// A profile on the graded mesh: n nodes, its node table (LD rows x 7, node
// j at row (j-1)*ND+1) and its corners.
struct GradedProfile {
  int n = 0, LD = 0, ND = 1;
  const double* table = nullptr;
  const CornerTable* corners = nullptr;
  // Spline collocation: the profile's curve (its slot's), which the spline
  // fills integrate over; null for the graded mesh.
  const NearCurve* spline = nullptr;
  // Corner windows: the half width m (the profile's imod) and the scratch
  // of the corrections, laid out for at least n nodes and half width m; no
  // correction when m or the corner count is 0 or the scratch is null.
  int imod = 0;
  const CornerWork* corner_work = nullptr;
  NodeView nodes() const { return NodeView{table, LD, ND}; }
};

// The two media of the kernel set-up around a profile (first: above it,
// second: below it) as the fills read them: the fills' wave-number
// quantities kappa1, kappa2 and the Rayleigh tables (FillMedia), the Ewald
// records of each medium, and the log weights of the profile's node count.
struct GradedMedia : FillMedia {
  const KernelCommon* kernels = nullptr;
  const EwaldRecords* ew1 = nullptr;
  const EwaldRecords* ew2 = nullptr;
  const double* Wlog = nullptr;
  const cplx* Wcot = nullptr;
  double eps = 1e-13;
  // The point lists of the spline fills (38 n complex values for the
  // largest node count n of a spline profile; unused on the graded mesh).
  cplx* points = nullptr;
  std::int64_t points_size = 0;
  // Charges the time since the last reading to a phase timer (0 kernels,
  // 3 matrices, 4 inversions); none when null.
  void (*charge)(int timer) = nullptr;
};

// Every driver below returns, besides the statuses it names, the negative
// status of a spline fill (slot_spline_fills.hpp) and 110 when the point
// lists of a spline fill do not fit `points`.

// SINGLELAYEROP: the layer below the curved profile (the second medium):
// V and K of the layer on the profile (FILVK), B39 += V on quarters 11 and
// 22, M := V^-1 (K + I) in the first n^2 entries of B42 and B40 := M B39 -
// 2 I (classical: quarters 11 and 22). B41 ends holding V^-1. status as
// LAYEROP, or 300 when the inversion is cancelled; info: LAPACK's info of
// the inversion (the step then ends).
void SINGLELAYEROP(bool classical, const GradedProfile& p, const GradedMedia& m, cplx* B39, cplx* B40, cplx* B41,
                   cplx* B42, int* ipiv, int& info, int& status, int unit = kScratchUnit);

// PQOP: the coupling of the curved profiles b (below, source of the fill's
// pq blocks) and a through the layer between them (the second medium of
// `m`), after HDOWNOP left H in B42: FILPQMATRIX3 with both fills, then as
// couple_pair (flat_drivers.hpp): R kept in pool slot `slot`, X := -2 H Q^T
// in B38, R back in B42 and P in B41. status: 0, 110, 300 or the fill's
// kernel status.
// B39 and B40 of `k` are not used.
void PQOP(bool classical, const GradedProfile& b, const GradedProfile& a, int slot, VectorPool& pool,
          const GradedMedia& m, const SolverBlocks& k, int& status, int unit = kScratchUnit);

// LAYEROP: the lowest curved profile over the substrate (the second
// medium): B41 := V (n x n), quarter 11 of B42 := K' - I; B39 := V and
// B40 := K' - I on quarters 11 and 22 (conical: quarters 12 and 21
// cleared; classical: left as they are). status: 0, 300 on cancellation,
// the fill's kernel status, or a negative status of the corner windows
// (-1, -10; on the profile below in HDOWNOP -1, -40).
void LAYEROP(bool classical, const GradedProfile& p, const GradedMedia& m, cplx* B39, cplx* B40, cplx* B41,
             cplx* B42, int& status, int unit = kScratchUnit);

// TWOPROFOP: the curved top profile against the cover (the first medium):
// V into B41, K + I and T into quarters 11 and 12 of B42, and the final
// system c (.) (V B40) - W B39 into B38 (classical: quarters 11 and 22).
// status as LAYEROP.
void TWOPROFOP(bool classical, const GradedProfile& p, const GradedMedia& m, const Coupling& c, const SolverBlocks& k,
               int& status, int unit = kScratchUnit);

// HDOWNOP: the curved profile b below the layer (the second medium of `m`)
// with its blocks B39, B40 and coupling c: V into B41, K + I and T into
// quarters 11 and 12 of B38, R := c (.) (V B40) - W B39 and B42 := R^-1
// (invert_coupling; work B38). status as LAYEROP; info as invert_coupling.
void HDOWNOP(bool classical, const GradedProfile& b, const GradedMedia& m, const Coupling& c, const SolverBlocks& k,
             int* ipiv, int& info, int& status, int unit = kScratchUnit);

}  // namespace grating::coupled
