// quelmara's host driver: parameter lines, limits, results file and header,
// the run, and the end-of-run tables.
#include "coupled/host/quel_host_driver.hpp"

#include <algorithm>

#include "common/fortran_format.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "coupled/frame/quel_frames.hpp"
#include "coupled/host/quel_run_memory.hpp"
#include "frame/run_state.hpp"
#include "host/host_driver.hpp"

namespace grating::coupled {
namespace {

// The title field: a blank, the title, two blanks (41 characters).
const std::string kTitle = fixed_width(" Quelmara  coupled-profile gratings", 41);
constexpr const char* kVersion = "vokr_ps-1.1 ";
constexpr int kMaxLevels = 12;
constexpr int kNameField = 100;

void console(const std::string& s) { units().write_record(UnitRegistry::kConsole, s); }

void write_header(int unit, const QuelLimits& l, int nsum, double accuracy) {
  UnitRegistry& u = units();
  u.write_record(unit, kTitle + kVersion);
  u.write_record(unit, std::string(70, '-'));
  u.write_record(unit, " Results for input data");
  u.write_record(unit, std::string(70, '-'));
  u.write_record(unit, fmt::Record().A("Discretization    |").I(l.n, 6).I(l.levels, 6).str());
  u.write_record(unit, fmt::Record().A("Kernel            |").I(nsum, 6).X(2).D(accuracy, 10, 3).str());
  u.write_record(unit, fmt::Record().A("imod/nscatt/lhelm |").I(l.imod, 6).I(1, 6).I(1, 6).str());
}

void write_timing(int results_unit) {
  add_time(kTimerMisc);
  const float* t = quelmara_record().timers;
  const float sum = t[0] + t[1] + t[2] + t[3] + t[4];
  const std::string block = fmt::Record()
                                .slash().A(" Computing time for kernel functions:").F(t[kTimerKernels], 9, 2).A(" sec")
                                .slash().X(12).A("for matrix manipulations:").F(t[kTimerMatrix], 9, 2).A(" sec")
                                .slash().X(15).A("for matrix inversions:").F(t[kTimerInversion], 9, 2).A(" sec")
                                .slash().X(6).A(" for solving the linear system:").F(t[kTimerSolving], 9, 2).A(" sec")
                                .slash().X(19).A("for miscellaneous:").F(t[kTimerMisc], 9, 2).A(" sec")
                                .slash().X(5).A("Overall computing + system time:").F(sum, 9, 2).A(" sec")
                                .str();
  console(block);
  units().write_record(results_unit, block);  // on the console a second time when results go there
}

void end_of_run_output(const QuelLimits& l, int n_top, int n_bottom, const ResultArrays& r, int results_unit) {
  console("");
  console(" Rayleigh top");
  write_order_rows(n_top, r.orders_top, r.coef_top);
  write_evanescent_rows(2 * l.nscat, r.evan_top, r.evan_coef_top);
  if (n_bottom > 0) {
    console(" Rayleigh bottom");
    write_order_rows(n_bottom, r.orders_bottom, r.coef_bottom);
    write_evanescent_rows(2 * l.nscat, r.evan_bottom, r.evan_coef_bottom);
  }
  write_timing(results_unit);
}

}  // namespace

QuelLimits quel_limits(const std::string& discretisation_line, const std::string& order_line) {
  QuelLimits l;
  int nd[2] = {0, 0};
  if (read_values(discretisation_line, nd, 2) != ReadStatus::Ok) {
    l.readable = false;
    return l;
  }
  l.n = nd[0];
  const Levels lv = clip_levels(l.n, nd[1], kMaxLevels);
  l.levels = lv.count;
  l.check_only = lv.check_only;
  l.nmax = l.n * l.levels;
  ListReader in(order_line);
  int imod = 4, nscat = 1;
  if (in.read(imod) == ReadStatus::Ok) {
    if (in.read(nscat) != ReadStatus::Ok) nscat = 1;
    l.nscat = std::max(nscat, 0);  // no upper bound
    l.imod = (imod < 0 || imod > l.n / 10) ? 4 : imod;
  }
  return l;
}

std::string geometry_file_name(const std::string& word) {
  std::string g = word;
  const std::size_t dot = g.rfind('.');
  if (dot != std::string::npos && dot > 0) g.resize(dot);
  return g + ".geo";
}

void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results) {
  QuelmaraRecord& q = quelmara_record();
  std::fill(std::begin(q.timers), std::end(q.timers), 0.0f);
  UnitTable& table = unit_table();
  table.input = 4;
  table.console = 6;
  table.results = 7;

  ParamLines lines = build_param_lines(rec, results_name);
  UnitRegistry& u = units();
  if (u.open(4, "", OpenStatus::Scratch) != 0) {
    console("   no such input file \"" + results_name + "\"");
    return;
  }
  u.write_record(4, "Profiles and layers");
  u.write_record(4, geometry);
  u.rewind(4);

  RunSetup setup;
  double accuracy = 1e-8;
  {
    ListReader r(lines.kernel);
    r.read(setup.nsum);
    r.read(accuracy);
  }
  run_state().kernel_accuracy = accuracy;

  const QuelLimits l = quel_limits(lines.discretisation, lines.mode);
  if (!l.readable) {
    console("   Error reading the input file " + results_name);
    u.close(4, CloseStatus::Delete);
    return;
  }
  setup.check_only = l.check_only;
  setup.n = l.n;
  setup.nmax = l.nmax;
  setup.imod = l.imod;
  setup.nscat = l.nscat;

  const std::string name = lines.name.size() > static_cast<std::size_t>(kNameField) ? lines.name
                                                                                     : fixed_width(lines.name, kNameField);
  int first = 0, last = 0;
  NEXTWORD(name.data(), static_cast<int>(name.size()), first, last);
  if (last - first + 1 < 2) {
    console(" Please provide a name for a output file! ");
    console("");
    // The input scratch unit goes too: the next run opens it afresh.
    u.close(4, CloseStatus::Delete);
    return;
  }
  const std::string word = name.substr(first - 1, last - first + 1);
  auto open_failed = [&] {
    console("   Error opening the output file " + word);
    u.close(4, CloseStatus::Delete);
    u.close(table.results, CloseStatus::Delete);
  };
  if (setup.check_only) {
    // The check pass lists into the results unit and nobody reads it: a
    // scratch file, so that no file of the user's is touched.
    if (u.open(table.results, "", OpenStatus::Scratch) != 0) {
      open_failed();
      return;
    }
    if (word != "NONE") {
      if (u.open(table.results + 2, geometry_file_name(word), OpenStatus::Replace) != 0) {
        open_failed();
        return;
      }
      setup.geometry_output = true;
    }
  } else {
    std::string upper = word;
    upcase(upper.data(), static_cast<int>(upper.size()) - 1);
    if (upper == "NONE") {
      table.results = table.console.load();
    } else {
      if (u.open(table.results, word, OpenStatus::Replace) != 0) {
        open_failed();
        return;
      }
      write_header(table.results, l, setup.nsum, accuracy);
    }
  }

  restart_stopwatch();
  console(" " + std::string(70, '-'));
  console(kTitle + kVersion);
  console(" " + std::string(70, '-'));

  std::string work(kWorkLineLength, ' ');
  RunLines run_lines;
  run_lines.period = lines.period.data();
  run_lines.delta = lines.delta.data();
  run_lines.psi = lines.psi.data();
  run_lines.cover = lines.cover.data();
  run_lines.substrate = lines.substrate.data();
  run_lines.lambda = lines.lambda.data();
  run_lines.phi = lines.phi.data();
  run_lines.theta = lines.theta.data();
  run_lines.energy = lines.energy.data();
  run_lines.work = work.data();
  int n_top = 0, n_bottom = 0;
  status = coupled::rahmen_alloc(setup, n_top, n_bottom, results, run_lines);
  if (setup.check_only) {
    console("");
    console("  Check of input data done.");
    WRITELOG("Check of input data done.");
    u.close(table.results + 2, CloseStatus::Keep);  // the geometry file, complete now
  } else if (status < 0) {
    // The results file disappears; results on the console have nothing to close.
    if (table.results != table.console) u.close(table.results, CloseStatus::Delete);
  } else if (status > 0) {
    console("");
    console("  Not all done. Partial results are in  " + word);
  } else {
    end_of_run_output(l, n_top, n_bottom, results, table.results);
    console("");
    console("  All done. Results are in  " + word);
    WRITELOG("All done.");
  }
  CLOSEUNITS();
}

}  // namespace grating::coupled
