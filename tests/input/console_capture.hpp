// Test helper: sends one unit of the unit table (the console, or the results
// unit) to a file for the life of the object and hands back what was
// written, line by line.
#pragma once
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/units.hpp"

namespace grating::testing_support {

inline std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

class UnitTableCapture {
 public:
  // slot: the unit-table entry to redirect; unit: the number it gets meanwhile.
  UnitTableCapture(const std::string& name, std::atomic<int>& slot, int unit)
      // The process id keeps parallel test processes apart.
      : slot_(slot),
        unit_(unit),
        path_((std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))).string()) {
    units().open(unit_, path_, OpenStatus::Replace);
    saved_ = slot_.exchange(unit_);
  }
  ~UnitTableCapture() {
    slot_.store(saved_);
    units().close(unit_, CloseStatus::Delete);
  }
  UnitTableCapture(const UnitTableCapture&) = delete;
  UnitTableCapture& operator=(const UnitTableCapture&) = delete;
  // Everything written since the previous call.
  std::vector<std::string> lines() {
    units().close(unit_, CloseStatus::Keep);
    auto l = file_lines(path_);
    units().open(unit_, path_, OpenStatus::Replace);
    return l;
  }

 private:
  std::atomic<int>& slot_;
  int unit_;
  std::string path_;
  int saved_;
};

class ConsoleCapture : public UnitTableCapture {
 public:
  static constexpr int kUnit = 66;
  explicit ConsoleCapture(const std::string& name) : UnitTableCapture(name, unit_table().console, kUnit) {}
};

}  // namespace grating::testing_support
