// The stand-alone front end of ostrelin: plays the part of a host. It reads
// one keyword input file (keyword lines, then the grating text after a
// "Profiles" line), fills the parameter record, asks count_orders for the
// array sizes, calls ostrel and prints the returned log. It reports
// problems on standard output and goes on; it never stops the process.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/errors.hpp"
#include "common/list_read.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "host/exports.hpp"
#include "host/param_record.hpp"
#include "host/read_geometry.hpp"
#include "tools/keyword_file.hpp"

namespace {

using namespace grating;

constexpr int kRecord = 150;  // the results-name buffer

void say(const std::string& s) { std::printf("%s\n", s.c_str()); }

void print_banner() {
  say(" Velmarind  vokr_ss-1.3");
  say(" Compiled for polygonal profiles with at most 50 corners.");
  say(" Implemented profile types:");
  for (const char* t : {"  pla - Plane interface", "  sin - Sinusoidale profile",
                        "  fou - Profile given by Fourier series", "  lam - Lamellar profile",
                        "  tri - Echelle profile", "  pol - Polygonal profile", "  ell - Included ellipse",
                        "  2ci - Two included circles", "  rec - Included rectangle",
                        "  inc - Polygonal inclusion", "  fil - Smooth profile, data given by file"})
    say(t);
}

void run_input_file(const char* file) {
  ParamRecord r{};
  char name[kRecord + 1];
  std::memset(name, '-', kRecord);
  name[kRecord] = '\0';
  READDATFILE(file, r, name);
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
  }
  // Never size an array from a negative count.
  const std::size_t top = n_top > 0 ? n_top : 0;
  const std::size_t bottom = n_bottom > 0 ? n_bottom : 0;
  const std::size_t nscat = r.nscat > 0 ? r.nscat : 0;
  std::vector<int> orders_top(top), evan_top(2 * nscat), orders_bottom(bottom), evan_bottom(2 * nscat);
  std::vector<double> coef_top(10 * top), evan_coef_top(20 * nscat), coef_bottom(10 * bottom),
      evan_coef_bottom(20 * nscat);
  int status = 0;
  char* log = nullptr;
  ostrel(&r, geometry, name, &status, &n_top, &n_bottom, orders_top.data(),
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

}  // namespace

int test_main(int argc, char** argv) {
  if (argc < 2) {
    say("type -v for information");
  } else if (std::strcmp(argv[1], "-v") == 0 || std::strcmp(argv[1], "-V") == 0) {
    print_banner();
  } else if (!std::ifstream(argv[1])) {
    say(std::string("File ") + argv[1] + " not found!");
  } else {
    run_input_file(argv[1]);
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return test_main(argc, argv);
  } catch (...) {
    say("Fehler ostrelin_driver: unexpected failure");
    return 0;
  }
}
