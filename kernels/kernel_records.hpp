// The records of the Green's function kernels: per-medium kernel parameters,
// the Ewald splitting records of one fill and the kernels' value records.
// Every record is plain data owned by the caller; the kernels only read the
// parameter records and write the value record they are handed.
#pragma once
#include <complex>
#include <cstdint>
#include <limits>

namespace grating {

using cplx = std::complex<double>;

// Per medium: table geometry, Bloch shift and switches (8 x int32).
struct KernelMedium {
  int32_t nsum = 0;         // tabulated mode count
  int32_t nsum2 = 0;        // 2*nsum: start of table block 3 (in elements)
  int32_t nsum3 = 0;        // 3*nsum: start of table block 4
  int32_t M = 0;            // first order index from which all orders are evanescent
  int32_t u = 0;            // integer part of the Bloch number
  int32_t minusU = 0;       // -u
  int32_t switchWord = 0;   // 1 perfect conductor, -1 incoming-wave correction, 0 otherwise
  int32_t complexFlag = 0;  // 1: complex kappa^2, complex table
};

// Per medium: order-0 exponent and the two series constants (8 doubles).
// Real layout:    beta0, 1/beta0, Re C1, Im C1, Re C2, Im C2, -, -
// Complex layout: Re beta0, Im beta0, Re 1/beta0, Im 1/beta0, Re C1, Im C1, Re C2, Im C2
// A negative real beta0 stands for the evanescent exponent i*|beta0|.
struct KernelConstants {
  double c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

// The kernel set-up of the two media of one interface.
struct KernelCommon {
  KernelMedium upper;
  KernelMedium lower;
  double alpha = 0.0;  // fractional Bloch shift, shared by both media
  KernelConstants upperConstants;
  KernelConstants lowerConstants;
};

// The accuracy of every kernel series (at least 1e-15 in a run).
struct KernelAccuracy {
  double eps = 1e-8;
};

// Ewald splitting of one fill, real kappa^2 (8 doubles, in this order).
struct EwaldParams {
  double d = 0;        // splitting parameter
  double sqrtd = 0;    // sqrt(d)
  double ad = 0;       // kappa^2 * d
  double e2 = 0;       // 0.25/d, the squared Gaussian width E^2
  double eps = 0;      // machine epsilon 2^-52 (tangent test)
  double xmax = 0;     // image cut-off in z = E^2 r^2
  double cos2pis = 0;  // cos(2 pi s), s the Bloch number
  double sin2pis = 0;
};

// Ewald splitting of one fill, complex kappa^2 (the first 11 doubles in this order).
struct EwaldParamsComplex {
  double d = 0;
  double sqrtd = 0;
  double e2 = 0;
  double eps = 0;
  double adRe = 0, adIm = 0;                  // kappa^2 * d
  double halfExpAdRe = 0, halfExpAdIm = 0;    // exp(kappa^2 d)/2
  double cos2pis = 0, sin2pis = 0;
  double xmax = 0;
  // The direct image sum's wave number (Im >= 0) and reach, formed once for
  // the kappa^2 and accuracy the records were set up with (a complex root
  // and two logarithms, a sixth of a call); a kernel called with another
  // kappa^2 or accuracy forms its own. imageEps stays NaN until set, so that
  // default records match no call.
  double imageK2Re = 0, imageK2Im = 0;
  double imageEps = std::numeric_limits<double>::quiet_NaN();
  double kappaRe = 0, kappaIm = 0;
  double imageReach = 0;
};

struct EwaldCounts {
  int32_t nmin = 0;    // least number of Taylor terms per image (2 or 6)
  // 0, or status::kKernelTaylorCap when the coefficients did not fall below
  // the accuracy within kEwaldMaxCoefficients terms: every kernel that takes
  // the Ewald path with these records then returns it.
  int32_t status = 0;
  int32_t N = 0;       // number of coefficients computed
};

constexpr int kEwaldMaxCoefficients = 70;

// c_q = (kappa^2 d)^q / q!, q = 1..N; c[0] holds c_1.
struct EwaldCoefficients {
  double c[kEwaldMaxCoefficients] = {};
};
struct EwaldCoefficientsComplex {
  cplx c[kEwaldMaxCoefficients] = {};
};

// What a fill holds constant for one medium: its kappa^2, the fractional
// Bloch shift, the medium's records and Rayleigh table, the fill's Ewald
// records and the kernel accuracy. A fill builds it once and hands it to
// every kernel call; the records it refers to must outlive it. The real
// form reads a real table (only Re kappa2 of the exponents), the complex
// form a complex one.
template <class Table, class Params, class Coefficients>
struct KernelSetup {
  cplx kappa2;
  double alpha;
  const KernelMedium& medium;
  const Table* table;
  const KernelConstants& constants;
  const Params& ep;
  const EwaldCounts& ec;
  const Coefficients& eco;
  double eps;
};
using KernelSetupR = KernelSetup<double, EwaldParams, EwaldCoefficients>;
using KernelSetupC = KernelSetup<cplx, EwaldParamsComplex, EwaldCoefficientsComplex>;

// One pair of a four-value kernel: the piece flag, the offset (dx, y = |dy|)
// and the tangent components that values 2 and 4 take (green.hpp).
struct KernelPair4 {
  int32_t piece;
  double dx, y;
  double cy1, cy2, cx1, cx2;
};

// One pair of a six-value kernel: the piece flag, X = x_o - x_s, signed
// Y = y_o - y_s, |Y| as the caller forms it, and a6..a11 = (sigma x'_s,
// sigma x'_o, x'_s, x'_o, y'_s, y'_o).
struct KernelPair6 {
  int32_t piece;
  double X, Y, absY;
  double a6, a7, a8, a9, a10, a11;
};

// Values of a four-value kernel; operator()(k) is value k (1-based).
struct KernelValues4 {
  cplx value[4];
  cplx& operator()(int k) { return value[k - 1]; }
  const cplx& operator()(int k) const { return value[k - 1]; }
};

// Values of a six-value kernel; operator()(k) is value k (1-based).
struct KernelValues6 {
  cplx value[6];
  cplx& operator()(int k) { return value[k - 1]; }
  const cplx& operator()(int k) const { return value[k - 1]; }
};

}  // namespace grating
