// quelmara's check pass over its grating structure (QUELGEOMETRY) and the
// small routines it calls for every accepted profile: the contact test of
// neighbouring profiles, quelmara's profile data files and the console
// blocks of node-data and spline profiles.
#pragma once
#include <complex>
#include <string_view>

#include "common/array_view.hpp"
#include "common/units.hpp"
#include "coupled/geometry/coupled_profiles.hpp"

namespace grating::coupled {

using cplx = std::complex<double>;

// The check pass: validates the structure text and writes it to the
// geometry scratch unit. status is the run status (>= 1 a refusal it did
// not raise itself); nmax may be lowered.
struct GeometryCall {
  int unit = kScratchUnit;
  bool check_only = false;
  bool geometry_output = false;
  char* record = nullptr;
  char* cover = nullptr;
  char* substrate = nullptr;
  char* tag = nullptr;           // 100-character material-tag buffer
  char* file_name = nullptr;     // 150-character file-name buffer
  int nprof = 0;
  int profile_counter = 0;
  int n = 0;
  int nmax = 0;                  // in/out
  double period = 0;
  double y0 = 0;
  cplx n_c, m_c, n_s, m_s;       // cover and substrate pairs, for the material lines
  int status = 0;                // in/out
};
using GeometryFn = void (*)(GeometryCall& call);


// Counts the segment pairs of two open periodic polygons that cross or
// touch: the lower polygon (xa, ya) as given, the upper one (xb, yb) raised
// by dy; both in scaled coordinates (period 2 pi), each closed by the
// segment from its last point to its first point moved by 2 pi. Returns
// minus that count (0 when the profiles are apart).
int PROFINTERSECT(double dy, int na, const double* xa, const double* ya, int nb, const double* xb,
                  const double* yb);

// Writes "<prefix><number>.prof" on unit 13 (replaced if it exists, kept):
// columns 1 to 4 of the n-row node table (y raised by y0 / s) and, when the
// slot has corners, its corner section. Numbers above 99 write nothing; a
// file that cannot be opened is skipped silently.
void WRITEPROFDATA(std::string_view prefix, int number, int n, double y0, double s, Mat1<const double> table,
                   const ProfileSlot& slot);

// Console blocks of a profile read from a node data file (PROFHEADER1) or
// from memory (PROFHEADER2); hmin and hmax without the zero level y0.
void PROFHEADER1(std::string_view name, int k, double y0, double hmin, double hmax);
void PROFHEADER2(std::string_view address, int k, double y0, double hmin, double hmax);
// Console block of a spline profile; m is its node count minus one.
void OUTSPL(int k, int m, double y0, double hmin, double hmax);

// The check pass: reads the structure from the input unit, checks and
// builds every profile at the finest node count of the run, refuses
// neighbours that touch (1072), lists the structure and writes the cleaned
// records to the geometry scratch unit. Every refusal ends the run through
// fatal_error; on return call.status is 0 and call.profile_counter = nprof.
void QUELGEOMETRY(GeometryCall& call);

}  // namespace grating::coupled
