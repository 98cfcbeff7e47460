// Fourier profiles: the check-pass reader READFOURIER, the solver-pass set-up
// FOURIERPROFILE with its parallel node loop, and the evaluator FOURIEREVAL.
#include "geometry/fourier_profile.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "common/array_helpers.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "geometry/analytic_common.hpp"

namespace grating {

using analytic::kTwoPi;

namespace {

using Term = FourierTerms::Term;

// Width of an input line of the structure readers.
constexpr int kLineWidth = 150;

// y, y', y'' of the series of K terms at t.
inline void sum_series(const Term* terms, int K, double t, double& y, double& yd, double& ydd) {
  y = 0.0;
  yd = 0.0;
  ydd = 0.0;
  for (int l = 0; l < K; ++l) {
    const double m = terms[l].order;
    const double a = terms[l].coef;
    const double c = std::cos(m * t);
    const double s = std::sin(m * t);
    if (terms[l].type == 'C') {
      y += a * c;
      yd -= m * a * s;
      ydd -= m * m * a * c;
    } else {
      y += a * s;
      yd += m * a * c;
      ydd -= m * m * a * s;
    }
  }
}

// Row j of the node table at t (x' = 1, x'' = 0).
inline void write_fourier_row(Mat1<double> table, std::ptrdiff_t j, double x0, double t, double y,
                              double yd, double ydd) {
  const double d = 1.0 + yd * yd;
  table(j, kColX) = x0 + t;
  table(j, kColY) = y;
  table(j, kColDX) = 1.0;
  table(j, kColDY) = yd;
  table(j, kColCurvature) = ydd / d;
  table(j, kColLogSpeed) = std::log(d);
  table(j, kColStretch) = yd * ydd / d;
}

void report(int& status, int code, const char* message) {
  units().write_record(unit_table().console.load(), message);
  WRITELOG(message);
  status = code;
}

// The outcome of one coefficient line of the check pass.
enum class LineKind { Comment, Cosine, Sine, Bad };

// Classifies the line by the first character of its first word and, for a
// coefficient line, reads the order and the value list-directed from the
// columns behind that word.
LineKind parse_coefficient_line(const std::string& raw, int& k, double& v) {
  const std::string line = fixed_width(raw, kLineWidth);
  int first = 0, last = 0;
  NEXTWORD(line.data(), kLineWidth, first, last);
  if (first > kLineWidth) return LineKind::Bad;  // a blank line is no coefficient line
  const char c = line[static_cast<std::size_t>(first - 1)];
  if (c == '#') return LineKind::Comment;
  if (c != 'C' && c != 'c' && c != 'S' && c != 's') return LineKind::Bad;
  ListReader reader(std::string_view(line).substr(static_cast<std::size_t>(last)));
  if (reader.read(k) != ReadStatus::Ok || reader.read(v) != ReadStatus::Ok) return LineKind::Bad;
  return (c == 'C' || c == 'c') ? LineKind::Cosine : LineKind::Sine;
}

// Reads one record "3X, A1, I4, F24.16"; false when it is not one.
bool parse_coefficient_record(const std::string& raw, Term& term) {
  const std::string rec = fixed_width(raw, 32);
  auto trimmed = [&](std::size_t pos, std::size_t len) {
    std::string_view f = std::string_view(rec).substr(pos, len);
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
    return f;
  };
  if (!std::isalpha(static_cast<unsigned char>(rec[3]))) return false;
  int order = 0;
  double coef = 0.0;
  if (!parse_int(trimmed(4, 4), order) || !parse_real(trimmed(8, 24), coef)) return false;
  term.type = rec[3];
  term.order = order;
  term.coef = coef;
  return true;
}

}  // namespace

void READFOURIER(ProfileRecords& rec, int n, int N, double* param, Mat1<double> table,
                 double& xtop, double& ymax, double& ymin, double* cosc, double* sinc,
                 int& status) {
  rec.corners.count = 0;
  rec.corners.kind = kKindFourier;
  ymax = -1000.0;
  ymin = 1000.0;
  status = 0;
  const double x0 = kTwoPi * param[1];
  int K = analytic::trunc_or(param[0], 0);
  int accepted = 0;
  int oc = -1, os = 0;

  SETNULL(N, cosc);
  SETNULL(N + 1, sinc);

  const int in = unit_table().input.load();
  std::string raw;
  for (;;) {
    if (units().read_record(in, raw) != 0) {
      report(status, kFourierInputEnded, "Error fourier profile data");
      return;
    }
    int k = 0;
    double v = 0.0;
    const LineKind kind = parse_coefficient_line(raw, k, v);
    if (kind == LineKind::Comment) continue;
    if (kind == LineKind::Bad) {
      report(status, kFourierBadLine, "Error reading coefficients");
      return;
    }
    const bool cosine = kind == LineKind::Cosine;
    if (cosine && k == 0) {
      // The constant term is not part of a profile around its own zero level.
      --K;
      if (accepted >= K) break;
      continue;
    }
    if (k < 1 || k > N) continue;  // orders outside 1..N are ignored silently
    double& slot = cosine ? cosc[k - 1] : sinc[k - 1];
    if (slot == 0.0) {
      slot = v;
      if (cosine) oc = std::max(oc, k);
      else os = std::max(os, k);
      ++accepted;
      // The term list holds at most 64 terms.
      if (accepted >= K || accepted > FourierTerms::kCapacity - 1) break;
    } else {
      --K;  // a repeated order: dropped, one term less expected
      if (accepted >= K) break;
    }
  }

  // Gather the nonzero coefficients in the order of the geometry-scratch
  // records (cosines by increasing order, then sines), so that the solver
  // pass sums the same terms in the same order. A coefficient given as 0 was
  // accepted above but adds nothing and gets no record, so the count handed
  // back is the count of nonzero coefficients: the solver pass then reads
  // exactly the records written, never the layer record behind them.
  std::array<Term, FourierTerms::kCapacity> terms;
  int K2 = 0;
  for (int m = 1; m <= oc; ++m)
    if (cosc[m - 1] != 0.0) terms[static_cast<std::size_t>(K2++)] = {'C', m, cosc[m - 1]};
  for (int m = 1; m <= os; ++m)
    if (sinc[m - 1] != 0.0) terms[static_cast<std::size_t>(K2++)] = {'S', m, sinc[m - 1]};
  param[0] = K2;
  param[2] = oc;
  param[3] = os;

  // xtop is measured from the shift; heights from the profile's zero level.
  for (int j = 1; j <= n; ++j) {
    const double t = node_parameter(j, n);
    double y, yd, ydd;
    sum_series(terms.data(), K2, t, y, yd, ydd);
    write_fourier_row(table, j, x0, t, y, yd, ydd);
    if (y > ymax) {
      ymax = y;
      xtop = t;
    }
    ymin = std::min(ymin, y);
  }
}

void FOURIERPROFILE(ProfileRecords& rec, int unit, int n, const double* param,
                    Mat1<double> table, int& status) {
  status = 0;
  const double x0 = kTwoPi * param[1];
  rec.shape(2) = x0;
  rec.corners.count = 0;
  rec.corners.kind = kKindFourier;
  FourierTerms& ft = rec.fourier;
  ft.count = 0;
  rec.shape(1) = 0.0;

  const int K = analytic::trunc_or(param[0], -1);
  if (K < 0 || K > FourierTerms::kCapacity) {
    status = kFourierBadLine;
    return;
  }
  std::string raw;
  for (int l = 1; l <= K; ++l) {
    if (units().read_record(unit, raw) != 0 || !parse_coefficient_record(raw, ft(l))) {
      status = kFourierBadLine;
      return;
    }
    ft.count = l;
    rec.shape(1) = l;
  }

  if (n < 1) return;
  const Term* terms = ft.terms.data();
  const double step = kTwoPi / static_cast<double>(n);
#pragma omp parallel for schedule(static) default(none) shared(table, terms, K, n, x0, step)
  for (int j = 1; j <= n; ++j) {
    const double t = static_cast<double>(j - 1) * step;
    double y, yd, ydd;
    sum_series(terms, K, t, y, yd, ydd);
    write_fourier_row(table, j, x0, t, y, yd, ydd);
  }
}

void FOURIEREVAL(const ProfileRecords& rec, double t, double& x, double& y, double& xd,
                 double& yd) {
  // Never more terms than were loaded, whatever shape(1) says.
  const int K = std::clamp(analytic::trunc_or(rec.shape(1), 0), 0, rec.fourier.count);
  x = rec.shape(2) + t;
  xd = 1.0;
  double ydd;
  sum_series(rec.fourier.terms.data(), K, t, y, yd, ydd);
}

void FOURIEREVAL(double t, double& x, double& y, double& xd, double& yd) {
  FOURIEREVAL(profile_records(), t, x, y, xd, yd);
}

}  // namespace grating
