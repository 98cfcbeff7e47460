// What differs between the two libraries that share this code: names, log
// markers, reader line widths and limits. Each library defines library() in
// its own entry file; the shared code asks it instead of keeping copies.
#pragma once

namespace grating {

struct LibraryTraits {
  const char* name;          // "ostrelin" or "quelmara"
  const char* log_begin;     // first line of the returned log
  const char* log_end;       // last line of the returned log
  const char* entry_name;    // "ostrel" or "quelma", used in "Fehler <entry>="
  int line_width;            // record width of the structure readers
  int value_end_column;      // last column a sweep value may reach
  double pec_threshold;      // a substrate permittivity below this in both parts is a perfect conductor
  bool node_file_inclusions; // whether a node data file may declare an included body
  const char* output_failed; // console line of a results file that cannot be opened or written, before its name
  // Shifts off a Rayleigh anomaly before a medium counts as the order-0 case
  // (status 130). The two have always differed; no real medium needs more than two.
  int rayleigh_shift_cap;
};

// The traits of the library this code is linked into.
const LibraryTraits& library();

constexpr LibraryTraits ostrelin_traits() {
  return {"ostrelin", "BEGIN OSTRELIN LOG", "END OSTRELIN LOG", "ostrel", 150, 60, -1e8, true,
          " Error opening the output file ", 64};
}
constexpr LibraryTraits quelmara_traits() {
  return {"quelmara", "BEGIN QUELMARA LOG", "END QUELMARA LOG", "quelma", 150, 95, -1e-8, false,
          "   Error opening the output file ", 1000};
}

}  // namespace grating
