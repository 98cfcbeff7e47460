// The shared body of the solver entries.
#include "host/solver_entry.hpp"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "common/errors.hpp"
#include "common/library.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "host/computation_guard.hpp"
#include "host/exports.hpp"
#include "host/mem_lines.hpp"

namespace grating {

namespace {

char* copy_out(const std::string& s) noexcept {
  char* buf = new (std::nothrow) char[s.size() + 1];
  if (buf) std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

// The log of a call refused because another computation holds the library:
// a text of its own, the running computation's log is left alone. Null when
// there is no memory for it.
char* refusal_log(const LibraryTraits& lib) noexcept {
  char* out = nullptr;
  guarded_entry([&] {
    const std::string text = std::string(lib.log_begin) + "\nAnother computation is running in this process\n" +
                             "Calculation stopped\n" + lib.log_end + "\n";
    out = copy_out(text);
  });
  return out;
}

}  // namespace

// Everything below that can allocate or throw runs inside guarded_entry;
// outside it only the guard (an atomic exchange), status stores, printf and
// copy_out (nothrow new) remain.
void solver_entry(const ParamRecord* rec, const char* geometry, const char* results_name, int* status,
                  const ResultArrays& results, char** log, HostDriverFn driver) noexcept {
  const LibraryTraits& lib = library();
  ComputationGuard guard;
  if (!guard.acquired()) {
    if (status) *status = status::kComputationRunning;
    if (log) *log = refusal_log(lib);
    return;
  }
  std::string& text = host_log().text;
  text.clear();  // noexcept; keeps the previous run's capacity
  const int code = guarded_entry([&] {
    text.assign(lib.log_begin);
    text += '\n';
    if (!rec || !status) throw FatalError(status::kNoMemory);
    const ParamRecord r = *rec;
    // The expansion works on the entry's own pointer: the caller's text stays as it was.
    char* geo = const_cast<char*>(geometry ? geometry : "");
    std::unique_ptr<char[]> expanded = expand_mem_lines(&geo);
    int st = *status;
    driver(r, geo, results_name ? results_name : "", st, results);
    *status = st;
  });
  if (code != 0) {
    guarded_entry([&] {
      // A failure at the first step leaves the log without its begin marker.
      if (text.empty()) {
        text.assign(lib.log_begin);
        text += '\n';
      }
      log_append("Calculation stopped");
    });
    std::printf("Fehler %s=%d\n", lib.entry_name, code);
    std::fflush(stdout);
    if (status) *status = code;
  }
  guarded_entry([&] { log_append(lib.log_end); });
  if (log) *log = copy_out(text);
}

}  // namespace grating
