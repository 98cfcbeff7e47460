// Small text routines of the readers, drivers and solver: numbers as
// left-adjusted text, word and comment scanning in fixed-length lines
// (columns counted from 1, blank-padded, length passed), upper-casing in
// place, the stopwatch behind PhaseTimers, and the method line.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

namespace grating {

// I30 into a 30-character field, moved to the left (trailing blanks).
void INTTOSTR(char* text30, int value);
// F20.12 into a 33-character field, moved to the left.
void REALTOSTR(char* text33, double value);
// The same, trimmed, for building messages.
std::string int_text(int value);
std::string real_text(double value);

// first = first non-blank column (length + 1 when all blank); last = column
// before the first blank after it (length when the word reaches the end);
// when first >= length, last = first.
void NEXTWORD(const char* text, int length, int& first, int& last);
// The same on a 150-character line, searching columns 1 to 149.
void FIRSTWORD(const char* text150, int& first, int& last);
// 1 + the last non-blank column (1 when all blank).
int LASTNONBLANK(const char* text, int length);
// Column of the first "#", or length + 1.
int COMMENTPOS(const char* text, int length);
// Upper-cases columns 1 to n + 1 in place (n + 1 characters).
void upcase(char* text, int n);

// Process-wide accumulators of the computing phases, in seconds:
// [0] kernels, [1] linear systems, [2] miscellaneous, [3] matrix operations.
struct PhaseTimers {
  float t[4] = {0, 0, 0, 0};
};
PhaseTimers& phase_timers();

// The clock ADDTIME charges from: the reading of its previous call.
struct Stopwatch {
  std::mutex mutex;
  bool started = false;
  double reference = 0.0;
};
Stopwatch& stopwatch();

// Charges the time since the previous call (of any caller) to accumulator;
// the first call in the process only starts the clock. system := 0.
void ADDTIME(float& accumulator, float& system);
// Starts the stopwatch afresh: the clock is stored, nothing is charged.
void restart_stopwatch();

// " Solved with singular integrals H" and, when hankel is set,
// " with Hankel function for inclusion", as records on unit.
void WRITEMETHOD(bool hankel, int unit);

}  // namespace grating
