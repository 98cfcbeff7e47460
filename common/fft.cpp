// The save-area transforms on FFTW3: the process-wide plan record, the
// initialisation that plans a length once, and the two in-place transforms.
#include "common/fft.hpp"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace grating {

// The plans of one length. FFTW may use SIMD only when the array it runs on
// has the alignment of the array it was planned on, so each direction has a
// plan for SIMD-aligned arrays and one that assumes nothing (a complex array
// carved out of a double work array at an odd offset is only 8-byte aligned).
struct FftLengthPlans {
  int n = 0;
  fftw_plan forward_aligned = nullptr;
  fftw_plan backward_aligned = nullptr;
  fftw_plan forward_any = nullptr;
  fftw_plan backward_any = nullptr;
};

FftPlanRecord::~FftPlanRecord() {
  const int used = count.load();
  for (int s = 0; s < used; ++s) {
    const FftLengthPlans* p = slots[static_cast<std::size_t>(s)].load();
    for (fftw_plan plan : {p->forward_aligned, p->backward_aligned, p->forward_any, p->backward_any})
      fftw_destroy_plan(plan);
    delete p;
  }
}

namespace {

// Marks a save area as ready: an unlikely leading value, the length and the
// slot, all exact small integers in doubles.
constexpr double kSaveMark = 7340033.0;

// Plans one length (caller holds the planning lock). FFTW_ESTIMATE neither
// touches the array nor depends on timings, so the plan, and with it the
// rounding of the results, is the same in every run.
FftLengthPlans* plan_length(int n) {
  auto* buf = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<std::size_t>(n)));
  if (buf == nullptr) return nullptr;
  auto* p = new FftLengthPlans;
  p->n = n;
  const unsigned any = FFTW_ESTIMATE | FFTW_UNALIGNED;
  p->forward_aligned = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  p->backward_aligned = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, FFTW_ESTIMATE);
  p->forward_any = fftw_plan_dft_1d(n, buf, buf, FFTW_FORWARD, any);
  p->backward_any = fftw_plan_dft_1d(n, buf, buf, FFTW_BACKWARD, any);
  fftw_free(buf);
  if (!p->forward_aligned || !p->backward_aligned || !p->forward_any || !p->backward_any) {
    for (fftw_plan plan : {p->forward_aligned, p->backward_aligned, p->forward_any, p->backward_any})
      if (plan) fftw_destroy_plan(plan);
    delete p;
    return nullptr;
  }
  return p;
}

// The plans a save area names, or nullptr when it was not set up for n.
const FftLengthPlans* plans_of(int n, const double* save) {
  if (save == nullptr || save[0] != kSaveMark || save[1] != static_cast<double>(n)) return nullptr;
  FftPlanRecord& rec = fft_plans();
  const double slot = save[2];
  // Range test first: it also rejects NaN before the conversion to int.
  if (!(slot >= 0.0 && slot < static_cast<double>(rec.count.load(std::memory_order_acquire)))) return nullptr;
  const FftLengthPlans* p = rec.slots[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
  return (p != nullptr && p->n == n) ? p : nullptr;
}

int run(int n, std::complex<double>* c, const double* save, bool forward) {
  const FftLengthPlans* p = plans_of(n, save);
  if (p == nullptr || c == nullptr) return kFftNotInitialised;
  auto* data = reinterpret_cast<fftw_complex*>(c);
  const bool aligned = fftw_alignment_of(reinterpret_cast<double*>(c)) == 0;
  fftw_plan plan = forward ? (aligned ? p->forward_aligned : p->forward_any)
                           : (aligned ? p->backward_aligned : p->backward_any);
  fftw_execute_dft(plan, data, data);
  return kFftOk;
}

}  // namespace

int fft_init(int n, double* save) {
  if (save == nullptr) return kFftBadLength;
  save[0] = 0.0;  // not initialised until the end
  if (n < 1) return kFftBadLength;

  // Both libraries, each with its own plan record and lock, share one FFTW
  // planner; a host may run them at once in two threads. FFTW's own lock
  // makes its planner safe for that.
  FftPlanRecord& rec = fft_plans();
  std::call_once(rec.planner_made_safe, [] { fftw_make_planner_thread_safe(); });
  std::lock_guard<std::mutex> lock(rec.planning);
  const int used = rec.count.load(std::memory_order_relaxed);
  int slot = -1;
  for (int s = 0; s < used && slot < 0; ++s)
    if (rec.slots[static_cast<std::size_t>(s)].load(std::memory_order_relaxed)->n == n) slot = s;
  if (slot < 0) {
    if (used >= kFftMaxLengths) return kFftTooManyLengths;
    FftLengthPlans* p = plan_length(n);
    if (p == nullptr) return kFftPlanFailed;
    rec.slots[static_cast<std::size_t>(used)].store(p, std::memory_order_release);
    rec.count.store(used + 1, std::memory_order_release);
    slot = used;
  }
  save[1] = static_cast<double>(n);
  save[2] = static_cast<double>(slot);
  save[0] = kSaveMark;
  return kFftOk;
}

int fft_forward(int n, std::complex<double>* c, const double* save) { return run(n, c, save, true); }

int fft_backward(int n, std::complex<double>* c, const double* save) { return run(n, c, save, false); }

}  // namespace grating
