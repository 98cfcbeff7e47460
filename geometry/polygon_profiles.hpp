// Set-ups of polygonal profiles (kind 4) and included polygons (kind 14):
// clean the corner list, fill the corner table and grading state, spread the
// base intervals over the segments so that every corner lies on a node, and
// build the node table.
#pragma once
#include <cstdint>

#include "common/array_view.hpp"
#include "geometry/corner_grading.hpp"
#include "geometry/polygon_cross.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// An included polygon whose corners do not run clockwise (or that encloses
// nothing).
constexpr int kPolygonCounterClockwise = -20;
// A corner list that cannot be built: fewer than two corners left after
// removing repeated and collinear ones, more corners than base intervals, or
// a node table that cannot be evaluated.
constexpr int kPolygonDegenerate = -30;

// Arguments shared by the four set-ups.
//  N          base interval count; the corner count must not exceed it
//  n          node count, a multiple r*N of N (r = n / N is used)
//  param      param[2] = grading exponent q >= 1, param[3] = horizontal shift
//             in periods (param(3), param(4) of the profile line)
//  table      n x 7. On entry the m = records.corners.count corners packed
//             at its start, in periods: the m abscissae, then the m ordinates.
//             On exit the node table.
//  work       N x 6 scratch, leading dimension N; on exit rows 1..m hold the
//             kept corners (unscaled), dx, dy, length of segment i and the
//             cross product at corner i.
//  intervals  m entries: base intervals of segment i
//  xtop, ymax, ymin  scaled abscissa of the highest corner, the largest and
//             the smallest scaled corner ordinate
// Every segment receives at least one base interval, so that every segment
// holds a node and its two corners never share a parameter value.
struct PolygonArgs {
  int N = 0;
  int n = 0;
  const double* param = nullptr;
  Mat1<double> table;
  Mat1<double> work;
  std::int32_t* intervals = nullptr;
};

using PolygonExtent = ProfileExtent;

// Base intervals k_i of m segments of lengths L[0..m-1] (all > 0), N >= m in
// all: k_i = trunc(L_i M / S), S the total length, for the first M >= N with
// sum k_i >= N; the excess comes off the (first) longest segment. A segment
// left without an interval then takes one from the segment with the most.
void distribute_intervals(const double* L, int m, int N, std::int32_t* k);

// Solver-pass set-ups: 0 or kPolygonDegenerate. G is the library's grading
// function (the open polygon is shared by both libraries).
int POLYGONPROFILE(ProfileRecords& records, const PolygonArgs& args, PolygonExtent& extent,
                   GradeFunction G = GRADEMESH);
int INCLUSIONPROFILE(ProfileRecords& records, const PolygonArgs& args, PolygonExtent& extent);

// Check-pass set-ups: also run the crossing test (status kPolygonCrossing)
// and, for the included polygon, the orientation test
// (kPolygonCounterClockwise). With build false they stop once the corner data
// are complete and leave the node table unbuilt.
int POLYGONPROFILE2(ProfileRecords& records, bool build, const PolygonArgs& args,
                    PolygonExtent& extent, GradeFunction G = GRADEMESH);
int INCLUSIONPROFILE2(ProfileRecords& records, bool build, const PolygonArgs& args,
                      PolygonExtent& extent);

}  // namespace grating
