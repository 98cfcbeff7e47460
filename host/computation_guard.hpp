// One computation at a time per library: the units, the process-wide
// records and the log belong to the run in progress. A solver entry holds a
// guard for the whole call; a second call while it is held is refused
// (status::kComputationRunning).
#pragma once
#include <atomic>

namespace grating {

// Set while a solver entry of this library runs (part of its LibraryState).
std::atomic<bool>& computation_running();

class ComputationGuard {
 public:
  ComputationGuard() : acquired_(!computation_running().exchange(true)) {}
  ~ComputationGuard() {
    if (acquired_) computation_running().store(false);
  }
  ComputationGuard(const ComputationGuard&) = delete;
  ComputationGuard& operator=(const ComputationGuard&) = delete;
  bool acquired() const { return acquired_; }

 private:
  bool acquired_;
};

}  // namespace grating
