// Entries that both libraries export with the same behaviour, each working
// on its own library's units.
#include "common/units.hpp"
#include "host/exports.hpp"
#include "host/hexaddr.hpp"
#include "kernels/orders.hpp"

GRATING_EXPORT void count_orders(double period, double lambda, double theta, double phi,
                                 double eps_top, double mu_top, double eps_bot_re, double eps_bot_im,
                                 double mu_bot_re, double mu_bot_im, int* n_top, int* n_bottom) {
  if (!n_top || !n_bottom) return;
  // COUNTORD cannot throw; the guard only keeps the promise of the C boundary.
  grating::guarded_entry([&] {
    grating::COUNTORD(period, lambda, theta, phi, eps_top, mu_top, eps_bot_re, eps_bot_im, mu_bot_re,
                      mu_bot_im, *n_top, *n_bottom);
  });
}

// Never waits: the run may be inside a unit operation, and the closing is
// then left to the run's thread (UnitRegistry::request_abort_close).
GRATING_EXPORT void abort_dll() { grating::units().request_abort_close(); }

GRATING_EXPORT void get_hexaddr(void* address, char** out) {
  if (!out) return;
  grating::guarded_entry([&] { grating::get_hexaddr_impl(address, out); });
}
