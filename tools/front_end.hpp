// The stand-alone front end both drivers share: it plays the part of a
// host. It reads one keyword input file (keyword lines, then the grating
// text after a "Profiles" line), fills the parameter record, asks
// count_orders for the array sizes, calls the library's solver entry and
// prints the returned log. It reports problems on standard output; an
// unexpected failure of its own ends it with a non-zero exit code.
#pragma once
#include "host/param_record.hpp"

namespace grating {

using SolverEntry = void (*)(ParamRecord*, char*, char*, int*, int*, int*, int*, int*, double*, double*,
                             int*, int*, double*, double*, char**);

struct FrontEnd {
  SolverEntry entry;          // ostrel or quelma
  void (*print_banner)();     // what "-v" prints
  bool stop_on_bad_counts;    // a negative order count ends the run before the entry
  const char* name;           // the program's name in its last-resort failure line
};

// Exit code after an unexpected failure of the front end (any exception
// that reaches front_end_main).
constexpr int kUnexpectedFailureExit = 1;

// Argument handling: no argument prints a hint, "-v"/"-V" the banner, a
// file that cannot be read "File <name> not found!", anything else runs it.
// Returns 0 when it could carry this out, whatever the run's own status (the
// run reports that in its output and log); kUnexpectedFailureExit after
// "Fehler <name>: unexpected failure" when an exception reached it.
int front_end_main(const FrontEnd& fe, int argc, char** argv);

}  // namespace grating
