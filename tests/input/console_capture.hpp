// Test helper: sends the console unit to a file for the life of the object
// and hands back what was written, line by line.
#pragma once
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

class ConsoleCapture {
 public:
  static constexpr int kUnit = 66;
  explicit ConsoleCapture(const std::string& name)
      // The process id keeps parallel test processes apart.
      : path_((std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))).string()) {
    units().open(kUnit, path_, OpenStatus::Replace);
    saved_ = unit_table().console.exchange(kUnit);
  }
  ~ConsoleCapture() {
    unit_table().console.store(saved_);
    units().close(kUnit, CloseStatus::Delete);
  }
  // Everything written since the previous call.
  std::vector<std::string> lines() {
    units().close(kUnit, CloseStatus::Keep);
    auto l = file_lines(path_);
    units().open(kUnit, path_, OpenStatus::Replace);
    return l;
  }

 private:
  std::string path_;
  int saved_;
};

}  // namespace grating::testing_support
