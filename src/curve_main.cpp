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
  std::string rates;
  std::string betas;
  std::string limit = "1000000";
  std::string every;
  std::string curve;
  std::string surface;
  bool csv = false;
  bool sheet = false;
  std::string epochs;
  bool log_epochs = false;
};

void add_options(CLI::App& app, Options& o) {
  app.add_option("--uczenie", o.rates,
                 "wspolczynniki uczenia: wartosci i zakresy OD:DO:KROK po przecinku")
      ->required()
      ->type_name("LISTA");
  app.add_option("--beta", o.betas,
                 "wspolczynniki beta: wartosci i zakresy OD:DO:KROK po przecinku")
      ->required()
      ->type_name("LISTA");
  app.add_option("--limit-epok", o.limit, "najwiecej epok na przebieg (domyslnie 1000000)")
      ->type_name("N");
  app.add_option("--svg", o.curve, "zapisz krzywa uczenia do pliku SVG")->type_name("PLIK");
  app.add_option("--powierzchnia", o.surface,
                 "zapisz wyjscie nauczonej sieci nad plaszczyzna wejsc do pliku SVG (jeden "
                 "przebieg)")
      ->type_name("PLIK");
  app.add_flag("--csv", o.csv, "wypisz kazda epoke jako wiersz CSV");
  app.add_flag("--arkusz", o.sheet,
               "wypisz kazda epoke jako wiersz dla arkusza: sredniki, przecinek dziesietny");
  app.add_option("--epoki", o.epochs, "na krzywej uczenia tylko epoki od OD do DO")
      ->type_name("OD:DO");
  app.add_flag("--log-epok", o.log_epochs, "os epok krzywej uczenia w skali logarytmicznej");
  app.add_option("--co", o.every, "z --csv albo --arkusz: tylko co N-ta epoka i zawsze ostatnia")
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

// The epochs the learning curve shows, from --epoki OD:DO and --log-epok;
// a message when OD:DO is no such range.
std::optional<std::string> epoch_axis(const Options& o, std::int64_t limit,
                                      xor_curve::EpochAxis& axis) {
  axis.log = o.log_epochs;
  axis.last = limit;
  if (o.epochs.empty()) {
    return std::nullopt;
  }
  const std::size_t colon = o.epochs.find(':');
  const std::optional<std::int64_t> first =
      colon == std::string::npos ? std::nullopt : xor_cli::positive(o.epochs.substr(0, colon));
  const std::optional<std::int64_t> last =
      colon == std::string::npos ? std::nullopt : xor_cli::positive(o.epochs.substr(colon + 1));
  if (!first || !last || *first >= *last) {
    return "--epoki wymaga OD:DO, dwoch liczb calkowitych od 1, OD mniejszej niz DO (np. 1:1000), "
           "nie " +
           xor_text::quote(o.epochs);
  }
  axis.first = *first;
  axis.last = std::min(*last, limit);
  return std::nullopt;
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  Options o;
  add_options(tool.app(), o);
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  if (o.csv && o.sheet) {
    return tool.usage_error("--csv i --arkusz wykluczaja sie: wybierz jedna z nich");
  }
  const bool rows_wanted = o.csv || o.sheet;
  const xor_curve::Form form = o.sheet ? xor_curve::Form::sheet : xor_curve::Form::csv;
  const std::optional<std::int64_t> limit = xor_cli::positive(o.limit);
  if (!limit) {
    return tool.usage_error("--limit-epok wymaga liczby calkowitej od 1, nie \"" + o.limit + "\"");
  }
  xor_curve::EpochAxis axis;
  if (const std::optional<std::string> problem = epoch_axis(o, *limit, axis)) {
    return tool.usage_error(*problem);
  }
  std::int64_t every = 1;
  if (!o.every.empty()) {
    const std::optional<std::int64_t> n = xor_cli::positive(o.every);
    if (!n) {
      return tool.usage_error("--co wymaga liczby calkowitej od 1, nie \"" + o.every + "\"");
    }
    if (!rows_wanted) {
      return tool.usage_error(
          "--co wybiera wiersze CSV, wiec dziala tylko razem z --csv albo --arkusz");
    }
    every = *n;
  }
  const xor_grid::Range rates = xor_grid::parse_list(o.rates, kMaxRuns);
  if (!rates.error.empty()) {
    return tool.usage_error("--uczenie: " + rates.error);
  }
  const xor_grid::Range betas = xor_grid::parse_list(o.betas, kMaxRuns);
  if (!betas.error.empty()) {
    return tool.usage_error("--beta: " + betas.error);
  }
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
      xor_curve::record(r, *limit, rows);
      rows.finish(r.outcome.epochs);
    } else {
      xor_curve::record(r, *limit, [](const xor_net::Network&, double) {});
      out.text(xor_curve::describe(r, *limit) + "\n");
    }
    if (progress) {
      progress(k + 1);
    }
  }
  if (!out.flush()) {
    return tool.failure("nie mozna wypisac wynikow");
  }
  if (curve && !write_picture(curve, xor_curve::learning_curve(runs, *limit, axis))) {
    return tool.failure(curve->error());
  }
  if (surface && !write_picture(surface, xor_curve::surface(runs.front(), *limit))) {
    return tool.failure(surface->error());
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
