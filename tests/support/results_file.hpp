// A results file on unit 7 for the tests of the results writers: opened
// before each test, closed and removed after it; lines() closes it and
// reads it back. One file per test process: ctest runs a suite's tests at
// once.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/units.hpp"

namespace grating::testing_support {

class ResultsFileTest : public ::testing::Test {
 protected:
  ResultsFileTest(const std::string& stem, const std::string& extension)
      : path(::testing::TempDir() + stem + std::to_string(::getpid()) + extension) {}
  void SetUp() override {
    unit_table().results = 7;
    ASSERT_EQ(units().open(7, path, OpenStatus::Replace), 0);
  }
  void TearDown() override {
    units().close(7);
    std::remove(path.c_str());
  }
  std::vector<std::string> lines() {
    units().close(7);
    std::ifstream in(path);
    std::vector<std::string> v;
    for (std::string s; std::getline(in, s);) v.push_back(s);
    return v;
  }

  std::string path;
};

}  // namespace grating::testing_support
