// The shared stand-alone front end.
#include "tools/front_end.hpp"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "host/exports.hpp"
#include "host/read_geometry.hpp"
#include "tools/keyword_file.hpp"

namespace grating {

namespace {

constexpr int kRecord = 150;  // the results-name buffer

void say(const std::string& s) { std::printf("%s\n", s.c_str()); }

void run_input_file(const FrontEnd& fe, const char* file) {
  ParamRecord r{};
  char name[kRecord + 1];
  std::memset(name, '-', kRecord);
  name[kRecord] = '\0';  // the entry reads the name up to its NUL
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
    std::printf("%s%g ;  must be positive\n", what[k], value[k]);
    say(" Please correct input values!");
    if (fe.stop_on_bad_counts) {
      delete[] geometry;
      return;
    }
  }
  // Never size an array from a negative count; the arrays below exist only
  // when orders propagate there.
  const std::size_t top = n_top > 0 ? n_top : 0;
  const std::size_t bottom = n_bottom > 0 ? n_bottom : 0;
  const std::size_t nscat = r.nscat > 0 ? r.nscat : 0;
  std::vector<int> orders_top(top), evan_top(2 * nscat), orders_bottom(bottom), evan_bottom(bottom ? 2 * nscat : 0);
  std::vector<double> coef_top(10 * top), evan_coef_top(20 * nscat), coef_bottom(10 * bottom),
      evan_coef_bottom(bottom ? 20 * nscat : 0);
  int status = 0;
  char* log = nullptr;
  fe.entry(&r, geometry, name, &status, &n_top, &n_bottom, orders_top.data(),
           bottom ? orders_bottom.data() : nullptr, coef_top.data(), bottom ? coef_bottom.data() : nullptr,
           evan_top.data(), bottom ? evan_bottom.data() : nullptr, evan_coef_top.data(),
           bottom ? evan_coef_bottom.data() : nullptr, &log);
  delete[] geometry;
  if (log && log[0] != '\0') {
    say("");
    say("LOGINFO:");
    std::fputs(log, stdout);
  }
  delete[] log;
  say("END");
}

int arguments(const FrontEnd& fe, int argc, char** argv) {
  if (argc < 2) {
    say("type -v for information");
  } else if (std::strcmp(argv[1], "-v") == 0 || std::strcmp(argv[1], "-V") == 0) {
    fe.print_banner();
  } else if (!std::ifstream(argv[1])) {
    say(std::string("File ") + argv[1] + " not found!");
  } else {
    run_input_file(fe, argv[1]);
  }
  return 0;
}

}  // namespace

int front_end_main(const FrontEnd& fe, int argc, char** argv) {
  try {
    return arguments(fe, argc, argv);
  } catch (...) {
    // The front end itself failed (no memory for its arrays, say): the
    // caller of the program must see it in the exit code, not only on
    // standard output.
    std::printf("Fehler %s: unexpected failure\n", fe.name);
    return kUnexpectedFailureExit;
  }
}

}  // namespace grating
