// File units on C stdio streams, each operation under one lock.
#include "common/units.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <sys/stat.h>

#include "common/errors.hpp"
#include "common/library.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"

namespace grating {

namespace {

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Opens read-write when permitted, read-only otherwise, as a Fortran OPEN
// without ACTION does.
std::FILE* open_existing(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r+");
  if (!f && (errno == EACCES || errno == EROFS || errno == EISDIR)) f = std::fopen(path.c_str(), "r");
  return f;
}

// The units CLOSEUNITS closes, and how: the input scratch and the geometry
// scratch go, the results, the structure file and the node data stay.
template <class Close>
void close_run_units(Close&& close) {
  close(kInputScratchUnit, CloseStatus::Delete);
  close(unit_table().results.load(), CloseStatus::Keep);
  close(kScratchUnit, CloseStatus::Delete);
  close(kStructureFileUnit, CloseStatus::Keep);
  close(kNodeDataUnit, CloseStatus::Keep);
}

bool closed_by_abort(int unit) {
  return unit == kInputScratchUnit || unit == kScratchUnit || unit == kStructureFileUnit ||
         unit == kNodeDataUnit || unit == unit_table().results.load();
}

}  // namespace

// The registry's lock. Whoever holds it carries out a close that abort_dll
// asked for while the lock was taken, before its own operation and again
// after releasing the lock (abort_dll may have asked in between and found
// the lock still held).
class UnitRegistry::Lock {
 public:
  explicit Lock(UnitRegistry& r) : r_(r), lock_(r.mutex_) { r_.drain_abort_locked(); }
  ~Lock() {
    lock_.unlock();
    r_.drain_abort_unlocked();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  UnitRegistry& r_;
  std::unique_lock<std::mutex> lock_;
};

void UnitRegistry::drain_abort_locked() {
  if (abort_pending_.exchange(false)) close_run_units([this](int u, CloseStatus s) { close_locked(u, s); });
}

void UnitRegistry::drain_abort_unlocked() {
  // Pairs with the fence in request_abort_close: either that thread sees the
  // lock free, or this one sees its request.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!abort_pending_.load() || !mutex_.try_lock()) return;
  drain_abort_locked();
  mutex_.unlock();
}

void UnitRegistry::request_abort_close() {
  abort_pending_.store(true);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (!mutex_.try_lock()) return;  // the holder closes them when its operation ends
  drain_abort_locked();
  mutex_.unlock();
}

UnitRegistry::~UnitRegistry() { close_all(); }

int UnitRegistry::open(int unit, const std::string& path, OpenStatus status) {
  if (unit == kConsole) return 0;
  Lock lock(*this);
  auto it = units_.find(unit);
  if (it != units_.end()) {
    std::fclose(it->second.file);
    units_.erase(it);
  }
  std::FILE* f = nullptr;
  errno = 0;
  switch (status) {
    case OpenStatus::Old:
      f = open_existing(path);
      break;
    case OpenStatus::New:
      if (file_exists(path)) return EEXIST;
      f = std::fopen(path.c_str(), "w+");
      break;
    case OpenStatus::Unknown:
      f = file_exists(path) ? open_existing(path) : std::fopen(path.c_str(), "w+");
      break;
    case OpenStatus::Replace:
      f = std::fopen(path.c_str(), "w+");
      break;
    case OpenStatus::Scratch:
      f = std::tmpfile();
      break;
  }
  if (!f) return errno != 0 ? errno : EIO;
  Unit u;
  u.file = f;
  if (status != OpenStatus::Scratch) u.path = path;
  units_[unit] = u;
  return 0;
}

void UnitRegistry::close_locked(int unit, CloseStatus status) {
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  std::fclose(it->second.file);
  if (status == CloseStatus::Delete && !it->second.path.empty()) std::remove(it->second.path.c_str());
  units_.erase(it);
}

int UnitRegistry::close(int unit, CloseStatus status) {
  if (unit == kConsole) {
    std::fflush(stdout);
    return 0;
  }
  Lock lock(*this);
  auto it = units_.find(unit);
  if (it == units_.end()) return 0;
  const bool failed = std::fclose(it->second.file) != 0;
  if (status == CloseStatus::Delete && !it->second.path.empty()) std::remove(it->second.path.c_str());
  units_.erase(it);
  return failed ? EIO : 0;
}

void UnitRegistry::close_written(int unit) {
  if (unit == kConsole) return;
  std::string name = path(unit);
  if (close(unit, CloseStatus::Keep) != 0) output_failed(name);
}

bool UnitRegistry::is_open(int unit) {
  if (unit == kConsole) return true;
  // A close abort_dll asked for counts as done, even before it is.
  if (abort_pending_.load() && closed_by_abort(unit)) return false;
  Lock lock(*this);
  return units_.count(unit) != 0;
}

std::string UnitRegistry::path(int unit) {
  Lock lock(*this);
  auto it = units_.find(unit);
  return it == units_.end() ? std::string() : it->second.path;
}

int UnitRegistry::rewind(int unit) {
  Lock lock(*this);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  std::rewind(it->second.file);
  it->second.last_record = 0;
  it->second.wrote_last = false;
  return 0;
}

int UnitRegistry::backspace(int unit) {
  Lock lock(*this);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  if (std::fseek(it->second.file, it->second.last_record, SEEK_SET) != 0) return EIO;
  it->second.wrote_last = false;
  return 0;
}

int UnitRegistry::read_record(int unit, std::string& line, std::size_t width, bool* cut) {
  line.clear();
  if (cut) *cut = false;
  Lock lock(*this);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  Unit& u = it->second;
  if (u.wrote_last) {
    // A read after a write needs a positioning call between them.
    std::fseek(u.file, 0, SEEK_CUR);
    u.wrote_last = false;
  }
  u.last_record = std::ftell(u.file);
  int c;
  bool any = false, dropped = false, ended = false;
  std::size_t length = 0;
  while ((c = std::getc(u.file)) != EOF) {
    any = true;
    if (c == '\n') {
      ended = true;
      break;
    }
    if (++length > kRecordSkipLimit) return kRecordTooLong;
    if (line.size() < width) {
      line.push_back(static_cast<char>(c));
    } else if (c != ' ' && c != '\r') {
      dropped = true;
    }
  }
  if (!any) return std::ferror(u.file) ? EIO : kEndOfFile;
  if (!ended && std::ferror(u.file)) return EIO;
  if (length <= width && !line.empty() && line.back() == '\r') line.pop_back();
  if (dropped) {
    if (!cut) return kRecordTooLong;
    *cut = true;
  }
  return 0;
}

int UnitRegistry::write_record(int unit, std::string_view text) {
  if (unit == kConsole) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
  }
  std::string failed_name;
  {
    Lock lock(*this);
    auto it = units_.find(unit);
    if (it == units_.end()) return kUnitNotOpen;
    Unit& u = it->second;
    bool ok = true;
    if (!u.wrote_last) {
      // A sequential write ends the file: whatever followed is gone.
      // Devices (/dev/null as a results file) have no end to cut.
      std::fseek(u.file, 0, SEEK_CUR);
      long pos = std::ftell(u.file);
      struct stat st;
      if (pos >= 0 && ::fstat(fileno(u.file), &st) == 0 && S_ISREG(st.st_mode) &&
          ::ftruncate(fileno(u.file), pos) != 0)
        ok = false;
    }
    if (ok) {
      u.last_record = std::ftell(u.file);
      // A full disk shows when the stream's buffer is flushed, here or at
      // the close (close_written); the error indicator stays set.
      ok = std::fwrite(text.data(), 1, text.size(), u.file) == text.size() &&
           std::fputc('\n', u.file) != EOF && !std::ferror(u.file);
    }
    if (ok) {
      u.wrote_last = true;
      return 0;
    }
    // The unit goes with the run: the fatal transport closes only the run's
    // standard units, and this one may be another (profile data, geometry).
    failed_name = u.path;
    close_locked(unit, CloseStatus::Keep);
  }
  output_failed(failed_name);
}

void UnitRegistry::close_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  abort_pending_.store(false);
  for (auto& [n, u] : units_) std::fclose(u.file);
  units_.clear();
}

void CLOSEUNITS() {
  UnitRegistry& r = units();
  close_run_units([&r](int u, CloseStatus s) { r.close(u, s); });
}

void console_and_log(const std::string& line) {
  units().write_record(UnitRegistry::kConsole, line);
  const std::size_t first = line.find_first_not_of(' ');
  if (first != std::string::npos) log_append(line.substr(first, line.find_last_not_of(' ') - first + 1).c_str());
}

void output_failed(const std::string& name) {
  console_and_log(library().output_failed + (name.empty() ? std::string("scratch file") : name));
  fatal_error(status::kRunNotStarted);
}

std::string fixed_width(std::string_view text, int width) {
  std::string s(text.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0));
  s.resize(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
  return s;
}

}  // namespace grating
