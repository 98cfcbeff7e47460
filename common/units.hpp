// Fortran-style file units: the numerical code addresses its files by unit
// numbers (4 input scratch, 6 console, 7 results, 9 check-only geometry,
// 11 structure file, 13 node data, 15 geometry scratch, 17 profile data,
// 31 vector scratch). Every operation takes one lock, because abort_dll
// closes units from another thread while the run reads and writes them; an
// operation on a unit that is not open fails quietly and never creates a file.
#pragma once
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace grating {

enum class OpenStatus {
  Old,      // must exist
  New,      // must not exist
  Unknown,  // opened if it exists, created otherwise; never truncated at open
  Replace,  // created or truncated
  Scratch,  // an anonymous temporary, gone when closed
};

enum class CloseStatus { Keep, Delete };

// Status of a record read: 0 a record, -1 end of file, > 0 an error (unit
// not open, read failure).
constexpr int kEndOfFile = -1;
constexpr int kUnitNotOpen = 2;

class UnitRegistry {
 public:
  static constexpr int kConsole = 6;  // always "open": standard output

  UnitRegistry() = default;
  ~UnitRegistry();
  UnitRegistry(const UnitRegistry&) = delete;
  UnitRegistry& operator=(const UnitRegistry&) = delete;

  // 0 on success, a positive errno value otherwise. Opening an open unit
  // closes it first (keeping its file), as a Fortran OPEN on a connected unit.
  int open(int unit, const std::string& path, OpenStatus status);
  // Closing a unit that is not open is not an error.
  void close(int unit, CloseStatus status = CloseStatus::Keep);
  bool is_open(int unit);
  std::string path(int unit);
  int rewind(int unit);
  // Moves back before the record read or written last (Fortran BACKSPACE).
  int backspace(int unit);
  // Reads the next record without its line end (a trailing CR is dropped).
  int read_record(int unit, std::string& line);
  // Writes text and a line end. Unit 6 writes to standard output.
  int write_record(int unit, std::string_view text);
  // Closes everything (end of process or a test's tear-down).
  void close_all();

 private:
  struct Unit {
    std::FILE* file = nullptr;
    std::string path;       // empty for scratch
    long last_record = 0;   // file position before the last record
    bool wrote_last = false;
  };
  std::mutex mutex_;
  std::map<int, Unit> units_;
};

// The fixed unit numbers, each a contract between the code that writes or
// opens a file and the code that reads or closes it.
constexpr int kInputScratchUnit = 4;    // the input text, for the readers
constexpr int kStructureFileUnit = 11;  // a structure file named in the input
constexpr int kNodeDataUnit = 13;       // a node data file
constexpr int kScratchUnit = 15;        // the geometry scratch: the check pass writes the
                                        // profiles' records, the solver reads them back

// This library's units (process-wide).
UnitRegistry& units();

// The unit numbers the readers and writers use, set at the start of each run.
struct UnitTable {
  std::atomic<int> input{kInputScratchUnit};
  std::atomic<int> console{6};
  std::atomic<int> results{7};
};
UnitTable& unit_table();

// Closes the run's files: unit 4 (input scratch) and 15 (geometry scratch)
// deleted; the results unit, 11 (structure file) and 13 (node data) kept.
// Safe to call from another thread while a run is using the units.
void CLOSEUNITS();

// Pads with blanks or cuts to exactly `width` characters: what a read with
// the edit descriptor A<width> gives.
std::string fixed_width(std::string_view text, int width);

}  // namespace grating
