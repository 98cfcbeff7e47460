// Profiles of every kind set up through their own solver-pass set-ups, for
// the tests of the curve dispatcher and of corner regrading.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/array_view.hpp"
#include "common/fortran_format.hpp"
#include "common/units.hpp"
#include "geometry/analytic_bodies.hpp"
#include "geometry/analytic_open.hpp"
#include "geometry/fourier_profile.hpp"
#include "geometry/polygon_profiles.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"
#include "geometry/spline_profile.hpp"

namespace grating::testing {

constexpr double kFixturePi = 3.141592653589793238462643383279502884;

// One set-up profile: its records, its spline module and its n-row table.
struct SetUpProfile {
  std::unique_ptr<ProfileRecords> rec = std::make_unique<ProfileRecords>();
  std::unique_ptr<SplineCurve> spline = std::make_unique<SplineCurve>();
  int N = 0, n = 0;
  std::vector<double> table;
  int status = 99;

  SetUpProfile(int N_, int n_) : N(N_), n(n_), table(static_cast<std::size_t>(n_) * kNodeColumns) {}
  Mat1<double> view() { return Mat1<double>(table.data(), n, kNodeColumns); }
  double T(int j, int col) const { return table[static_cast<std::size_t>((col - 1) * n + (j - 1))]; }
  CornerTable& c() { return rec->corners; }
};

// Polygon (kind 4, open; kind 14, closed) from corners in periods.
inline SetUpProfile polygon(bool closed, const std::vector<double>& x, const std::vector<double>& y,
                            int N, int n, double q, double shift = 0.0) {
  SetUpProfile p(N, n);
  const int m = static_cast<int>(x.size());
  p.c().count = m;
  for (int i = 0; i < m; ++i) {
    p.table[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
    p.table[static_cast<std::size_t>(m + i)] = y[static_cast<std::size_t>(i)];
  }
  const double param[4] = {0, 0, q, shift};
  std::vector<double> work(static_cast<std::size_t>(N) * 6);
  std::vector<std::int32_t> intervals(static_cast<std::size_t>(m) + 1);
  PolygonArgs args{N, n, param, p.view(), Mat1<double>(work.data(), N, 6), intervals.data()};
  PolygonExtent e;
  p.status = closed ? INCLUSIONPROFILE(*p.rec, args, e) : POLYGONPROFILE(*p.rec, args, e);
  return p;
}

// An open polygon with a tall, narrow tooth.
inline SetUpProfile open_polygon(int N, int n, double q) {
  return polygon(false, {0.0, 0.3, 0.45, 0.6}, {0.0, 0.1, 0.5, 0.1}, N, n, q, 0.05);
}
// A clockwise included quadrilateral.
inline SetUpProfile closed_polygon(int N, int n, double q) {
  return polygon(true, {0.2, 0.3, 0.7, 0.6}, {0.2, 0.5, 0.45, 0.15}, N, n, q);
}

// Spline profile from nodes in periods; marks: corner nodes (node 1 and n
// marked: the seam is a corner).
inline SetUpProfile spline(int kind, const std::vector<double>& x, const std::vector<double>& y,
                           std::vector<int> marks, int N, int n, double q, double shift = 0.0) {
  SetUpProfile p(N, n);
  const int nodes = static_cast<int>(x.size());
  p.c().kind = kind;
  p.c().count = 0;
  for (int j = 0; j < nodes - 1; ++j) p.c().count += marks[static_cast<std::size_t>(j)];
  for (int j = 0; j < nodes; ++j) {
    p.table[static_cast<std::size_t>(j)] = x[static_cast<std::size_t>(j)];
    p.table[static_cast<std::size_t>(nodes + j)] = y[static_cast<std::size_t>(j)];
  }
  const double par[4] = {static_cast<double>(nodes), q, q, shift};
  double xext[2];
  ProfileExtent extent;
  p.status = SPLINEPROFILE(*p.spline, p.c(), p.rec->grading, N, n, par, nodes, p.table.data(), xext,
                           marks.data(), extent);
  return p;
}

// An open spline with corners at the seam and at an apex.
inline SetUpProfile open_spline(int N, int n, double q) {
  return spline(kKindSpline, {0, 0.1, 0.3, 0.45, 0.6, 0.8, 0.9, 1.0}, {0, 0.05, 0.1, 0.3, 0.12, 0.08, 0.03, 0},
                {1, 0, 0, 1, 0, 0, 0, 1}, N, n, q, 0.02);
}
// A clockwise included spline body, a rounded triangle with corners at its
// first node and at its lowest node.
inline SetUpProfile closed_spline(int N, int n, double q) {
  return spline(kKindIncludedSpline, {0.5, 0.6, 0.62, 0.5, 0.38, 0.4, 0.5}, {0.5, 0.42, 0.3, 0.2, 0.3, 0.42, 0.5},
                {1, 0, 0, 1, 0, 0, 1}, N, n, q);
}

inline SetUpProfile sinusoid(int n) {
  SetUpProfile p(n, n);
  const double param[2] = {0.3, 0.1};
  double xtop, ymax, ymin;
  SINPROFILE(*p.rec, n, param, p.view(), xtop, ymax, ymin);
  p.status = 0;
  return p;
}

inline SetUpProfile lamellar(int N, int n, double q) {
  SetUpProfile p(N, n);
  const double param[4] = {0.3, 0.4, q, 0.1};
  double xtop, ymax, ymin;
  p.status = LAMELLARPROFILE(*p.rec, N, n, param, p.view(), xtop, ymax, ymin);
  return p;
}

inline SetUpProfile triangle(int N, int n, double q) {
  SetUpProfile p(N, n);
  const double param[4] = {0.25, 0.3, q, 0.0};
  double xtop, ymax, ymin;
  p.status = TRIPROFILE(p.c(), p.rec->grading, N, n, param, p.view(), xtop, ymax, ymin);
  return p;
}

inline SetUpProfile ellipse(int n, double a1, double a2) {
  SetUpProfile p(n, n);
  const double param[4] = {a1, a2, 30.0, 0.1};
  double xtop, ymax, ymin;
  ELLIPSEPROFILE(*p.rec, n, param, p.view(), xtop, ymax, ymin, p.status);
  return p;
}

inline SetUpProfile rectangle(int N, int n, double q) {
  SetUpProfile p(N, n);
  const double param[4] = {0.2, 0.3, q, 0.0};
  double xtop, ymax, ymin;
  p.status = RECPROFILE(*p.rec, N, n, param, p.view(), xtop, ymax, ymin);
  return p;
}

// A Fourier profile read back from coefficient records on a scratch unit.
inline SetUpProfile fourier(int n) {
  constexpr int kUnit = 15;
  SetUpProfile p(n, n);
  EXPECT_EQ(units().open(kUnit, "", OpenStatus::Scratch), 0);
  units().write_record(kUnit, fmt::Record().X(3).A("C").I(1, 4).F(0.15, 24, 16).str());
  units().write_record(kUnit, fmt::Record().X(3).A("S").I(2, 4).F(-0.04, 24, 16).str());
  units().write_record(kUnit, fmt::Record().X(3).A("C").I(5, 4).F(0.01, 24, 16).str());
  units().rewind(kUnit);
  const double param[4] = {3, 0.2, 0, 0};
  FOURIERPROFILE(*p.rec, kUnit, n, param, p.view(), p.status);
  units().close(kUnit);
  return p;
}

}  // namespace grating::testing
