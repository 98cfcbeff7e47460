// Column-major arrays indexed from 1, so that formulas read as they are
// written. A view does not own its memory; the vectors it looks at do.
#pragma once
#include <cstddef>
#include <vector>

namespace grating {

// Vector view: v(1) is the first element.
template <class T>
class Vec1 {
 public:
  Vec1() = default;
  Vec1(T* data, std::ptrdiff_t n) : d_(data), n_(n) {}
  explicit Vec1(std::vector<T>& v) : d_(v.data()), n_(static_cast<std::ptrdiff_t>(v.size())) {}
  T& operator()(std::ptrdiff_t i) const { return d_[i - 1]; }
  T* data() const { return d_; }
  std::ptrdiff_t size() const { return n_; }
  T* ptr(std::ptrdiff_t i) const { return d_ + (i - 1); }

 private:
  T* d_ = nullptr;
  std::ptrdiff_t n_ = 0;
};

// Matrix view, column-major with leading dimension ld: m(i, j) is row i,
// column j, both from 1.
template <class T>
class Mat1 {
 public:
  Mat1() = default;
  Mat1(T* data, std::ptrdiff_t ld, std::ptrdiff_t ncol) : d_(data), ld_(ld), nc_(ncol) {}
  T& operator()(std::ptrdiff_t i, std::ptrdiff_t j) const { return d_[(i - 1) + (j - 1) * ld_]; }
  T* data() const { return d_; }
  T* col(std::ptrdiff_t j) const { return d_ + (j - 1) * ld_; }
  std::ptrdiff_t ld() const { return ld_; }
  std::ptrdiff_t cols() const { return nc_; }

 private:
  T* d_ = nullptr;
  std::ptrdiff_t ld_ = 0;
  std::ptrdiff_t nc_ = 0;
};

}  // namespace grating
