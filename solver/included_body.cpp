// The solver's steps that belong to included bodies alone: the Rayleigh
// blocks of the layer that holds the body, and what is kept of a body for
// the reuse test of the next one.
#include <algorithm>

#include "solver/walk_state.hpp"

namespace grating {

void body_blocks(WalkState& s, const cplx* V2, const cplx* D2, const RayleighScratch& scratch) {
  const InterfaceMaterials mat = s.materials();
  const InterfaceOrders orders = s.orders();
  INCLRAYCOEF(true, orders, mat, V2, D2, s.B1(), s.R(), s.T(), scratch);
  INCLRAYCOEF(false, orders, mat, V2, D2, s.B2(), s.Tp(), s.Rp(), scratch);
}

void remember_profile(WalkState& s) {
  s.prev_kind = s.kind;
  s.prev_LD = s.LD;
  s.prev_spline = s.spline;
  s.prev_P = s.P;
  s.prev_w = s.w;
  s.kept_body = s.body();
  if (!s.kept_body) return;
  // x, y, x', y' of the node table (columns of LD rows) into D1's storage,
  // which no step writes before the next profile's reuse test.
  std::copy_n(s.setup.table.data(), 4 * static_cast<std::int64_t>(s.LD), s.call.zfeldk1.doubles());
}

}  // namespace grating
