// Edit-descriptor formatting. Digits come from the C library's exact
// decimal conversion (snprintf), so a value prints the same on every
// machine; the field layout follows the Fortran rules.
#include "common/fortran_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace grating::fmt {

namespace {

std::string stars(int w) { return std::string(w > 0 ? w : 0, '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(w - s.size(), ' ') + s;
}

// NaN and infinities fill the field as far as it allows.
std::string non_finite(double x, int w) {
  if (std::isnan(x)) return w >= 3 ? right("NaN", w) : stars(w);
  const bool neg = x < 0;
  if (w >= 9 || (w == 8 && !neg)) return right(neg ? "-Infinity" : "Infinity", w);
  if (w >= 4 || (w == 3 && !neg)) return right(neg ? "-Inf" : "Inf", w);
  return stars(w);
}

// Decimal digits of |x| rounded to `sig` significant digits and the decimal
// exponent e with |x| ~ 0.d1d2... x 10^e. Zero gives all zeros and e = 0.
void sig_digits(double ax, int sig, std::string& digits, int& e) {
  if (ax == 0.0) {
    digits.assign(sig, '0');
    e = 0;
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", sig - 1, ax);
  digits.clear();
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits.push_back(*p);
  e = std::atoi(p + 1) + 1;
}

// Ew.d / Dw.d with an exponent of two digits (three without the letter when
// it needs them), and ESw.d.
std::string exp_form(double x, int w, int d, char letter, bool scientific) {
  if (!std::isfinite(x)) return non_finite(x, w);
  if (d < 0 || (!scientific && d < 1)) return stars(w);
  const bool neg = std::signbit(x);
  std::string digits;
  int e;
  const int sig = scientific ? d + 1 : d;
  sig_digits(std::fabs(x), sig, digits, e);
  int shown = scientific ? e - 1 : e;
  if (x == 0.0) shown = 0;
  std::string ex;
  const int ae = std::abs(shown);
  char eb[16];
  if (ae <= 99) {
    std::snprintf(eb, sizeof eb, "%c%c%02d", letter, shown < 0 ? '-' : '+', ae);
  } else if (ae <= 999) {
    std::snprintf(eb, sizeof eb, "%c%03d", shown < 0 ? '-' : '+', ae);
  } else {
    return stars(w);
  }
  ex = eb;
  std::string mant;
  if (scientific) {
    mant = digits.substr(0, 1) + "." + digits.substr(1);
  } else {
    mant = "." + digits;
  }
  std::string body = (neg ? "-" : "") + mant + ex;
  if (!scientific && static_cast<int>(body.size()) < w) body = (neg ? "-0" : "0") + mant + ex;
  return right(body, w);
}

}  // namespace

std::string I(long long value, int w, int m) {
  std::string digits = std::to_string(value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value));
  if (m == 0 && value == 0) return std::string(w > 0 ? w : 0, ' ');  // Iw.0 of zero is blank
  if (m > 0 && static_cast<int>(digits.size()) < m) digits.insert(0, m - digits.size(), '0');
  return right((value < 0 ? "-" : "") + digits, w);
}

std::string F(double x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  if (d < 0) return stars(w);
  char buf[512];
  const double ax = std::fabs(x);
  if (ax >= 1e300) return stars(w);
  std::snprintf(buf, sizeof buf, "%.*f", d, ax);
  std::string s = buf;
  if (d == 0) s += '.';
  const bool neg = std::signbit(x);
  // The leading zero of a value below 1 is optional: dropped when the field
  // is too narrow for it.
  if (s[0] == '0' && static_cast<int>(s.size()) + (neg ? 1 : 0) > w && s.size() > 1) s.erase(0, 1);
  return right((neg ? "-" : "") + s, w);
}

std::string E(double x, int w, int d) { return exp_form(x, w, d, 'E', false); }
std::string D(double x, int w, int d) { return exp_form(x, w, d, 'D', false); }
std::string ES(double x, int w, int d) { return exp_form(x, w, d, 'E', true); }

std::string G(double x, int w, int d) {
  if (!std::isfinite(x)) return non_finite(x, w);
  if (x == 0.0) {
    // Zero takes the fixed form F(w-4).(d-1) followed by four blanks.
    return F(x, w - 4, d > 0 ? d - 1 : 0) + "    ";
  }
  std::string digits;
  int e;
  sig_digits(std::fabs(x), d, digits, e);
  if (e >= 0 && e <= d) return F(x, w - 4, d - e) + "    ";
  return E(x, w, d);
}

std::string A(std::string_view text) { return std::string(text); }

std::string A(std::string_view text, int w) {
  if (w <= 0) return std::string();
  if (static_cast<int>(text.size()) >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

std::string X(int n) { return std::string(n > 0 ? n : 0, ' '); }

void ListRecord::sep() {
  if (!first_) s_ += ' ';
  first_ = false;
}

ListRecord& ListRecord::operator<<(long long v) {
  sep();
  s_ += std::to_string(v);
  return *this;
}

static std::string shortest(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  std::string s(buf, r.ptr);
  // Keep a decimal point or an exponent, so that the item reads as a real.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

ListRecord& ListRecord::operator<<(double x) {
  sep();
  s_ += shortest(x);
  return *this;
}

ListRecord& ListRecord::operator<<(std::complex<double> z) {
  sep();
  s_ += '(';
  s_ += shortest(z.real());
  s_ += ',';
  s_ += shortest(z.imag());
  s_ += ')';
  return *this;
}

ListRecord& ListRecord::operator<<(std::string_view t) {
  sep();
  s_ += t;
  return *this;
}

}  // namespace grating::fmt
