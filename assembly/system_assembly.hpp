// System assembly of one curved interface between two dielectrics on the
// graded mesh or with spline collocation (FILSYSTEM): the operator blocks of both media from the fills,
// combined into the 2N x 2N system matrix of the interface.
//
// Complex matrices are column-major; N collocation nodes, node j at row
// (j-1)*ND+1 of the node table (LD rows, 7 columns, column-major).
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/graded_fills.hpp"
#include "common/status_codes.hpp"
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

// f1 = m1 h2^2/(m2 h1^2), f2 = m1 e2^2/(m2 e1^2),
// f3 = -gamma (1 - m1/m2) hc^2/h1^2, f4 = gamma (1 - m1/m2) ec^2/e1^2.
struct CouplingFactors {
  cplx f1, f2, f3, f4;
};
CouplingFactors coupling_factors(const InterfaceMaterials& m, double gamma);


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

// Assembly of a curved interface between two dielectrics: the fills of
// both media (spline collocation when a.spline is set, which treats corners
// itself; otherwise the graded mesh, on a profile with corners and m > 0
// followed by the corner-window loops), and the products. With `included`
// medium 2 is the interior of an included body: the free-space fill and its
// corner windows (body_fills.hpp), and every row j of V2 and D2 - I times
// exp(-i alpha x_j). The spline fills keep their point lists in S as the
// corner loops do (38N values) and report a rule that needs more points
// than 8N as kNearQuadCapacity (-20), a profile graded too strongly for the
// rule as kNearQuadRegrade (-2); an S that cannot hold the lists is
// reported as kNearQuadCapacity too. The corner loops keep their point
// lists in the storage of S before the products overwrite it: S must then
// hold 38N complex values (the host's system array does; a 2N x 2N matrix
// does from N = 10 on), and zmod three (2m+1)^2 blocks.
// Returns 0; a fill's or corner loop's status unchanged (the blocks are then
// incomplete): a positive kernel failure (status::kKernelHankel from the
// interior of a body), kNearCornerRegrade (-1: lower the
// grading and repeat), kNearCornerCapacity (-10: too many quadrature points,
// a mesh too coarse for the windows, or S or zmod too small for them);
// status::kCancelled when the scratch unit was closed.
int FILSYSTEM(SystemAssembly& a);

}  // namespace grating
