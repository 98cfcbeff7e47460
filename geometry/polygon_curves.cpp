// Point evaluation of cornered profiles: find the segment or corner a
// parameter falls on and hand it to the graded segment map.
#include "geometry/polygon_curves.hpp"

#include <algorithm>
#include <cmath>

#include "common/math_constants.hpp"

namespace grating {

namespace {

using math::kTwoPi;
using math::kPi;
// Corner window: a parameter this close to a corner parameter is the corner.
constexpr double kCornerEps = 1e-13;
// Upper end of the parameter range above t(1): 2*pi - 1e-13, as one constant.
constexpr double kUpperSpan = 6.283185307179486;
// Rounding allowed when whole periods are taken off a parameter.
constexpr double kWrapSlack = 1e-6;

using Outputs = GradedPoint;

struct SegmentGeom {
  int index;
  double ta, tb, xa, ya, xb, yb;
  SegmentEnds ends() const { return {ta, tb, xa, ya, xb, yb}; }
};

// The chain of one profile: open (closing segment to the next period) or
// closed, read from the corner table.
class Chain {
 public:
  Chain(const CornerTable& c, bool open) : c_(c), m_(c.count), shift_(open ? kTwoPi : 0.0) {}

  int m() const { return m_; }
  double t(int i) const { return c_.t(i); }

  SegmentGeom segment(int k) const {  // k = 1..m-1
    return {k, c_.t(k), c_.t(k + 1), c_.x(k), c_.y(k), c_.x(k + 1), c_.y(k + 1)};
  }
  SegmentGeom closing() const {  // corner m to corner 1 one period later
    return {m_, c_.t(m_), c_.t(1) + kTwoPi, c_.x(m_), c_.y(m_), c_.x(1) + shift_, c_.y(1)};
  }
  SegmentGeom closing_back() const {  // the same, one period earlier
    return {m_, c_.t(m_) - kTwoPi, c_.t(1), c_.x(m_) - shift_, c_.y(m_), c_.x(1), c_.y(1)};
  }
  SegmentGeom arriving(int j) const { return j == 1 ? closing_back() : segment(j - 1); }
  SegmentGeom leaving(int j) const { return j == m_ ? closing() : segment(j); }

