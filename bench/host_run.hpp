// What the solver benchmarks share: the host's arrays sized as a host sizes
// them, and one whole run through the host driver in a scratch folder with
// the console muted.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "frame/run_records.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"

namespace grating::bench {

namespace fs = std::filesystem;

// The host's arrays, sized from count_orders as a host sizes them.
struct HostArrays {
  int top = 0, bottom = 0;
  std::vector<int> ot, ob, et, eb;
  std::vector<double> ct, cb, ect, ecb;
  explicit HostArrays(const ParamRecord& r) {
    count_orders(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im,
                 r.mu_bot_re, r.mu_bot_im, &top, &bottom);
    ot.assign(std::max(top, 0), 0);
    ob.assign(std::max(bottom, 0), 0);
    et.assign(2 * r.nscat, 0);
    eb.assign(2 * r.nscat, 0);
    ct.assign(10 * ot.size(), 0.0);
    cb.assign(10 * ob.size(), 0.0);
    ect.assign(20 * r.nscat, 0.0);
    ecb.assign(20 * r.nscat, 0.0);
  }
  ResultArrays view() {
    return ResultArrays{ot.data(), ob.data(), ct.data(), cb.data(), et.data(), eb.data(), ect.data(), ecb.data()};
  }
  // Record efficiency (percent) is the first of each record's ten values.
  double efficiency_sum() const {
    double s = 0;
    for (std::size_t k = 0; k < ot.size(); ++k) s += ct[10 * k];
    for (std::size_t k = 0; k < ob.size(); ++k) s += cb[10 * k];
    return s;
  }
};

// Sends fd 1 to /dev/null while alive: the driver's console lines would
// otherwise interleave with the benchmark table.
class MutedStdout {
 public:
  MutedStdout() {
    std::cout.flush();
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) ::dup2(null, 1);
    if (null >= 0) ::close(null);
  }
  ~MutedStdout() {
    std::cout.flush();
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, 1);
      ::close(saved_);
    }
  }
  MutedStdout(const MutedStdout&) = delete;
  MutedStdout& operator=(const MutedStdout&) = delete;

 private:
  int saved_ = -1;
};

// A library's host driver as its entry runs it, with the library's own
// frame entries (ostrelin's here, quelmara's in bench_coupled_solver).
using Driver = void (*)(const ParamRecord&, const std::string&, const std::string&, int&, const ResultArrays&);
inline void ostrelin_host(const ParamRecord& r, const std::string& geometry, const std::string& name, int& status,
                          const ResultArrays& a) {
  HOSTDRIVER(r, geometry, name, status, a, default_frame_entries());
}

// One run in a scratch folder of its own (the driver's scratch units and
// the results file land there); returns the driver's status.
inline int run_driver(const ParamRecord& r, const char* grating, HostArrays& a, const fs::path& dir,
                      Driver driver = ostrelin_host) {
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  int status = -12345;
  {
    MutedStdout mute;
    host_log().text.clear();
    // The driver zeroes the accumulators but not the stopwatch: without a
    // restart its first charge would carry everything since the last run.
    restart_stopwatch();
    try {
      driver(r, grating, (dir / "res.txt").string(), status, a.view());
    } catch (const FatalError& e) {
      status = e.code();
    }
  }
  fs::current_path(old);
  return status;
}

// One run as a benchmark iteration: the driver's status, and the wall time
// of the run added to `seconds`.
inline int timed_run(const ParamRecord& r, const char* grating, HostArrays& a, const fs::path& dir,
                     double& seconds, Driver driver = ostrelin_host) {
  const auto start = std::chrono::steady_clock::now();
  const int status = run_driver(r, grating, a, dir, driver);
  seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status;
}

}  // namespace grating::bench
