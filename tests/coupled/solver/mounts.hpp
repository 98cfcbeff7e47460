// The three mountings the whole-run tests of quelma go through: TE and TM in
// classical mounting, and a conical one with a mixed polarisation.
#pragma once
#include "host/param_record.hpp"

namespace grating::testing_host {

struct Mount {
  const char* name;
  double phi, delta, psi;
};
inline constexpr Mount kMounts[] = {{"TE", 0.0, 90.0, 0.0}, {"TM", 0.0, 0.0, 0.0}, {"conical", 30.0, 35.0, 20.0}};

// r in mounting m at ndis nodes.
inline ParamRecord mounted(ParamRecord r, const Mount& m, int ndis) {
  r.phi = m.phi;
  r.delta = m.delta;
  r.psi = m.psi;
  r.ndis = ndis;
  return r;
}

}  // namespace grating::testing_host
