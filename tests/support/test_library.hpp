// Lets a unit test choose which library's traits the shared code sees.
#pragma once
#include "common/library.hpp"

namespace grating {
void set_test_library(const LibraryTraits& t);
}  // namespace grating
