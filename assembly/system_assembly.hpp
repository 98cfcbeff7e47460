// System assembly of one curved interface between two dielectrics on the
// graded mesh or with spline collocation (FILSYSTEM): the operator blocks of both media from the fills,
// combined into the 2N x 2N system matrix of the interface.
//
// Complex matrices are column-major; N collocation nodes, node j at row
// (j-1)*ND+1 of the node table (LD rows, 7 columns, column-major).
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/corner_window_call.hpp"
#include "assembly/graded_fills.hpp"
#include "assembly/system_records.hpp"
#include "common/status_codes.hpp"
#include "common/units.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

using cplx = std::complex<double>;

// f1 = m1 h2^2/(m2 h1^2), f2 = m1 e2^2/(m2 e1^2),
// f3 = -gamma (1 - m1/m2) hc^2/h1^2, f4 = gamma (1 - m1/m2) ec^2/e1^2.
CouplingFactors coupling_factors(const InterfaceMaterials& m, double gamma);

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

// The interior blocks V2, D2 of an included body in the assembly: the fill
// (spline collocation when a.spline, with the point lists of `corner`), the
// corner windows (when `windows`), D2 - I, and for alpha != 0 every row
// j of V2 and D2 times exp(-i alpha x_j). Returns 0 or the first status.
int included_body_blocks(const SystemAssembly& a, std::complex<double> kappa2, bool windows,
                         const CornerWindowCall& corner);

}  // namespace grating
