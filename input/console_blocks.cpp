// Console blocks of the grating structure (see console_blocks.hpp).
#include "input/console_blocks.hpp"

#include <cmath>
#include <string>

#include "common/fortran_format.hpp"
#include "common/math_constants.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

using dcomplex = std::complex<double>;

using math::kTwoPi;
using math::kDegreesPerRadian;

// Composes the console text for profiles and materials line by line, each line leaving through say
// as one record on the console unit. The profile functions build on shared helpers: usually head
// writes the title and zero level, then come the extents, and for cornered kinds the mesh scaling
// factor and the corner list. OUTMATERIALS picks the label for its place in the structure and
// leaves the layout of the numbers to material_values. The functions return nothing and keep no
// state between calls beyond the constant dash line.
void say(const std::string& text) { units().write_record(unit_table().console.load(), text); }

// 71 dashes: the head of every open profile's block and of the cover block.
const std::string& dashes() {
  static const std::string d = std::string(36, '-') + std::string(35, '-');
  return d;
}

// The number is right-aligned in four columns, so profile 3 reads " Profile   3".
std::string title(bool inclusion, int k) {
  return fmt::Record().A(inclusion ? "  Inclusion" : " Profile").I(k, 4).str();
}

void zero_level_line(double z) {
  say(fmt::Record().A("    Shift to zero level:").F(z, 11, 2).A(" nm").str());
}

void extent_line(double z, double lower, double upper) {
  say(fmt::Record().A("    min=").F(z + lower, 9, 2).A(" nm, max=").F(z + upper, 9, 2).A(" nm").str());
}

void scaling_line(const char* label, double q) { say(fmt::Record().A(label).F(q, 8, 2).str()); }

// Corners first..last of the table, in nm.
void corner_lines(const CornerTable& corners, int first, int last, double d, double z) {
  // Converts from the scaled period 2*pi to nm: with d = 500 a corner at x = pi is printed at 250.
  // Only y is shifted by z, as the zero level is a height.
  const double s = d / kTwoPi;
  say("   Corner coordinates:");
  for (int i = first; i <= last; ++i)
    say(fmt::Record().X(6).I(i, 3).F(corners.x(i) * s, 12, 3).F(corners.y(i) * s + z, 15, 3).str());
}

// The head shared by most blocks: dashes for open profiles, title, zero level.
void head(bool inclusion, int k, const std::string& kind_text, double z) {
  if (!inclusion) say(dashes());
  say(title(inclusion, k) + kind_text);
  zero_level_line(z);
}

// One value group of a material line.
std::string real_value(double x) { return fmt::F(x, 9, 4); }
// The plus sign is fixed text, so a negative imaginary part appears as " +  -1.0000 *i".
std::string complex_value(dcomplex c) { return fmt::F(c.real(), 9, 4) + " +" + fmt::F(c.imag(), 9, 4) + " *i"; }

// The values of a material line after its label, for the five value cases:
// eps, mu, RI all real; eps, mu real and RI imaginary; eps real and mu
// complex; eps complex and mu real; both complex. `lead` is the label
// before eps; the labels after it differ slightly between the cases.
std::string material_values(const std::string& lead_real, const std::string& lead_complex,
                            const char* ri_label_complex, dcomplex eps, dcomplex mu, dcomplex ri) {
  // The comparison with zero is exact; even a tiny imaginary part that prints as 0.0000 selects a
  // complex form.
  const bool eps_real = eps.imag() == 0.0;
  const bool mu_real = mu.imag() == 0.0;
  if (eps_real && mu_real) {
    std::string s = lead_real + real_value(eps.real()) + " , mu = " + real_value(mu.real()) + " , RI = ";
    if (ri.imag() == 0.0) return s + real_value(ri.real());
    // With eps and mu both real the root is either real or purely imaginary, so one number is
    // enough: eps = -4, mu = 1 gives "2.0000 *i".
    return s + real_value(ri.imag()) + " *i";
  }
  if (eps_real)
    return lead_real + real_value(eps.real()) + " , mu = " + complex_value(mu) + " , RI = " +
           complex_value(ri);
  if (mu_real)
    return lead_complex + complex_value(eps) + " , mu =" + real_value(mu.real()) + " , RI = " +
           complex_value(ri);
  // Only this case uses ri_label_complex. The lower-case substrate call passes empty texts for it
  // and for lead_complex, which is harmless because its eps is real and returns earlier.
  return lead_complex + complex_value(eps) + " , mu =" + complex_value(mu) + " " + ri_label_complex +
         complex_value(ri);
}

}  // namespace

