// Plays a host of ostrelin: loads the library with dlopen, finds the
// entries by their plain names, runs each test in its own scratch folder,
// sizes the result arrays from count_orders and calls ostrel.
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/param_record.hpp"

namespace grating::testing_host {

namespace fs = std::filesystem;

using Ostrel = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*, int*,
                        int*, double*, double*, char**);
using CountOrders = void (*)(double, double, double, double, double, double, double, double, double,
                             double, int*, int*);
using GetHexaddr = void (*)(void*, char**);

struct Outcome {
  int status = -12345;
  std::string log;
  std::string console;
};

class OstrelHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    ostrel_ = reinterpret_cast<Ostrel>(dlsym(handle_, "ostrel"));
    count_ = reinterpret_cast<CountOrders>(dlsym(handle_, "count_orders"));
    hexaddr_ = reinterpret_cast<GetHexaddr>(dlsym(handle_, "get_hexaddr"));
  }
  void SetUp() override {
    ASSERT_NE(ostrel_, nullptr);
    ASSERT_NE(count_, nullptr);
    ASSERT_NE(hexaddr_, nullptr);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("host_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // One plane interface over glass at wavelength 500, one level of N = 100.
  static ParamRecord record() {
    ParamRecord r{};
    r.nprof = 1;
    r.ndis = 100;
    r.nlevels = 1;
    r.imod = 4;
    r.nscat = 1;
    r.energy_re = 1.0;
    r.period = 1000.0;
    r.lambda = 500.0;
    r.eps_top = r.mu_top = 1.0;
    r.eps_bot_re = 2.25;
    r.mu_bot_re = 1.0;
    return r;
  }

  // Sizes the arrays from count_orders, as a host does, and calls ostrel.
  Outcome run(ParamRecord r, const std::string& geometry, const std::string& name) {
    int top = 0, bottom = 0;
    count_(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im,
           r.mu_bot_re, r.mu_bot_im, &top, &bottom);
    std::vector<int> ot(std::max(top, 0)), ob(std::max(bottom, 0)), et(2 * r.nscat), eb(2 * r.nscat);
    std::vector<double> ct(10 * ot.size()), cb(10 * ob.size()), ect(20 * r.nscat), ecb(20 * r.nscat);
    std::string g = geometry, n = name;
    Outcome o;
    char* log = nullptr;
    testing::internal::CaptureStdout();
    ostrel_(&r, g.data(), n.data(), &o.status, &top, &bottom, ot.data(), ob.data(), ct.data(), cb.data(),
            et.data(), eb.data(), ect.data(), ecb.data(), &log);
    o.console = testing::internal::GetCapturedStdout();
    if (log) o.log = log;
    delete[] log;
    return o;
  }

  // The log begins and ends with the library's markers; a failed run has
  // "Calculation stopped" before the end.
  static void expect_framed(const Outcome& o, bool failed) {
    EXPECT_EQ(o.log.rfind("BEGIN OSTRELIN LOG\n", 0), 0u) << o.log;
    const std::string end = failed ? "Calculation stopped\nEND OSTRELIN LOG\n" : "END OSTRELIN LOG\n";
    ASSERT_GE(o.log.size(), end.size());
    EXPECT_EQ(o.log.substr(o.log.size() - end.size()), end) << o.log;
  }

  static inline void* handle_ = nullptr;
  static inline Ostrel ostrel_ = nullptr;
  static inline CountOrders count_ = nullptr;
  static inline GetHexaddr hexaddr_ = nullptr;
  fs::path dir_, old_;
};

}  // namespace grating::testing_host
