// Console blocks of the grating structure: while the check pass reads the
// structure it describes every profile, every layer or body material, the
// substrate and the cover in a short human-readable block on the console
// unit of unit_table(). These blocks go neither to the run log nor to the
// results file.
//
// Lengths arrive in the length unit of the period (nm). `params` holds the
// numbers of the profile line as read, params[0] being the first of them;
// the cornered kinds print params[2] as the mesh scaling factor. Corner
// coordinates come from the CornerTable passed in (scaled units, period 2*pi)
// and are printed as x*d/(2*pi) and y*d/(2*pi) + z.
#pragma once
#include <complex>
#include <string_view>

#include "geometry/profile_records.hpp"

namespace grating {

// Material block. mode -1 is the cover; mode 0 with number 0 the substrate;
// otherwise the layer above open profile `number` (kind below 10) or the
// material of an included body (kind 10 and above). `text` is the material
// text as read (a text that does not begin with a blank is printed by its
// first five characters instead of its values).
void OUTMATERIALS(int mode, int number, int kind, std::string_view text, std::complex<double> eps,
                  std::complex<double> mu);

// Profile blocks. k is the profile number, d the period, z the height of the
// profile's zero level, lower and upper the extents relative to z.
void OUTPLANE(int k, double z);
void OUTSIN(int k, const double* params, double d, double z, double lower, double upper);
void OUTFOU(int k, int terms, double d, double z, double lower, double upper);
void OUTELL(int k, const double* params, double d, double z, double lower, double upper);
void OUT2CI(int k, const double* params, double d, double z, double lower, double upper);
void OUTLAM(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper);
void OUTREC(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper);
void OUTTRI(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper);
void OUTPOL(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper);
void OUTINC(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper);
// nodes: the spline's node count minus one. The corner list (and the mesh
// scaling factor) appear when the CornerTable holds corners.
void OUTSPL(const CornerTable& corners, int k, int nodes, const double* params, double d, double z,
            double lower, double upper);
// The name is characters first..last (1-based) of `line`; kind 10 and above
// gives the inclusion form.
void OUTDATAFILE(std::string_view line, int first, int last, int k, int kind, double z,
                 double lower, double upper);
void OUTMEMDATA(std::string_view name, int k, int kind, double z, double lower, double upper);

}  // namespace grating
