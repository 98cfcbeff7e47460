// The stand-alone driver of quelmara (the shared front end with quelma).
#include "coupled/host/standalone.hpp"
#include "common/library.hpp"
#include "host/exports.hpp"
#include "tools/front_end.hpp"

namespace grating {
// The driver compiles its own copy of the shared file units for its keyword
// file; they ask for the library's traits.
const LibraryTraits& library() {
  static constexpr LibraryTraits traits = quelmara_traits();
  return traits;
}
}  // namespace grating

int main(int argc, char** argv) {
  // A negative order count ends the run before quelma is called.
  const grating::FrontEnd fe{quelma, grating::coupled::print_banner, true, "quelmara_driver"};
  return grating::front_end_main(fe, argc, argv);
}
