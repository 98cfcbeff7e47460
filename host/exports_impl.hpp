// The one place that catches broadly.
#pragma once
#include <new>

#include "common/errors.hpp"

namespace grating {

template <class Body>
int guarded_entry(Body&& body, int unknown) noexcept {
  try {
    body();
    return 0;
  } catch (const FatalError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (...) {
    return unknown;
  }
}

}  // namespace grating
