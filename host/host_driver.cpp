// The host driver both libraries share (drive_host, in the HostForm of the
// library's traits) and ostrelin's hooks and entry to it.
#include "host/host_driver.hpp"

#include <algorithm>
#include <cstdio>

#include "common/errors.hpp"
#include "common/fortran_format.hpp"
#include "common/library.hpp"
#include "common/list_read.hpp"
#include "common/log.hpp"
#include "common/status_codes.hpp"
#include "common/text_utils.hpp"
#include "common/units.hpp"
#include "kernels/orders.hpp"
#include "frame/run_state.hpp"

namespace grating {

namespace {

// The discretisation levels are capped so that the finest level stays
// within what the dense solves can hold: (levels - 1) * N <= 10000.
constexpr int kMaxFinestStep = 10000;
// A real as F20.12 and an integer as I10, with trailing blanks removed.
std::string real_piece(double x) { return fmt::F(x, 20, 12); }
std::string int_piece(int v) { return fmt::I(v, 10); }

std::string line100(std::string s) { return fixed_width(s, kParamLineLength); }

void console(const std::string& s) { units().write_record(UnitRegistry::kConsole, s); }

void write_timing(int results_unit) {
  float sys;
  PhaseTimers& t = phase_timers();
  ADDTIME(t.t[2], sys);
  const float sum = t.t[0] + t.t[3] + t.t[1] + t.t[2];
  const std::string block = fmt::Record()
                                .slash().A(" Computing time for kernel functions:").F(t.t[0], 9, 2).A(" sec")
                                .slash().X(15).A("for matrix operations:").F(t.t[3], 9, 2).A(" sec")
                                .slash().X(6).A(" for solving the linear system:").F(t.t[1], 9, 2).A(" sec")
                                .slash().X(19).A("for miscellaneous:").F(t.t[2], 9, 2).A(" sec")
                                .slash().X(5).A("Overall computing + system time:").F(sum, 9, 2).A(" sec")
                                .str();
  console(block);
  if (results_unit != UnitRegistry::kConsole) units().write_record(results_unit, block);
}

// Reads imod, nscat and lhelm from the mode line with the fallbacks of an
// incomplete line, then clips them.
void read_mode_line(const std::string& line, RunSetup& setup) {
  int v[3] = {setup.imod, setup.nscat, 0};
  if (read_values(line, v, 3) == ReadStatus::Ok) {
    setup.hankel = v[2] == 0;
  } else {
    setup.hankel = true;
    int w[2] = {0, 0};
    if (read_values(line, w, 2) != ReadStatus::Ok) {
      w[1] = 1;
      if (read_values(line, w, 1) != ReadStatus::Ok) {
        setup.imod = 4;
        setup.nscat = 1;
        return;  // no clipping of defaults
      }
    }
    v[0] = w[0];
    v[1] = w[1];
  }
  setup.imod = v[0];
  setup.nscat = std::clamp(v[1], 0, 20);
  if (setup.imod < 0 || setup.imod > setup.n / 8) setup.imod = 4;
}

}  // namespace

void write_order_rows(int count, const int* orders, const double* coef) {
  for (int i = 0; i < count; ++i) {
    const double* r = coef + 10 * i;
    console(fmt::Record()
                .I(orders[i], 4).X(1).F(r[0], 7, 3).E(r[1], 12, 4).X(1).E(r[2], 12, 4).E(r[3], 12, 4)
                .F(r[4], 14, 8).F(r[5], 14, 8)
                .X(2).F(r[6], 14, 8).F(r[7], 14, 8)
                .X(2).F(r[8], 14, 8).F(r[9], 14, 8)
                .str());
  }
}

void write_evanescent_rows(int count, const int* orders, const double* coef) {
  console(fmt::ListRecord() << "    Evanescente modes");
  for (int i = 0; i < count; ++i) {
    const double* r = coef + 10 * i;
    console(fmt::Record()
                .I(orders[i], 4).X(8).E(r[0], 12, 4).E(r[3], 12, 4).A("*i").E(r[1], 11, 4).X(1)
                .G(r[4], 14, 6).G(r[5], 14, 6)
                .X(2).G(r[6], 14, 6).G(r[7], 14, 6)
                .X(2).G(r[8], 14, 6).G(r[9], 14, 6)
                .str());
  }
}

ParamLines build_param_lines(const ParamRecord& rec, const std::string& results_name) {
  ParamLines l;
  auto sweep = [](double x) { return line100("  v1 " + real_piece(x) + " #"); };
  l.period = line100(real_piece(rec.period) + " " + int_piece(rec.nprof) + " " + real_piece(rec.shift) + " #");
  l.lambda = sweep(rec.lambda);
  l.phi = sweep(rec.phi);
  l.theta = sweep(rec.theta);
  l.energy = line100("  v1 (" + real_piece(rec.energy_re) + "," + real_piece(rec.energy_im) + ") #");
  l.cover = line100(real_piece(rec.eps_top) + "  " + real_piece(rec.mu_top) + " #");
  const double pec = library().pec_threshold;
  if (rec.eps_bot_re < pec && rec.eps_bot_im < pec) {
    l.substrate = line100(" Inf    1.0");
  } else {
    // The blank after the permittivity is dropped when the permeability is
    // joined, so one blank separates the two values.
    l.substrate = line100(" (" + real_piece(rec.eps_bot_re) + "," + real_piece(rec.eps_bot_im) + ") (" +
                          real_piece(rec.mu_bot_re) + "," + real_piece(rec.mu_bot_im) + ") #");
  }
  l.delta = sweep(rec.delta);
  l.psi = sweep(rec.psi);
  l.discretisation = line100(int_piece(rec.ndis) + " " + int_piece(rec.nlevels) + " #");
  l.mode = line100(int_piece(rec.imod) + " " + int_piece(rec.nscat) + " " + int_piece(rec.lhelm) + " #");
  l.kernel = line100("2000 1d-8");
  // The name is kept whole: cutting a long name to the field width would
  // open a different file than the one the host named.
  l.name = results_name.size() >= static_cast<std::size_t>(kParamLineLength) ? results_name
                                                                           : line100(results_name);
  return l;
}

Levels clip_levels(int n, int nlevels, int max_levels) {
  Levels lv;
  int levels = std::min(nlevels, max_levels);
  if (levels <= 0) {
    lv.check_only = true;
    levels = 1;
  }
  int m = levels - 1;
  while (m > 0 && static_cast<long long>(m) * n > kMaxFinestStep) --m;
  lv.count = m + 1;
  return lv;
}

void write_header(const HostForm& form, int unit, const RunSetup& setup, int levels, double accuracy) {
  const int nscat = form.header_mode_values ? setup.nscat : 1;
  const int lhelm = form.header_mode_values ? (setup.hankel ? 0 : 1) : 1;
  UnitRegistry& u = units();
  u.write_record(unit, form.banner);
  u.write_record(unit, std::string(70, '-'));
  u.write_record(unit, " Results for input data");
  u.write_record(unit, std::string(70, '-'));
  u.write_record(unit, fmt::Record().A("Discretization    |").I(setup.n, 6).I(levels, 6).str());
  u.write_record(unit, fmt::Record().A("Kernel            |").I(setup.nsum, 6).X(2).D(accuracy, 10, 3).str());
  u.write_record(unit, fmt::Record().A(form.mode_label).I(setup.imod, 6).I(nscat, 6).I(lhelm, 6).str());
}

std::string geometry_file_name(const std::string& word) {
  std::string g = word;
  const std::size_t dot = g.rfind('.');
  if (dot != std::string::npos && dot > 0) g.resize(dot);
  return g + ".geo";
}

namespace {

void end_of_run_output(const HostForm& form, const HostHooks& hooks, const RunSetup& setup, int n_top,
                       int n_bottom, const ResultArrays& r, int results_unit, const std::string& word) {
  auto label = [&](const char* text) {
    console(form.list_directed_table_labels ? std::string(fmt::ListRecord() << text) : std::string(text));
  };
  console("");
  label(" Rayleigh top");
  write_order_rows(n_top, r.orders_top, r.coef_top);
  write_evanescent_rows(2 * setup.nscat, r.evan_top, r.evan_coef_top);
  if (n_bottom > 0) {
    label(" Rayleigh bottom");
    write_order_rows(n_bottom, r.orders_bottom, r.coef_bottom);
    write_evanescent_rows(2 * setup.nscat, r.evan_bottom, r.evan_coef_bottom);
  }
  hooks.write_timing(results_unit);
  units().close_written(results_unit);
  console("");
  console("  All done. Results are in  " + word);
}

// Opens the results side of a run; false when a file could not be opened
// (its console line written, the input scratch and the results unit gone).
bool open_results(const HostForm& form, RunSetup& setup, int levels, double accuracy, const std::string& word,
                  int& status) {
  UnitRegistry& u = units();
  UnitTable& table = unit_table();
  auto failed = [&] {
    console_and_log(library().output_failed + word);
    u.close(4, CloseStatus::Delete);
    if (form.delete_results_on_open_failure) u.close(table.results, CloseStatus::Delete);
    status = status::kRunNotStarted;
    return false;
  };
  if (setup.check_only) {
    // The check pass writes its listing to the results unit and discards it:
    // a private scratch file, so that no user file is touched.
    if (u.open(table.results, "", OpenStatus::Scratch) != 0) return failed();
    if (word != "NONE") {
      if (u.open(table.results + 2, geometry_file_name(word), OpenStatus::Replace) != 0) return failed();
      setup.geometry_output = true;
    }
    return true;
  }
  std::string upper = word;
  upcase(upper.data(), static_cast<int>(upper.size()) - 1);
  if (upper == "NONE") {
    table.results = UnitRegistry::kConsole;
    if (!form.header_on_console) return true;
  } else if (u.open(table.results, word, OpenStatus::Replace) != 0) {
    return failed();
  }
  write_header(form, table.results, setup, levels, accuracy);
  return true;
}

}  // namespace

void drive_host(const LibraryTraits& traits, const HostHooks& hooks, const ParamRecord& rec,
                const std::string& geometry, const std::string& results_name, int& status,
                const ResultArrays& results, const RunStep& run) {
  const HostForm& form = traits.host;
  if (form.preset_status) status = status::kRunNotStarted;
  hooks.reset_timers();
  UnitTable& table = unit_table();
  table.input = 4;
  table.console = 6;
  table.results = 7;
  RunSetup setup;
  // The host sized its arrays from count_orders for this record; the run
  // may write no more (see check_host_orders). Outside the call no bound.
  struct HostOrders {
    HostOrders(const ParamRecord& r) {
      int top = 0, bottom = 0;
      COUNTORD(r.period, r.lambda, r.theta, r.phi, r.eps_top, r.mu_top, r.eps_bot_re, r.eps_bot_im, r.mu_bot_re,
               r.mu_bot_im, top, bottom);
      run_state().host_orders_top = std::max(top, 0);
      run_state().host_orders_bottom = top < 0 ? 0 : std::max(bottom, 0);
    }
    ~HostOrders() {
      run_state().host_orders_top = INT_MAX;
      run_state().host_orders_bottom = INT_MAX;
    }
  } host_orders(rec);

  ParamLines lines = build_param_lines(rec, results_name);
  UnitRegistry& u = units();
  if (u.open(4, "", OpenStatus::Scratch) != 0) {
    console_and_log(form.missing_input + (form.missing_input_names_file ? results_name : std::string()) + "\"");
    status = status::kRunNotStarted;
    return;
  }
  u.write_record(4, "Profiles and layers");
  u.write_record(4, geometry);
  u.rewind(4);

  double accuracy = 1e-8;
  {
    ListReader r(lines.kernel);
    r.read(setup.nsum);
    r.read(accuracy);
  }
  run_state().kernel_accuracy = accuracy;

  int levels = 1;
  if (!hooks.limits(lines, results_name, setup, levels)) return;
  // The host sized its evanescent arrays from the record's nscat. A mode
  // line the reader cannot take back (a number wider than its field) falls
  // back on one order a side, which a host that asked for none has no room
  // for.
  setup.nscat = std::min(setup.nscat, std::max(rec.nscat, 0));

  int first, last;
  NEXTWORD(lines.name.data(), static_cast<int>(lines.name.size()), first, last);
  if (first >= last) {
    console_and_log(" Please provide a name for a output file! ");
    console("");
    status = status::kNoResultsName;
    // The next run opens the input scratch afresh.
    if (form.close_input_on_no_name) u.close(4, CloseStatus::Delete);
    return;
  }
  const std::string word = lines.name.substr(first - 1, last - first + 1);
  if (!open_results(form, setup, levels, accuracy, word, status)) return;

  hooks.start_clock();
  console(" " + std::string(70, '-'));
  console(form.banner);
  console(" " + std::string(70, '-'));

  RunLines run_lines;
  std::string work(kWorkLineLength, ' ');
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
  status = run(setup, n_top, n_bottom, results, run_lines);
  // What the run wrote is only safe once its file is closed: a full disk
  // may show no sooner (close_written ends the run then, before any line
  // that says the results are there).
  if (setup.check_only) {
    u.close_written(table.results + 2);  // the geometry file, complete now
    console("");
    console("  Check of input data done.");
    log_append("Check of input data done.");
  } else if (status > 0) {
    u.close_written(table.results);
    console("");
    console("  Not all done. Partial results are in  " + word);
  } else if (status < 0) {
    // The results file disappears; results on the console have nothing to close.
    if (table.results != table.console) u.close(table.results, CloseStatus::Delete);
  } else {
    end_of_run_output(form, hooks, setup, n_top, n_bottom, results, table.results, word);
    log_append("All done.");
  }
  CLOSEUNITS();
}

namespace {

bool ostrelin_limits(const ParamLines& lines, const std::string&, RunSetup& setup, int& levels) {
  int nd[2] = {0, 0};
  read_values(lines.discretisation, nd, 2);
  setup.n = nd[0];
  if (setup.n <= 0) {
    // Every work array is sized from N: refuse it before anything is sized.
    fatal_with_log(("Discretization number must be positive: " + int_text(setup.n)).c_str(),
                   status::kBadDiscretisation);
  }
  const Levels lv = clip_levels(setup.n, nd[1]);
  setup.check_only = lv.check_only;
  setup.nmax = setup.n * lv.count;
  levels = lv.count;
  read_mode_line(lines.mode, setup);
  return true;
}

const HostHooks kOstrelinHooks = {
    [] { phase_timers() = PhaseTimers{}; },
    [] {
      float sys;
      ADDTIME(phase_timers().t[2], sys);
    },
    ostrelin_limits,
    write_timing,
};

}  // namespace

void HOSTDRIVER(const ParamRecord& rec, const std::string& geometry, const std::string& results_name,
                int& status, const ResultArrays& results, const FrameEntries& entries) {
  drive_host(ostrelin_traits(), kOstrelinHooks, rec, geometry, results_name, status, results,
             run_step(rahmen_alloc, entries));
}

}  // namespace grating
