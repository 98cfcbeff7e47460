// Materials: a permittivity and a permeability, each a real number, a
// complex number "(re,im)", or the word "Inf" for a perfect conductor.
// The solver carries every medium as the principal complex square roots
// (sqrt(eps), sqrt(mu)); a perfect conductor is a permittivity whose two
// parts are both at most -1e8, stored as (-1e9, -1e9).
#pragma once
#include <complex>

namespace grating {

using dcomplex = std::complex<double>;

// Marker value of a perfect conductor and the test for it.
constexpr double kPerfectConductorMark = -1e9;
constexpr double kPerfectConductorBound = -1e8;
inline bool is_perfect_conductor(dcomplex eps) {
  return eps.real() <= kPerfectConductorBound && eps.imag() <= kPerfectConductorBound;
}
// The largest modulus of a permittivity or permeability a reader accepts.
// A medium enters the order counting as (period/lambda)^2 * eps * mu and the
// scattering matrices are sized from the orders that product lets
// propagate; beyond 1e15 (an index above 3e7, ten thousand times any real
// medium's, and far above the perfect conductor's mark) no discretisation
// could resolve the medium, and products of two such values with the period
// ratio would leave the range that order counts and matrix sizes can hold.
// A perfect conductor is recognised before this test and never reaches it.
constexpr double kMaxMaterialModulus = 1e15;
inline bool beyond_material_range(dcomplex z) { return !(std::abs(z) <= kMaxMaterialModulus); }

// sqrt((-1e9, -1e9)) as the substrate's stored factor.
inline const dcomplex kPerfectConductorRoot{14391.205, -34743.4423};

// Parses one material from text(1..length); at most 100 columns are looked
// at. The caller sets status to 0; it is written only on failure: 1 when a
// required value is missing, -1 on a syntax or read error. last receives the
// column (1-based) where the material ends. Side effects on the text: the
// word of a perfect conductor becomes "Inf   (1.0,0.) " (as far as the text
// reaches), and a material given by numbers gets its column 1 blanked.
void READMATERIAL(char* text, int length, dcomplex& eps, dcomplex& mu, int& last, int& status);

// Reads the cover (top) and substrate (bottom) material texts of a run,
// refuses media the solver does not handle (fatal 1001 for the cover, 1002
// for the substrate, with console and log lines), lists both texts on the
// results unit and replaces the four values by their square roots. A
// perfectly conducting substrate sets switch_bot = 1, stores
// kPerfectConductorRoot and, when kernel_pc_switch is given, sets the
// kernels' perfect-conductor switch to 1. status is left 0.
void READTOPBOTTOM(char* top, int top_length, char* bottom, int bottom_length, dcomplex& eps_top,
                   dcomplex& eps_bot, dcomplex& mu_top, dcomplex& mu_bot, int& switch_top,
                   int& switch_bot, int& status, int* kernel_pc_switch);

}  // namespace grating
