// List-directed reading of one record.
#include "common/list_read.hpp"

#include <cctype>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <limits>

namespace grating {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Only finite values are numbers here: every value the system reads feeds
// arithmetic (order counts, node distributions, kernel set-ups) that NaN or
// an infinity would turn into undefined conversions or silent NaN results.
// "NaN", "Inf" and a value beyond the double range are refused like any other
// text that is not a number, so that each reader reports its own "cannot be
// read" code and line. (A perfect conductor's "Inf" is a word the material
// reader recognises before it reads numbers.)
bool parse_real(std::string_view tok, double& x) {
  std::size_t i = 0;
  std::string c;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) c += tok[i++];
  int ndig = 0;
  while (i < tok.size() && std::isdigit(static_cast<unsigned char>(tok[i]))) { c += tok[i++]; ++ndig; }
  if (i < tok.size() && tok[i] == '.') {
    c += tok[i++];
    while (i < tok.size() && std::isdigit(static_cast<unsigned char>(tok[i]))) { c += tok[i++]; ++ndig; }
  }
  if (ndig == 0) return false;
  if (i < tok.size()) {
    // Exponent: a letter E, D or Q with an optional sign, or a sign alone.
    char l = static_cast<char>(std::toupper(static_cast<unsigned char>(tok[i])));
    if (l == 'E' || l == 'D' || l == 'Q') ++i;
    else if (tok[i] != '+' && tok[i] != '-') return false;
    c += 'e';
    if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) c += tok[i++];
    int nexp = 0;
    while (i < tok.size() && std::isdigit(static_cast<unsigned char>(tok[i]))) { c += tok[i++]; ++nexp; }
    if (nexp == 0 || i != tok.size()) return false;
  }
  const double v = std::strtod(c.c_str(), nullptr);
  if (!std::isfinite(v)) return false;  // beyond the double range
  x = v;  // an underflow gives a denormal or zero, as the runtime does
  return true;
}

bool parse_int(std::string_view tok, int& n) {
  std::size_t i = 0;
  bool neg = false;
  if (i < tok.size() && (tok[i] == '+' || tok[i] == '-')) neg = tok[i++] == '-';
  if (i == tok.size()) return false;
  long long v = 0;
  for (; i < tok.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(tok[i]))) return false;
    v = v * 10 + (tok[i] - '0');
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (neg) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  n = static_cast<int>(v);
  return true;
}

ReadStatus ListReader::next_token(std::string_view& tok, bool& quoted) {
  quoted = false;
  if (repeat_left_ > 0) {
    --repeat_left_;
    tok = repeat_tok_;
    return ReadStatus::Ok;
  }
  if (ended_) return ReadStatus::End;
  while (pos_ < rec_.size() && is_blank(rec_[pos_])) ++pos_;
  if (pos_ >= rec_.size() || rec_[pos_] == '/') {
    ended_ = true;
    return ReadStatus::End;
  }
  if (rec_[pos_] == ',') {  // a comma with no value before it: a null value
    ++pos_;
    tok = std::string_view();
    return ReadStatus::Ok;
  }
  const std::size_t start = pos_;
  const char c = rec_[pos_];
  if (c == '(') {
    while (pos_ < rec_.size() && rec_[pos_] != ')') ++pos_;
    if (pos_ < rec_.size()) ++pos_;
  } else if (c == '\'' || c == '"') {
    quoted = true;
    ++pos_;
    while (pos_ < rec_.size()) {
      if (rec_[pos_] == c) {
        if (pos_ + 1 < rec_.size() && rec_[pos_ + 1] == c) { pos_ += 2; continue; }
        break;
      }
      ++pos_;
    }
    if (pos_ < rec_.size()) ++pos_;
  } else {
    while (pos_ < rec_.size() && !is_blank(rec_[pos_]) && rec_[pos_] != ',' && rec_[pos_] != '/') ++pos_;
  }
  tok = rec_.substr(start, pos_ - start);
  // Consume the separator that follows: blanks and at most one comma.
  std::size_t p = pos_;
  while (p < rec_.size() && is_blank(rec_[p])) ++p;
  if (p < rec_.size() && rec_[p] == ',') pos_ = p + 1;
  // A repeat count r*value stands for r copies; r* alone for r null values.
  if (!quoted) {
    std::size_t star = tok.find('*');
    int r;
    if (star != std::string_view::npos && star > 0 && parse_int(tok.substr(0, star), r) && r > 0 &&
        tok[0] != '+' && tok[0] != '-') {
      repeat_tok_ = tok.substr(star + 1);
      repeat_left_ = r - 1;
      tok = repeat_tok_;
    }
  }
  return ReadStatus::Ok;
}

