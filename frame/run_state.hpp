// Process-wide settings of one run that the host driver sets and the run
// frame reads: the kernel accuracy of the kernel line, and how many
// propagating orders the host's result arrays hold.
#pragma once
#include <climits>

#include "solver/kernel_accuracy.hpp"

namespace grating {

// kernel_accuracy: the sweep frame raises it to at least 1e-15.
struct RunState : RunAccuracy {
  // What count_orders gives for the host's record: the orders the host was
  // told to size its arrays for (no bound outside a host's call).
  int host_orders_top = INT_MAX;
  int host_orders_bottom = INT_MAX;
};
RunState& run_state();

// Ends the run (kOrdersBeyondHostArrays) when a configuration has more
// propagating orders above or below than the host's arrays hold. The run
// reads the record's values from their 12-decimal parameter lines, while
// count_orders saw them exactly: a value on an order's cut-off (or a tiny
// imaginary part, which the lines drop) can make the two disagree, and the
// host's arrays must never be written past their end.
void check_host_orders(int n_top, int n_bottom);

}  // namespace grating
