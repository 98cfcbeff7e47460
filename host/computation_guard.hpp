// One computation at a time per library: the units, the process-wide
// records and the log belong to the run in progress. A solver entry holds a
// guard for the whole call; a second call while it is held is refused
// (status::kComputationRunning).
#pragma once
#include <atomic>

namespace grating {

class ComputationGuard {
 public:
  ComputationGuard() : acquired_(!running().exchange(true)) {}
  ~ComputationGuard() {
    if (acquired_) running().store(false);
  }
  ComputationGuard(const ComputationGuard&) = delete;
  ComputationGuard& operator=(const ComputationGuard&) = delete;
  bool acquired() const { return acquired_; }

 private:
  static std::atomic<bool>& running() {
    static std::atomic<bool> flag{false};
    return flag;
  }
  bool acquired_;
};

}  // namespace grating
