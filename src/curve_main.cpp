// Pictures of single runs of the XOR network: the learning curve, the
// surface the trained network computes, and every epoch as CSV.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "console/output.h"
#include "console/reasons.h"
#include "curve/csv.h"
#include "curve/picture.h"
#include "curve/record.h"
#include "curve_options.h"
#include "os/output_file.h"
#include "os/process.h"
#include "os/terminal.h"
#include "plan/arithmetic.h"
#include "plan/plan.h"
#include "text/quote.h"

namespace {

using xor_curve_tool::Options;

// Opens a picture's file before any training, so a place that cannot be
// written fails at once.
bool open_picture(std::optional<xor_os::OutputFile>& file, const std::string& path) {
  // An empty path means no picture is wanted: `file` stays empty, which write_picture counts as
  // success. After a failed open it does hold an object, so the caller can still read its error().
  if (path.empty()) {
    return true;
  }
  file.emplace(path);
  return file->open();
}

bool write_picture(std::optional<xor_os::OutputFile>& file, const std::string& svg) {
  return !file || (file->write(svg) && file->finish());
}

// A curve whose epochs all lie past every run's end would be empty panels:
// said instead, and no picture is written.
std::optional<std::string> past_the_end(const std::vector<xor_curve::Record>& runs,
                                        const Options& o) {
  std::int64_t longest = 0;
  for (const xor_curve::Record& r : runs) {
    longest = std::max(longest, r.outcome.epochs);
  }
  // A first_epoch of 0 skips the check. A run that ends exactly at first_epoch still has that one
  // epoch to show; a longest run of 300 epochs against a range from 500 gives the message.
  if (o.first_epoch == 0 || longest >= o.first_epoch) {
    return std::nullopt;
  }
  return "--epoki " + std::to_string(o.first_epoch) + ":" + std::to_string(o.last_epoch) + ": " +
         (runs.size() == 1 ? "przebieg" : "najdluzszy przebieg") + " konczy sie w epoce " +
         std::to_string(longest) + ", przed epoka " + std::to_string(o.first_epoch) +
         "; krzywej uczenia " + xor_text::quote(o.curve_path) + " nie zapisano";
}

// One run a pair, in the order of the grid's plan.
std::vector<xor_curve::Record> runs_of(const Options& o) {
  const xor_grid::Plan plan = xor_grid::Plan::grid(o.rates.values, o.betas.values, o.limit);
  std::vector<xor_curve::Record> runs;
  runs.reserve(plan.pair_count());
  for (std::uint64_t p = 0; p < plan.pair_count(); ++p) {
    runs.emplace_back(plan.rate(p), plan.beta(p), xor_curve::columns_to_keep(), o.runs == 1,
                      o.axis);
  }
  return runs;
}

// Trains every run, writing its epochs as rows or a line that describes it.
void train(std::vector<xor_curve::Record>& runs, const Options& o, xor_console::Output& out) {
  std::function<void(std::size_t)> progress;
  if (xor_cli::progress_wanted(xor_os::is_terminal(stderr), xor_os::is_terminal(stdout), o.rows)) {
    progress = xor_cli::ProgressBar(runs.size(), "przebiegow");
  }
  if (o.rows) {
    out.text(xor_curve::header(o.form));
  }
  for (std::size_t k = 0; k < runs.size() && !out.failed(); ++k) {
    xor_curve::Record& r = runs[k];
    if (o.rows) {
      xor_curve::CsvRows rows(out, r.rate.text + "," + r.beta.text + ",", o.every, o.form);
      xor_curve::record(r, o.limit, rows);
      rows.finish(r.outcome.epochs);
    } else {
      xor_curve::record(r, o.limit, [](const xor_net::Network&, double) {});
      out.text(xor_curve::describe(r, o.limit) + "\n");
    }
    if (progress) {
      progress(k + 1);
    }
  }
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  Options o;
  if (const std::optional<int> status = xor_curve_tool::read_options(tool, argc, argv, o)) {
    return *status;
  }
  std::optional<xor_os::OutputFile> curve;
  std::optional<xor_os::OutputFile> surface;
  if (!open_picture(curve, o.curve_path)) {
    return tool.failure(xor_console::write_error(*curve));
  }
  if (!open_picture(surface, o.surface_path)) {
    return tool.failure(xor_console::write_error(*surface));
  }
  std::vector<xor_curve::Record> runs = runs_of(o);
  xor_console::Output out(o.text_on_stderr ? stderr : stdout);
  train(runs, o, out);
  if (!out.flush()) {
    return tool.failure(xor_console::with_why("nie mozna wypisac wynikow", out));
  }
  if (surface && !write_picture(surface, xor_curve::surface(runs.front(), o.limit))) {
    return tool.failure(xor_console::write_error(*surface));
  }
  if (const std::optional<std::string> problem = past_the_end(runs, o)) {
    return tool.failure(*problem);
  }
  if (curve && !write_picture(curve, xor_curve::learning_curve(runs, o.limit, o.axis))) {
    return tool.failure(xor_console::write_error(*curve));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!xor_os::start_program()) {
    xor_cli::say(std::string("xor_curve: ") + xor_console::kNoNullDevice + "\n");
    return xor_cli::kFailure;
  }
  xor_cli::Tool tool("xor_curve",
                     "Trenuje siec XOR dla kazdej pary wspolczynnikow uczenia i bet i rysuje "
                     "przebieg uczenia: krzywa bledu, wyjscia sieci i powierzchnie, ktorej siec "
                     "sie nauczyla.");
  tool.version_note([] { return xor_grid::arithmetic_here(); });
  try {
    return run(tool, argc, argv);
  } catch (const std::exception& e) {
    return tool.unexpected(e);
  }
}
