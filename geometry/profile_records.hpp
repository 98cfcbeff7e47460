// The records that describe the profile being handled: its kind code, the
// corner table, the grading state of cornered kinds, the shape parameters of
// analytic kinds, and the node table a set-up fills.
//
// ostrelin keeps one process-wide set of these (profile_records()); quelmara
// keeps its own slots of the same types. Routines that both libraries share
// therefore take the records as parameters and never reach for the global.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/array_view.hpp"
#include "common/math_constants.hpp"

namespace grating {

// Profile kind codes. 11 and above are closed included bodies; 9, 10, 15, 19
// and 20 are not used.
enum ProfileKindCode : std::int32_t {
  kKindPlane = 0,
  kKindSinusoidal = 1,
  kKindLamellar = 2,
  kKindTriangular = 3,
  kKindPolygonal = 4,
  kKindFourier = 5,
  kKindSpline = 6,
  kKindNodeFile = 7,
  kKindNodeMemory = 8,
  kKindEllipse = 11,
  kKindCircle = 12,
  kKindRectangle = 13,
  kKindIncludedPolygon = 14,
  kKindIncludedSpline = 16,
  kKindIncludedNodeFile = 17,
  kKindIncludedNodeMemory = 18,
  kKindTwoCircles = 21,
};

constexpr bool is_included_body(std::int32_t kind) { return kind >= 11; }

// The kinds for which a corner list is accepted (and which may carry corners).
constexpr bool kind_accepts_corners(std::int32_t kind) {
  return kind == kKindLamellar || kind == kKindTriangular || kind == kKindPolygonal ||
         kind == kKindSpline || kind == kKindRectangle || kind == kKindIncludedPolygon ||
         kind == kKindIncludedSpline;
}

// Corner capacity of the library: at most this many corners per profile.
constexpr int kMaxCorners = 8096;
// The corner parameters hold one entry more: the set-ups close the last
// segment with t(m+1) = 2*pi, so a profile with kMaxCorners corners needs
// kMaxCorners + 1 parameter slots.
constexpr int kMaxCornerParams = kMaxCorners + 1;

// An owned array of fixed length read with 1-based indices, a(1) first.
// Heap-backed so that records can live on the stack of a test or a helper.
template <class T>
class Array1 {
 public:
  explicit Array1(std::ptrdiff_t n) : v_(static_cast<std::size_t>(n), T{}) {}
  T& operator()(std::ptrdiff_t i) { return v_[static_cast<std::size_t>(i - 1)]; }
  const T& operator()(std::ptrdiff_t i) const { return v_[static_cast<std::size_t>(i - 1)]; }
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(v_.size()); }
  Vec1<T> view() { return Vec1<T>(v_.data(), size()); }
  void fill(const T& value) { v_.assign(v_.size(), value); }

 private:
  std::vector<T> v_;
};

// The corners of the profile being handled (coordinates scaled so that the
// period is 2*pi). Per-corner arrays are 1-based; t has one slot more.
struct CornerTable {
  std::int32_t count = 0;  // corners m; 0 for smooth kinds
  std::int32_t kind = 0;   // ProfileKindCode
  Array1<double> x{kMaxCorners};
  Array1<double> y{kMaxCorners};
  Array1<double> t{kMaxCornerParams};  // t(1) = 0 < t(2) < ... ; t(m+1) = 2*pi for polygons
  Array1<std::int32_t> node{kMaxCorners};  // node-table row at corner i; node(1) = 1
  Array1<double> term{kMaxCorners};        // signed turning angle / pi, > 0 for a left turn
  Array1<double> refinement{kMaxCorners};  // grading exponent q >= 1 of corner i
};

// Grading state of a cornered profile.
//
// `error` is written by every cornered evaluation, also inside the parallel
// matrix fills, so it is atomic (relaxed: it carries no ordering, only the
// last outcome). The evaluators also hand the outcome back per call, which
// is what a parallel caller should look at.
struct CornerGrading {
  static constexpr std::uint8_t kFailed = 255;

  double c1 = 0.0;      // G(1, q) of the profile's exponent
  double c2 = 0.0;      // J(1) = 128/315
  double scale = 10.0;  // grading scale; halved by a failing segment evaluation
  Array1<double> cache{kMaxCorners};  // blend factor v of segment i; <= 0: not yet computed
  std::atomic<std::uint8_t> error{0};  // 0 success, 255 failure of the last segment evaluation
  bool reset = false;  // true: the next segment evaluation clears `cache` first

  CornerGrading() = default;
  CornerGrading(const CornerGrading& o)
      : c1(o.c1), c2(o.c2), scale(o.scale), cache(o.cache),
        error(o.error.load(std::memory_order_relaxed)), reset(o.reset) {}
  CornerGrading& operator=(const CornerGrading& o) {
    c1 = o.c1;
    c2 = o.c2;
    scale = o.scale;
    cache = o.cache;
    error.store(o.error.load(std::memory_order_relaxed), std::memory_order_relaxed);
    reset = o.reset;
    return *this;
  }

