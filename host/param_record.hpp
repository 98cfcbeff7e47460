// The host's parameter record, exactly as it crosses the C interface:
// 144 bytes, little-endian, natural alignment.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {
struct ParamRecord {
  int32_t nprof;      // number of profiles
  int32_t ndis;       // basic discretisation N
  int32_t nlevels;    // discretisation levels; <= 0 asks for a check-only run
  int32_t imod;       // mode parameter (clipped by the host driver)
  int32_t nscat;      // evanescent orders reported on each side (0..20)
  int32_t lhelm;      // 0: included bodies may use the Hankel treatment
  double energy_re;
  double energy_im;
  double period;      // nm
  double shift;
  double lambda;      // nm
  double phi;         // degrees
  double theta;
  double delta;
  double psi;
  double eps_top;
  double mu_top;
  double eps_bot_re;
  double eps_bot_im;
  double mu_bot_re;
  double mu_bot_im;
};
}
static_assert(sizeof(ParamRecord) == 144, "the record crosses the C interface");
static_assert(offsetof(ParamRecord, energy_re) == 24 && offsetof(ParamRecord, period) == 40 &&
              offsetof(ParamRecord, eps_top) == 96 && offsetof(ParamRecord, mu_bot_im) == 136);
