// fatal_error and cppfinish: the one abnormal exit of a run.
#include "common/errors.hpp"

#include <cstdio>

#include "common/log.hpp"
#include "common/units.hpp"

namespace grating {

void cppfinish(int code) {
  std::printf("Fehler cppfinish=%d\n", code);
  std::fflush(stdout);
  throw FatalError(code);
}

void fatal_error(int code) {
  CLOSEUNITS();
  cppfinish(code);
}

void fatal_with_log(const char* message, int code) {
  log_append(message);
  fatal_error(code);
}

}  // namespace grating
