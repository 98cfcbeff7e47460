// The records of a corner-window call: the point lists of one row
// (CornerPoints), the row rule another library may put in place of
// NEARQUADECK (CornerRowRule) and what the corner loops and the cardinal
// rows read besides the blocks (CornerWindowCall). The corner windows, the
// cardinal rows, the spline fills and the interior of an included body all
// take them.
#pragma once
#include <complex>
#include <cstdint>

#include "assembly/graded_fills.hpp"
#include "assembly/near_quadrature.hpp"
#include "geometry/profile_records.hpp"
#include "kernels/kernel_records.hpp"

namespace grating {

struct KinkTable;  // assembly/corner_kink.hpp

// The point lists of one row, capacity M each (the caller carves them from
// the storage of the system matrix). G5 is read by FILECK3 only.
struct CornerPoints {
  int M = 0;
  std::int32_t* panel = nullptr;
  double* tau = nullptr;
  double* wV = nullptr;
  double* wD = nullptr;
  std::complex<double>* G1 = nullptr;
  std::complex<double>* G2 = nullptr;
  std::complex<double>* G5 = nullptr;
};

// The rule of one window row (row j against columns a..b, as NEARQUADECK)
// when it is not NEARQUADECK itself: quelmara's corner quadrature, with its
// own console line and codes.
class CornerRowRule {
 public:
  virtual int rule(int N, int j, int a, int b, const NearRule& rule, int& count) const = 0;

 protected:
  ~CornerRowRule() = default;
};

// What the corner loops read besides the blocks: both media's wave numbers
// kappa^2 and Rayleigh tables (FillMedia), the mesh, the window half width
// m >= 1, the point lists, the corner work (room for three w x w blocks,
// w = 2m + 1), the Ewald records of the medium being corrected and the
// fills' set-up (kernel records, corner table, kernel accuracy).
struct CornerWindowCall : FillMedia {
  int N = 0;
  NodeView nodes;
  int m = 0;
  CornerPoints points;
  std::complex<double>* zmod = nullptr;
  const EwaldRecords* ewald = nullptr;
  const GradedFillSetup* setup = nullptr;
  // The curve of the profile for the rules and points of the spline fills;
  // null reads ostrelin's process-wide profile (NEARQUAD, PROFCURVE). When
  // set, its exponent q1 grades the corner rows.
  const NearCurve* curve = nullptr;
  // The corner windows' row rule; null: NEARQUADECK on the curve.
  const CornerRowRule* row_rule = nullptr;
  // The kinked corners of the single-layer density of the medium below
  // (corner_kink.hpp), which the windows of that medium and of an included
  // body's interior expand with the kink basis; null: cubic cardinals only.
  const KinkTable* kinks = nullptr;
};

}  // namespace grating
