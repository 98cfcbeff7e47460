// The run frame: parses the six sweep lines into the run's sweep arrays,
// echoes them into the results file and hands the run to the sweep frame.
#pragma once
#include "frame/run_records.hpp"

namespace grating {

// Fills vlamb, vthet, vphi, vdelta, vpsi and venergy of `w` from the sweep
// lines (a line that cannot be parsed ends the run with its sweep's code:
// lambda 50, theta 60, phi 70, delta 80, psi 90, energy 95), writes the
// echo records and calls SCATFRAME. run_status receives the run's status.
void RAHMEN(const RunSetup& setup, int& run_status, const RunLines& lines, RahmenWork& w,
            int& n_top, int& n_bottom, const ResultArrays& results);

}  // namespace grating
