// quelmara's run frame: the six sweep lines become the run's sweep arrays,
// each is echoed into the results file (the shared run-frame reader in
// quelmara's wording), and the sweep frame takes over.
#include "coupled/frame/quel_frames.hpp"
#include "frame/run_frame.hpp"

namespace grating::coupled {

void RAHMEN(const RunSetup& setup, int& run_status, std::uint64_t run_mb, const RunLines& lines,
            RahmenWork& w, int& n_top, int& n_bottom, const ResultArrays& results, const SweepEntries& entries) {
  const SweepTargets t = {{w.lambda.get(), w.theta.get(), w.phi.get(), w.delta.get(), w.psi.get(), w.energy.get()},
                          {w.size[4], w.size[5], w.size[6], w.size[7], w.size[8], w.size[9]}};
  read_run_sweeps(lines, t, quelmara_sweep_wording(), false);
  GRATSWEEP(setup, run_status, run_mb, lines, w, n_top, n_bottom, results, entries);
}

}  // namespace grating::coupled
