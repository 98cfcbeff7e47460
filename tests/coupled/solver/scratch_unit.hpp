// The scratch unit that the solver's cancellation polls look at, open for
// the lifetime of one object.
#pragma once
#include <gtest/gtest.h>

#include "common/units.hpp"

namespace grating::coupled::testing {

struct ScratchOpen {
  ScratchOpen() { EXPECT_EQ(units().open(15, "", OpenStatus::Scratch), 0); }
  ~ScratchOpen() { units().close(15, CloseStatus::Delete); }
};

}  // namespace grating::coupled::testing
