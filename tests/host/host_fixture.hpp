// Plays a host of either library: loads it with dlopen, finds the entries
// by their plain names, runs each test in its own scratch folder, sizes the
// result arrays from count_orders and calls the solver entry.
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/param_record.hpp"
#include "tests/host/driver_run.hpp"

namespace grating::testing_host {

namespace fs = std::filesystem;

using SolverEntry = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*, int*,
                        int*, double*, double*, char**);
using CountOrders = void (*)(double, double, double, double, double, double, double, double, double,
                             double, int*, int*);
using GetHexaddr = void (*)(void*, char**);

struct Outcome {
  int status = -12345;
  std::string log;
  std::string console;
};

// What tells the libraries apart for a host.
struct OstrelinLib {
  static constexpr const char* path = OSTRELIN_SO;
  static constexpr const char* entry = "ostrel";
  static constexpr const char* begin = "BEGIN OSTRELIN LOG\n";
  static constexpr const char* end = "END OSTRELIN LOG\n";
};
struct QuelmaraLib {
  static constexpr const char* path = QUELMARA_SO;
  static constexpr const char* entry = "quelma";
  static constexpr const char* begin = "BEGIN QUELMARA LOG\n";
  static constexpr const char* end = "END QUELMARA LOG\n";
};

template <class Lib>
class LibraryHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(Lib::path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    entry_ = reinterpret_cast<SolverEntry>(dlsym(handle_, Lib::entry));
    count_ = reinterpret_cast<CountOrders>(dlsym(handle_, "count_orders"));
    hexaddr_ = reinterpret_cast<GetHexaddr>(dlsym(handle_, "get_hexaddr"));
  }
  void SetUp() override {
    ASSERT_NE(entry_, nullptr);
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
  static ParamRecord record() { return glass_record(1, 100, 1, 4, 500.0); }

  // Sizes the arrays from count_orders, as a host does, and calls the
  // solver entry with the status preset as given.
  Outcome run(ParamRecord r, const std::string& geometry, const std::string& name, int preset = -12345) {
    int top = 0, bottom = 0;
    count_(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im,
           r.mu_bot_re, r.mu_bot_im, &top, &bottom);
    // No host can size arrays for an absurd nscat: the evanescent arrays
    // hold at most 1000 orders a side, and a run asked for more must be
    // refused before it writes them (the sanitizer build sees it otherwise).
    const std::size_t nscat = static_cast<std::size_t>(std::clamp(r.nscat, 0, 1000));
    std::vector<int> ot(std::max(top, 0)), ob(std::max(bottom, 0)), et(2 * nscat), eb(2 * nscat);
    std::vector<double> ct(10 * ot.size()), cb(10 * ob.size()), ect(20 * nscat), ecb(20 * nscat);
    std::string g = geometry, n = name;
    Outcome o;
    o.status = preset;
    char* log = nullptr;
    testing::internal::CaptureStdout();
    entry_(&r, g.data(), n.data(), &o.status, &top, &bottom, ot.data(), ob.data(), ct.data(), cb.data(),
            et.data(), eb.data(), ect.data(), ecb.data(), &log);
    o.console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g, geometry);  // the caller's texts stay as they were
    EXPECT_EQ(n, name);
    if (log) o.log = log;
    delete[] log;
    return o;
  }

  // The log begins and ends with the library's markers; a failed run has
  // "Calculation stopped" before the end.
  static void expect_framed(const Outcome& o, bool failed) {
    EXPECT_EQ(o.log.rfind(Lib::begin, 0), 0u) << o.log;
    const std::string end = std::string(failed ? "Calculation stopped\n" : "") + Lib::end;
    ASSERT_GE(o.log.size(), end.size());
    EXPECT_EQ(o.log.substr(o.log.size() - end.size()), end) << o.log;
  }

  // The text get_hexaddr hands back for p (the address a "MEM" line names).
  static std::string address_of(void* p) {
    char* text = nullptr;
    testing::internal::CaptureStdout();
    hexaddr_(p, &text);
    testing::internal::GetCapturedStdout();
    std::string s = text ? text : "";
    delete[] text;
    return s;
  }

  static inline void* handle_ = nullptr;
  static inline SolverEntry entry_ = nullptr;
  static inline CountOrders count_ = nullptr;
  static inline GetHexaddr hexaddr_ = nullptr;
  fs::path dir_, old_;
};

using OstrelHost = LibraryHost<OstrelinLib>;
using QuelmaraHost = LibraryHost<QuelmaraLib>;

}  // namespace grating::testing_host
