// The material reader and the cover/substrate check of a run.
#include "input/materials.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/library.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"

namespace grating {

namespace {

// Material texts are 100-column fields; nothing behind column 100 is read.
constexpr int kMaterialColumns = 100;

bool starts_number(char c) {
  return c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
}

int status_of(ReadStatus s) { return s == ReadStatus::End ? 1 : -1; }

// Reads one value starting at index p of text[0, n): "(re,im)" or a
// blank-delimited real token. Sets end to the 1-based column of its last
// character. Returns 0, 1 (no value) or -1.
int read_one(const char* text, int n, int p, dcomplex& value, int& end) {
  std::string_view t(text, static_cast<std::size_t>(n));
  if (t[p] == '(') {
    std::size_t comma = t.find(',', p + 1);
    if (comma == std::string_view::npos) return -1;
    std::size_t close = t.find(')', comma + 1);
    if (close == std::string_view::npos) return -1;
    end = static_cast<int>(close) + 1;
    ListReader r(t.substr(p, close + 1 - p));
    ReadStatus s = r.read(value);
    return s == ReadStatus::Ok ? 0 : status_of(s);
  }
  std::size_t blank = t.find(' ', p);
  if (blank == std::string_view::npos) blank = t.size();
  end = static_cast<int>(blank);
  double x = 0;
  ReadStatus s = read_values(t.substr(p, blank - p), &x, 1);
  if (s != ReadStatus::Ok) return status_of(s);
  value = {x, 0.0};
  return 0;
}

void console(const std::string& text) { units().write_record(unit_table().console.load(), text); }

// " <message>" F12.5 " +" F12.5 " i": the console form of a refused value.
std::string value_line(std::string_view message, dcomplex z) {
  return fmt::Record().X(1).A(message).F(z.real(), 12, 5).A(" +").F(z.imag(), 12, 5).A(" i").str();
}

[[noreturn]] void refuse(const std::string& console_text, const std::string& log_text, int code) {
  console(console_text);
  WRITELOG(log_text);
  fatal_error(code);
}

[[noreturn]] void refuse_value(const std::string& what, dcomplex z, int code) {
  refuse(value_line("Error, do not handle " + what, z),
         "Error, do not handle " + what + ": " + real_text(z.real()) + ", " + real_text(z.imag()),
         code);
}

// The coupled library accepts a cover of negative permittivity (an imaginary
// factor) and refuses only a substrate whose index is a negative real.
bool coupled_forms() { return std::string_view(library().name) == "quelmara"; }

void list_material(const char* title, const char* text, int last) {
  std::string line(title);
  line.append(text, static_cast<std::size_t>(std::max(last, 0)));
  units().write_record(unit_table().results.load(), line);
}

}  // namespace

void READMATERIAL(char* text, int length, dcomplex& eps, dcomplex& mu, int& last, int& status) {
  const int n = std::clamp(length, 0, kMaterialColumns);
  mu = {1.0, 0.0};
  int a = 0;
  while (a < n && text[a] == ' ') ++a;
  if (a >= n) {  // no value at all
    last = n;
    status = 1;
    return;
  }
  if (text[a] == 'i' || text[a] == 'I') {
    // The word is rewritten so that the listing shows the stored values; the
    // rewrite stops at the end of the field instead of running past it.
    static constexpr char kRewrite[] = "Inf   (1.0,0.) ";
    const int w = static_cast<int>(sizeof(kRewrite)) - 1;
    for (int k = 0; k < w && a + k < n; ++k) text[a + k] = kRewrite[k];
    eps = {kPerfectConductorMark, kPerfectConductorMark};
    last = std::min(a + w, n);
    return;
  }
  eps = {1.0, 0.0};
  if (!starts_number(text[a]) && text[a] != '(') {
    last = 8;
    status = -1;
    return;
  }
  int s = read_one(text, n, a, eps, last);
  if (s != 0) {
    status = s;
    return;
  }
  text[0] = ' ';
  int e = last;
  while (e < n && text[e] == ' ') ++e;
  if (e >= n) {  // the scan for the permeability stops at the end of the field
    status = 1;
    return;
  }
  s = read_one(text, n, e, mu, last);
  if (s != 0) status = s;
}

void READTOPBOTTOM(char* top, int top_length, char* bottom, int bottom_length, dcomplex& eps_top,
                   dcomplex& eps_bot, dcomplex& mu_top, dcomplex& mu_bot, int& switch_top,
                   int& switch_bot, int& status, int* kernel_pc_switch) {
  switch_top = 0;
  switch_bot = 0;
  status = 0;
  int last = 0;
  READMATERIAL(top, top_length, eps_top, mu_top, last, status);
  if (status == 1) {
    refuse(" Error, I need more numbers for top material",
           "Error, I need more numbers for top material", status::kTopMaterial);
  }
  if (status != 0) {
    refuse(" Error reading top material coefficients", "Error reading top material coefficients",
           status::kTopMaterial);
  }
  const bool coupled = coupled_forms();
  if (is_perfect_conductor(eps_top)) {
    const std::string text = coupled ? "Only bottom material can be perfectly conducting!"
                                     : "Only bottom material or inclusion can be perfectly conducting!";
    refuse(" " + text, text, status::kTopMaterial);
  }
  // The cover must be lossless: real, and positive (non-zero in the coupled
  // library).
  auto cover_refused = [coupled](dcomplex z) {
    return z.imag() != 0 || (coupled ? z.real() == 0 : z.real() <= 0) || beyond_material_range(z);
  };
  if (cover_refused(eps_top)) refuse_value("top permittivity", eps_top, status::kTopMaterial);
  if (cover_refused(mu_top)) refuse_value("top permeability", mu_top, status::kTopMaterial);
  eps_top = std::sqrt(eps_top);
  mu_top = std::sqrt(mu_top);
  list_material("Top               | ", top, last);

  READMATERIAL(bottom, bottom_length, eps_bot, mu_bot, last, status);
  if (status == 1) {
    refuse(" Error, I need more numbers for bottom material",
           "Error, I need more numbers for bottom material", status::kBottomMaterial);
  }
  if (status != 0) {
    refuse(" Error reading bottom material coefficients",
           "Error reading bottom material coefficients", status::kBottomMaterial);
  }
  if (is_perfect_conductor(eps_bot)) {
    switch_bot = 1;
    if (kernel_pc_switch) *kernel_pc_switch = 1;
    eps_bot = kPerfectConductorRoot;
  } else {
    auto refused = [](dcomplex z) { return z.imag() < 0 || z == 0.0 || beyond_material_range(z); };
    if (refused(eps_bot)) refuse_value("bottom permittivity", eps_bot, status::kBottomMaterial);
    if (refused(mu_bot)) refuse_value("bottom permeability", mu_bot, status::kBottomMaterial);
    eps_bot = std::sqrt(eps_bot);
    mu_bot = std::sqrt(mu_bot);
    // ostrelin refuses two purely imaginary roots (both values negative
    // reals); the coupled library any negative real index.
    const dcomplex index = eps_bot * mu_bot;
    const bool negative_index = coupled ? index.real() < 0 && index.imag() == 0
                                        : eps_bot.real() == 0 && mu_bot.real() == 0;
    if (negative_index) {
      char field[33];
      REALTOSTR(field, index.real());
      refuse(value_line("Error, do not handle negative index of substrat ", index),
             "Error, do not handle negative index of substrat " + std::string(field, 33), status::kBottomMaterial);
    }
  }
  list_material("Bottom            | ", bottom, last);
}

}  // namespace grating
