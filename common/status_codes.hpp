// The status codes a run can end with, one name each, with their meaning:
// the one table of both libraries. Codes are those the host sees (the
// status argument of the solver entries, raised through fatal_error) or
// that the numerical routines hand to their callers; a code's log and
// console lines are written where it is raised. Where the two libraries
// differ, the entry says so, and a code only one of them raises carries
// "quelmara" or "ostrelin" in its meaning; kQuel* entries are quelmara's own
// numbers for a condition ostrelin reports under another code.
#pragma once

namespace grating::status {

// ---- Entries and the memory layer ----------------------------------------
constexpr int kNoMemory = -1;                // no memory for an entry's or the memory layer's work; no record
constexpr int kComputationRunning = 301;     // refused: another computation of the library is running in the process
constexpr int kRunNotStarted = 999;          // the input scratch or the results file cannot be opened, or a file
                                             // of the run (results, geometry, profile data, scratch) cannot be
                                             // written or closed: its results would be lost
constexpr int kNoResultsName = 126;          // no usable results file name

// ---- Run and sweep frames -------------------------------------------------
constexpr int kNoProfiles = 10;              // the period line names no profile
constexpr int kPeriodLine = 15;              // the period line cannot be read, or its period is not positive
constexpr int kNoLevelMemory = 20;           // no memory for level arrays, vector pool or layer table (ostrelin)
constexpr int kCoefficientOverflow = 25;     // the Rayleigh coefficients of a level overflow when combined
constexpr int kBadDiscretisation = 30;       // the discretisation number N is not positive (ostrelin host driver)
constexpr int kTooManyOrders = 35;           // more propagating orders than the finest level's nodes can carry
constexpr int kOrdersBeyondHostArrays = 36;  // more propagating orders than count_orders gives for the record:
                                             // the host's result arrays could not take them
constexpr int kLambdaSweep = 50;             // the wavelength sweep cannot be read or lies out of range
constexpr int kThetaSweep = 60;              // the theta sweep cannot be read or lies out of range
constexpr int kPhiSweep = 70;                // the phi sweep cannot be read or lies out of range
constexpr int kDeltaSweep = 80;              // the delta (polarisation) sweep cannot be read or lies out of range
constexpr int kPsiSweep = 90;                // the psi (polarisation) sweep cannot be read or lies out of range
constexpr int kEnergySweep = 95;             // the energy sweep cannot be read
constexpr int kScratchUnopenable = 999;      // the geometry scratch file cannot be opened (ostrelin)
constexpr int kQuelScratchUnopenable = 100;  // the geometry scratch file cannot be opened (quelmara's code for it)
constexpr int kQuelSolverNoMemory = 110;     // the quelmara solver found no memory for new space
constexpr int kQuelSolverOverflow = 420;     // quelmara solver status: overflow, raised as kCoefficientOverflow
constexpr int kQuelQuadratureLast = 299;     // quelmara solver 200..299: quadrature place too small, raised as 200

// ---- Input: materials, sweeps, the grating structure (check pass) ---------
constexpr int kTopMaterial = 1001;           // the cover material cannot be read or is not handled
constexpr int kBottomMaterial = 1002;        // the substrate material cannot be read or is not handled
constexpr int kSweepNotAList = 1004;         // reader status: a sweep line is neither a range nor starts with V
constexpr int kLayerLineMissing = 1010;      // no layer line where one is due
constexpr int kLayerThickness = 1011;        // a layer thickness is not positive
constexpr int kLayerMaterial = 1012;         // a layer material cannot be read or is not handled
constexpr int kConductorLayer = 1020;        // a perfect conductor where the library allows none
constexpr int kSineShift = 1021;             // SIN: horizontal shift beyond 0.5
constexpr int kLamellarParameters = 1024;    // LAM: height or width out of range, ridge or gap below a node spacing, or the set-up refused them
constexpr int kLamellarShift = 1025;         // LAM: horizontal shift beyond 0.5
constexpr int kLamellarGrading = 1026;       // LAM: mesh grading outside 1..5
constexpr int kTriangleParameters = 1028;    // TRI: height or apex out of range, or the set-up refused them
constexpr int kTriangleShift = 1029;         // TRI: horizontal shift beyond 0.5
constexpr int kTriangleGrading = 1030;       // TRI: mesh grading outside 1..5
constexpr int kTriangleOddNodes = 1031;      // TRI: odd node count
constexpr int kPolygonCorners = 1034;        // POL: corner lines refused, or the set-up refused the polygon
constexpr int kPolygonGrading = 1035;        // POL, SPL: mesh grading out of range
constexpr int kPolygonShift = 1036;          // POL, SPL: horizontal shift beyond 0.5
constexpr int kBodyFirst = 1040;             // an included body (ELL, INC, 2CI, SPL, FIL, MEM) is the lowest profile
constexpr int kRectangleFirst = 1041;        // REC: the rectangle is the lowest profile (shares 1041 with the next)
constexpr int kEllipseParameters = 1041;     // ELL: an axis not positive
constexpr int kEllipseShift = 1042;          // ELL: horizontal shift beyond 0.5
constexpr int kEllipsesIntersect = 1043;     // ELL: neighbouring ellipses intersect
constexpr int kRectangleParameters = 1044;   // REC: height or width out of range, or the set-up refused them
constexpr int kRectangleShift = 1045;        // REC: horizontal shift beyond 0.5
constexpr int kRectangleGrading = 1046;      // REC: mesh grading outside 1..5
constexpr int kFourierTerms = 1048;          // FOU: fewer than one term
constexpr int kFourierShift = 1049;          // FOU: horizontal shift beyond 0.5
constexpr int kFourierCoefficients = 1050;   // FOU: the coefficient lines cannot be read
constexpr int kInclusionCorners = 1052;      // INC: corner lines refused, or the set-up refused the polygon
constexpr int kInclusionGrading = 1053;      // INC: mesh grading outside 1..5
constexpr int kInclusionShift = 1054;        // INC: horizontal shift beyond 0.5
constexpr int kNodeFileData = 1056;          // FIL: the node data file's records are refused
constexpr int kNodeFileShift = 1057;         // FIL: horizontal shift beyond 0.5
constexpr int kNodeFileMissing = 1058;       // FIL, mem line: the node data file cannot be opened
constexpr int kCircles = 1060;               // 2CI: odd node count, radius out of range, or the circles intersect
constexpr int kCirclesShift = 1061;          // 2CI: horizontal shift beyond 0.5
constexpr int kMemoryShift = 1064;           // MEM: horizontal shift beyond 0.5
constexpr int kMemoryData = 1065;            // MEM, mem line: node data in memory or of a mem-line file refused
constexpr int kSplineNodes = 1066;           // SPL: node count or node lines refused, or the set-up refused them
constexpr int kMemNodeCount = 1066;          // mem line: the file gives no node count, or no parametrisation
constexpr int kInclusionNotHandled = 1067;   // an included body in a library that handles none (quelmara)
constexpr int kInclusionOnTop = 1070;        // the uppermost profile is an included body
constexpr int kNotSeparated = 1072;          // two successive profiles are not separated
constexpr int kProfileNumbers = 1080;        // the numbers of a profile line cannot be read
constexpr int kStructureFile = 1082;         // the structure file named after "DATAFILE:" cannot be opened
constexpr int kRewind = 1083;                // the input unit cannot be rewound
constexpr int kInputRead = 1085;             // the input ends or cannot be read where the structure needs a line
constexpr int kSelfCrossingPolygon = 1110;   // POL: the polygon crosses itself
constexpr int kSelfCrossingSpline = 1111;    // SPL: the spline crosses itself
constexpr int kSelfCrossingInclusion = 1112; // INC: the included polygon crosses itself
constexpr int kInclusionOrientation = 1113;  // INC, SPL body: corners not in clockwise order
constexpr int kInclusionTooWide = 1114;      // INC: the included polygon is a period wide or wider

// ---- Solver of one configuration and the codes the run frame maps its
// failures to (both libraries; quelmara maps a range 200..299 onto 200).
constexpr int kScratchUnreadable = 100;      // geometry scratch cannot be read, or a profile set-up failed
constexpr int kCornersOnUnknownKind = 120;   // corners on a kind that cannot carry them
constexpr int kRayleighAnomaly = 120;        // RAYLEIGHTEST: an order other than 0 on an anomaly (retried)
constexpr int kSurfaceWave = 130;            // a medium gives a mode-0 surface wave
constexpr int kZeroWaveNumber = 150;         // k^2 - gamma^2 = 0 for some material
constexpr int kTooCoarse = 155;              // node count too small for a medium
constexpr int kKernelTableShort = 160;       // nsum too small for the kernel series
constexpr int kLowerZeroWaveNumber = 140;    // KERNPARAM: |m| of the lower medium below 1e-6 (reported as 150)
constexpr int kKernelSetupSeriesCap = 170;   // KERNPARAM: remainder series capped (reported as kKernelFailed)
constexpr int kSolveIllegalArgument = 170;   // LAPACK reports an illegal argument in an interface solve
constexpr int kSolveSingular = 180;          // an interface system is singular
constexpr int kLayerSingular = 190;          // I - R'R_acc of the layer recursion is singular
constexpr int kLayerIllegalArgument = 195;   // the layer recursion's inversion reports an illegal argument
constexpr int kKernelFailed = 200;           // a kernel or Hankel evaluation failed inside an assembly
constexpr int kCornerQuadrature = 210;       // too few quadrature nodes near corners, or regrading exhausted
constexpr int kSplineQuadrature = 220;       // too few quadrature nodes for the splines
constexpr int kCancelled = 300;              // the geometry scratch was closed: cancellation on demand

// Kernel evaluations: what a kernel (and the fill that called it) returns
// when it could not finish. All are positive, so that the solver reports
// any of them as kKernelFailed; the values tell the cause apart in tests.
constexpr int kKernelSeriesCap = 201;        // the mode series of a far pair needs more orders than its cap
constexpr int kKernelSpectralCap = 202;      // the Ewald mode sum did not fall below the accuracy within its cap
constexpr int kKernelImageCap = 203;         // the Ewald image sum did not reach the cut-off within its cap
constexpr int kKernelTaylorCap = 204;        // the Ewald Taylor coefficients stay above the accuracy for 70 terms
constexpr int kKernelFaddeevaOverflow = 205; // w(z) of the Ewald mode sum overflows (FADDEEVA flag -1)
constexpr int kKernelNonFinite = 206;        // a pair offset or the wave number is not finite
constexpr int kKernelHankel = 207;           // ZHANKEL01 left H0, H1 unwritten (|z| out of its range)

}  // namespace grating::status
