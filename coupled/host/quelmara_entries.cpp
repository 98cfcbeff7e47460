// The entries of quelmara that are its own, and its traits.
#include "common/library.hpp"
#include "host/exports.hpp"

namespace grating {
const LibraryTraits& library() {
  static constexpr LibraryTraits traits = quelmara_traits();
  return traits;
}
}  // namespace grating
