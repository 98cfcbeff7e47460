// Plays the host of ostrelin through dlopen: count_orders sizes the arrays,
// ostrel runs, and the status, the console and the returned log tell the
// outcome.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/param_record.hpp"

namespace fs = std::filesystem;

namespace {

using Ostrel = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*, int*,
                        int*, double*, double*, char**);
using CountOrders = void (*)(double, double, double, double, double, double, double, double, double,
                             double, int*, int*);

struct Outcome {
  int status = -12345;
  std::string log;
  std::string console;
};

class Ostrelin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    handle_ = dlopen(OSTRELIN_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    ostrel_ = reinterpret_cast<Ostrel>(dlsym(handle_, "ostrel"));
    count_ = reinterpret_cast<CountOrders>(dlsym(handle_, "count_orders"));
  }
  void SetUp() override {
    ASSERT_NE(ostrel_, nullptr);
    dir_ = fs::temp_directory_path() / ("ostrel_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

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

  static void expect_framed(const Outcome& o, bool failed) {
    EXPECT_EQ(o.log.rfind("BEGIN OSTRELIN LOG\n", 0), 0u) << o.log;
    const std::string end = failed ? "Calculation stopped\nEND OSTRELIN LOG\n" : "END OSTRELIN LOG\n";
    ASSERT_GE(o.log.size(), end.size());
    EXPECT_EQ(o.log.substr(o.log.size() - end.size()), end) << o.log;
  }

  static void* handle_;
  static Ostrel ostrel_;
  static CountOrders count_;
  fs::path dir_, old_;
};

void* Ostrelin::handle_ = nullptr;
Ostrel Ostrelin::ostrel_ = nullptr;
CountOrders Ostrelin::count_ = nullptr;

const char* kPlane = "PLA 0\n";

}  // namespace

TEST_F(Ostrelin, NoUsableResultsName) {
  Outcome o = run(record(), kPlane, "a");
  EXPECT_EQ(o.status, 126);
  EXPECT_NE(o.console.find(" Please provide a name for a output file! "), std::string::npos);
  expect_framed(o, false);
  EXPECT_FALSE(fs::exists("a"));
}

TEST_F(Ostrelin, ResultsFileCannotBeOpened) {
  Outcome o = run(record(), kPlane, "no/such/dir/res.txt");
  EXPECT_EQ(o.status, 999);
  EXPECT_NE(o.console.find(" Error opening the output file no/such/dir/res.txt"), std::string::npos);
  expect_framed(o, false);
}

TEST_F(Ostrelin, DiscretisationMustBePositive) {
  ParamRecord r = record();
  r.ndis = 0;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, 30);
  EXPECT_NE(o.console.find("Fehler ostrel=30"), std::string::npos);
  expect_framed(o, true);
  EXPECT_NE(o.log.find("Discretization number must be positive"), std::string::npos);
}

TEST_F(Ostrelin, MissingNodeFileOfAMemLine) {
  Outcome o = run(record(), "mem missing_nodes.dat\n", "res.txt");
  EXPECT_EQ(o.status, 1058);
  expect_framed(o, true);
  EXPECT_FALSE(fs::exists("res.txt"));  // nothing opened before the failure
  const auto a = o.console.find("Fehler cppfinish=1058");
  const auto b = o.console.find("Fehler ostrel=1058");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);
}

TEST_F(Ostrelin, NullArgumentsGiveAStatusNotACrash) {
  ParamRecord r = record();
  int status = 0;
  char* log = nullptr;
  testing::internal::CaptureStdout();
  ostrel_(&r, nullptr, nullptr, &status, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, nullptr, nullptr, &log);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 126);  // no name at all
  ASSERT_NE(log, nullptr);
  delete[] log;
}

TEST_F(Ostrelin, CheckOnlyRunSucceeds) {
  ParamRecord r = record();
  r.nlevels = 0;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, 0);
  expect_framed(o, false);
  EXPECT_NE(o.log.find("Check of input data done.\n"), std::string::npos);
  EXPECT_NE(o.console.find("  Check of input data done."), std::string::npos);
  EXPECT_TRUE(fs::exists("res.geo"));
  EXPECT_FALSE(fs::exists("res.txt"));  // a check-only run writes no results file
  EXPECT_FALSE(fs::exists("dummy"));
}

TEST_F(Ostrelin, CheckPassRefusal) {
  ParamRecord r = record();
  r.nlevels = 0;
  Outcome o = run(r, "SIN abc\n", "res.txt");
  EXPECT_EQ(o.status, 1080);
  expect_framed(o, true);
  EXPECT_NE(o.log.find("Error reading the parameter of profile: 1\nCalculation stopped\n"), std::string::npos)
      << o.log;
  for (const char* line : {"Fehler cppfinish=1080", "Fehler RAHMEN=1080", "Fehler ostrel=1080"})
    EXPECT_NE(o.console.find(line), std::string::npos) << line;
}

TEST_F(Ostrelin, RunArraysBeyondMemoryGiveMinusOne) {
  // N = 200000 asks for terabytes; the run memory refuses and deletes the
  // results file.
  ParamRecord r = record();
  r.ndis = 200000;
  Outcome o = run(r, kPlane, "res.txt");
  EXPECT_EQ(o.status, -1);
  expect_framed(o, false);
  EXPECT_NE(o.console.find(" Memory to small, cannot allocate"), std::string::npos) << o.console;
  EXPECT_FALSE(fs::exists("res.txt"));
}

TEST_F(Ostrelin, LevelsAskForTheComputationThisBuildLacks) {
  Outcome o = run(record(), kPlane, "res.txt");
  EXPECT_EQ(o.status, 400);
  expect_framed(o, true);
  EXPECT_NE(o.log.find("The scattering computation is not available in this build"), std::string::npos);
  EXPECT_TRUE(fs::exists("res.txt"));  // header written, file kept
}
