// The keyword input file of the stand-alone drivers.
#include "tools/keyword_file.hpp"

#include <algorithm>
#include <complex>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/list_read.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"

namespace grating {
namespace {

constexpr int kRecord = 150;     // input lines are read as 150-character records
constexpr int kValueField = 100; // at most 100 characters of values are used

void say(const std::string& s) { std::printf("%s\n", s.c_str()); }

// Values of one keyword line; a short or non-numeric list keeps whatever
// was read before it, and the fields not reached keep their values.
void read_keyword_values(const std::string& kw, const std::string& values, ParamRecord& r,
                         char* name150) {
  ListReader in(values);
  std::string token;
  if (kw == "PERIOD") {
    if (in.read(r.period) == ReadStatus::Ok && in.read(r.nprof) == ReadStatus::Ok) in.read(r.shift);
  } else if (kw == "LAMBDA") {
    if (in.read(token) == ReadStatus::Ok) in.read(r.lambda);
  } else if (kw == "ENERGY") {
    std::complex<double> e(r.energy_re, r.energy_im);
    if (in.read(token) == ReadStatus::Ok && in.read(e) == ReadStatus::Ok) {
      r.energy_re = e.real();
      r.energy_im = e.imag();
    }
  } else if (kw == "PHI") {
    if (in.read(token) == ReadStatus::Ok) in.read(r.phi);
  } else if (kw == "THETA") {
    if (in.read(token) == ReadStatus::Ok) in.read(r.theta);
  } else if (kw == "TOP") {
    if (in.read(r.eps_top) == ReadStatus::Ok) in.read(r.mu_top);
  } else if (kw == "BOTTOM") {
    std::complex<double> e(r.eps_bot_re, r.eps_bot_im), m(r.mu_bot_re, r.mu_bot_im);
    if (in.read(e) == ReadStatus::Ok) {
      r.eps_bot_re = e.real();
      r.eps_bot_im = e.imag();
      if (in.read(m) == ReadStatus::Ok) {
        r.mu_bot_re = m.real();
        r.mu_bot_im = m.imag();
      }
    }
  } else if (kw == "DELTA") {
    if (in.read(token) == ReadStatus::Ok) in.read(r.delta);
  } else if (kw == "PSI") {
    if (in.read(token) == ReadStatus::Ok) in.read(r.psi);
  } else if (kw == "DISCRET") {
    if (in.read(r.ndis) == ReadStatus::Ok) in.read(r.nlevels);
  } else if (kw == "IMOD") {
    if (in.read(r.imod) == ReadStatus::Ok && in.read(r.nscat) == ReadStatus::Ok) in.read(r.lhelm);
  } else if (kw == "NAME") {
    // The text and one blank; the columns behind keep their "-" fill, so
    // the first word of the name ends at that blank.
    std::string t = values.substr(0, static_cast<std::size_t>(LASTNONBLANK(values.data(), kValueField) - 1));
    t += ' ';
    std::memcpy(name150, t.data(), std::min<std::size_t>(t.size(), kRecord));
  }
}

}  // namespace

void READDATFILE(const char* file, ParamRecord& r, char* name150) {
  static const char* const keywords[] = {"PERIOD", "LAMBDA", "ENERGY", "PHI",     "THETA", "TOP",
                                         "BOTTOM", "DELTA",  "PSI",    "DISCRET", "IMOD",  "NAME"};
  r.energy_re = 1.0;
  r.energy_im = 0.0;
  UnitRegistry& u = units();
  if (u.open(4, file, OpenStatus::Old) != 0) {
    say(std::string(" no such input file \"") + file + "\"");
  } else {
    std::string raw;
    while (u.read_fixed(4, raw, kRecord) == 0) {
      std::string line = fixed_width(raw, kRecord);
      int first, last;
      FIRSTWORD(line.data(), first, last);
      if (first >= kRecord) continue;
      upcase(line.data() + first - 1, last - first);
      for (const char* kw : keywords) {
        const std::size_t len = std::strlen(kw);
        if (line.compare(first - 1, len, kw) != 0) continue;
        // The bar must stand at least two columns after the keyword.
        const std::size_t from = first - 1 + len + 1;
        const std::size_t bar = line.find('|', from);
        if (bar != std::string::npos) {
          const int lnb = LASTNONBLANK(line.data(), kRecord);  // 1 + last non-blank column
          std::string v = bar + 1 < static_cast<std::size_t>(lnb - 1)
                              ? line.substr(bar + 1, lnb - 1 - (bar + 1))
                              : std::string();
          v = fixed_width(v + " ", kValueField);
          read_keyword_values(kw, v, r, name150);
        }
        break;
      }
    }
  }
  u.close(4, CloseStatus::Keep);
}

}  // namespace grating
