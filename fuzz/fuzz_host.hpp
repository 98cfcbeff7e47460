// What both fuzz targets share: they play a host that loads both libraries
// with dlopen (each keeps its own state, as in any host), sizes the result
// arrays from count_orders and calls the solver entry. Everything runs in a
// private scratch folder, with standard output (the libraries' console) sent
// to /dev/null and standard input read from /dev/null, so that an input
// naming /dev/stdin cannot wait for a terminal.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/param_record.hpp"

namespace fuzz_host {

using SolverEntry = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*, int*,
                             int*, double*, double*, char**);
using CountOrders = void (*)(double, double, double, double, double, double, double, double, double, double,
                             int*, int*);

struct Library {
  const char* path;
  const char* entry_name;
  SolverEntry entry = nullptr;
  CountOrders count = nullptr;
};

inline std::vector<Library>& libraries() {
  static std::vector<Library> libs = {{OSTRELIN_SO, "ostrel"}, {QUELMARA_SO, "quelma"}};
  return libs;
}

// Loads the libraries and moves into the scratch folder; ends the fuzzer
// (not a finding) when a library cannot be loaded.
inline void init() {
  // One thread: a fuzzer wants many short runs, not a team per run, and the
  // runtimes read these when the libraries load them.
  setenv("OMP_NUM_THREADS", "1", 1);
  setenv("OPENBLAS_NUM_THREADS", "1", 1);
  for (Library& l : libraries()) {
    void* h = dlopen(l.path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "cannot load %s: %s\n", l.path, dlerror());
      std::exit(2);
    }
    l.entry = reinterpret_cast<SolverEntry>(dlsym(h, l.entry_name));
    l.count = reinterpret_cast<CountOrders>(dlsym(h, "count_orders"));
  }
  char dir[] = "/tmp/grating_fuzz_XXXXXX";
  if (!mkdtemp(dir)) std::exit(2);
  std::filesystem::current_path(dir);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, STDIN_FILENO);
  dup2(null_fd, STDOUT_FILENO);
}

// The greatest order count the harness provides arrays for; a record that
// asks for more is one no host could serve, and is not run.
constexpr int kMaxOrders = 4096;
constexpr int kMaxScat = 64;

// Runs one computation as a host would; returns the status.
inline int run(const Library& l, ParamRecord r, const std::string& geometry, const char* results_name) {
  int top = 0, bottom = 0;
  l.count(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im, r.mu_bot_re,
          r.mu_bot_im, &top, &bottom);
  if (top > kMaxOrders || bottom > kMaxOrders || r.nscat > kMaxScat) return -12345;
  const std::size_t scat = static_cast<std::size_t>(std::max(r.nscat, 0));
  std::vector<int> ot(std::max(top, 1)), ob(std::max(bottom, 1)), et(2 * scat + 1), eb(2 * scat + 1);
  std::vector<double> ct(10 * ot.size()), cb(10 * ob.size()), ect(20 * scat + 1), ecb(20 * scat + 1);
  std::string g = geometry, n = results_name;
  int status = -12345;
  char* log = nullptr;
  l.entry(&r, g.data(), n.data(), &status, &top, &bottom, ot.data(), ob.data(), ct.data(), cb.data(), et.data(),
          eb.data(), ect.data(), ecb.data(), &log);
  if (!log) std::abort();  // the entries always hand back a log
  delete[] log;
  return status;
}

// Vacuum over glass, period 1000, wavelength 500: the record the grating
// target solves with.
inline ParamRecord glass(int nprof, int ndis, int levels) {
  ParamRecord r{};
  r.nprof = nprof;
  r.ndis = ndis;
  r.nlevels = levels;
  r.imod = 4;
  r.nscat = 1;
  r.energy_re = 1.0;
  r.period = 1000.0;
  r.lambda = 500.0;
  r.theta = 10.0;
  r.eps_top = r.mu_top = 1.0;
  r.eps_bot_re = 2.25;
  r.mu_bot_re = 1.0;
  return r;
}

}  // namespace fuzz_host
