// Layer-line readers of the check pass and of the solver pass.
#include "input/layers.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cancel_check.hpp"
#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "input/materials.hpp"

namespace grating {

namespace {

// Reads the next record of `unit` without "#" in column 1 into the
// blank-padded line. false at the end of the file or on a read error.
bool next_data_line(int unit, char* line, int line_length) {
  std::string rec;
  do {
    // At least one column is requested even for an empty line buffer. Comment records are skipped
    // here, so callers see data lines only.
    if (units().read_fixed(unit, rec, static_cast<std::size_t>(std::max(line_length, 1))) != 0) return false;
  } while (!rec.empty() && rec[0] == '#');
  std::string fixed = fixed_width(rec, line_length);
  // The buffer receives the padded text without a terminating NUL, so its users must work with
  // line_length.
  std::memcpy(line, fixed.data(), fixed.size());
  return true;
}

// The thickness word: sets e to its last column (1-based). false when the
// line holds no word or the word is not a number.
bool read_thickness(const char* line, int line_length, double& thickness, int& e) {
  int first = 0;
  NEXTWORD(line, line_length, first, e);
  // A start beyond the line is how NEXTWORD's result shows that only blanks were left.
  if (first > line_length) return false;
  double x = 0;
  // Both ends are 1-based and inclusive: first = 3 and e = 6 read four characters from line + 2.
  // Reading into x keeps the caller's thickness unchanged on failure.
  if (read_values(std::string_view(line + first - 1, static_cast<std::size_t>(e - first + 1)), &x,
                  1) != ReadStatus::Ok)
    return false;
  thickness = x;
  return true;
}

void console(const std::string& text) { units().write_record(unit_table().console.load(), text); }

// Reports on the console and in the log before raising the code, because fatal_error does not come
// back. Callers rely on this and carry on without an else branch.
[[noreturn]] void refuse_numbered(const char* message, int number, int code) {
  console(fmt::Record().X(1).A(message).I(number, 4).str());
  WRITELOG(std::string(message) + " " + int_text(number));
  fatal_error(code);
}

std::string field33(double x) {
  char f[33];
  REALTOSTR(f, x);
  // The length is given explicitly, so the field needs no terminating NUL.
  return std::string(f, 33);
}

[[noreturn]] void refuse_value(const char* what, dcomplex z) {
  console(fmt::Record().X(1).A("Error, do not handle ").A(what).F(z.real(), 12, 5).A(" +")
              .F(z.imag(), 12, 5).A(" i").str());
  WRITELOG("Error, do not handle " + std::string(what) + ": " + field33(z.real()) + ", " +
           field33(z.imag()));
  fatal_error(status::kLayerMaterial);
}

}  // namespace

// Takes one layer line apart: the thickness word, then the material behind it, which is checked
// and turned into the roots of eps and mu. Bad input leaves through fatal_error, so a normal
// return means that all outputs are set and the line carries its "#" mark.
void READLAYERS(int& pc, char* line, int line_length, char* material, int material_length,
                double& thickness, dcomplex& sqrt_eps, dcomplex& sqrt_mu, int profiles_finished,
                int& status) {
  pc = 0;
  status = 0;
  const int number = profiles_finished + 1;
  int e = 0;
  if (!next_data_line(unit_table().input.load(), line, line_length) ||
      !read_thickness(line, line_length, thickness, e)) {
    // Cancellation is looked at before the error is reported, so that a cancelled pass is not
    // logged as faulty input.
    if (check_pass_cancelled()) stop_cancelled();
    console(fmt::ListRecord() << "Error reading material data from input file");
    WRITELOG("Error reading material data from input file");
    fatal_error(status::kLayerLineMissing);
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative values.
  if (!(thickness > 0)) refuse_numbered("Error, negative thickness for profile", number, status::kLayerThickness);

  dcomplex eps, mu;
  int last = 0;
  // The material text starts right behind the thickness word, so last counts from column e and not
  // from the start of the line.
  READMATERIAL(line + e, line_length - e, eps, mu, last, status);
  if (status == 1) refuse_numbered("Error, I need more materials for profile", number, status::kLayerMaterial);
  if (status < 0) refuse_numbered("Error reading material data above profile", number, status::kLayerMaterial);
  if (material_length > 0) material[0] = ' ';

  if (is_perfect_conductor(eps)) {
    // For a perfect conductor mu is not used: its root is set to 1 and the range checks below are
    // skipped.
    pc = 1;
    sqrt_eps = std::sqrt(eps);
    sqrt_mu = {1.0, 0.0};
  } else {
    auto refused = [](dcomplex z) { return z.imag() < 0 || z == 0.0 || beyond_material_range(z); };
    if (refused(eps)) refuse_value("the permittivity", eps);
    if (refused(mu)) refuse_value("the permeability", mu);
    sqrt_eps = std::sqrt(eps);
    sqrt_mu = std::sqrt(mu);
    // The roots are multiplied instead of taking the root of eps * mu, which would lose the sign.
    // With eps = mu = -1 each root is i and the product is -1, which is refused; the root of the
    // product would be +1.
    const dcomplex index = sqrt_eps * sqrt_mu;
    if (index.real() < 0 && index.imag() <= 0) {
      console(fmt::Record().X(1).A("Error, do not handle negativ index").F(index.real(), 12, 5)
                  .A(" +").F(index.imag(), 12, 5).A(" i").str());
      WRITELOG("Error, do not handle negativ index: " + field33(index.real()));
      fatal_error(status::kLayerMaterial);
    }
  }
  // The "#" goes one blank behind the material; a material that ends in the
  // last two columns leaves no room for it inside the line.
  const int hash = e + last + 2;
  // With e = 4 and last = 3 the material ends in column 7 and the mark goes to column 9, so a line
  // of 8 columns is refused.
  if (hash > line_length) refuse_numbered("Error, material text too long for profile", number, status::kLayerMaterial);
  line[hash - 1] = '#';
}

// Reads a layer line back from the scratch unit without messages or range checks. If no line or no
// thickness can be read, it returns with pc and status 0 and leaves thickness and both roots as
// the caller had them.
void READNUMLINE(int& pc, char* line, int line_length, char* material, int material_length,
                 double& thickness, dcomplex& sqrt_eps, dcomplex& sqrt_mu, int& status) {
  pc = 0;
  status = 0;
  if (!next_data_line(kScratchUnit, line, line_length)) return;
  int e = 0;
  double t = 0;
  if (!read_thickness(line, line_length, t, e)) return;
  thickness = t;
  dcomplex eps, mu;
  int last = 0;
  // The status of the material reader goes back to the caller as it is, and the roots are set
  // whatever its value.
  READMATERIAL(line + e, line_length - e, eps, mu, last, status);
  if (material_length > 0) material[0] = ' ';
  if (is_perfect_conductor(eps)) {
    pc = 1;
    sqrt_eps = std::sqrt(eps);
    sqrt_mu = {1.0, 0.0};
  } else {
    sqrt_eps = std::sqrt(eps);
    sqrt_mu = std::sqrt(mu);
  }
}

}  // namespace grating
