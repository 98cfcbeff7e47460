// quelmara's profile slots and their point evaluators.
//
// The coupled solver builds the operators of a layer from its two boundary
// profiles at once: the profile being handled (the current slot) and the
// finished profile below it (the lower slot). Both slots have the same
// layout: a ProfileRecords (kind, corner table, grading state, shape values,
// Fourier terms) and the profile's one grading exponent q. The spline of a
// spline profile in the lower slot is a copy of its own (lower_spline), since
// the spline module keeps only the spline built last.
//
// Writers: the set-ups (coupled_setups.hpp) fill the current slot; the solver
// copies it into the lower slot with SAVELOWERPROFILE. All of this runs in
// serial code before a fill. Inside the parallel fills the evaluators only
// read the slots: the grading caches are complete after every node-table
// build, so the only store left is the atomic error byte.
//
// Shape values of the smooth kinds: plane shape(3) = y0; sine shape(1) = A,
// shape(2) = x0, shape(3) = y0; Fourier shape(1) = term count, shape(2) =
// x0, shape(3) = y0.
#pragma once
#include <atomic>
#include <cstdint>

#include "geometry/corner_grading.hpp"
#include "geometry/profile_records.hpp"
#include "geometry/spline_curve.hpp"

namespace grating::coupled {

// quelmara's grading function G(s, q) = s^q (1/q + sum_{k=4..15} p_k s^k /
// (q + k)): s^q and 1/q in double precision, the bracket summed in binary128
// in increasing k, no cache (safe from any thread). G(0, q) = 0; callers pass
// 0 <= s <= 1.
double GRADEMESH(double s, double q);

// One profile slot.
struct ProfileSlot {
  ProfileRecords rec;  // kind and corners, grading state, shape(1..3), Fourier terms
  double q = 1.0;      // grading exponent of every corner of the profile
};

// Statuses of the point evaluators.
constexpr int kPointOk = 0;
constexpr int kPointUnknownKind = 1;  // no evaluator for the slot's kind ("  unknown profile !!")
constexpr int kPointFailed = 2;       // a graded segment could not be evaluated (outputs NaN)

// quelmara's profile geometry: one record per library.
struct CoupledProfiles {
  ProfileSlot current;       // the profile being set up and assembled
  ProfileSlot lower;         // the profile below it
  SplineCurve lower_spline;  // spline of a spline profile in the lower slot
  // First evaluator failure seen since the last take_point_fault(): the
  // evaluators run inside parallel fills that pass no status, so the solver
  // looks here after a fill and ends the run when it is set.
  std::atomic<int> fault{kPointOk};
};

// The process-wide record (each library has its own) and its parts.
CoupledProfiles& coupled_profiles();
inline ProfileSlot& current_profile() { return coupled_profiles().current; }
inline ProfileSlot& lower_profile() { return coupled_profiles().lower; }
inline SplineCurve& lower_spline() { return coupled_profiles().lower_spline; }

// Returns the fault recorded by the evaluators (kPointOk if none) and clears
// it. Serial code only.
int take_point_fault(CoupledProfiles& record = coupled_profiles());

// Point x, y and derivatives dx/dt, dy/dt of the profile in `slot` at t
// (callers reduce t to [0, 2 pi)); `spline` is the spline of a kind-6 slot.
// Dispatches on the kind: 0 plane, 1 sine, 2-4 graded polygon (exponent q),
// 5 Fourier, 6 spline (exponent q, lnew_text names the evaluator in its
// failure line). Kinds 7, 8 and every other value have no evaluator: the
// console gets "  unknown profile !!" once per fault, the outputs are NaN and
// kPointUnknownKind is returned and recorded in `record.fault`. A failing
// graded segment gives NaN outputs and kPointFailed, likewise recorded.
int slot_point(CoupledProfiles& record, ProfileSlot& slot, const SplineCurve& spline, double t,
               double q, double& x, double& y, double& xd, double& yd,
               const char* lnew_text = "splinepoint lnew");

// The two dispatchers on the process-wide slots.
int PROFPOINT(double t, double q, double& x, double& y, double& xd, double& yd);
int PROFQPOINT(double t, double q, double& x, double& y, double& xd, double& yd);

// The evaluators by kind, current (P) and lower (Q) slot.
void PLAPOINT(double t, double& x, double& y, double& xd, double& yd);
void PLAQPOINT(double t, double& x, double& y, double& xd, double& yd);
void SINPOINT(double t, double& x, double& y, double& xd, double& yd);
void SINQPOINT(double t, double& x, double& y, double& xd, double& yd);
void FOUPOINT(double t, double& x, double& y, double& xd, double& yd);
void FOUQPOINT(double t, double& x, double& y, double& xd, double& yd);
// Graded polygon; returns the segment outcome (also left in the slot's
// error byte). A t within 1e-13 below t(1) + 2 pi is the first corner of the
// next period.
std::uint8_t POLYPOINT(double t, double q, double& x, double& y, double& xd, double& yd);
std::uint8_t POLYQPOINT(double t, double q, double& x, double& y, double& xd, double& yd);
// Spline of the slot; t is brought into [T_1, T_(K+1)) and written back.
// Returns a spline module status.
int splinepoint(double& t, double q, double& x, double& y, double& xd, double& yd);
int splineqpoint(double& t, double q, double& x, double& y, double& xd, double& yd);

// One graded segment on the lower slot's grading state (SEGCURVE1 of the
// shared geometry on the current slot is the same with current_profile()).
void SEGQCURVE1(int i, double q, const SegmentEnds& seg, double t, std::uint8_t& err, GradedPoint& out);

// Copies the current slot into the lower slot and the n x 7 node table
// `table` into `lowertable`. Kind, table and shape always; the Fourier terms
// for kind 5; q, the corner arrays (1..count, t also count + 1 for splines)
// and the grading state only when count > 0, otherwise the lower slot keeps
// its previous ones.
void save_lower_profile(const ProfileSlot& current, ProfileSlot& lower, int n, const double* table,
                        double* lowertable);
void SAVELOWERPROFILE(int n, const double* table, double* lowertable);

// LowerSpline: a deep copy of the spline module's curve (called before
// SAVELOWERPROFILE when the solver leaves a spline profile), and its release
// (after every solver run). Releasing an empty record does nothing.
void save_lower_spline();
void lower_spline_free();
void lower_spline_free2();

// Piece a of LowerSpline at the arc length s from the start of piece 1:
// point and derivatives with respect to the piece parameter.
void SPLPROFEVALQ(int a, double s, double& x, double& y, double& xd, double& yd);
// Piece a of LowerSpline at the arc length e from the piece's start, no
// clamping: point and derivatives with respect to arc length.
void SPLPROFEVALQ2(int a, double e, double& x, double& y, double& xd, double& yd);

}  // namespace grating::coupled
