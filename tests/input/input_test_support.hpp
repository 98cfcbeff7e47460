// Helpers of the reader tests: a scratch directory, fatal-code capture and
// node data files whose every value tells which record it came from.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/units.hpp"

namespace grating::testing_input {

// Runs f; returns the code of the FatalError it raises, or 0.
inline int fatal_code(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.code();
  }
  return 0;
}

inline std::string last_log_line() {
  std::string t = host_log().text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  std::size_t p = t.rfind('\n');
  return p == std::string::npos ? t : t.substr(p + 1);
}

// A fresh directory per test, removed afterwards; units closed on both ends.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    units().close_all();
    host_log().text.clear();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("grating_input_" + std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    units().close_all();
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(path(name)) << text;
    return path(name);
  }
  static std::string read_all(const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

// Node record k of an N-node file: t = 2*pi*(k-1)/N and values that encode
// k and the record position, so that stride and column mistakes show.
struct NodeFile {
  int N = 0;
  bool inclusion = false;
  std::string header_word = "NODES:";
  // Overrides the parameter of the last record when set.
  bool last_t_is_two_pi = false;

  static double x(int k) { return 0.5 + k; }
  static double y(int k) { return std::sin(0.01 * k); }
  static double col(int c, int k) { return 1000.0 * c + k; }  // columns 3..7

  std::string record(int k) const {
    double t = 2 * std::numbers::pi * (k - 1) / N;
    if (last_t_is_two_pi && k == N) t = 2 * std::numbers::pi;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g 9999 %.17g\n", k,
                  t, x(k), y(k), col(3, k), col(4, k), col(5, k), col(6, k), col(7, k));
    return buf;
  }
  std::string text() const {
    std::string s = "# profile data\n";
    if (inclusion) s += "INCLUSION\n";
    s += header_word + " " + std::to_string(N) + "\n";
    for (int k = 1; k <= N; ++k) s += record(k);
    return s;
  }
};

}  // namespace grating::testing_input
