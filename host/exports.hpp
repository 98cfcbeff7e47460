// The C interface both libraries export. Every exported body runs inside
// guarded_entry, which turns any exception into a status: nothing crosses
// the C boundary.
#pragma once

#define GRATING_EXPORT extern "C" __attribute__((visibility("default")))

GRATING_EXPORT void count_orders(double period, double lambda, double theta, double phi,
                                 double eps_top, double mu_top, double eps_bot_re, double eps_bot_im,
                                 double mu_bot_re, double mu_bot_im, int* n_top, int* n_bottom);
// Cancels the running computation from another thread: closes the run's
// units, or asks the run's thread to when it is inside a unit operation, and
// returns at once in either case. The run ends with status 300 at its next
// cancellation poll.
GRATING_EXPORT void abort_dll();
// Hands node data over in memory: stores in *out a new char[17] (the caller
// owns it, delete[]) with the 16 hex digits of `address`, which the host
// writes into a "MEM" or "MEMI" line of the grating text, and records the
// address as a host block that such lines may name.
//
// The host's contract. The interface carries an address and nothing else, so
// the library can neither see how large a host block is nor whether it is
// still allocated; it reads 7*N doubles from it (column-major, leading
// dimension N, N the node count of the line that names it). The host keeps
// the block allocated and unchanged from this call until every run whose
// grating text names it has returned, and sizes it for the largest N any of
// those lines gives. A block freed before that, or shorter than its line
// says, is read past its end: undefined behaviour the library cannot detect.
// (Blocks the library makes itself for "mem" lines are checked: an address
// must name a known block, and a library block must hold the line's N.)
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
