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
#include "console/terminal.h"
#include "curve/csv.h"
#include "curve/picture.h"
#include "curve/record.h"
#include "grid/range.h"
#include "os/output_file.h"
#include "text/quote.h"

namespace {

constexpr std::size_t kMaxRuns = 12;

struct Options {
  std::string rates_text;
  std::string betas_text;
  xor_grid::Range rates;  // read from the texts as they are parsed
  xor_grid::Range betas;
  std::int64_t limit = 1000000;
  std::int64_t every = 1;
  std::string curve;
  std::string surface;
  bool csv = false;
  bool sheet = false;
  std::string epochs;
  std::int64_t first_epoch = 0;  // from --epoki OD:DO; 0 when not given
  std::int64_t last_epoch = 0;
  bool log_epochs = false;
};

// --epoki OD:DO, read into `o`.
xor_cli::Check epochs_check(Options& o) {
  return [&o](const std::string& text) -> std::optional<std::string> {
    const std::size_t colon = text.find(':');
    const std::optional<std::int64_t> first =
        colon == std::string::npos
            ? std::nullopt
            : xor_cli::count_of(text.substr(0, colon), 1, xor_cli::kMostCount);
    const std::optional<std::int64_t> last =
        colon == std::string::npos
            ? std::nullopt
            : xor_cli::count_of(text.substr(colon + 1), 1, xor_cli::kMostCount);
    if (!first || !last || *first >= *last) {
      return "--epoki wymaga OD:DO, dwoch liczb calkowitych od 1, OD mniejszej niz DO (np. "
             "1:1000), nie " +
             xor_text::quote(text);
    }
    o.first_epoch = *first;
    o.last_epoch = *last;
    return std::nullopt;
  };
}

void add_options(xor_cli::Tool& tool, Options& o) {
  tool.add_text("--uczenie", o.rates_text,
                "wspolczynniki uczenia: wartosci i zakresy OD:DO:KROK po przecinku",
                xor_grid::list_check("--uczenie", o.rates, kMaxRuns))
      ->required()
      ->type_name("LISTA");
  tool.add_text("--beta", o.betas_text,
                "wspolczynniki beta: wartosci i zakresy OD:DO:KROK po przecinku",
                xor_grid::list_check("--beta", o.betas, kMaxRuns))
      ->required()
      ->type_name("LISTA");
  tool.add_count("--limit-epok", o.limit, 1, xor_cli::kMostCount,
                 "najwiecej epok na przebieg (domyslnie 1000000)")
      ->type_name("N");
  tool.add_text("--svg", o.curve, "zapisz krzywa uczenia do pliku SVG")->type_name("PLIK");
  tool.add_text("--powierzchnia", o.surface,
                "zapisz wyjscie nauczonej sieci nad plaszczyzna wejsc do pliku SVG (jeden "
                "przebieg)")
      ->type_name("PLIK");
  CLI::App& app = tool.app();
  CLI::Option* csv = app.add_flag("--csv", o.csv, "wypisz kazda epoke jako wiersz CSV");
  tool.exclusive(csv, app.add_flag("--arkusz", o.sheet,
                                   "wypisz kazda epoke jako wiersz dla arkusza: sredniki, "
                                   "przecinek dziesietny"));
  tool.add_text("--epoki", o.epochs, "na krzywej uczenia tylko epoki od OD do DO", epochs_check(o))
      ->type_name("OD:DO");
  app.add_flag("--log-epok", o.log_epochs, "os epok krzywej uczenia w skali logarytmicznej");
  tool.add_count("--co", o.every, 1, xor_cli::kMostCount,
                 "z --csv albo --arkusz: tylko co N-ta epoka i zawsze ostatnia")
      ->type_name("N");
}

// Opens a picture's file before any training, so a place that cannot be
// written fails at once.
bool open_picture(std::optional<xor_os::OutputFile>& file, const std::string& path) {
  if (path.empty()) {
    return true;
  }
  file.emplace(path);
  return file->open();
}

bool write_picture(std::optional<xor_os::OutputFile>& file, const std::string& svg) {
  return !file || (file->write(svg) && file->finish());
}

// The epochs the learning curve shows, from --epoki OD:DO and --log-epok.
xor_curve::EpochAxis epoch_axis(const Options& o) {
  xor_curve::EpochAxis axis;
  axis.log = o.log_epochs;
  axis.last = o.limit;
  if (o.first_epoch > 0) {
    axis.first = o.first_epoch;
    axis.last = std::min(o.last_epoch, o.limit);
  }
  return axis;
}

// A curve whose epochs all lie past every run's end would be empty panels:
// said instead, and no picture is written.
std::optional<std::string> past_the_end(const std::vector<xor_curve::Record>& runs,
                                        const Options& o) {
  std::int64_t longest = 0;
  for (const xor_curve::Record& r : runs) {
    longest = std::max(longest, r.outcome.epochs);
  }
  if (o.first_epoch == 0 || longest >= o.first_epoch) {
    return std::nullopt;
  }
  return "--epoki " + std::to_string(o.first_epoch) + ":" + std::to_string(o.last_epoch) + ": " +
         (runs.size() == 1 ? "przebieg" : "najdluzszy przebieg") + " konczy sie w epoce " +
         std::to_string(longest) + ", przed epoka " + std::to_string(o.first_epoch) +
         "; krzywej uczenia " + xor_text::quote(o.curve) + " nie zapisano";
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  Options o;
  add_options(tool, o);
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  const bool rows_wanted = o.csv || o.sheet;
  // CLI11 can say that an option needs each of others, not one of two.
  if (tool.app().count("--co") > 0 && !rows_wanted) {
    return tool.usage_error(
        "--co wybiera wiersze CSV, wiec dziala tylko razem z --csv albo --arkusz");
  }
  for (const char* axis_option : {"--epoki", "--log-epok"}) {
    if (tool.app().count(axis_option) > 0 && o.curve.empty()) {
      return tool.usage_error(std::string(axis_option) +
                              " wybiera os krzywej uczenia, wiec dziala tylko razem z --svg");
    }
  }
  const xor_curve::Form form = o.sheet ? xor_curve::Form::sheet : xor_curve::Form::csv;
  const xor_grid::Range& rates = o.rates;
  const xor_grid::Range& betas = o.betas;
  const std::int64_t limit = o.limit;
  const std::int64_t every = o.every;
  const xor_curve::EpochAxis axis = epoch_axis(o);
  const std::size_t total = rates.values.size() * betas.values.size();
  if (total > kMaxRuns) {
    return tool.usage_error("to " + std::to_string(total) + " przebiegow, najwiecej wolno " +
                            std::to_string(kMaxRuns));
  }
  if (!o.surface.empty() && total != 1) {
    return tool.usage_error("--powierzchnia pokazuje jeden przebieg, a podano " +
                            std::to_string(total));
  }
  if (const std::optional<std::string> problem =
          xor_cli::misnamed_output({{"--svg", o.curve}, {"--powierzchnia", o.surface}})) {
    return tool.usage_error(*problem);
  }

  std::optional<xor_os::OutputFile> curve;
  std::optional<xor_os::OutputFile> surface;
  if (!open_picture(curve, o.curve)) {
    return tool.failure(curve->error());
  }
  if (!open_picture(surface, o.surface)) {
    return tool.failure(surface->error());
  }

  std::vector<xor_curve::Record> runs;
  for (std::size_t k = 0; k < total; ++k) {
    runs.emplace_back(rates.values[k / betas.values.size()], betas.values[k % betas.values.size()],
                      xor_curve::columns_to_keep(), total == 1, axis);
  }
  std::function<void(std::size_t)> progress;
  if (xor_cli::progress_wanted(xor_console::is_terminal(stderr), xor_console::is_terminal(stdout),
                               rows_wanted)) {
    progress = xor_cli::ProgressBar(total, "przebiegow");
  }
  xor_console::Output out(stdout);
  if (rows_wanted) {
    out.text(xor_curve::header(form));
  }
  for (std::size_t k = 0; k < runs.size() && !out.failed(); ++k) {
    xor_curve::Record& r = runs[k];
    if (rows_wanted) {
      xor_curve::CsvRows rows(out, r.rate.text + "," + r.beta.text + ",", every, form);
      xor_curve::record(r, limit, rows);
      rows.finish(r.outcome.epochs);
    } else {
      xor_curve::record(r, limit, [](const xor_net::Network&, double) {});
      out.text(xor_curve::describe(r, limit) + "\n");
    }
    if (progress) {
      progress(k + 1);
    }
  }
  if (!out.flush()) {
    return tool.failure("nie mozna wypisac wynikow");
  }
  if (surface && !write_picture(surface, xor_curve::surface(runs.front(), limit))) {
    return tool.failure(surface->error());
  }
  if (const std::optional<std::string> problem = past_the_end(runs, o)) {
    return tool.failure(*problem);
  }
  if (curve && !write_picture(curve, xor_curve::learning_curve(runs, limit, axis))) {
    return tool.failure(curve->error());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  xor_cli::Tool tool("xor_curve",
                     "Trenuje siec XOR dla kazdej pary wspolczynnikow uczenia i bet i rysuje "
                     "przebieg uczenia: krzywa bledu, wyjscia sieci i powierzchnie, ktorej siec "
                     "sie nauczyla.");
  try {
    return run(tool, argc, argv);
  } catch (const std::exception& e) {
    return tool.failure(std::string("nieoczekiwany blad: ") + e.what());
  }
}
