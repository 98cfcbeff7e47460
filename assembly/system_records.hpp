// The records of one dielectric interface assembly: the material
// coefficients of the interface, the coupling factors they give and the
// arrays and records the assembly fills (SystemAssembly, which starts from
// the fills' set-up, FillSetup). The system assembly and the interior of an
// included body both take them.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/fill_setup.hpp"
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

// The arrays and records of one dielectric interface assembly: the fills'
// set-up and what the dielectric assembly reads and writes besides.
struct SystemAssembly : FillSetup {
  SystemAssembly() = default;
  explicit SystemAssembly(const FillSetup& f) : FillSetup(f) {}
  bool included = false;     // medium 2 is an included body's interior: free-space kernels
  InterfaceMaterials mat;
  double alpha = 0;          // Bloch parameter (not reduced)
  double gamma = 0;          // sin(phi); 0 classical mounting
  cplx* S = nullptr;         // out: 2N x 2N SystemMatrix, leading dimension 2N
  std::int64_t S_size = 0;   // complex elements S holds; 0: exactly 4N^2
  cplx* V1 = nullptr;        // out: MediumOperators, N x N each
  cplx* V2 = nullptr;
  cplx* D1 = nullptr;        // D1 - I on return
  cplx* D2 = nullptr;        // D2 - I on return
  cplx* T1 = nullptr;
  int scratch_unit = kScratchUnit;     // polled by CANCELCHECK
};

}  // namespace grating
