// The status codes a run can end with, one name each, with their meaning.
// Codes below are those the host sees (the status argument of the solver
// entries) or that the numerical routines hand to their callers; a code's
// log and console lines are written where it is raised.
#pragma once

namespace grating::status {

// Solver of one configuration (ostrelin) and the codes the run frame maps
// its failures to.
constexpr int kScratchUnreadable = 100;      // geometry scratch cannot be read, or a profile set-up failed
constexpr int kCornersOnUnknownKind = 120;   // corners on a kind that cannot carry them (also: Rayleigh anomaly code)
constexpr int kSurfaceWave = 130;            // a medium gives a mode-0 surface wave
constexpr int kZeroWaveNumber = 150;         // k^2 - gamma^2 = 0 for some material
constexpr int kTooCoarse = 155;              // node count too small for a medium
constexpr int kKernelTableShort = 160;       // nsum too small for the kernel series
constexpr int kSolveIllegalArgument = 170;   // LAPACK reports an illegal argument in an interface solve
constexpr int kSolveSingular = 180;          // an interface system is singular
constexpr int kLayerSingular = 190;          // I - R'R_acc of the layer recursion is singular
constexpr int kLayerIllegalArgument = 195;   // the layer recursion's inversion reports an illegal argument
constexpr int kKernelFailed = 200;           // a kernel or Hankel evaluation failed inside an assembly
constexpr int kCornerQuadrature = 210;       // too few quadrature nodes near corners, or regrading exhausted
constexpr int kSplineQuadrature = 220;       // too few quadrature nodes for the splines
constexpr int kCancelled = 300;              // the geometry scratch was closed: cancellation on demand
constexpr int kNotInThisBuild = 400;         // the computation needs a part this build does not have

// Kernel evaluations: what a kernel (and the fill that called it) returns
// when it could not finish. All are positive, so that the solver reports
// any of them as kKernelFailed; the values tell the cause apart in tests.
constexpr int kKernelSeriesCap = 201;        // the mode series of a far pair needs more orders than its cap
constexpr int kKernelSpectralCap = 202;      // the Ewald mode sum did not fall below the accuracy within its cap
constexpr int kKernelImageCap = 203;         // the Ewald image sum did not reach the cut-off within its cap
constexpr int kKernelTaylorCap = 204;        // the Ewald Taylor coefficients did not fall below the accuracy in 70 terms
constexpr int kKernelFaddeevaOverflow = 205; // w(z) of the Ewald mode sum overflows (FADDEEVA flag -1)
constexpr int kKernelNonFinite = 206;        // a pair offset or the wave number is not finite

}  // namespace grating::status