// The place is decided in the order mode, number, kind: mode -1 means the cover whatever the
// number is, and number 0 means the substrate whatever the kind is.
void OUTMATERIALS(int mode, int number, int kind, std::string_view text, dcomplex eps, dcomplex mu) {
  // The principal root has a real part of at least zero but may lie below the real axis. A product
  // of -2i gives 1 - i, which is reported as -1 + i; both have the same square.
  dcomplex ri = std::sqrt(eps * mu);
  if (ri.imag() < 0.0) ri = -ri;  // the index is reported with Im RI >= 0
  // An empty text counts as named and is printed as blanks; testing for it first also keeps
  // text[0] within the text.
  const bool named = text.empty() || text[0] != ' ';
  const std::string first5 = fixed_width(text, 5);

  if (mode == -1) {  // cover
    say(dashes());
    if (named) {
      say(" Covering :  " + first5);
    } else {
      // The cover line shows the real parts of eps and mu and the modulus of the index, so it has
      // no complex form.
      say(" Covering : eps =" + real_value(eps.real()) + " , mu = " + real_value(mu.real()) +
          " , RI = " + real_value(std::abs(ri)));
    }
    return;
  }
  if (number == 0) {  // substrate
    if (named) {
      say(" Substrat :  " + first5);
    } else if (eps.imag() < 0.0) {
      // A negative imaginary part of eps is read as the mark of a perfect conductor. It is tested
      // ahead of the value forms, so the marker itself is not printed as a material constant.
      say(" Substrat :  perfect conductor");
    } else if (eps.imag() == 0.0 && mu.imag() != 0.0) {
      // This case's label is spelt in lower case.
      say(material_values(" substrat : eps =", "", "", eps, mu, ri));
    } else {
      say(material_values(" Substrat : eps =", " Substrat : eps =", ", RI = ", eps, mu, ri));
    }
    return;
  }
  // Kinds below 10 are open profiles, named by their layer number; the lines for included bodies
  // carry no number, as they belong to the block printed for that body.
  if (kind < 10) {  // the layer above an open profile
    const std::string layer = fmt::Record().A(" Layer").I(number, 3).str();
    if (named) {
      say(layer + " :  " + first5);
    } else {
      say(material_values(layer + " : eps =", layer + " : eps =", ", RI = ", eps, mu, ri));
    }
    return;
  }
  // The material inside an included body.
  if (named) {
    say("    Material:   " + first5);
  } else if (eps.imag() < 0.0) {
    say("    Material:   perfect conductor,     RI =    Inf");
  } else {
    say(material_values("    Material:  eps =", "     with  eps =", ", ri = ", eps, mu, ri));
  }
}

void OUTPLANE(int k, double z) { head(false, k, " :  Plane ", z); }

void OUTSIN(int k, const double* params, double /*d*/, double z, double lower, double upper) {
  if (params[0] == 0.0) {  // a sine of depth 0 is a plane
    // The plane form has no extent line, so lower and upper are ignored here.
    head(false, k, " :  Plane interface ", z);
    return;
  }
  head(false, k, " :  Sinus ", z);
  extent_line(z, lower, upper);
}

void OUTFOU(int k, int terms, double /*d*/, double z, double lower, double upper) {
  head(false, k, fmt::Record().A(" :  Fourier series with").I(terms, 4).A(" terms").str(), z);
  extent_line(z, lower, upper);
}

void OUTELL(int k, const double* params, double /*d*/, double z, double lower, double upper) {
  // Two exactly equal leading parameters make the ellipse a circle; this changes the title only.
  head(true, k, params[0] == params[1] ? " :  Circle " : " :  Ellipse ", z);
  extent_line(z, lower, upper);
}

