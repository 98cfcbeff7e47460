// The stand-alone front end of quelmara: plays the part of a host. It reads
// one keyword input file (keyword lines, then the grating text after a
// "Profiles" line), fills the parameter record, asks count_orders for the
// array sizes, calls quelma and prints the returned log. It reports
// problems on standard output and never stops the process.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "coupled/host/standalone.hpp"
#include "host/exports.hpp"
#include "host/param_record.hpp"
#include "host/read_geometry.hpp"
#include "tools/keyword_file.hpp"

namespace {

using namespace grating;

constexpr int kRecord = 150;  // the results-name buffer

void say(const std::string& s) { std::printf("%s\n", s.c_str()); }

std::string number(double x) {
  char b[64];
  std::snprintf(b, sizeof b, "%g", x);
  return b;
}

void run_input_file(const char* file) {
  ParamRecord r{};
  char name[kRecord + 1];
  std::memset(name, '-', kRecord);
  name[kRecord] = '\0';
  try {
    READDATFILE(file, r, name);
  } catch (const FatalError& e) {
    say("Fehler READDATFILE=" + std::to_string(e.code()));
    return;
  }
  char* geometry = nullptr;
  try {
    read_geometry(file, &geometry);
  } catch (const FatalError& e) {
    say("Fehler read_geometry=" + std::to_string(e.code()));
    delete[] geometry;
    return;
  }
  if (!geometry) {
    geometry = new char[1];
    geometry[0] = '\0';
  }
  int n_top = 0, n_bottom = 0;
  count_orders(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im,
               r.mu_bot_re, r.mu_bot_im, &n_top, &n_bottom);
  if (n_top < 0) {
    const char* what[] = {" Grating period = ", " Wave length = ", " Superstrat permitivitty = ",
                          " Superstrat permeability = "};
    const double value[] = {r.period, r.lambda, r.eps_top, r.mu_top};
    const int k = -n_top - 1;
    say(what[k] + number(value[k]) + " ;  must be positive");
    say(" Please correct input values!");
    delete[] geometry;
    return;
  }
  // The arrays below exist only when orders propagate there.
  const std::size_t top = n_top, bottom = n_bottom > 0 ? n_bottom : 0;
  const std::size_t nscat = r.nscat > 0 ? r.nscat : 0;
  std::vector<int> orders_top(top), evan_top(2 * nscat), orders_bottom(bottom), evan_bottom(bottom ? 2 * nscat : 0);
  std::vector<double> coef_top(10 * top), evan_coef_top(20 * nscat), coef_bottom(10 * bottom),
      evan_coef_bottom(bottom ? 20 * nscat : 0);
  int status = 0;
  char* log = nullptr;
  quelma(&r, geometry, name, &status, &n_top, &n_bottom, orders_top.data(),
         bottom ? orders_bottom.data() : nullptr, coef_top.data(), bottom ? coef_bottom.data() : nullptr,
         evan_top.data(), bottom ? evan_bottom.data() : nullptr, evan_coef_top.data(),
         bottom ? evan_coef_bottom.data() : nullptr, &log);
  if (log && log[0] != '\0') {
    say("");
    say("LOGINFO:");
    std::fputs(log, stdout);
  }
  delete[] log;
  delete[] geometry;
  say("END");
}

int driver_main(int argc, char** argv) {
  if (argc < 2) {
    say("type -v for information");
  } else if (std::strcmp(argv[1], "-v") == 0 || std::strcmp(argv[1], "-V") == 0) {
    coupled::print_banner();
  } else if (!std::ifstream(argv[1])) {
    say(std::string("File ") + argv[1] + " not found!");
  } else {
    run_input_file(argv[1]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return driver_main(argc, argv);
  } catch (...) {
    say("Fehler quelmara_driver: unexpected failure");
    return 0;
  }
}
