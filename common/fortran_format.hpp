// Fixed-width text as the edit descriptors of the system's formats produce
// it: Iw[.m], Fw.d, Ew.d, Dw.d, ESw.d, Gw.d, A[w], nX and "/". A value too
// wide for its field is written as w asterisks. Rounding is that of the C
// library's exact decimal conversion.
#pragma once
#include <complex>
#include <string>
#include <string_view>

namespace grating::fmt {

std::string I(long long value, int w, int m = -1);  // m < 0: no minimum
std::string F(double x, int w, int d);
std::string E(double x, int w, int d);
std::string D(double x, int w, int d);
std::string ES(double x, int w, int d);
std::string G(double x, int w, int d);
std::string A(std::string_view text);          // unchanged
std::string A(std::string_view text, int w);   // cut to w, or right-aligned in w
std::string X(int n);

// A record built item by item: Record().X(2).E(x, 15, 5).str().
class Record {
 public:
  Record& I(long long v, int w, int m = -1) { s_ += fmt::I(v, w, m); return *this; }
  Record& F(double x, int w, int d) { s_ += fmt::F(x, w, d); return *this; }
  Record& E(double x, int w, int d) { s_ += fmt::E(x, w, d); return *this; }
  Record& D(double x, int w, int d) { s_ += fmt::D(x, w, d); return *this; }
  Record& ES(double x, int w, int d) { s_ += fmt::ES(x, w, d); return *this; }
  Record& G(double x, int w, int d) { s_ += fmt::G(x, w, d); return *this; }
  Record& A(std::string_view t) { s_ += t; return *this; }
  Record& A(std::string_view t, int w) { s_ += fmt::A(t, w); return *this; }
  Record& X(int n) { s_.append(n > 0 ? n : 0, ' '); return *this; }
  Record& slash() { s_ += '\n'; return *this; }  // a record break
  const std::string& str() const { return s_; }
  operator const std::string&() const { return s_; }

 private:
  std::string s_;
};

// List-directed output: one leading blank, items separated by blanks.
// Integers in their shortest form, reals in the shortest form that reads
// back to the same double, complex values as (re,im), texts unchanged.
class ListRecord {
 public:
  ListRecord() : s_(" ") {}
  ListRecord& operator<<(long long v);
  ListRecord& operator<<(int v) { return *this << static_cast<long long>(v); }
  ListRecord& operator<<(double x);
  ListRecord& operator<<(std::complex<double> z);
  ListRecord& operator<<(std::string_view t);
  ListRecord& operator<<(const char* t) { return *this << std::string_view(t); }
  const std::string& str() const { return s_; }
  operator const std::string&() const { return s_; }

 private:
  void sep();
  std::string s_;
  bool first_ = true;
};

}  // namespace grating::fmt
