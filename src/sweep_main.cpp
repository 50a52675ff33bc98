// Trains the XOR network for every pair on a grid of learning rates and
// betas and shows how many epochs each pair needs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/quote.h"
#include "console/platform.h"
#include "grid/range.h"
#include "grid/report.h"
#include "grid/sweep.h"
#include "picture/file.h"

namespace {

constexpr std::size_t kMaxCells = 1000000;

std::vector<double> values_of(const std::vector<xor_grid::GridValue>& values) {
  std::vector<double> v(values.size());
  std::transform(values.begin(), values.end(), v.begin(),
                 [](const xor_grid::GridValue& g) { return g.value; });
  return v;
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  CLI::App& app = tool.app();
  std::string rates_text;
  std::string betas_text;
  std::string limit_text = "1000000";
  std::string threads_text;
  bool as_csv = false;
  bool as_sheet = false;
  std::string picture;
  app.add_option("--uczenie", rates_text, "wspolczynniki uczenia, OD:DO:KROK albo jedna wartosc")
      ->required()
      ->type_name("OD:DO:KROK");
  app.add_option("--beta", betas_text, "wspolczynniki beta, OD:DO:KROK albo jedna wartosc")
      ->required()
      ->type_name("OD:DO:KROK");
  app.add_option("--limit-epok", limit_text, "najwiecej epok na komorke (domyslnie 1000000)")
      ->type_name("N");
  app.add_option("--watki", threads_text, "liczba watkow (domyslnie: wszystkie rdzenie)")
      ->type_name("N");
  app.add_flag("--csv", as_csv, "wypisz wiersze CSV zamiast tabeli");
  app.add_flag("--arkusz", as_sheet, "wypisz wiersze dla arkusza: sredniki, przecinek dziesietny");
  app.add_option("--svg", picture, "zapisz mape cieplna do pliku SVG")->type_name("PLIK");
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }

  if (as_csv && as_sheet) {
    return tool.usage_error("--csv i --arkusz wykluczaja sie: wybierz jedna z nich");
  }
  const std::optional<std::int64_t> limit = xor_cli::positive(limit_text);
  if (!limit) {
    return tool.usage_error("--limit-epok wymaga liczby calkowitej od 1, nie " +
                            xor_cli::quote(limit_text));
  }
  unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  if (app.count("--watki") > 0) {
    const std::optional<std::int64_t> n = xor_cli::positive(threads_text);
    if (!n || *n > 1024) {
      return tool.usage_error("--watki wymaga liczby calkowitej od 1 do 1024, nie " +
                              xor_cli::quote(threads_text));
    }
    threads = static_cast<unsigned>(*n);
  }
  if (const std::optional<std::string> problem = xor_cli::misnamed_output({{"--svg", picture}})) {
    return tool.usage_error(*problem);
  }
  const xor_grid::Range rates = xor_grid::parse_list(rates_text, kMaxCells);
  if (!rates.error.empty()) {
    return tool.usage_error("--uczenie: " + rates.error);
  }
  const xor_grid::Range betas = xor_grid::parse_list(betas_text, kMaxCells);
  if (!betas.error.empty()) {
    return tool.usage_error("--beta: " + betas.error);
  }
  const std::optional<std::size_t> total =
      xor_grid::cell_count(rates.values.size(), betas.values.size(), kMaxCells);
  if (!total) {
    // Each range has at most kMaxCells values, so the product fits in 64 bits.
    const std::uint64_t asked = static_cast<std::uint64_t>(rates.values.size()) *
                                static_cast<std::uint64_t>(betas.values.size());
    return tool.usage_error("siatka ma " + std::to_string(asked) + " komorek, najwiecej wolno " +
                            std::to_string(kMaxCells));
  }

  std::optional<xor_picture::OutputFile> file;
  if (app.count("--svg") > 0) {
    file.emplace(picture);
    if (!file->open()) {
      return tool.failure(file->error());
    }
  }

  std::function<void(std::size_t)> progress;
  if (xor_console::is_terminal(stderr)) {
    progress = xor_cli::ProgressBar(*total, "komorek");
  }
  unsigned started = 0;
  const std::vector<xor_grid::Cell> cells = xor_grid::sweep(
      values_of(rates.values), values_of(betas.values), *limit, threads, progress, &started);
  if (started < threads && started < *total) {
    xor_cli::say(tool.name() + ": system dal tylko " + std::to_string(started) + " z " +
                 std::to_string(threads) + " watkow; wynik jest ten sam\n");
  }
  const xor_grid::Grid grid{rates.values, betas.values, cells, *limit};

  // The picture failing does not lose the table: both are tried.
  int status = 0;
  if (file && !(file->write(xor_grid::svg(grid)) && file->finish())) {
    status = tool.failure(file->error());
  }
  const std::string text = as_csv     ? xor_grid::csv(grid)
                           : as_sheet ? xor_grid::sheet(grid)
                                      : xor_grid::table(grid);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    status = tool.failure("nie mozna wypisac wynikow");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  xor_cli::Tool tool("xor_sweep",
                     "Trenuje siec XOR dla kazdej pary z siatki wspolczynnikow uczenia i bet "
                     "i pokazuje, po ilu epokach kazda para sie uczy.");
  try {
    return run(tool, argc, argv);
  } catch (const std::exception& e) {
    return tool.failure(std::string("nieoczekiwany blad: ") + e.what());
  }
}
