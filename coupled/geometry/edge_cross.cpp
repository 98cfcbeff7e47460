// Segment crossing test with a small tolerance.
#include "coupled/geometry/edge_cross.hpp"

#include <cmath>

#include "common/fortran_format.hpp"
#include "common/units.hpp"

namespace grating::coupled {

namespace {
// Tolerance on the cross product and on the segment parameters: end points
// within it count as touching.
constexpr double kEps = 1e-12;

bool within(double lambda) { return std::fabs(lambda - 0.5) <= 0.5 + kEps; }
}  // namespace

int EDGECROSS(double x0, double x1, double y0, double y1, double u0, double u1, double w0,
              double w1) {
  const double px = x1 - x0, py = y1 - y0;
  const double qx = u1 - u0, qy = w1 - w0;
  const double rx = u0 - x0, ry = w0 - y0;  // Q0 - P0
  const double m = px * qy - py * qx;
  if (std::fabs(m) > kEps) {
    const double lambda = (rx * qy - ry * qx) / m;
    const double mu = (rx * py - ry * px) / m;
    return within(lambda) && within(mu) ? kEdgesCross : kEdgesApart;
  }
  const double qq = qx * qx + qy * qy;
  // A Q of zero length has no line to be collinear with.
  if (!(qq > 0.0) || !(std::fabs(rx * qy - ry * qx) / qq < kEps)) return kEdgesApart;
  const double alpha = -(rx * qx + ry * qy) / qq;                     // P0 along Q
  const double beta = ((x1 - u0) * qx + (y1 - w0) * qy) / qq;         // P1 along Q
  if (within(beta) && within(alpha)) {
    units().write_record(unit_table().console,
                         (fmt::ListRecord() << "(x0,y0) or (x1,y1) liegt auf ab" << beta << alpha).str());
    return kEdgeOnEdge;
  }
  if (alpha * beta < 0.0) {
    units().write_record(unit_table().console,
                         (fmt::ListRecord() << "ab liegt in xy" << beta << alpha).str());
    return kEdgeInsideEdge;
  }
  return kEdgesApart;
}

}  // namespace grating::coupled
