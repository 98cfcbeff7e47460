// Fortran-style file units: the numerical code addresses its files by unit
// numbers (4 input scratch, 6 console, 7 results, 9 check-only geometry,
// 11 structure file, 13 node data, 15 geometry scratch, 17 profile data,
// 31 vector scratch). Every operation takes one lock, because abort_dll
// closes units from another thread while the run reads and writes them; an
// operation on a unit that is not open fails quietly and never creates a file.
//
// abort_dll never waits for that lock (request_abort_close): when the run
// holds it, the closing is left to the run's thread, which does it before
// its next unit operation and right after its current one. Every read is
// bounded (kRecordLimit, kRecordSkipLimit), so no record, however long, is
// held in memory whole or read for long. A failed write or close of a
// written file ends the run (output_failed), so that lost results are never
// reported as success.
#pragma once
#include <atomic>
#include <cstddef>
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
constexpr int kRecordTooLong = 3;  // see read_record

// The longest record a reader keeps when it names no width of its own: far
// more than any list-directed line of numbers needs.
constexpr std::size_t kRecordLimit = 4096;
// How far a read looks for the end of a record it cuts at its width. A text
// line is never this long; a file that is one endless line (a device such
// as /dev/zero) is refused here instead of being read for ever.
constexpr std::size_t kRecordSkipLimit = std::size_t{1} << 20;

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
  // Closing a unit that is not open is not an error. Returns 0, or EIO when
  // the file's last data could not be written (the unit is closed all the
  // same); close_written turns that into the end of the run.
  int close(int unit, CloseStatus status = CloseStatus::Keep);
  // Closes a unit the run has written (results, profile data, geometry
  // file), keeping its file; a failed close ends the run as a failed write
  // does. The console and units that are not open pass quietly.
  void close_written(int unit);
  // abort_dll's close of the run's units (CLOSEUNITS' list), from any
  // thread, without waiting: done at once when no operation is under way,
  // otherwise by the thread inside the registry as soon as its operation
  // ends. Until then is_open reports every unit of the list closed.
  void request_abort_close();
  bool is_open(int unit);
  std::string path(int unit);
  int rewind(int unit);
  // Moves back before the record read or written last (Fortran BACKSPACE).
  int backspace(int unit);
  // Reads the next record without its line end (a trailing CR is dropped),
  // keeping at most `width` characters: the width of the reader's format.
  // The rest of a longer record is read past up to its line end; a non-blank
  // character there sets *cut when the caller asks (a Fortran A<width> read
  // would drop it unseen), and without `cut` refuses the record with
  // kRecordTooLong. A record with no line end within kRecordSkipLimit
  // characters is refused with kRecordTooLong as well.
  int read_record(int unit, std::string& line, std::size_t width = kRecordLimit, bool* cut = nullptr);
  // A Fortran (A<width>) read: the record's first `width` characters; the
  // rest of a longer record is passed over unseen.
  int read_fixed(int unit, std::string& line, std::size_t width) {
    bool cut = false;
    return read_record(unit, line, width, &cut);
  }
  // Writes text and a line end. Unit 6 writes to standard output (never
  // checked: the host's console is not the run's output). A file unit that
  // cannot take the record ends the run through output_failed; a unit that
  // is not open (closed by abort_dll) gives kUnitNotOpen.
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
  class Lock;
  void close_locked(int unit, CloseStatus status);
  void drain_abort_locked();
  void drain_abort_unlocked();

  std::mutex mutex_;
  std::map<int, Unit> units_;
  std::atomic<bool> abort_pending_{false};
};

// Writes `line` to the console as it stands and, without its leading and
// trailing blanks, to the log: for a run that ends before its own lines
// reach the host, which may see only the log.
void console_and_log(const std::string& line);

// Ends the run over a file that cannot take what the run writes to it:
// writes the library's "Error opening the output file" line with the file's
// name (or "scratch file") to the console and the log, then fatal_error with
// the status of an unusable results file.
[[noreturn]] void output_failed(const std::string& name);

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
// Errors are ignored: it runs on the paths that end a run. Waits for a unit
// operation of another thread; abort_dll uses request_abort_close instead.
void CLOSEUNITS();

// Pads with blanks or cuts to exactly `width` characters: what a read with
// the edit descriptor A<width> gives.
std::string fixed_width(std::string_view text, int width);

}  // namespace grating
