// A typed view of complex values stored as interleaved (re, im) doubles.
// The work arrays of a run are obtained as doubles, and some steps use one
// block now as complex values, now as double scratch; the view is made once
// where the block is handed out, so that its readers see complex values
// without converting the pointer themselves. std::complex<double> is
// layout-compatible with double[2], which makes both readings valid.
#pragma once
#include <complex>
#include <cstdint>

namespace grating {

struct ComplexSpan {
  std::complex<double>* p = nullptr;
  std::int64_t n = 0;  // complex elements

  ComplexSpan() = default;
  ComplexSpan(std::complex<double>* data, std::int64_t count) : p(data), n(count) {}
  // The count_doubles / 2 complex values held by `count_doubles` doubles at d.
  static ComplexSpan over_doubles(double* d, std::int64_t count_doubles) {
    return {reinterpret_cast<std::complex<double>*>(d), count_doubles / 2};
  }

  std::complex<double>* data() const { return p; }
  std::int64_t size() const { return n; }
  std::complex<double>& operator[](std::int64_t i) const { return p[i]; }
  // The same storage as 2 n doubles, for the steps that use it as scratch.
  double* doubles() const { return reinterpret_cast<double*>(p); }
};

}  // namespace grating
