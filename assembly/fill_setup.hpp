// What every fill of one curved profile's assembly reads besides the blocks
// it writes (FillSetup). The dielectric assembly (SystemAssembly) and the
// perfect-conductor assembly (PerfectAssembly) both start from it, so that
// the interface step fills it once for whichever the profile needs.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/graded_fills.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

struct FillSetup {
  bool spline = false;       // spline collocation, else the graded mesh
  int N = 0;
  NodeView nodes;
  int m = 0;                 // corner-window half width; > 0 with corners needs the corner loops
  double q = 0;              // wave-number scale (d/lambda)^2
  const double* Wlog = nullptr;                // N doubles (LOGWEIGHTS)
  const std::complex<double>* Wcot = nullptr;  // N complex; read by the dielectric assembly only
  const double* table1 = nullptr;  // RayleighTable of medium 1 / 2
  const double* table2 = nullptr;
  const KernelCommon* kernels = nullptr;
  const CornerTable* corners = nullptr;
  double eps = 1e-8;         // kernel accuracy
  std::complex<double>* zmod = nullptr;  // corner work: window blocks of width 2m + 1
  std::int64_t zmod_size = 0;            // complex elements zmod holds
  float* timer = nullptr;    // kernel-functions accumulator of the phase timers

  // The fills' view of the set-up.
  GradedFillSetup graded() const { return GradedFillSetup{*kernels, *corners, eps}; }
  // True when the corner work holds `blocks` window blocks (2m + 1)^2.
  bool corner_work_holds(int blocks) const {
    const std::int64_t w = 2 * static_cast<std::int64_t>(m) + 1;
    return zmod != nullptr && zmod_size >= blocks * w * w;
  }
};

}  // namespace grating
