// Near-singular quadrature of the spline discretisation: for one collocation
// node t_j, a composite Gauss rule over the period whose panels are the mesh
// intervals [L h, (L+1) h], h = 2 pi / N, with Gauss orders that rise toward
// t_j and a geometric subdivision of the two intervals that touch t_j.
//
// The rule has two weight columns. Column 1 (wV) integrates the two touching
// intervals with the graded sub-panels and is meant for kernels with a
// logarithmic singularity at t_j; column 2 (wD) integrates them with one plain
// panel each and is meant for kernels that stay bounded. On every other
// interval both columns share one panel, so each column covers the period
// exactly once. Weights carry the factor 1/(2 pi): a column sums to 1.
// Column 1 integrates log |t - t_j| times a smooth function well beyond the
// rule's h^4: each graded sub-panel takes at least the Gauss order that
// keeps its share of the logarithm's error below h^6, and on an ungraded
// mesh the last one, which ends at t_j, takes a 5-point rule exact for
// polynomials and polynomials times the logarithm.
//
// ADDGAUSSPANEL and ADDGAUSSPANELP are the panel appends; the near-corner
// rule and the second library build their rules from the same scheme.
//
// All of this runs on the caller's thread, in the serial part of a fill; the
// rule it leaves is then only read by the fill's parallel loops.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/array_view.hpp"
#include "common/gauss_tables.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating {

// NEARQUAD: already the first step of the coarsest rule leaves the curve
// point within the tolerance: the profile is graded too strongly near t_j.
// The solver lowers the grading and repeats the interface.
constexpr int kNearQuadRegrade = -2;
// NEARQUAD: the rule needs more entries than the arrays hold (reported by the
// solver as 220).
constexpr int kNearQuadCapacity = -20;

// The points of one collocation node's rule: four parallel arrays owned by
// the caller (the fills carve them out of their work storage), read with
// 1-based indices, each of `capacity` entries. Entries 1..count are valid
// after a successful build.
struct NearRule {
  Vec1<double> tau;           // node parameter in [0, 2 pi]
  Vec1<double> wV;            // weight of column 1 (graded touching intervals)
  Vec1<std::int32_t> panel;   // mesh interval L (0..N-1) holding the node
  Vec1<double> wD;            // weight of column 2 (plain touching intervals)
  int capacity = 0;

  NearRule() = default;
  NearRule(int M, double* tau_, double* wV_, std::int32_t* panel_, double* wD_)
      : tau(tau_, M), wV(wV_, M), panel(panel_, M), wD(wD_, M), capacity(M) {}
};

// Which weight columns a panel feeds; the other column receives 0.
enum NearMode : int {
  kModeGraded = 1,  // graded sub-panels of the touching intervals: wV only
  kModePlain = 2,   // the plain panel over a touching interval: wD only
  kModeShared = 3,  // every other interval: both columns
};

// The base order s of the panels outside every window.
constexpr int kNearBaseOrder = 2;

// Panels first..last get Gauss orders that rise along the window when p <= q
// and fall when p > q. The empty window (N, N-1, 0, 0) lies above every panel.
struct PanelWindow {
  int first = 0, last = -1, p = 0, q = 0;
};

// The three windows of one node, consumed in order as the panel number
// grows; `phase` (1..3) names the current one.
struct PanelWindows {
  std::array<PanelWindow, 3> win{};
  int phase = 1;
  PanelWindow& current() { return win[static_cast<std::size_t>(phase - 1)]; }
};

// The curve a near-singular rule is built on: the corner count and the
// exponent of corner 1 of its mesh (they choose orders and tolerance; the
// exponent is handed to the evaluator), and its point evaluator. Each
// library passes its own evaluator: ostrelin's dispatcher on its profile
// records, quelmara's on one of its profile slots. The evaluator must be a
// pure read of the curve: the rule builders call it from the serial part of
// a fill only, but the same curve is evaluated in parallel afterwards.
class NearCurve {
 public:
  NearCurve(int corner_count, double q1) : corner_count_(corner_count), q1_(q1) {}
  int corner_count() const { return corner_count_; }
  double q1() const { return q1_; }
  // Point (x, y) and derivatives at t; t may be moved by whole periods and
  // written back. x and y keep their values when nothing is written.
  virtual void point(double& t, double q, double& x, double& y, double& xd, double& yd) const = 0;
  // The offset of the points at t and tau (both in [0, 2 pi)) along the
  // shorter way round, from their parameters without the cancellation of
  // two rounded points, where the curve knows it in closed form (straight
  // graded segments, PROFOFFSET); false where it does not. Pure, like
  // point().
  virtual bool offset(double /*t*/, double /*tau*/, double /*q*/, double& /*dx*/, double& /*dy*/) const {
    return false;
  }

