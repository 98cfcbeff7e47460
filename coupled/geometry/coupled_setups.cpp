// quelmara's set-ups: the shared set-ups of geometry/ on a profile slot with
// quelmara's grading function, and quelmara's form of the spline reader,
// which refuses closed node lists (no included bodies in the coupled solver).
#include "coupled/geometry/coupled_setups.hpp"

#include <algorithm>

#include "geometry/analytic_common.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/spline_profile.hpp"
#include "geometry/spline_read.hpp"

namespace grating::coupled {

// Leaves slot.q as the previous set-up left it, unlike the sine set-up; a plane has no corners for
// the exponent to act on.
void PLAPROFILE(ProfileSlot& slot, int N, double y0, Mat1<double> table, double& xtop,
                double& ymax, double& ymin) {
  PLANEPROFILE(slot.rec, N, 1, table, xtop, ymax, ymin);
  slot.rec.shape(3) = y0;
}

void SINPROFILE(ProfileSlot& slot, int N, double y0, const double* par, Mat1<double> table,
                double& xtop, double& ymax, double& ymin) {
  grating::SINPROFILE(slot.rec, N, par, table, xtop, ymax, ymin);
  // An exact test on h, so a sine of very small but nonzero height keeps whatever kind the shared
  // set-up gave it.
  if (par[0] == 0.0) {
    // The shared set-up turns a flat sine into a plane with x = t; here it
    // stays a sine, whose curve is x = x0 + t, y = 0.
    slot.rec.corners.kind = kKindSinusoidal;
    // The rows come back as x = t_j, so x0 is added to make them agree with the curve of the kind
    // just restored. For s = 0.25, x0 = pi/2 and row 1 moves from 0 to pi/2.
    for (int j = 1; j <= N; ++j) table(j, kColX) += slot.rec.shape(2);
  }
  slot.rec.shape(3) = y0;
  slot.q = 1.0;
}

void READFOURIER(ProfileSlot& slot, int N, int n, double* par, Mat1<double> table, double& xtop,
                 double& ymax, double& ymin, double* cosc, double* sinc, int& status) {
  // Set ahead of the read, so q is 1 whatever status the reader returns.
  slot.q = 1.0;
  grating::READFOURIER(slot.rec, N, n, par, table, xtop, ymax, ymin, cosc, sinc, status);
}

void FOURIERPROFILE(ProfileSlot& slot, int unit, int N, double y0, const double* par,
                    Mat1<double> table, int& status) {
  // The shared set-up takes no y0 argument, so the position has to reach the slot here.
  slot.rec.shape(3) = y0;
  grating::FOURIERPROFILE(slot.rec, unit, N, par, table, status);
}

int LAMELLARPROFILE(ProfileSlot& slot, int n, int N, const double* par, Mat1<double> table,
                    double& xtop, double& ymax, double& ymin) {
  const int status = grating::LAMELLARPROFILE(slot.rec, n, N, par, table, xtop, ymax, ymin, GRADEMESH);
  // The kind found after the call decides, not status: if the shared set-up leaves another kind, q
  // keeps its previous value.
  if (slot.rec.corners.kind == kKindLamellar) slot.q = par[2];
  return status;
}

// Hands over only the corner table and the grading state, so shape values and Fourier terms of an
// earlier profile stay in the slot.
int TRIPROFILE(ProfileSlot& slot, int n, int N, const double* par, Mat1<double> table,
               double& xtop, double& ymax, double& ymin) {
  const int status = grating::TRIPROFILE(slot.rec.corners, slot.rec.grading, n, N, par, table, xtop,
                                         ymax, ymin, GRADEMESH);
  if (slot.rec.corners.kind == kKindTriangular) slot.q = par[2];
  return status;
}

int POLYGONPROFILE(ProfileSlot& slot, const PolygonArgs& args, PolygonExtent& ext) {
  // Taken before the call and without a condition, so the slot holds the new q even when the
  // polygon is refused.
  slot.q = args.param[2];
  return grating::POLYGONPROFILE(slot.rec, args, ext, GRADEMESH);
}

int POLYGONPROFILE2(ProfileSlot& slot, bool build, const PolygonArgs& args, PolygonExtent& ext) {
  slot.q = args.param[2];
  return grating::POLYGONPROFILE2(slot.rec, build, args, ext, GRADEMESH);
}

// The step depends on q: 5 becomes 4, but exactly 4 becomes 3.5, and 1.2 would become 0.7 and is
// held at 1. Once q is 1, further calls leave it there.
int PROFNODETAB(ProfileSlot& slot, const SplineCurve& spline, int N, Mat1<double> table) {
  double q = slot.q > 4.0 ? slot.q - 1.0 : slot.q - 0.5;
  q = std::max(1.0, q);
  slot.q = q;
  // The grading state belongs to one exponent, so it must be restarted with the new q before a
  // table build uses it.
  start_grading(slot.rec.grading, q, GRADEMESH);
  CornerTable& c = slot.rec.corners;
  // The corner table carries the exponent for each corner as well; these copies must stay equal to
  // slot.q.
  for (int i = 1; i <= c.count; ++i) c.refinement(i) = q;
  if (c.kind == kKindSpline) {
    // The table stays untouched on this path, though slot.q and the grading state have already
    // changed.
    if (c.count < 1 || !spline.built()) return 0;  // an ungraded table does not change with q
    SplineExtents ext;
    return spline_table_graded(spline, c, slot.rec.grading, q, N, table.data(), ext, GRADEMESH);
  }
  return analytic::build_cornered_table(c, slot.rec.grading, N, q, false, false, table, GRADEMESH);
}

// Works on the corner table alone; q is set later, by SPLINECHECK or SPLINEPROFILE, from par[2].
int READSPLINE(ProfileSlot& slot, int n, double* nodes, int N, int* marks) {
  // The coupled solver has no included bodies, so a closed list is refused.
  static constexpr SplineReadForm kForm{"Spline inclusions not handled by quelsolver",
                                        " Spline profile not continuos",
                                        "Spline profile not continuos. Add last spline node"};
  return grating::READSPLINE(slot.rec.corners, n, nodes, N, marks, kForm);
}

int READSPLNODES(ProfileSlot& slot, int unit, int n, double* nodes, int* marks) {
  return grating::READSPLNODES(slot.rec.corners, unit, n, nodes, marks);
}

int SPLINECHECK(ProfileSlot& slot, SplineCurve& cv, bool verbose, int profile, int ns,
                const double* par, int n, double* nodes, double* cleaned, double* work, int* marks,
                ProfileExtent& extent) {
  const int status = grating::SPLINECHECK(cv, slot.rec.corners, verbose, profile, ns, par, n, nodes,
                                          cleaned, work, marks, extent);
  // Unconditional, so q is set even for a failed check or a spline without corners.
  slot.q = par[2];
  return status;
}

int SPLINEPROFILE(ProfileSlot& slot, SplineCurve& cv, int Np, int NT, const double* par, int n,
                  double* nodes, double* xext, const int* marks, double y0, ProfileExtent& extent) {
  const int status = grating::SPLINEPROFILE(cv, slot.rec.corners, slot.rec.grading, Np, NT, par, n,
                                            nodes, xext, marks, extent, GRADEMESH, y0);
  // A spline without corners keeps the old q, in line with save_lower_profile, which copies q only
  // when count > 0.
  if (slot.rec.corners.count >= 1) slot.q = par[2];
  return status;
}

}  // namespace grating::coupled
