// quelmara's process-wide state: one record, built at the first use of any
// of its parts (see coupled/host/quelmara_state.hpp).
#include "coupled/host/quelmara_state.hpp"

namespace grating {
namespace {
coupled::QuelmaraState& quelmara_state() {
  static coupled::QuelmaraState state;
  return state;
}
}  // namespace

LibraryState& library_state() { return quelmara_state().shared; }
coupled::CoupledState& coupled::coupled_state() { return quelmara_state().coupled; }
}  // namespace grating
