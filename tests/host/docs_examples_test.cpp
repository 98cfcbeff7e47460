// The user's pages stay true: every example of docs/input.md passes the
// check pass of the libraries it names, and the README's C host example
// runs against the built library and closes the energy balance.
//
// docs/input.md marks its examples by the info word of their fences:
//   ```grating <ostrelin|quelmara|both> profiles=<k>   a grating text
//   ```inp <ostrelin|quelmara|both>                    a driver input file
//   ```file <name>                                     a file the others read
// A "MEM" line names a block by an address no run can know beforehand; the
// test hands over a block of its own and puts its address in the line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_fixture.hpp"
#include "tests/support/glass_record.hpp"

namespace grating::testing_host {
namespace {

using testing_support::glass_record;

struct Example {
  std::string kind;  // grating, inp or file
  std::string libs;  // ostrelin, quelmara or both; the file's name for "file"
  int profiles = 0;
  int line = 0;      // of the opening fence, for the messages
  std::string text;
};

std::vector<Example> page_examples() {
  std::ifstream in(std::string(SOURCE_DIR) + "/docs/input.md");
  std::vector<Example> out;
  std::string line;
  int number = 0;
  Example* open = nullptr;
  bool other_fence = false;
  const std::regex fence(R"(^```(grating|inp|file)\s+(\S+)(\s+profiles=(\d+))?\s*$)");
  std::smatch m;
  while (std::getline(in, line)) {
    ++number;
    if (open) {
      if (line.rfind("```", 0) == 0)
        open = nullptr;
      else
        open->text += line + "\n";
    } else if (other_fence) {
      other_fence = line.rfind("```", 0) != 0;
    } else if (std::regex_match(line, m, fence)) {
      out.push_back(Example{m[1], m[2], m[4].matched ? std::stoi(m[4]) : 0, number, ""});
      open = &out.back();
    } else if (line.rfind("```", 0) == 0) {
      other_fence = true;
    }
  }
  return out;
}

bool runs_on(const Example& e, const char* lib) { return e.libs == "both" || e.libs == lib; }

// A block of n nodes of the sinusoid y = 0.2 sin t (period 2 pi), columns
// as a node data file gives them.
std::vector<double> sine_block(int n) {
  std::vector<double> b(7 * static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    const double t = 2 * M_PI * j / n, y1 = 0.2 * std::cos(t), y2 = -0.2 * std::sin(t), d = 1 + y1 * y1;
    const double col[7] = {t, 0.2 * std::sin(t), 1.0, y1, y2 / d, std::log(d), y1 * y2 / d};
    for (int c = 0; c < 7; ++c) b[static_cast<std::size_t>(c) * n + j] = col[c];
  }
  return b;
}

std::string run_command(const std::string& cmd, int& exit_status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  exit_status = pclose(p);
  return out;
}

// The page's examples for one library, run in the fixture's folder.
template <class Host>
class DocsPage : public Host {
 protected:
  // The text with the address word of every "MEM"/"MEMI" line replaced by
  // the address of a block of the announced node count, kept in blocks_.
  std::string with_blocks(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    const std::regex mem(R"(^(MEMI?\s+)(\S+)(\s+(\d+).*)$)");
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_match(line, m, mem)) {
        blocks_.push_back(sine_block(std::stoi(m[4])));
        line = std::string(m[1]) + Host::address_of(blocks_.back().data()) + std::string(m[3]);
      }
      out << line << "\n";
    }
    return out.str();
  }

  void check_page(const char* lib, const char* driver) {
    const std::vector<Example> examples = page_examples();
    ASSERT_GT(examples.size(), 20u) << "docs/input.md was not found or holds no examples";
    for (const Example& e : examples)
      if (e.kind == "file") std::ofstream(e.libs) << e.text;
    int run = 0;
    for (const Example& e : examples) {
      if (e.kind == "file" || !runs_on(e, lib)) continue;
      ++run;
      SCOPED_TRACE("docs/input.md:" + std::to_string(e.line));
      if (e.kind == "grating") {
        ASSERT_GT(e.profiles, 0) << "a grating example names its profile count";
        // One check-only level of N = 100.
        const Outcome o = this->run(glass_record(e.profiles, 100, 0, 4, 632.8), with_blocks(e.text), "docs.res");
        EXPECT_EQ(o.status, 0) << e.text << o.log;
        EXPECT_NE(o.log.find("Check of input data done."), std::string::npos) << o.log;
      } else {
        // The driver reads the file as a user gives it, with no levels
        // asked for on its DISCRET line.
        std::istringstream in(e.text);
        std::ofstream file("docs.inp");
        std::string line;
        while (std::getline(in, line)) {
          if (line.rfind("DISCRET", 0) == 0) line = std::regex_replace(line, std::regex(R"((\d+)\s*$)"), "0");
          file << line << "\n";
        }
        file.close();
        int exit_status = -1;
        const std::string out = run_command(std::string("'") + driver + "' docs.inp 2>&1", exit_status);
        EXPECT_EQ(exit_status, 0) << out;
        EXPECT_NE(out.find("Check of input data done."), std::string::npos) << e.text << out;
      }
    }
    EXPECT_GT(run, 5);
  }

  std::vector<std::vector<double>> blocks_;  // the host's node data, alive through every run
};

using OstrelDocs = DocsPage<OstrelHost>;
using QuelmaraDocs = DocsPage<QuelmaraHost>;

TEST_F(OstrelDocs, EveryExampleOfTheInputPagePassesTheCheck) { check_page("ostrelin", OSTRELIN_DRIVER); }

TEST_F(QuelmaraDocs, EveryExampleOfTheInputPagePassesTheCheck) { check_page("quelmara", QUELMARA_DRIVER); }

// The README's host: its orders are those count_orders gives and its
// efficiencies sum to the incident power (glass and air absorb nothing).
TEST_F(OstrelHost, TheHostExampleRunsAndClosesTheEnergyBalance) {
  int exit_status = -1;
  // The example leaves the log buffer it cannot release from C; a leak
  // check would report that one buffer.
  const std::string out =
      run_command(std::string("ASAN_OPTIONS=detect_leaks=0 '") + HOST_EXAMPLE + "' '" + OSTRELIN_SO + "' 2>&1",
                  exit_status);
  ASSERT_EQ(exit_status, 0) << out;
  std::istringstream in(out);
  std::string line;
  int reflected = 0, transmitted = 0;
  double sum = 0, printed_sum = -1;
  const std::regex row(R"(^([RT])\s+(-?\d+)\s+(\S+)\s*$)"), total(R"(^sum\s+(\S+)\s*$)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, row)) {
      (m[1] == "R" ? reflected : transmitted) += 1;
      sum += std::stod(m[3]);
    } else if (std::regex_match(line, m, total)) {
      printed_sum = std::stod(m[1]);
    }
  }
  int top = 0, bottom = 0;
  count_(1000.0, 632.8, 10.0, 0.0, 1.0, 1.0, 2.25, 0.0, 1.0, 0.0, &top, &bottom);
  EXPECT_EQ(reflected, top) << out;
  EXPECT_EQ(transmitted, bottom) << out;
  EXPECT_NEAR(printed_sum, sum, 1e-8);
  EXPECT_NEAR(sum, 100.0, 1e-6) << out;  // percent: a defect below 1e-8 of the incident power
}

}  // namespace
}  // namespace grating::testing_host
