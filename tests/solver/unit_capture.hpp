// Test helper: sends the console unit and the results unit to two files for
// the life of the object and hands back what each received, line by line.
#pragma once
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/units.hpp"

namespace grating::testing_solver {

inline std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

class UnitCapture {
 public:
  static constexpr int kConsoleUnit = 71;
  static constexpr int kResultsUnit = 72;
  explicit UnitCapture(const std::string& name)
      // The process id keeps parallel test processes apart.
      : console_path_(path_for(name + ".console")), results_path_(path_for(name + ".results")) {
    units().open(kConsoleUnit, console_path_, OpenStatus::Replace);
    units().open(kResultsUnit, results_path_, OpenStatus::Replace);
    saved_console_ = unit_table().console.exchange(kConsoleUnit);
    saved_results_ = unit_table().results.exchange(kResultsUnit);
  }
  ~UnitCapture() {
    unit_table().console.store(saved_console_);
    unit_table().results.store(saved_results_);
    units().close(kConsoleUnit, CloseStatus::Delete);
    units().close(kResultsUnit, CloseStatus::Delete);
  }
  // Everything written to the unit since the previous call.
  std::vector<std::string> console() { return take(kConsoleUnit, console_path_); }
  std::vector<std::string> results() { return take(kResultsUnit, results_path_); }

 private:
  static std::string path_for(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))).string();
  }
  static std::vector<std::string> take(int unit, const std::string& path) {
    units().close(unit, CloseStatus::Keep);
    auto l = read_lines(path);
    units().open(unit, path, OpenStatus::Replace);
    return l;
  }
  std::string console_path_, results_path_;
  int saved_console_, saved_results_;
};

// A combined vector of one side as interleaved doubles: E_z coefficients
// of orders first .. first + M - 1, then the B_z coefficients.
inline std::vector<double> combined(const std::vector<std::complex<double>>& u,
                                    const std::vector<std::complex<double>>& v) {
  std::vector<double> out;
  for (const auto* part : {&u, &v})
    for (std::complex<double> z : *part) {
      out.push_back(z.real());
      out.push_back(z.imag());
    }
  return out;
}

}  // namespace grating::testing_solver
