// Sweep readers and the interval check of a sweep.
#include "input/sweeps.hpp"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/library.hpp"
#include "common/list_read.hpp"
#include "common/status_codes.hpp"

namespace grating {

namespace {

bool is_blank(char c) { return c == ' '; }

// 0-based index of the first non-blank character at or after `from`, or
// line.size() when there is none.
std::size_t skip_blanks(std::string_view line, std::size_t from) {
  while (from < line.size() && is_blank(line[from])) ++from;
  return from;
}

// 0-based index of the first `c` at or after `from`, or npos.
std::size_t find_char(std::string_view line, char c, std::size_t from) {
  return from >= line.size() ? std::string_view::npos : line.find(c, from);
}

int status_of(ReadStatus s) { return s == ReadStatus::End ? 1 : -1; }

// The coupled library stops a list whose count is 0 (its frame sizes the
// sweep arrays from the count).
bool zero_count_refused() { return std::string_view(library().name) == "quelmara"; }

// Reads the count that follows the list letter at index a. Returns the
// status; on success n is set and `values_from` is the index of the first
// non-blank character after the count's digits.
int read_list_count(std::string_view line, std::size_t a, std::size_t m, int& n,
                    std::size_t& values_from) {
  if (a + 1 >= line.size() || is_blank(line[a + 1])) return 1;
  ListReader r(line.substr(a + 1, m > a + 1 ? m - a - 1 : 0));
  ReadStatus s = r.read(n);
  if (s != ReadStatus::Ok) return status_of(s);
  std::size_t k = a + 1;
  if (k < line.size() && (line[k] == '+' || line[k] == '-')) ++k;
  while (k < line.size() && std::isdigit(static_cast<unsigned char>(line[k]))) ++k;
  values_from = skip_blanks(line, k);
  return 0;
}

// The echo length of a successfully read sweep line: the column (1-based) of
// the blank that starts the `wanted`-th blank-to-word change up to column m
// (1-based), or `fallback` when there are fewer.
int echo_length(std::string_view line, std::size_t m1, int wanted, int fallback) {
  int seen = 0;
  for (std::size_t c = 0; c + 1 < line.size() && c + 2 <= m1; ++c) {
    if (is_blank(line[c]) && !is_blank(line[c + 1]) && ++seen == wanted)
      return static_cast<int>(c) + 1;
  }
  return fallback;
}

}  // namespace

int sweep_list_count(double first) {
  return static_cast<int>(std::trunc(first - kSweepListMark + 1e-5));
}

int sweep_size(const SweepArray& a) {
  if (a.empty()) return 0;
  int n = sweep_list_count(a[0]);
  if (n > 0) return n;
  if (a.size() < 3 || a[2] == 0) return 1;
  // 1e-4 absorbs the rounding of a step that CHECKSWEEP made divide evenly.
  const double k = std::trunc((a[1] - a[0]) / a[2] + 1e-4);
  if (!(k >= 0)) return 1;
  return k >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                              : static_cast<int>(k) + 1;
}

void READSWEEP(std::string_view line, SweepArray& a, int& pos, int& status) {
  status = 0;
  a.assign(3, 0.0);
  std::size_t a0 = skip_blanks(line, 0);
  pos = static_cast<int>(a0) + 1;
  if (a0 >= line.size()) {
    status = 1;
    return;
  }
  std::size_t m = find_char(line, '#', a0 + 1);
  if (m == std::string_view::npos) m = line.size();
  int wanted;
  if (line[a0] == 'v' || line[a0] == 'V') {
    int n = 0;
    std::size_t from = 0;
    status = read_list_count(line, a0, m, n, from);
    if (status != 0) return;
    a[0] = n + kSweepListMark;
    pos = static_cast<int>(from) + 1;
    // Values are appended as they are read, so that a count far beyond what
    // the line can hold costs nothing: the read runs out of data first.
    a.resize(1);
    ListReader r(line.substr(from, m > from ? m - from : 0));
    for (int i = 0; i < n; ++i) {
      double x = 0;
      ReadStatus s = r.read(x);
      if (s != ReadStatus::Ok) {
        status = status_of(s);
        break;
      }
      a.push_back(x);
    }
    if (a.size() < 3) a.resize(3, 0.0);
    if (status != 0) return;
    wanted = n + 2;
  } else {
    ReadStatus s = read_values(line.substr(a0, m - a0), a.data(), 3);
    if (s != ReadStatus::Ok) {
      status = status_of(s);
      return;
    }
    wanted = 4;
  }
  pos = echo_length(line, m + 1, wanted, pos);
}

void READVLIST(std::string& line, std::string& copy, ComplexSweep& values, int& pos, int& status) {
  const std::size_t limit = static_cast<std::size_t>(library().value_end_column);
  std::size_t hash = line.find('#');
  pos = hash == std::string::npos ? static_cast<int>(line.size()) + 1 : static_cast<int>(hash) + 1;
  copy = line.substr(0, std::min<std::size_t>(static_cast<std::size_t>(pos), line.size()));

  std::size_t a0 = skip_blanks(line, 0);
  pos = static_cast<int>(a0) + 1;
  values.assign(1, {0.0, 0.0});
  if (a0 >= line.size() || (line[a0] != 'v' && line[a0] != 'V')) {
    status = status::kSweepNotAList;
    return;
  }
  std::size_t m = find_char(line, '#', a0 + 1);
  if (m == std::string::npos) m = line.size();
  int n = 0;
  std::size_t p = 0;
  status = read_list_count(line, a0, m, n, p);
  if (status != 0) return;
  values[0] = {n + kSweepListMark, 0.0};
  if (n <= 0 && zero_count_refused()) {
    pos = -1;
    status = -1;
    return;
  }
  for (int i = 0; i < n; ++i) {
    p = skip_blanks(line, p);
    pos = static_cast<int>(p) + 1;
    if (p >= m) {  // the comment or the end of the line: data missing
      status = 1;
      return;
    }
    std::complex<double> z;
    char c = line[p];
    if (c == '(') {
      line[p] = ' ';
      std::size_t comma = find_char(line, ',', p + 1);
      if (comma == std::string::npos || comma >= limit) {
        status = -1;
        return;
      }
      line[comma] = ' ';
      std::size_t close = find_char(line, ')', comma + 1);
      if (close == std::string::npos || close >= limit) {
        status = -1;
        return;
      }
      line[close] = ' ';
      double re_im[2] = {0, 0};
      ReadStatus s = read_values(std::string_view(line).substr(p, close - p), re_im, 2);
      if (s != ReadStatus::Ok) {
        status = status_of(s);
        return;
      }
      z = {re_im[0], re_im[1]};
      p = close + 1;
    } else if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = find_char(line, ' ', p);
      if (end == std::string::npos || end >= limit) {
        status = -1;
        return;
      }
      double x = 0;
      ReadStatus s = read_values(std::string_view(line).substr(p, end - p), &x, 1);
      if (s != ReadStatus::Ok) {
        status = status_of(s);
        return;
      }
      z = {x, 0.0};
      p = end;
    } else {
      status = -1;
      return;
    }
    values.push_back(z);
  }
  pos = static_cast<int>(p) + 1;
}

