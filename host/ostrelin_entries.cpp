// The entries of ostrelin that are its own (ostrel) and its traits.
#include "common/library.hpp"
#include "host/exports.hpp"
#include "host/host_driver.hpp"
#include "host/solver_entry.hpp"

namespace grating {
// Supplies the library's constant traits and exports ostrel, which packs the caller's eight result
// pointers into one record and passes the call on to solver_entry with a driver that forwards to
// HOSTDRIVER.
const LibraryTraits& library() {
  static constexpr LibraryTraits traits = ostrelin_traits();
  return traits;
}
}  // namespace grating

// The entry leaves *n_top and *n_bottom untouched.
GRATING_EXPORT void ostrel(ParamRecord* rec, char* geometry, char* results_name, int* status, int* n_top,
                           int* n_bottom, int* orders_top, int* orders_bottom, double* coef_top,
                           double* coef_bottom, int* evan_top, int* evan_bottom, double* evan_coef_top,
                           double* evan_coef_bottom, char** log) {
  (void)n_top;
  (void)n_bottom;
  const grating::ResultArrays arrays{orders_top, orders_bottom, coef_top, coef_bottom,
                                     evan_top,   evan_bottom,   evan_coef_top, evan_coef_bottom};
  // The lambda captures nothing, because only then does it convert to the plain function pointer
  // HostDriverFn that solver_entry takes.
  grating::solver_entry(rec, geometry, results_name, status, arrays, log,
                        [](const ParamRecord& r, const std::string& g, const std::string& name, int& s,
                           const grating::ResultArrays& a) {
                          grating::HOSTDRIVER(r, g, name, s, a, grating::default_frame_entries());
                        });
}
