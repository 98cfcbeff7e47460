// quelmara's corner drivers on ostrelin's window integrals.
#include "coupled/solver/corner_corrections.hpp"

#include "assembly/corner_kink.hpp"
#include "coupled/solver/slot_fills.hpp"

namespace grating::coupled {
namespace {

// The window call of a slot: the curve with its row rule, the scratch, both
// media's wave numbers and Rayleigh tables, the records of the medium
// corrected and the set-up (kernels, the slot's corners).
CornerWindowCall slot_call(int n, const NodeView& nodes, int m, const FillMedia& media, const EwaldRecords& ew,
                           const GradedFillSetup& setup, const CornerWork& work, const SlotWindowCurve& curve) {
  CornerWindowCall c;
  window_call_fields(c, media, n, nodes, m, work.windows, ew, setup);
  const QuadPointList& L = work.list;
  // PV, PK and PT take one kernel value per quadrature point, so the list's capacity bounds these
  // three arrays as well as the abscissae and weights.
  c.points = CornerPoints{L.capacity, L.panel.data(), L.tau.data(), L.wV.data(), L.wD.data(), work.PV, work.PK, work.PT};
  // The call stores addresses into the caller's curve, so the curve has to outlive the returned
  // call. A driver's default curve argument does, as it lasts until the driver has returned.
  c.curve = &curve.near();
  c.row_rule = &curve;
  return c;
}

// Cuts the scratch at work.windows into three consecutive w x w matrices, w = 2m + 1. m must be
// the half width the scratch was sized for: with m = 2 each matrix takes 25 values, so K starts at
// 25 and T at 50.
struct Windows {
  cplx *V, *K, *T;
  Windows(const CornerWork& work, int m) {
    const std::size_t w2 = static_cast<std::size_t>(2 * m + 1) * static_cast<std::size_t>(2 * m + 1);
    V = work.windows;
    K = V + w2;
    T = K + w2;
  }
};

}  // namespace

std::int64_t corner_values_size(int n, int m) {
  const std::int64_t w = 2 * static_cast<std::int64_t>(m) + 1;
  // For n = 16 and m = 2 this is 3 * 128 = 384 point values plus 3 * 25 = 75 window entries, 459
  // in all.
  return 3 * 8 * static_cast<std::int64_t>(n) + 3 * w * w;
}

CornerWork corner_work_in(int n, std::int32_t* interval, double* tables, cplx* values) {
  const int M = 8 * n;
  CornerWork work;
  // The three double tables lie M = 8n apart: for n = 16 the abscissae start at 0, the refined
  // weights at 128 and the plain weights at 256.
  work.list = QuadPointList(M, tables, tables + M, interval, tables + 2 * static_cast<std::size_t>(M));
  work.PV = values;
  work.PK = values + M;
  work.PT = values + 2 * static_cast<std::size_t>(M);
  work.windows = values + 3 * static_cast<std::size_t>(M);
  return work;
}

int FILECK3(const CornerWindowCall& c, int medium, const WindowPiece& p, cplx* WV, cplx* WK, cplx* WT, int side) {
  // Medium 2 has no tangential part, so WT is left alone there. The qualified name reaches the
  // enclosing namespace's FILECK3, which this function's own name hides.
  return medium == 2 ? FILECK1(c, 2, p, WV, WK, side) : grating::FILECK3(c, p, WV, WK, WT, side);
}

int ECKDRIVER3(int medium, const CornerMesh& mesh, const FillMedia& media, const FillBlocks& b, const EwaldRecords& ew,
               const GradedFillSetup& setup, const CornerWork& work, const SlotWindowCurve& curve) {
  const int n = mesh.n, m = mesh.m;
  const NodeView& nodes = mesh.nodes;
  cplx *V = b.V, *K = b.K, *T = b.T;
  const int ND = nodes.ND;
  CornerWindowCall c = slot_call(n, nodes, m, media, ew, setup, work, curve);
  // Medium 2 integrates the single-layer density of the lowest profile,
  // which has a kink at corners (assembly/corner_kink.hpp).
  const KinkTable kinks =
      medium == 2 ? kink_table(setup.corners, n, ND, m, kink_next_rows(media.kappa2)) : KinkTable{};
  // The call only borrows the kink table, which therefore has to stay in scope until the window
  // loop has ended.
  if (medium == 2) c.kinks = &kinks;
  const Windows W(work, m);
  const int w = 2 * m + 1;
  // Comes before the loop so that the T windows copied there have the last word on their entries.
  if (medium != 2) window_rows_to_trapezoid(setup.corners, n, ND, m, T, 2 * n);
  return corner_window_loop(
      setup.corners, n, ND, m, [&](const WindowPiece& p, int side) { return FILECK3(c, medium, p, W.V, W.K, W.T, side); },
      [&](const WindowPiece& p) {
        copy_piece(p, w, W.V, V, n, -1.0);
        copy_piece(p, w, W.K, K, 2 * n, medium == 2 ? 1.0 : -1.0);
        if (medium != 2) copy_piece(p, w, W.T, T, 2 * n);
      },
      medium == 2 ? &kinks : nullptr);
}

int ECKDRIVERHDOWN(const CornerMesh& mesh, cplx kappa2, const double* rayleigh2, const FillBlocks& b,
                   const EwaldRecords& ew, const GradedFillSetup& setup, const CornerWork& work,
                   const SlotWindowCurve& curve) {
  // The window integrals read the first medium: the second takes its place.
  const KernelCommon kc = second_as_first(setup.kernels);
  const GradedFillSetup lower{kc, setup.corners, setup.eps};
  // Both media entries carry the second medium's values, and medium 1 selects the branch that
  // corrects T as well as V and K.
  const int st = ECKDRIVER3(1, mesh, {kappa2, kappa2, rayleigh2, rayleigh2}, b, ew, lower, work, curve);
  // A mesh too coarse for any window is the lower slot's shortfall too.
  return st == kCornerMeshTooCoarse ? kQuadCapacityDown : st;
}

int ECKSERIAL1(const CornerMesh& mesh, cplx kappa2, const double* rayleigh2, const FillBlocks& b,
               const EwaldRecords& ew, const GradedFillSetup& setup, const CornerWork& work,
               const SlotWindowCurve& curve) {
  const int n = mesh.n, m = mesh.m;
  const NodeView& nodes = mesh.nodes;
  cplx *V = b.V, *K = b.K;
  const int ND = nodes.ND;
  const KernelCommon kc = second_as_first(setup.kernels);
  const GradedFillSetup second{kc, setup.corners, setup.eps};
  const CornerWindowCall c = slot_call(n, nodes, m, {kappa2, kappa2, rayleigh2, rayleigh2}, ew, second, work, curve);
  const Windows W(work, m);
  const int w = 2 * m + 1;
  return corner_window_loop(
      setup.corners, n, ND, m, [&](const WindowPiece& p, int side) { return FILECK1(c, 1, p, W.V, W.K, side); },
      [&](const WindowPiece& p) {
        copy_piece(p, w, W.V, V, n, -1.0);
        // K has n rows per column here, not the 2n of ECKDRIVER3; the wrong step would misplace
        // every column after the first.
        copy_piece(p, w, W.K, K, n, -1.0);
      });
}

}  // namespace grating::coupled
