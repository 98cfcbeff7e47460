// The library traits seen by unit tests, which link the shared code
// directly: those of ostrelin unless a test switches them.
#include "tests/support/test_library.hpp"

namespace grating {
namespace {
LibraryTraits g_traits = ostrelin_traits();
}
const LibraryTraits& library() { return g_traits; }
void set_test_library(const LibraryTraits& t) { g_traits = t; }
}  // namespace grating
