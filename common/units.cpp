// File units on C stdio streams, each operation under one lock.
#include "common/units.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <sys/stat.h>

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

}  // namespace

UnitRegistry::~UnitRegistry() { close_all(); }

int UnitRegistry::open(int unit, const std::string& path, OpenStatus status) {
  if (unit == kConsole) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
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

void UnitRegistry::close(int unit, CloseStatus status) {
  if (unit == kConsole) {
    std::fflush(stdout);
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return;
  std::fclose(it->second.file);
  if (status == CloseStatus::Delete && !it->second.path.empty()) std::remove(it->second.path.c_str());
  units_.erase(it);
}

bool UnitRegistry::is_open(int unit) {
  if (unit == kConsole) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return units_.count(unit) != 0;
}

std::string UnitRegistry::path(int unit) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = units_.find(unit);
  return it == units_.end() ? std::string() : it->second.path;
}

int UnitRegistry::rewind(int unit) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  std::rewind(it->second.file);
  it->second.last_record = 0;
  it->second.wrote_last = false;
  return 0;
}

int UnitRegistry::backspace(int unit) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  if (std::fseek(it->second.file, it->second.last_record, SEEK_SET) != 0) return EIO;
  it->second.wrote_last = false;
  return 0;
}

int UnitRegistry::read_record(int unit, std::string& line) {
  line.clear();
  std::lock_guard<std::mutex> lock(mutex_);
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
  bool any = false;
  while ((c = std::getc(u.file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::ferror(u.file) ? EIO : kEndOfFile;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 0;
}

int UnitRegistry::write_record(int unit, std::string_view text) {
  if (unit == kConsole) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = units_.find(unit);
  if (it == units_.end()) return kUnitNotOpen;
  Unit& u = it->second;
  if (!u.wrote_last) {
    // A sequential write ends the file: whatever followed is gone.
    std::fseek(u.file, 0, SEEK_CUR);
    long pos = std::ftell(u.file);
    if (pos >= 0 && ::ftruncate(fileno(u.file), pos) != 0) return EIO;
  }
  u.last_record = std::ftell(u.file);
  if (std::fwrite(text.data(), 1, text.size(), u.file) != text.size() || std::fputc('\n', u.file) == EOF)
    return EIO;
  u.wrote_last = true;
  return 0;
}

void UnitRegistry::close_all() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [n, u] : units_) std::fclose(u.file);
  units_.clear();
}

UnitRegistry& units() {
  static UnitRegistry registry;
  return registry;
}

UnitTable& unit_table() {
  static UnitTable table;
  return table;
}

void CLOSEUNITS() {
  UnitRegistry& r = units();
  r.close(kInputScratchUnit, CloseStatus::Delete);
  r.close(unit_table().results.load(), CloseStatus::Keep);
  r.close(kScratchUnit, CloseStatus::Delete);
  r.close(kStructureFileUnit, CloseStatus::Keep);
  r.close(kNodeDataUnit, CloseStatus::Keep);
}

std::string fixed_width(std::string_view text, int width) {
  std::string s(text.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0));
  s.resize(width > 0 ? static_cast<std::size_t>(width) : 0, ' ');
  return s;
}

}  // namespace grating
