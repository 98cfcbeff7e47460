// Fuzz target: the parameter record. The first 144 bytes are a ParamRecord
// (shorter inputs are padded with zeros); the rest, when there is any, is
// the grating text, else one plane interface. Both libraries run it as a
// host would. The record's own values go through unchanged, except where the
// run's cost would grow without bound: N above 64 and more than two levels
// are folded back into that range (the range checks below N = 1 and levels
// = 1 still see every value), as is nscat beyond what a host could size
// arrays for, and nprof above 1000: the run sizes its layer table from
// nprof before it reads a line of the text (4 doubles a profile), so a
// profile count of 10^8 asks for gigabytes that the sanitizers zero slowly,
// a cost and not a fault. Every outcome must be a status and a log.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_host.hpp"

namespace {
constexpr int kMaxNodes = 64;
constexpr int kMaxLevels = 2;
constexpr int kMaxProfiles = 1000;

int fold(int v, int max) { return v > max ? 1 + v % max : v; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_host::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParamRecord r{};
  std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
  r.ndis = fold(r.ndis, kMaxNodes);
  r.nlevels = fold(r.nlevels, kMaxLevels);
  r.nprof = fold(r.nprof, kMaxProfiles);
  r.nscat = r.nscat > fuzz_host::kMaxScat ? r.nscat % (fuzz_host::kMaxScat + 1) : r.nscat;
  std::string geometry = "PLA 0\n";
  if (size > sizeof r) {
    geometry.assign(reinterpret_cast<const char*>(data) + sizeof r, size - sizeof r);
    geometry.resize(geometry.find('\0') == std::string::npos ? geometry.size() : geometry.find('\0'));
  }
  for (const fuzz_host::Library& l : fuzz_host::libraries()) fuzz_host::run(l, r, geometry, "fuzz.res");
  return 0;
}