 protected:
  ~NearCurve() = default;

 private:
  int corner_count_;
  double q1_;
};

// The profile in `rec` through PROFCURVE (spline: the module's curve).
class ProfileNearCurve final : public NearCurve {
 public:
  ProfileNearCurve(ProfileRecords& rec, const SplineCurve& spline)
      : NearCurve(rec.corners.count, rec.corners.refinement(1)), rec_(rec), spline_(spline) {}
  void point(double& t, double q, double& x, double& y, double& xd, double& yd) const override;
  bool offset(double t, double tau, double q, double& dx, double& dy) const override;

 private:
  ProfileRecords& rec_;
  const SplineCurve& spline_;
};

// The order parameter w of an N-interval mesh (2..20; the rule's touching
// intervals get w - 1 points): a table in N, finer on graded profiles and
// two steps finer again for exponents q1 > 2, and never so fine that the
// order window 2(w - 2) would exceed the period.
int near_order_parameter(int N, bool graded, double q1);

// The curve-distance test of node j: finds how many shrinkings of the first
// step h x1(w) by 0.2 (x1(w) the smallest node of the w-point rule) bring
// the curve points t_j +- step within the tolerance (1e-7 ungraded,
// graded_step_tolerance graded) of the point at t_j. Where the curve gives
// the offsets from the parameters (NearCurve::offset), a graded step counts
// as long as it is resolved (intrinsic_step_resolved): the kernels of the
// corner windows take those offsets, not the difference of the points. On entry w is the
// order parameter; when already its first step is within the tolerance, w
// is lowered until it is not. On success returns true with w (possibly
// lowered) and the graded level count i (0..5 ungraded, 0..12 graded).
// Returns false when even w = 2 gives a first step within the tolerance.
// The curve is read with exponent q1; an evaluation that writes nothing (a
// kind without evaluator, a failing segment) reads as a point that did not
// move.
bool near_level_count(const NearCurve& curve, int N, int j, double q1, bool graded, int& w, int& i);

// The order windows of node j (1..N) for the order parameter w; requires
// 2 (w - 2) <= N.
PanelWindows near_windows(int N, int j, int w);

// The Gauss order of panel L: s before the current window, the window's
// order inside it (lowered by the level e of a graded sub-panel), s beyond
// the last window. Advances the phase past windows that lie below L, so
// panels must come in non-decreasing order.
int near_panel_order(PanelWindows& windows, int L, int s, int e);

// Appends the n-point Gauss rule of panel [a, a + d] at position pos of the
// rule, storing panel number L and weights f w_k by `mode`, and advances pos
// by n. Entries beyond the rule's capacity are counted but not stored.
// Requires gauss tables filled and 1 <= n <= 20.
void append_gauss_panel(const GaussTables& gauss, int mode, int L, double a, int n, double d,
                        double f, int& pos, const NearRule& rule);

// ADDGAUSSPANEL: appends panel L = [a, a + d] with the order that the
// windows give it (base order s, level e of a graded sub-panel, 0 for a
// whole panel) and weight factor f (d / 2 pi); a is advanced by d.
void ADDGAUSSPANEL(int mode, int L, double& a, int s, const GaussTables& gauss,
                   PanelWindows& windows, double d, double f, int e, int& pos,
                   const NearRule& rule);

// ADDGAUSSPANELP: appends the n-point rule on panel L = [a, a + d], a panel
// that may lie one period outside [0, 2 pi): its nodes are formed from the
// start wrapped once into the period (a < -2e-15 gains 2 pi, a >= 2 pi -
// 2e-15 loses it). a returns as the unwrapped a + d.
void ADDGAUSSPANELP(int mode, int L, double& a, int n, const GaussTables& gauss, double d,
                    double f, int& pos, const NearRule& rule);

// NEARQUAD: the rule of collocation node j (1..N, N >= 2) over the whole
// period, for `curve` (its corner count and the exponent of corner 1 choose
// the orders and the tolerance). On return `count` is the
// number of entries the rule needs. Returns 0; kNearQuadRegrade (nothing
// written, count unchanged); kNearQuadCapacity (count > rule.capacity; no
// entry was stored beyond the capacity). Fills the gauss tables if no one
// has.
int NEARQUAD(const NearCurve& curve, int N, int j, const NearRule& rule, int& count);
// The same on the profile in `rec`.
int NEARQUAD(ProfileRecords& rec, const SplineCurve& spline, int N, int j, const NearRule& rule,
             int& count);
// The same on ostrelin's process-wide profile records and spline module.
int NEARQUAD(int N, int j, const NearRule& rule, int& count);

}  // namespace grating
