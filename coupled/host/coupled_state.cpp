// The coupled layers' accessors of quelmara's process-wide records: each
// reads its member of coupled_state() (see quelmara_state.hpp).
#include "coupled/host/quelmara_state.hpp"

namespace grating::coupled {

CoupledProfiles& coupled_profiles() { return coupled_state().profiles; }
QuelmaraRecord& quelmara_record() { return coupled_state().record; }
VectorScratch& vector_scratch() { return coupled_state().vectors; }

}  // namespace grating::coupled
