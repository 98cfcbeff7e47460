// The stand-alone driver run as a user runs it, in a scratch folder of its
// own: run(args) gives the driver's output and keeps its exit status.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace driver_test {

namespace fs = std::filesystem;

// Either library's driver at `driver`, run in a folder named from `stem`,
// the test's name and the process.
class DriverFolder : public ::testing::Test {
 protected:
  DriverFolder(const char* driver, const char* stem) : driver_(driver), stem_(stem) {}
  void SetUp() override {
    dir_ = fs::temp_directory_path() / (stem_ + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string run(const std::string& args) {
    std::string cmd = "cd '" + dir_.string() + "' && '" + driver_ + "' " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status_ = pclose(p);
    return out;
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  std::string driver_, stem_;
  fs::path dir_;
  int status_ = -1;
};

class Driver : public DriverFolder {
 protected:
  Driver() : DriverFolder(OSTRELIN_DRIVER, "driver_test_") {}
};

// The shipped example `name` copied into the run folder; with `check_only`
// its DISCRET line asks for no levels.
inline void copy_example(const fs::path& dir, const std::string& name, bool check_only) {
  std::ifstream in(fs::path(EXAMPLES_DIR) / name);
  std::ofstream out(dir / name);
  std::string line;
  while (std::getline(in, line)) {
    if (check_only && line.rfind("DISCRET", 0) == 0) line = "DISCRET  | 80  0";
    out << line << "\n";
  }
}

}  // namespace driver_test
