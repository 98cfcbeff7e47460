// Plays a host that hands profile node data over in memory: the documented
// flow (build a block, get_hexaddr, a "MEM" line) runs, and a line that
// names memory the host never announced is refused before it is read.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "host/param_record.hpp"

namespace fs = std::filesystem;

namespace {

using Ostrel = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*,
                        int*, int*, double*, double*, char**);
using GetHexaddr = void (*)(void*, char**);

struct Outcome {
  int status = -12345;
  std::string log;
};

class MemProfileHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    ostrel_ = reinterpret_cast<Ostrel>(dlsym(handle_, "ostrel"));
    hexaddr_ = reinterpret_cast<GetHexaddr>(dlsym(handle_, "get_hexaddr"));
  }
  void SetUp() override {
    ASSERT_NE(ostrel_, nullptr);
    ASSERT_NE(hexaddr_, nullptr);
    dir_ = fs::temp_directory_path() / ("mem_host_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

  // A check-only run (no levels) of a one-profile grating.
  Outcome check(const std::string& geometry) {
    ParamRecord r{};
    r.nprof = 1;
    r.ndis = 64;
    r.nlevels = 0;
    r.imod = 4;
    r.nscat = 1;
    r.energy_re = 1.0;
    r.period = 1000.0;
    r.lambda = 500.0;
    r.eps_top = r.mu_top = 1.0;
    r.eps_bot_re = 2.25;
    r.mu_bot_re = 1.0;
    std::vector<int> o(8), e(8);
    std::vector<double> c(80), ec(80);
    std::string g = geometry, name = "res.txt";
    int top = 1, bottom = 1;
    Outcome out;
    char* log = nullptr;
    testing::internal::CaptureStdout();
    ostrel_(&r, g.data(), name.data(), &out.status, &top, &bottom, o.data(), o.data(), c.data(),
            c.data(), e.data(), e.data(), ec.data(), ec.data(), &log);
    testing::internal::GetCapturedStdout();
    if (log) out.log = log;
    delete[] log;
    return out;
  }

  // A host's block: a shallow sine over one period, 7 columns of N nodes.
  static std::vector<double> sine_block(int N) {
    std::vector<double> b(7 * static_cast<std::size_t>(N));
    const double a = 0.2;
    for (int j = 0; j < N; ++j) {
      const double t = 2 * std::numbers::pi * j / N;
      const double yp = a * std::cos(t), ypp = -a * std::sin(t);
      const double g = 1 + yp * yp;
      b[j] = t;
      b[N + j] = a * std::sin(t);
      b[2 * N + j] = 1;
      b[3 * N + j] = yp;
      b[4 * N + j] = ypp / g;
      b[5 * N + j] = std::log(g);
      b[6 * N + j] = yp * ypp / g;
    }
    return b;
  }

  std::string address_of(void* p) {
    char* text = nullptr;
    testing::internal::CaptureStdout();
    hexaddr_(p, &text);
    testing::internal::GetCapturedStdout();
    std::string s = text ? text : "";
    delete[] text;
    return s;
  }

  static void* handle_;
  static Ostrel ostrel_;
  static GetHexaddr hexaddr_;
  fs::path dir_, old_;
};

void* MemProfileHost::handle_ = nullptr;
Ostrel MemProfileHost::ostrel_ = nullptr;
GetHexaddr MemProfileHost::hexaddr_ = nullptr;

TEST_F(MemProfileHost, AnnouncedBlockIsAcceptedForeignMemoryIsNot) {
  std::vector<double> block = sine_block(64);
  const std::string hex = address_of(block.data());
  ASSERT_EQ(hex.size(), 16u);
  Outcome ok = check("MEM     " + hex + "    64\n");
  EXPECT_EQ(ok.status, 0) << ok.log;

  // The same layout at an address the host never announced.
  std::vector<double> other = sine_block(64);
  void* p = other.data();
  std::string foreign;  // the pointer's bytes in memory order, as get_hexaddr writes them
  for (std::size_t i = 0; i < sizeof p; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", reinterpret_cast<unsigned char*>(&p)[i]);
    foreign += two;
  }
  Outcome bad = check("MEM     " + foreign + "    64\n");
  EXPECT_EQ(bad.status, 1065);
  EXPECT_NE(bad.log.find("MEM line refused: address " + foreign +
                         " names no profile data block of the library"),
            std::string::npos)
      << bad.log;
}

}  // namespace
