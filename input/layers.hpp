// Layer lines: the thickness of the layer above a profile and its material
// (for an included body, the body's material), between two profile lines of
// the grating structure.
#pragma once
#include <complex>

namespace grating {

using dcomplex = std::complex<double>;

// Check-pass reader. Reads the next line without "#" in column 1 from the
// input unit of UnitTable into line[0, line_length) (blank-padded), checks
// thickness and material, and puts "#" two columns behind the material so
// that the caller can copy the line up to it. The first character of
// `material` (the caller's material-name field) is blanked. pc = 1 for a
// perfect conductor (sqrt_mu = 1, no further checks). profiles_finished + 1
// is the profile number the messages name. Every failure is fatal: 1010 no
// line or unreadable thickness, 1011 thickness <= 0, 1012 material refused
// (including a material that leaves no room for the "#" in the line).
void READLAYERS(int& pc, char* line, int line_length, char* material, int material_length,
                double& thickness, dcomplex& sqrt_eps, dcomplex& sqrt_mu, int profiles_finished,
                int& status);

// Solver-pass reader: the next record without "#" in column 1 of the
// geometry scratch (unit 15), already checked by READLAYERS; no messages.
// At the end of the file, or when the thickness cannot be read, the outputs
// are left as they were. status: READMATERIAL's status.
void READNUMLINE(int& pc, char* line, int line_length, char* material, int material_length,
                 double& thickness, dcomplex& sqrt_eps, dcomplex& sqrt_mu, int& status);

}  // namespace grating
