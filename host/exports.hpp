// The C interface both libraries export. Every exported body runs inside
// guarded_entry, which turns any exception into a status: nothing crosses
// the C boundary.
#pragma once

#define GRATING_EXPORT extern "C" __attribute__((visibility("default")))

GRATING_EXPORT void count_orders(double period, double lambda, double theta, double phi,
                                 double eps_top, double mu_top, double eps_bot_re, double eps_bot_im,
                                 double mu_bot_re, double mu_bot_im, int* n_top, int* n_bottom);
GRATING_EXPORT void abort_dll();
GRATING_EXPORT void get_hexaddr(void* address, char** out);

struct ParamRecord;
GRATING_EXPORT void ostrel(ParamRecord* rec, char* geometry, char* results_name, int* status, int* n_top,
                           int* n_bottom, int* orders_top, int* orders_bottom, double* coef_top,
                           double* coef_bottom, int* evan_top, int* evan_bottom, double* evan_coef_top,
                           double* evan_coef_bottom, char** log);
GRATING_EXPORT void quelma(ParamRecord* rec, char* geometry, char* results_name, int* status, int* n_top,
                           int* n_bottom, int* orders_top, int* orders_bottom, double* coef_top,
                           double* coef_bottom, int* evan_top, int* evan_bottom, double* evan_coef_top,
                           double* evan_coef_bottom, char** log);

namespace grating {

// Runs body(); returns 0, the code of a FatalError, -1 for an allocation
// failure, or `unknown` for any other exception.
template <class Body>
int guarded_entry(Body&& body, int unknown = -1) noexcept;

}  // namespace grating

#include "host/exports_impl.hpp"
