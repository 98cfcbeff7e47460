// The stand-alone driver of ostrelin (the shared front end with ostrel).
#include <cstdio>
#include <initializer_list>

#include "common/library.hpp"
#include "host/exports.hpp"
#include "tools/front_end.hpp"

namespace {

void print_banner() {
  std::puts(" Velmarind  vokr_ss-1.3");
  std::puts(" Compiled for polygonal profiles with at most 50 corners.");
  std::puts(" Implemented profile types:");
  for (const char* t : {"  pla - Plane interface", "  sin - Sinusoidale profile",
                        "  fou - Profile given by Fourier series", "  lam - Lamellar profile",
                        "  tri - Echelle profile", "  pol - Polygonal profile", "  ell - Included ellipse",
                        "  2ci - Two included circles", "  rec - Included rectangle",
                        "  inc - Polygonal inclusion", "  fil - Smooth profile, data given by file"})
    std::puts(t);
}

}  // namespace

namespace grating {
// The driver compiles its own copy of the shared file units for its keyword
// file; they ask for the library's traits.
const LibraryTraits& library() {
  static constexpr LibraryTraits traits = ostrelin_traits();
  return traits;
}
}  // namespace grating

int main(int argc, char** argv) {
  // A negative order count is reported and the run still goes on.
  const grating::FrontEnd fe{ostrel, print_banner, false, "ostrelin_driver"};
  return grating::front_end_main(fe, argc, argv);
}
