// The keyword input file of the stand-alone drivers: keyword lines
// ("PERIOD | ...", "LAMBDA | v1 ...", ...) fill a parameter record and the
// results-name buffer.
#pragma once
#include "host/param_record.hpp"

namespace grating {

// Reads the keyword file into r (energy defaults to (1, 0); fields not
// named keep their values) and the 150-character name buffer. A file that
// cannot be opened gets " no such input file" on standard output.
void READDATFILE(const char* file, ParamRecord& r, char* name150);

}  // namespace grating