void CHECKSWEEP(SweepArray& a, double lo, double hi, int& status) {
  if (a.size() < 3) a.resize(3, 0.0);
  int n = sweep_list_count(a[0]);
  if (n <= 0) {
    double s = a[0], e = a[1], h = a[2];
    // Written as "not inside" so that a NaN, which no reader hands on, would
    // be refused as well rather than slip through every comparison.
    auto inside = [&](double v) { return v > lo && v < hi; };
    if (!inside(s) || !inside(e)) {
      status = -1;
    } else if (s == e) {
      status = 0;
      a[2] = 1.0;
    } else if (h == 0 || !std::isfinite(h)) {
      status = -1;
    } else {
      status = 0;
      // A step pointing away from the end is turned round, slightly shortened
      // so that the truncation below keeps the last whole step.
      if ((e > s && h < 0) || (s > e && h > 0)) h *= -0.99999;
      // The step count stays a double: a tiny step must not overflow an int.
      double k = std::trunc((e - s) / h + 1e-10);
      if (k == 0) k = 1;
      a[2] = (e - s) / k;
    }
    return;
  }
  int kept = 0;
  const int avail = std::min<int>(n, static_cast<int>(a.size()) - 1);
  for (int i = 1; i <= avail; ++i) {
    double v = a[i];
    if (!(v > lo && v < hi)) continue;
    a[++kept] = v;
  }
  if (kept == 0) {
    status = -1;
    return;
  }
  status = kept;
  a[0] = kSweepListMark + kept;
}

}  // namespace grating