 private:
  const CornerTable& c_;
  int m_;
  double shift_;
};

template <int Order>
std::uint8_t eval_segment(CornerGrading& g, const SegmentGeom& s, double q, double t, Outputs& o,
                          GradeFunction G) {
  std::uint8_t err = kSegmentOk;
  if constexpr (Order == 1) {
    SEGCURVE1(g, s.index, q, s.ends(), t, err, o, G);
  } else {
    SEGCURVE2(g, s.index, q, s.ends(), t, err, o, G);
  }
  return err;
}

// Corner j: the point from the arriving segment, the derivatives averaged
// over both segments.
template <int Order>
std::uint8_t eval_corner(const Chain& ch, CornerGrading& g, int j, double q, Outputs& o,
                         GradeFunction G) {
  const double tj = ch.t(j);
  std::uint8_t err = eval_segment<Order>(g, ch.arriving(j), q, tj, o, G);
  if (err != kSegmentOk) return err;
  Outputs other{};
  err = eval_segment<Order>(g, ch.leaving(j), q, tj, other, G);
  if (err != kSegmentOk) return err;
  o.xd = 0.5 * (o.xd + other.xd);
  o.yd = 0.5 * (o.yd + other.yd);
  if constexpr (Order == 2) {
    o.xdd = 0.5 * (o.xdd + other.xdd);
    o.ydd = 0.5 * (o.ydd + other.ydd);
  }
  return kSegmentOk;
}

// The last corner j with t(j) <= t (1 when t < t(1)); t(1..m) increase.
int corner_below(const Chain& ch, double t) {
  int lo = 1, hi = ch.m();
  if (t < ch.t(1)) return 1;
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    if (ch.t(mid) <= t) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

// Moves t by whole periods into (t(1) - eps, t(1) + 2*pi - eps] and returns
// how many periods were taken off (0 when t already lies in the covered
// range; parameters in the shifted-back closing segment
// [t(m) - 2*pi + eps, t(1) - eps] stay). False for a non-finite t.
bool wrap_parameter(const Chain& ch, double& t, bool keep_back_segment, double& periods) {
  periods = 0.0;
  if (!std::isfinite(t)) return false;
  const double upper = ch.t(1) + kUpperSpan;
  const double lower = keep_back_segment ? ch.t(ch.m()) - kTwoPi + kCornerEps : upper - kTwoPi;
  if (t <= upper && t >= lower) return true;
  periods = std::floor((t - (upper - kTwoPi)) / kTwoPi);
  t -= kTwoPi * periods;
  if (t > upper) {  // rounding at the period end
    t -= kTwoPi;
    periods += 1.0;
  }
  // A parameter so large that whole periods cannot be taken off it exactly
  // enough has no meaningful point.
  return t <= upper && t >= upper - kTwoPi - kWrapSlack;
}

// Cases shared by all evaluators once t lies in the covered range: the
// segment t falls on, else the corner it is within eps of, else (a parameter
// that falls between the windows by rounding) the nearest corner.
template <int Order>
std::uint8_t eval_chain(const Chain& ch, CornerGrading& g, double t, double q, Outputs& o,
                        GradeFunction G) {
  const int m = ch.m();
  if (std::fabs(t - ch.t(1)) <= kCornerEps) return eval_corner<Order>(ch, g, 1, q, o, G);
  if (t <= ch.t(1) - kCornerEps) return eval_segment<Order>(g, ch.closing_back(), q, t, o, G);
  const int i = corner_below(ch, t);
  if (i < m && t >= ch.t(i) + kCornerEps && t <= ch.t(i + 1) - kCornerEps)
    return eval_segment<Order>(g, ch.segment(i), q, t, o, G);
  if (i == m && t >= ch.t(m) + kCornerEps && t <= ch.t(1) + kUpperSpan)
    return eval_segment<Order>(g, ch.closing(), q, t, o, G);
  // Corner window of corner i or i + 1 (t lies below t(1) + 2*pi - eps, so
  // the first corner of the next period is not a candidate).
  const int j = (i < m && ch.t(i + 1) - t < t - ch.t(i)) ? i + 1 : i;
  return eval_corner<Order>(ch, g, j, q, o, G);
}

// A parameter moved by k periods: an open profile repeats itself shifted by
// 2*pi per period, a closed body repeats itself.
template <int Order>
std::uint8_t evaluate(const CornerTable& c, CornerGrading& g, bool open, bool first_corner_below,
                      double t, double q, Outputs& o, GradeFunction G) {
  std::uint8_t err = kSegmentDegenerate;
  double periods = 0.0;
  if (c.count >= 2 && c.count <= kMaxCorners) {
    const Chain ch(c, open);
    if (first_corner_below && t <= ch.t(1) + kCornerEps) {
      err = eval_corner<Order>(ch, g, 1, q, o, G);
    } else if (wrap_parameter(ch, t, !first_corner_below, periods)) {
      err = eval_chain<Order>(ch, g, t, q, o, G);
      if (open) o.x += kTwoPi * periods;
    }
  }
  g.set_error(err);
  return err;
}

}  // namespace

namespace {

// Adds the offset from lo to hi (0 <= lo <= hi <= 2 pi) segment by segment.
bool add_stretch(const Chain& ch, const CornerGrading& g, double q, double lo, double hi, double& dx,
                 double& dy) {
  const int m = ch.m();
  int k = corner_below(ch, lo);
  for (int guard = 0; guard <= m && lo < hi; ++guard, ++k) {
    if (k > m) return false;
    const SegmentGeom s = k < m ? ch.segment(k) : ch.closing();
    const double v = g.cache(s.index);
    if (!(v > 0.0)) return false;
    const double e = std::min(hi, s.tb);
    if (e > lo) {
      const double sx = s.xb - s.xa, sy = s.yb - s.ya;
      const double L = std::sqrt(sx * sx + sy * sy);
      const double T = s.tb - s.ta;
      if (!(L > 0.0) || !(T > 0.0)) return false;
      const double f = graded_advance(q, T, L, g.scale, v, lo - s.ta, e - s.ta, s.tb - lo, s.tb - e, e - lo);
      dx += f * sx;
      dy += f * sy;
    }
    lo = std::max(lo, s.tb);
  }
  return lo >= hi;
}

}  // namespace

bool polygon_offset(const CornerTable& c, const CornerGrading& g, bool open, double q, double t, double tau,
                    double& dx, double& dy) {
  if (g.reset || c.count < 2 || c.count > kMaxCorners || c.t(1) != 0.0) return false;
  if (!(t >= 0.0 && t < kTwoPi && tau >= 0.0 && tau < kTwoPi)) return false;
  const Chain ch(c, open);
  double ox = 0.0, oy = 0.0;
  bool ok;
  double sign = 1.0;
  const double d = t - tau;
  if (d > kPi) {  // from t up across the seam to tau: x(tau) - x(t)
    ok = add_stretch(ch, g, q, t, kTwoPi, ox, oy) && add_stretch(ch, g, q, 0.0, tau, ox, oy);
    sign = -1.0;
  } else if (d < -kPi) {  // from tau up across the seam to t
    ok = add_stretch(ch, g, q, tau, kTwoPi, ox, oy) && add_stretch(ch, g, q, 0.0, t, ox, oy);
  } else if (d >= 0.0) {
    ok = add_stretch(ch, g, q, tau, t, ox, oy);
  } else {
    ok = add_stretch(ch, g, q, t, tau, ox, oy);
    sign = -1.0;
  }
  if (!ok) return false;
  dx = sign * ox;
  dy = sign * oy;
  return true;
}

// The evaluations start from a zero record, so that a failure leaves zeros
// where nothing was computed.
std::uint8_t POLYCURVE1(const CornerTable& c, CornerGrading& g, double t, double q, GradedPoint& out, GradeFunction G,
                        bool first_corner_below) {
  Outputs o{};
  const std::uint8_t err = evaluate<1>(c, g, true, first_corner_below, t, q, o, G);
  out.x = o.x, out.y = o.y, out.xd = o.xd, out.yd = o.yd;
  return err;
}

std::uint8_t POLYCURVE2(const CornerTable& c, CornerGrading& g, double t, double q, GradedPoint& out, GradeFunction G) {
  Outputs o{};
  const std::uint8_t err = evaluate<2>(c, g, true, false, t, q, o, G);
  out = o;
  return err;
}

std::uint8_t CLOSEDCURVE1(const CornerTable& c, CornerGrading& g, double t, double q, GradedPoint& out,
                          GradeFunction G) {
  Outputs o{};
  const std::uint8_t err = evaluate<1>(c, g, false, false, t, q, o, G);
  out.x = o.x, out.y = o.y, out.xd = o.xd, out.yd = o.yd;
  return err;
}

std::uint8_t CLOSEDCURVE2(const CornerTable& c, CornerGrading& g, double t, double q, GradedPoint& out,
                          GradeFunction G) {
  Outputs o{};
  const std::uint8_t err = evaluate<2>(c, g, false, false, t, q, o, G);
  out = o;
  return err;
}

}  // namespace grating
