// Test helpers of the results side: the console and results units captured
// to files, and a side's combined vector as the run frame stores it.
#pragma once
#include <complex>
#include <string>
#include <vector>

#include "../input/console_capture.hpp"
#include "common/units.hpp"

namespace grating::testing_solver {

using testing_support::UnitTableCapture;
inline std::vector<std::string> read_lines(const std::string& path) { return testing_support::file_lines(path); }

// The console unit and the results unit, each sent to a file of its own.
class UnitCapture {
 public:
  static constexpr int kConsoleUnit = 71;
  static constexpr int kResultsUnit = 72;
  explicit UnitCapture(const std::string& name)
      : console_(name + ".console", unit_table().console, kConsoleUnit),
        results_(name + ".results", unit_table().results, kResultsUnit) {}
  // Everything written to the unit since the previous call.
  std::vector<std::string> console() { return console_.lines(); }
  std::vector<std::string> results() { return results_.lines(); }

 private:
  UnitTableCapture console_, results_;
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