ReadStatus ListReader::read(double& x) {
  std::string_view tok;
  bool quoted;
  ReadStatus s = next_token(tok, quoted);
  if (s != ReadStatus::Ok) return s;
  if (tok.empty()) return ReadStatus::Ok;  // null value
  if (quoted) return ReadStatus::Bad;
  double v;
  if (!parse_real(tok, v)) return ReadStatus::Bad;
  x = v;
  return ReadStatus::Ok;
}

ReadStatus ListReader::read(int& n) {
  std::string_view tok;
  bool quoted;
  ReadStatus s = next_token(tok, quoted);
  if (s != ReadStatus::Ok) return s;
  if (tok.empty()) return ReadStatus::Ok;
  if (quoted) return ReadStatus::Bad;
  int v;
  if (!parse_int(tok, v)) return ReadStatus::Bad;
  n = v;
  return ReadStatus::Ok;
}

ReadStatus ListReader::read(std::complex<double>& z) {
  std::string_view tok;
  bool quoted;
  ReadStatus s = next_token(tok, quoted);
  if (s != ReadStatus::Ok) return s;
  if (tok.empty()) return ReadStatus::Ok;
  if (quoted || tok.size() < 2 || tok.front() != '(' || tok.back() != ')') return ReadStatus::Bad;
  std::string_view in = tok.substr(1, tok.size() - 2);
  std::size_t comma = in.find(',');
  if (comma == std::string_view::npos) return ReadStatus::Bad;
  auto trim = [](std::string_view v) {
    while (!v.empty() && is_blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && is_blank(v.back())) v.remove_suffix(1);
    return v;
  };
  double re, im;
  if (!parse_real(trim(in.substr(0, comma)), re) || !parse_real(trim(in.substr(comma + 1)), im))
    return ReadStatus::Bad;
  z = {re, im};
  return ReadStatus::Ok;
}

ReadStatus ListReader::read(std::string& word) {
  std::string_view tok;
  bool quoted;
  ReadStatus s = next_token(tok, quoted);
  if (s != ReadStatus::Ok) return s;
  if (tok.empty() && !quoted) return ReadStatus::Ok;
  if (!quoted) {
    word.assign(tok);
    return ReadStatus::Ok;
  }
  const char q = tok.front();
  std::string out;
  for (std::size_t i = 1; i < tok.size(); ++i) {
    if (tok[i] == q) {
      if (i + 1 < tok.size() && tok[i + 1] == q) { out += q; ++i; continue; }
      break;
    }
    out += tok[i];
  }
  word = out;
  return ReadStatus::Ok;
}

namespace {
template <class T>
ReadStatus read_n(std::string_view record, T* x, int n) {
  ListReader r(record);
  for (int i = 0; i < n; ++i) {
    ReadStatus s = r.read(x[i]);
    if (s != ReadStatus::Ok) return s;
  }
  return ReadStatus::Ok;
}
}  // namespace

ReadStatus read_values(std::string_view record, double* x, int n) { return read_n(record, x, n); }
ReadStatus read_values(std::string_view record, int* x, int n) { return read_n(record, x, n); }

}  // namespace grating
