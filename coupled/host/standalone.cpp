// The stand-alone road's helpers of quelmara.
#include "coupled/host/standalone.hpp"

#include <cstdio>
#include <string>

#include "common/units.hpp"

namespace grating::coupled {

void print_banner() {
  // 50: the corner limit the banner has always announced.
  std::printf("%s\n", " Quelmara  coupled-profile gratings      vokr_ps-0.10");
  std::printf(" Compiled for polygonal profiles with at most %d corners.\n", 50);
  for (const char* t : {" Implemented profile types:", "  pla - Plane interface", "  sin - Sinusoidale profile",
                        "  fou - Profile given by Fourier series", "  lam - Lamellar profile",
                        "  tri - Echelle profile", "  pol - Polygonal profile",
                        "  fil - Smooth profile, data given by file", "  mem - Smooth profile, data given in RAM"})
    std::printf("%s\n", t);
  std::fflush(stdout);
}

// Closes the units the run used and then writes the farewell. The results unit is skipped when it
// is the console, because the last two records still go there. The unit after it, results + 1, is
// closed in either case.
void GOODBYE() {
  UnitRegistry& u = units();
  const int results = unit_table().results;
  u.close(unit_table().input, CloseStatus::Keep);
  if (results != UnitRegistry::kConsole) u.close(results, CloseStatus::Keep);
  u.close(results + 1, CloseStatus::Keep);
  u.write_record(UnitRegistry::kConsole, "");
  u.write_record(UnitRegistry::kConsole, " Good bye");
}

// Only bytes in 'A' to 'Z' change, by the fixed distance between the two cases: 'Q' (81) becomes
// 'q' (113). Digits, blanks and bytes beyond ASCII stay, and a length of zero or less touches
// nothing.
int downcase(char* buffer, int length) {
  for (int i = 0; i < length; ++i)
    if (buffer[i] >= 'A' && buffer[i] <= 'Z') buffer[i] = static_cast<char>(buffer[i] - 'A' + 'a');
  return length;
}

int upcase_buf(char* buffer, int length) {
  for (int i = 0; i < length; ++i)
    if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
  return length;
}

}  // namespace grating::coupled
