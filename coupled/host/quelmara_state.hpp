// quelmara's process-wide state in one record: the state every library
// keeps (host/library_state.hpp) and quelmara's own parts (its profile
// slots, its record of timers and kernel media, the energy's vector store).
// The coupled layers keep their accessors (coupled_profiles(),
// quelmara_record(), vector_scratch()) in their own headers; their bodies
// (coupled_state.cpp) read coupled_state().
//
// quelmara defines library_state() and coupled_state() on one static
// QuelmaraState in coupled/host/quelmara_state.cpp; the test and bench
// programs, which link both libraries' code, take that same file.
#pragma once
#include "coupled/frame/quel_records.hpp"
#include "coupled/geometry/coupled_profiles.hpp"
#include "coupled/solver/vector_scratch.hpp"
#include "host/library_state.hpp"

namespace grating::coupled {

struct CoupledState {
  CoupledProfiles profiles;
  QuelmaraRecord record;
  VectorScratch vectors;
};

// The coupled parts of the state of the library this code is linked into.
CoupledState& coupled_state();

struct QuelmaraState {
  LibraryState shared;
  CoupledState coupled;
};

}  // namespace grating::coupled
