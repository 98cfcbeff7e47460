// The records of one dielectric interface assembly: the material
// coefficients of the interface, the coupling factors they give and the
// arrays and records the assembly fills (SystemAssembly). The system
// assembly and the interior of an included body both take them.
#pragma once
#include <complex>
#include <cstdint>

#include "common/units.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

using cplx = std::complex<double>;

// The material coefficients of an interface: square roots of permittivity
// (e) and permeability (h) of the medium above (1), below (2) and of the
// cover (c); m = eps*mu - gamma^2 eps_c mu_c of the media above and below.
struct InterfaceMaterials {
  cplx e1, e2, h1, h2, m1, m2, ec, hc;
};

// The coupling factors of an interface (coupling_factors).
struct CouplingFactors {
  cplx f1, f2, f3, f4;
};

// The arrays and records of one dielectric interface assembly.
struct SystemAssembly {
  bool included = false;     // medium 2 is an included body's interior: free-space kernels
  bool spline = false;       // spline collocation (FILSPLINE3, FILSPLINE1), else the graded mesh
  int N = 0;
  NodeView nodes;
  int m = 0;                 // corner-window half width; > 0 with corners needs the corner loops
  double q = 0;              // wave-number scale (d/lambda)^2
  InterfaceMaterials mat;
  double alpha = 0;          // Bloch parameter (not reduced)
  double gamma = 0;          // sin(phi); 0 classical mounting
  const double* Wlog = nullptr;   // N doubles
  const cplx* Wcot = nullptr;     // N complex
  const double* table1 = nullptr; // RayleighTable of medium 1 / 2
  const double* table2 = nullptr;
  const KernelCommon* kernels = nullptr;
  const CornerTable* corners = nullptr;
  double eps = 1e-8;         // kernel accuracy
  cplx* S = nullptr;         // out: 2N x 2N SystemMatrix, leading dimension 2N
  std::int64_t S_size = 0;   // complex elements S holds; 0: exactly 4N^2
  cplx* zmod = nullptr;      // corner work: three (2m+1)^2 window blocks
  std::int64_t zmod_size = 0;  // complex elements zmod holds
  cplx* V1 = nullptr;        // out: MediumOperators, N x N each
  cplx* V2 = nullptr;
  cplx* D1 = nullptr;        // D1 - I on return
  cplx* D2 = nullptr;        // D2 - I on return
  cplx* T1 = nullptr;
  float* timer = nullptr;    // kernel-functions accumulator of the phase timers
  int scratch_unit = kScratchUnit;     // polled by CANCELCHECK
};

}  // namespace grating
