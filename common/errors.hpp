// The error transport: numerical routines return integer status codes; a
// fatal condition logs its message, then calls fatal_error, which closes the
// run's units and throws FatalError carrying the code. Only the exported
// entries (and the memory layer, which rethrows) catch it.
#pragma once
#include <exception>

namespace grating {

class FatalError : public std::exception {
 public:
  explicit FatalError(int code) : code_(code) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return "fatal run error"; }

 private:
  int code_;
};

// Prints "Fehler cppfinish=<code>" on standard output (flushed) and throws.
[[noreturn]] void cppfinish(int code);

// Closes the run's units (CLOSEUNITS), then cppfinish(code).
[[noreturn]] void fatal_error(int code);

// Writes `message` to the log (WRITELOG form: exactly as given) and ends the
// run with `code`: the protocol every raising site follows.
[[noreturn]] void fatal_with_log(const char* message, int code);

}  // namespace grating
