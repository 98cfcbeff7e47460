// quelmara's legend and material lines (see quel_legend.hpp): the shared
// writers in quelmara's form.
#include "coupled/frame/quel_legend.hpp"

#include "coupled/frame/quel_records.hpp"
#include "solver/results_legend.hpp"

namespace grating::coupled {

void OUTLEGEND(bool single, double delta, double psi) {
  write_legend(quelmara_traits().results, single, delta, psi);
}

void OUTMAT(bool top, int conductor, int k, std::complex<double> n, std::complex<double> m) {
  material_line(quelmara_traits().results, quelmara_record().lower.switchWord == 1, top, conductor, k, n, m);
}

}  // namespace grating::coupled
