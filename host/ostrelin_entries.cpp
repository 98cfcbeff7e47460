// The entries of ostrelin that are its own (ostrel) and its traits.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/library.hpp"
#include "common/log.hpp"
#include "host/computation_guard.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "host/mem_lines.hpp"
#include "host/param_record.hpp"

namespace grating {
const LibraryTraits& library() {
  static constexpr LibraryTraits traits = ostrelin_traits();
  return traits;
}
}  // namespace grating

namespace {

char* copy_out(const std::string& s) {
  char* buf = new (std::nothrow) char[s.size() + 1];
  if (buf) std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

}  // namespace

GRATING_EXPORT void ostrel(ParamRecord* rec, char* geometry, char* results_name, int* status, int* n_top,
                           int* n_bottom, int* orders_top, int* orders_bottom, double* coef_top,
                           double* coef_bottom, int* evan_top, int* evan_bottom, double* evan_coef_top,
                           double* evan_coef_bottom, char** log) {
  (void)n_top;
  (void)n_bottom;
  using namespace grating;
  const LibraryTraits& lib = library();
  ComputationGuard guard;
  if (!guard.acquired()) {
    // The running computation owns the log; this call gets a log of its own.
    if (status) *status = kComputationRunning;
    if (log)
      *log = copy_out(std::string(lib.log_begin) + "\nAnother computation is running in this process\n" +
                      "Calculation stopped\n" + lib.log_end + "\n");
    return;
  }
  int code = 0;
  std::string& text = host_log().text;
  code = guarded_entry([&] {
    text.assign(lib.log_begin);
    text += '\n';
    if (!rec || !status) throw FatalError(-1);
    const ParamRecord r = *rec;
    char* geo = geometry ? geometry : const_cast<char*>("");
    std::unique_ptr<char[]> expanded = expand_mem_lines(&geo);
    ResultArrays arrays{orders_top, orders_bottom, coef_top, coef_bottom,
                        evan_top,   evan_bottom,   evan_coef_top, evan_coef_bottom};
    int st = *status;
    HOSTDRIVER(r, geo, results_name ? results_name : "", st, arrays);
    *status = st;
  });
  if (code != 0) {
    guarded_entry([&] { log_append("Calculation stopped"); });
    std::printf("Fehler %s=%d\n", lib.entry_name, code);
    std::fflush(stdout);
    if (status) *status = code;
  }
  guarded_entry([&] { log_append(lib.log_end); });
  if (log) *log = copy_out(text);
}
