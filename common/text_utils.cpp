// Text utilities and the phase stopwatch.
#include "common/text_utils.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "common/fortran_format.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

// Writes `s` left-adjusted into a blank-padded field of `width` characters.
void left_field(char* field, int width, const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  std::string t = b == std::string::npos ? std::string() : s.substr(b);
  // The field is blank-filled first because the copy may be shorter than it; a longer text is cut
  // at width, and no terminating null is written.
  std::memset(field, ' ', width);
  std::memcpy(field, t.data(), std::min<std::size_t>(t.size(), width));
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  std::size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

void INTTOSTR(char* text30, int value) { left_field(text30, 30, fmt::I(value, 30)); }

void REALTOSTR(char* text33, double value) { left_field(text33, 33, fmt::F(value, 20, 12)); }

std::string int_text(int value) { return trimmed(fmt::I(value, 30)); }
std::string real_text(double value) { return trimmed(fmt::F(value, 20, 12)); }

// Positions count from 1: "  ab c" with length 6 gives first 3 and last 4. A blank text gives
// first = last = length + 1, so callers can tell it from a word.
void NEXTWORD(const char* text, int length, int& first, int& last) {
  int i = 1;
  while (i <= length && text[i - 1] == ' ') ++i;
  first = i;
  if (first < length) {
    int j = first + 1;
    while (j <= length && text[j - 1] != ' ') ++j;
    last = j - 1;
  } else {
    last = first;
  }
}

void FIRSTWORD(const char* text150, int& first, int& last) {
  int i = 1;
  while (i <= 149 && text150[i - 1] == ' ') ++i;
  first = i;
  // Column 150 is reached without being examined, so a blank text also yields 150, 150.
  if (first == 150) {
    last = 150;
    return;
  }
  int j = first + 1;
  while (j <= 149 && text150[j - 1] != ' ') ++j;
  last = j - 1;
}

// Returns the position after the last nonblank, counted from 1: "ab  " with length 4 gives 3, a
// blank text 1.
int LASTNONBLANK(const char* text, int length) {
  for (int i = length; i >= 1; --i)
    if (text[i - 1] != ' ') return i + 1;
  return 1;
}

int COMMENTPOS(const char* text, int length) {
  for (int i = 1; i <= length; ++i)
    if (text[i - 1] == '#') return i;
  // Without a '#', the result minus 1 is still the length of the text to keep.
  return length + 1;
}

// n is the last index converted, not a count: n = 2 changes text[0] to text[2].
void upcase(char* text, int n) {
  for (int i = 0; i <= n; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

namespace {
double clock_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}
}  // namespace

// Charges the time since the previous call to this call's accumulator. With calls at 10, 12 and 15
// s, the first only sets the reference, the next two add 2 and 3.
void ADDTIME(float& accumulator, float& system) {
  system = 0.0f;
  Stopwatch& s = stopwatch();
  std::lock_guard<std::mutex> lock(s.mutex);
  const double now = clock_seconds();
  if (!s.started) {
    s.started = true;
  } else {
    accumulator += static_cast<float>(now - s.reference);
  }
  s.reference = now;
}

void restart_stopwatch() {
  Stopwatch& s = stopwatch();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Marked as started so that the next ADDTIME adds the time from here.
  s.started = true;
  s.reference = clock_seconds();
}

void WRITEMETHOD(bool hankel, int unit) {
  units().write_record(unit, " Solved with singular integrals H");
  if (hankel) units().write_record(unit, " with Hankel function for inclusion");
}

}  // namespace grating
