// Which diffraction orders propagate, which a discretisation resolves, and
// whether an order grazes the interface (a Rayleigh anomaly). Orders are
// counted in units of the grating vector: order m has the tangential wave
// number (alpha + m) * 2*pi/period.
#pragma once
#include <complex>

namespace grating {

// Numbers of propagating orders above (n_top) and below (n_bottom). n_top is
// -1, -2, -3 or -4 for a period, wavelength, cover permittivity or cover
// permeability that is not positive; n_bottom is then left as it was.
// Angles in degrees.
void COUNTORD(const double& period, const double& lambda, const double& theta, const double& phi,
              const double& eps_top, const double& mu_top, const double& eps_bot_re,
              const double& eps_bot_im, const double& mu_bot_re, const double& mu_bot_im,
              int& n_top, int& n_bottom);

// Highest (hi) and lowest (lo) propagating order of a medium with squared
// index k2 (less the conical term), for f = (period/lambda)^2. An evanescent
// or lossy medium gives the order nearest to -alpha for both.
void ORDRANGE(const double& f, const double& alpha, const std::complex<double>& k2, int& hi, int& lo);

// The window of at most 2w + 1 orders (w = 3N/8) that N nodes resolve,
// inside the propagating range [nlow, nhigh].
void ORDWINDOW(const int& n, const int& nlow, const int& nhigh, int& lo, int& hi);

// status 120 when an order m != 0 grazes (|alpha +- sqrt(k2)| within 1e-13
// of an integer), 130 when order 0 does, 0 otherwise.
void RAYLEIGHTEST(const std::complex<double>& k2, const double& alpha, int& status);

// sqrt(0.9999): one step of the shift that moves a medium off a Rayleigh
// anomaly (its index times this, its permittivity times 0.9999). How many
// steps a library takes before it gives up is its rayleigh_shift_cap.
inline constexpr double kRayleighShift = 0.9999499987499375;

}  // namespace grating