  std::uint8_t last_error() const { return error.load(std::memory_order_relaxed); }
  void set_error(std::uint8_t e) { error.store(e, std::memory_order_relaxed); }
};

// What a profile set-up reports of its extent: the abscissa of the highest
// point, the highest and the lowest ordinate.
struct ProfileExtent {
  double xtop = 0.0;
  double ymax = 0.0;
  double ymin = 0.0;
};

// Parameters of the analytic kinds, shape(1..4); which slot holds what is
// told by each kind's set-up.
struct ProfileShape {
  std::array<double, 4> values{};
  double& operator()(int i) { return values[static_cast<std::size_t>(i - 1)]; }
  double operator()(int i) const { return values[static_cast<std::size_t>(i - 1)]; }
};

// The terms of the Fourier profile set up last (at most 64): per term its
// type letter ('C' a cosine term, any other letter a sine term), its order
// and its coefficient; entries 1..count are valid.
struct FourierTerms {
  static constexpr int kCapacity = 64;
  struct Term {
    char type = 'C';
    std::int32_t order = 0;
    double coef = 0.0;
  };
  std::int32_t count = 0;
  std::array<Term, kCapacity> terms{};
  Term& operator()(int l) { return terms[static_cast<std::size_t>(l - 1)]; }
  const Term& operator()(int l) const { return terms[static_cast<std::size_t>(l - 1)]; }
};

// Columns of a node table.
enum NodeColumn : int {
  kColX = 1,          // x(t_j)
  kColY = 2,          // y(t_j)
  kColDX = 3,         // x'(t_j)
  kColDY = 4,         // y'(t_j)
  kColCurvature = 5,  // (x'y'' - x''y') / (x'^2 + y'^2)
  kColLogSpeed = 6,   // log(x'^2 + y'^2)
  kColStretch = 7,    // (x'x'' + y'y'') / (x'^2 + y'^2)
};
constexpr int kNodeColumns = 7;

// Read-only view of the collocation nodes of a node table (LD rows, 7
// columns, column-major): collocation node j is row (j-1)*ND+1.
struct NodeView {
  const double* table = nullptr;
  int LD = 0;  // rows of the table (its leading dimension)
  int ND = 1;  // table rows per collocation node
  double at(int j, int col) const {
    return table[static_cast<std::int64_t>(j - 1) * ND + static_cast<std::int64_t>(col - 1) * LD];
  }
  double x(int j) const { return at(j, kColX); }
  double y(int j) const { return at(j, kColY); }
  double xp(int j) const { return at(j, kColDX); }
  double yp(int j) const { return at(j, kColDY); }
  double curvature(int j) const { return at(j, kColCurvature); }
  double logSpeed2(int j) const { return at(j, kColLogSpeed); }
  double stretch(int j) const { return at(j, kColStretch); }
};

// Below this squared speed the log and stretch columns are written as 0.
constexpr double kNodeSpeedFloor = 1e-25;

// n nodes by 7 columns, column-major with leading dimension n; row j at
// t_j = (j-1)*(2*pi/n). Routines take the caller's array as a Mat1 view.
struct ProfileNodeTable {
  explicit ProfileNodeTable(std::ptrdiff_t nodes)
      : n(nodes), data(static_cast<std::size_t>(nodes * kNodeColumns), 0.0) {}
  std::ptrdiff_t n;
  std::vector<double> data;
  double& operator()(std::ptrdiff_t j, int col) { return data[static_cast<std::size_t>((col - 1) * n + (j - 1))]; }
  double operator()(std::ptrdiff_t j, int col) const {
    return data[static_cast<std::size_t>((col - 1) * n + (j - 1))];
  }
  Mat1<double> view() { return Mat1<double>(data.data(), n, kNodeColumns); }
};

// Parameter of node j (1-based) of an n-node table, (j-1) * (2*pi/n), formed
// in this order everywhere so that every routine gets the same bits.
inline double node_parameter(std::ptrdiff_t j, std::ptrdiff_t n) {
  using math::kTwoPi;
  return static_cast<double>(j - 1) * (kTwoPi / static_cast<double>(n));
}

// The profile being handled in ostrelin.
struct ProfileRecords {
  CornerTable corners;   // carries the kind code
  CornerGrading grading;
  ProfileShape shape;
  FourierTerms fourier;  // the series of a Fourier profile
};

// ostrelin's process-wide profile records. Written by the serial set-ups,
// read by the evaluators during the fills.
ProfileRecords& profile_records();

}  // namespace grating
