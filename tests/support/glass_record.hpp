// The parameter record of vacuum over glass that the driver-level tests and
// the benchmarks' host runs start from.
#pragma once
#include "host/param_record.hpp"

namespace grating::testing_support {

// Vacuum over glass (eps 2.25), period 1000, one evanescent order kept.
inline ParamRecord glass_record(int nprof, int ndis, int levels, int imod, double lambda) {
  ParamRecord r{};
  r.nprof = nprof;
  r.ndis = ndis;
  r.nlevels = levels;
  r.imod = imod;
  r.nscat = 1;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = lambda;
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;
  return r;
}

}  // namespace grating::testing_support
