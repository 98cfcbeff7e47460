// Complex discrete Fourier transforms of double precision with the meaning
// of the classic save-area interface: one initialisation per length n fills
// a save area; the forward and the backward transform then read it and work
// in place, both unnormalised:
//
//   forward   F_k = sum_j f_j exp(-2 pi i j k / n)
//   backward  f_j = sum_k F_k exp(+2 pi i j k / n)      (j, k = 0..n-1)
//
// so that a forward transform followed by a backward one multiplies by n.
//
// The transforms run on FFTW3. FFTW plans may only be created by one thread
// at a time, so every plan of the process is created here, under one mutex,
// and kept in one process-wide record until the process ends; the transforms
// execute the shared plans with FFTW's new-array functions, which any number
// of threads may do at once. Code elsewhere must not call the FFTW planner
// directly: it would race with the planning here.
//
// The save area keeps its classic size of 4n + 15 doubles so that callers
// can carve it out of their work arrays unchanged; only its first
// kFftSaveUsed doubles are written (the length and the slot of the plans).
#pragma once
#include <array>
#include <atomic>
#include <complex>
#include <mutex>

namespace grating {

// Status codes of the transforms.
inline constexpr int kFftOk = 0;
inline constexpr int kFftBadLength = 1;        // n < 1
inline constexpr int kFftPlanFailed = 2;       // FFTW could not plan length n
inline constexpr int kFftTooManyLengths = 3;   // the plan record is full
inline constexpr int kFftNotInitialised = 4;   // save area not set up for n

// Distinct lengths the process may plan; each holds O(n) twiddle tables.
inline constexpr int kFftMaxLengths = 4096;
// Doubles of the save area that the initialisation writes.
inline constexpr int kFftSaveUsed = 3;

// The plans of one length (defined beside the transforms, on FFTW's types).
struct FftLengthPlans;

// Every plan of the library. Slots are filled in order under `planning` and
// published with release stores; the transforms read them without the lock.
// Plans stay until the library's state ends (at process exit), so a save
// area never outlives its plans.
struct FftPlanRecord {
  std::mutex planning;
  std::once_flag planner_made_safe;  // FFTW's planner lock, switched on once
  std::atomic<int> count{0};
  std::array<std::atomic<const FftLengthPlans*>, kFftMaxLengths> slots{};

  FftPlanRecord() = default;
  FftPlanRecord(const FftPlanRecord&) = delete;
  FftPlanRecord& operator=(const FftPlanRecord&) = delete;
  ~FftPlanRecord();  // destroys the plans (touches no other record)
};
// The library's plan record (part of its LibraryState).
FftPlanRecord& fft_plans();

// Size of the save area for length n, as callers reserve it.
constexpr int fft_save_size(int n) { return 4 * n + 15; }

// Prepares `save` (at least fft_save_size(n) doubles) for transforms of
// length n, creating the plans of n on first use. Returns kFftOk, or
// kFftBadLength / kFftPlanFailed / kFftTooManyLengths with `save` marked
// as not initialised. Thread-safe.
int fft_init(int n, double* save);

// In-place transforms of the n values c[0..n-1] (any alignment). `save`
// must come from fft_init with the same n; otherwise kFftNotInitialised is
// returned and c is left untouched. Thread-safe for distinct c; no
// allocation by this wrapper.
int fft_forward(int n, std::complex<double>* c, const double* save);
int fft_backward(int n, std::complex<double>* c, const double* save);

}  // namespace grating
