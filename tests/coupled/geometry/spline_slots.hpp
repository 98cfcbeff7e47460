// A spline profile set up in a quelmara profile slot, for the tests of the
// slots and of the fills that evaluate them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "coupled/geometry/coupled_setups.hpp"

namespace grating::coupled {

// A tent with a bump: corners at nodes 1 and 7 of 13, curved pieces.
struct SplineSlot {
  std::unique_ptr<ProfileSlot> slot = std::make_unique<ProfileSlot>();
  std::unique_ptr<SplineCurve> cv = std::make_unique<SplineCurve>();
  std::vector<double> table;
};

inline SplineSlot tent(double height, double q, int Np, int NT) {
  SplineSlot s;
  const int n = 13;
  std::vector<double> nodes(static_cast<std::size_t>(std::max(2 * n, 7 * NT)));
  std::vector<int> marks(static_cast<std::size_t>(2 * n), 0);
  for (int k = 0; k < n; ++k) {
    const double x = k / 12.0;
    nodes[static_cast<std::size_t>(k)] = x;
    nodes[static_cast<std::size_t>(n + k)] =
        height * (1 - std::fabs(2 * x - 1)) + 0.01 * std::sin(2 * std::numbers::pi * x);
  }
  marks[0] = marks[6] = marks[12] = 1;
  s.slot->rec.corners.kind = kKindSpline;  // as the node reader leaves it
  s.slot->rec.corners.count = 2;
  const double par[4] = {13, q, q, 0.0};
  double xext[2];
  ProfileExtent extent;
  EXPECT_EQ(SPLINEPROFILE(*s.slot, *s.cv, Np, NT, par, n, nodes.data(), xext, marks.data(), 0.5, extent),
            0);
  s.table.assign(nodes.begin(), nodes.begin() + 7 * NT);
  return s;
}

}  // namespace grating::coupled