void OUT2CI(int k, const double* /*params*/, double /*d*/, double z, double lower, double upper) {
  head(true, k, " :  2 Circles ", z);
  extent_line(z, lower, upper);
}

void OUTLAM(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper) {
  head(false, k, " :  Lamelle ", z);
  extent_line(z, lower, upper);
  scaling_line("    mesh scaling factor: ", params[2]);
  corner_lines(corners, 1, 4, d, z);
}

void OUTREC(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper) {
  head(true, k, " :  Rectangle ", z);
  extent_line(z, lower, upper);
  scaling_line("    mesh scaling factor: ", params[2]);
  corner_lines(corners, 1, 4, d, z);
}

void OUTTRI(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper) {
  head(false, k, " :  Triangle ", z);
  // The two horizontal legs, params[1] + 1 and 1 - params[1], add up to 2, the base in half
  // periods, which is why the height is doubled. params[0] = 0.5 and params[1] = 0 give 45 degrees
  // on both sides; params[1] = 1 gives 26.57 and 90, as atan2 accepts a zero leg.
  const double left = std::atan2(2.0 * params[0], params[1] + 1.0) * kDegreesPerRadian;
  const double right = std::atan2(2.0 * params[0], 1.0 - params[1]) * kDegreesPerRadian;
  say(fmt::Record().A("    left angle:        ").F(left, 10, 2).A(" degree").str());
  say(fmt::Record().A("    right angle:       ").F(right, 10, 2).A(" degree").str());
  extent_line(z, lower, upper);
  scaling_line("    mesh scaling factor:", params[2]);
  // Only the first two corners of the table are listed for a triangle.
  corner_lines(corners, 1, 2, d, z);
}

void OUTPOL(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper) {
  // The number in the title and the length of the list below both come from corners.count, so they
  // agree.
  head(false, k, fmt::Record().A(" :  Polygonal with").I(corners.count, 3).A(" corners ").str(), z);
  extent_line(z, lower, upper);
  scaling_line("    mesh scaling factor:", params[2]);
  corner_lines(corners, 1, corners.count, d, z);
}

void OUTINC(const CornerTable& corners, int k, const double* params, double d, double z,
            double lower, double upper) {
  head(true, k, fmt::Record().A(" :  Closed polygon with").I(corners.count, 3).A(" corners ").str(),
       z);
  extent_line(z, lower, upper);
  scaling_line("    mesh scaling factor:", params[2]);
  corner_lines(corners, 1, corners.count, d, z);
}

void OUTSPL(const CornerTable& corners, int k, int nodes, const double* params, double d, double z,
            double lower, double upper) {
  // No dashes, and " Profile" as title word also for an included spline.
  fmt::Record t;
  // The title word stays the same, so the kind in the corner table is what tells an open spline
  // from an included one in the output.
  t.A(title(false, k)).A(corners.kind == kKindSpline ? " :  Spline profile with" : " :  Spline inclusion with")
      .I(nodes, 4).A(" nodes");
  if (corners.count > 0) t.A(" and ").I(corners.count, 3).A(" corners ");
  say(t.str());
  zero_level_line(z);
  extent_line(z, lower, upper);
  // params[2] is read only when there are corners; a smooth spline ends with its extents.
  if (corners.count > 0) {
    scaling_line("    mesh scaling factor:", params[2]);
    corner_lines(corners, 1, corners.count, d, z);
  }
}

void OUTDATAFILE(std::string_view line, int first, int last, int k, int kind, double z,
                 double lower, double upper) {
  std::string name;
  // Columns are 1-based and inclusive: first = 3 and last = 6 take four characters from offset 2.
  // A start outside the line leaves the name empty instead of making substr throw, and an end
  // beyond the line is cut off by substr.
  if (first >= 1 && last >= first && static_cast<std::size_t>(first) <= line.size())
    name = std::string(line.substr(first - 1, last - first + 1));
  head(kind >= 10, k, " :  Data from file \"" + name + "\"", z);
  extent_line(z, lower, upper);
}

void OUTMEMDATA(std::string_view name, int k, int kind, double z, double lower, double upper) {
  head(kind >= 10, k, " : Memory data from file \"" + std::string(name) + "\"", z);
  extent_line(z, lower, upper);
}

}  // namespace grating
