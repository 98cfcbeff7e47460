// Fourier profiles (kind 5): the graph y(x) of a finite Fourier series over
// one period, shifted by x0. READFOURIER reads and validates the coefficient
// lines in the check pass; FOURIERPROFILE reads the cleaned coefficient
// records back in the solver pass and builds the node table in parallel;
// FOURIEREVAL evaluates the series for the curve dispatcher.
//
// The curve parameter is the abscissa measured from the shift: x = x0 + t.
#pragma once
#include "common/array_view.hpp"
#include "geometry/profile_records.hpp"

namespace grating {

// Status of the Fourier readers.
constexpr int kFourierInputEnded = -2;  // input ended or could not be read
constexpr int kFourierBadLine = -3;     // a line or record that is no readable coefficient

// Reads coefficient lines from the input unit of unit_table(), stores them by
// order and builds the n-row node table with the extents (unshifted xtop).
//   N       the profile's base interval count, also the highest order accepted
//   param   param[0] = announced term count, param[1] = shift s (periods).
//           On return param[0] = the number of nonzero coefficients stored,
//           which is exactly the number of coefficient records the check pass
//           writes and FOURIERPROFILE reads back; param[2] = highest cosine
//           order accepted (-1 if none), param[3] = highest sine order
//           accepted (0 if none).
//   cosc    N doubles, cosc[k-1] = cosine coefficient of order k
//   sinc    N + 1 doubles, sinc[k-1] = sine coefficient of order k
//   status  0, kFourierInputEnded or kFourierBadLine (message on the console
//           and in the log)
// Sets kind = 5 and count = 0 in rec; reads no other record.
void READFOURIER(ProfileRecords& rec, int n, int N, double* param, Mat1<double> table,
                 double& xtop, double& ymax, double& ymin, double* cosc, double* sinc,
                 int& status);

// Reads K = trunc(param[0]) coefficient records (format 3X, A1, I4, F24.16)
// from `unit` into rec.fourier, sets rec.shape(1) = K, rec.shape(2) = 2*pi*s
// (s = param[1]), kind = 5, count = 0, and builds the n-row table in one
// parallel loop. status 0; kFourierBadLine when a record is missing or
// unreadable or K exceeds the 64-term capacity, in which case the table is
// not built and shape(1) holds the number of terms actually loaded.
void FOURIERPROFILE(ProfileRecords& rec, int unit, int n, const double* param,
                    Mat1<double> table, int& status);

// The series of the Fourier profile in rec at t: x = shape(2) + t, x' = 1,
// y and y' summed over the loaded terms. Reads only; safe in parallel fills.
void FOURIEREVAL(const ProfileRecords& rec, double t, double& x, double& y, double& xd,
                 double& yd);
// The same on ostrelin's process-wide records.
void FOURIEREVAL(double t, double& x, double& y, double& xd, double& yd);

}  // namespace grating
