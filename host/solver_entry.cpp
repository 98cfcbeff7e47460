// The shared body of the solver entries.
#include "host/solver_entry.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/errors.hpp"
#include "common/library.hpp"
#include "common/log.hpp"
#include "host/computation_guard.hpp"
#include "host/exports.hpp"
#include "host/mem_lines.hpp"

namespace grating {

namespace {

char* copy_out(const std::string& s) {
  char* buf = new (std::nothrow) char[s.size() + 1];
  if (buf) std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

}  // namespace

void solver_entry(const ParamRecord* rec, const char* geometry, const char* results_name, int* status,
                  const ResultArrays& results, char** log, HostDriverFn driver) noexcept {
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
  std::string& text = host_log().text;
  const int code = guarded_entry([&] {
    text.assign(lib.log_begin);
    text += '\n';
    if (!rec || !status) throw FatalError(-1);
    const ParamRecord r = *rec;
    // The expansion works on the entry's own pointer: the caller's text stays as it was.
    char* geo = const_cast<char*>(geometry ? geometry : "");
    std::unique_ptr<char[]> expanded = expand_mem_lines(&geo);
    int st = *status;
    driver(r, geo, results_name ? results_name : "", st, results);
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

}  // namespace grating
