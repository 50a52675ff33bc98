// Trains the XOR network for every pair on a grid of learning rates and
// betas and shows how many epochs each pair needs.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli.h"
#include "cli/quote.h"
#include "console/platform.h"
#include "grid/heatmap.h"
#include "grid/job.h"
#include "grid/map.h"
#include "grid/map_pictures.h"
#include "grid/range.h"
#include "grid/state.h"
#include "grid/sweep.h"
#include "grid/text_report.h"
#include "picture/file.h"
#include "picture/png.h"
#include "run/lanes.h"
#include "text/sheet.h"

namespace {

// Values on one axis, and cells in a grid: enough for a map far beyond
// 4096 x 4096, small enough that counts fit 32 bits everywhere.
constexpr std::size_t kMaxValues = 1048576;
constexpr std::uint64_t kMaxCells = 1ULL << 30;
constexpr std::int64_t kMaxScale = 64;

// The signal that asked the sweep to stop, or 0.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void ask_to_stop(int sig) { stop_signal = sig; }

// What run() returns when a signal stopped the sweep in order; main() then
// ends by that signal, as the shell that sent it expects.
constexpr int kStopped = -1;

std::vector<double> values_of(const std::vector<xor_grid::GridValue>& values) {
  std::vector<double> v(values.size());
  std::transform(values.begin(), values.end(), v.begin(),
                 [](const xor_grid::GridValue& g) { return g.value; });
  return v;
}

// Standard output in large pieces, handed on at least every tick so that
// a reader sees rows as they come.
class Out {
 public:
  void add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= 65536) {
      flush();
    }
  }
  bool flush() {
    ok_ = ok_ && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) == buffer_.size() &&
          std::fflush(stdout) == 0;
    buffer_.clear();
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  std::string buffer_;
  bool ok_ = true;
};

int run(xor_cli::Tool& tool, int argc, char** argv, xor_grid::Job& job) {
  CLI::App& app = tool.app();
  std::string rates_text;
  std::string betas_text;
  std::string limit_text = "1000000";
  std::string threads_text;
  bool as_csv = false;
  bool as_sheet = false;
  std::string picture;
  std::string raster_path;
  std::string scale_text;
  std::string state_path;
  app.add_option("--uczenie", rates_text,
                 "wspolczynniki uczenia: wartosci i zakresy OD:DO:KROK po przecinku")
      ->required()
      ->type_name("LISTA");
  app.add_option("--beta", betas_text,
                 "wspolczynniki beta: wartosci i zakresy OD:DO:KROK po przecinku")
      ->required()
      ->type_name("LISTA");
  app.add_option("--limit-epok", limit_text, "najwiecej epok na komorke (domyslnie 1000000)")
      ->type_name("N");
  app.add_option("--watki", threads_text, "liczba watkow (domyslnie: wszystkie rdzenie)")
      ->type_name("N");
  app.add_flag("--csv", as_csv, "wypisz wiersze CSV zamiast tabeli");
  app.add_flag("--arkusz", as_sheet, "wypisz wiersze dla arkusza: sredniki, przecinek dziesietny");
  app.add_option("--svg", picture, "zapisz mape cieplna do pliku SVG")->type_name("PLIK");
  app.add_option("--png", raster_path, "zapisz mape jako obraz PNG, piksel na komorke")
      ->type_name("PLIK");
  app.add_option(
         "--skala", scale_text,
         "pikseli na bok komorki w --png (domyslnie tyle, by dluzszy bok mial co najmniej 512)")
      ->type_name("K");
  app.add_option("--stan", state_path,
                 "zapisuj kazda policzona komorke do pliku stanu; to samo polecenie wznawia "
                 "przerwane obliczenia")
      ->type_name("PLIK");
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }

  if (as_csv && as_sheet) {
    return tool.usage_error("--csv i --arkusz wykluczaja sie: wybierz jedna z nich");
  }
  const bool as_rows = as_csv || as_sheet;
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
  int scale = 1;
  if (app.count("--skala") > 0) {
    const std::optional<std::int64_t> k = xor_cli::positive(scale_text);
    if (!k || *k > kMaxScale) {
      return tool.usage_error("--skala wymaga liczby calkowitej od 1 do " +
                              std::to_string(kMaxScale) + ", nie " + xor_cli::quote(scale_text));
    }
    if (raster_path.empty()) {
      return tool.usage_error("--skala dotyczy obrazu --png PLIK");
    }
    scale = static_cast<int>(*k);
  }
  if (const std::optional<std::string> problem = xor_cli::misnamed_output(
          {{"--svg", picture}, {"--png", raster_path}, {"--stan", state_path}})) {
    return tool.usage_error(*problem);
  }
  const xor_grid::Range rates = xor_grid::parse_list(rates_text, kMaxValues);
  if (!rates.error.empty()) {
    return tool.usage_error("--uczenie: " + rates.error);
  }
  const xor_grid::Range betas = xor_grid::parse_list(betas_text, kMaxValues);
  if (!betas.error.empty()) {
    return tool.usage_error("--beta: " + betas.error);
  }
  const std::uint64_t rows = rates.values.size();
  const std::uint64_t columns = betas.values.size();
  const std::uint64_t total = rows * columns;  // at most 2^40, no overflow
  if (app.count("--skala") == 0) {
    scale = xor_grid::png_scale(rows, columns);
  }
  if (total > kMaxCells) {
    return tool.usage_error("siatka ma " + std::to_string(total) + " komorek, najwiecej wolno " +
                            std::to_string(kMaxCells));
  }
  const auto side = static_cast<std::uint64_t>(scale);
  if (!raster_path.empty() && rows * side * columns * side > xor_picture::kMaxPixels) {
    return tool.usage_error("obraz --png mialby " + std::to_string(columns * side) + " x " +
                            std::to_string(rows * side) + " pikseli, najwiecej wolno " +
                            std::to_string(xor_picture::kMaxPixels) + " pikseli; zmniejsz siatke" +
                            (side > 1 && total <= xor_picture::kMaxPixels ? " albo --skala" : ""));
  }

  std::optional<xor_picture::OutputFile> svg_file;
  if (!picture.empty()) {
    svg_file.emplace(picture);
    if (!svg_file->open()) {
      return tool.failure(svg_file->error());
    }
  }
  std::optional<xor_picture::OutputFile> png_file;
  if (!raster_path.empty()) {
    png_file.emplace(raster_path);
    if (!png_file->open()) {
      return tool.failure(png_file->error());
    }
  }

  xor_console::on_stop_signals(ask_to_stop);
  std::optional<xor_grid::StateFile> state;
  if (!state_path.empty()) {
    state.emplace();
    if (!state->open(state_path, xor_grid::state_header(rates.values, betas.values, *limit), total,
                     *limit)) {
      return state->foreign() ? tool.usage_error(state->error()) : tool.failure(state->error());
    }
    if (!state->note().empty()) {
      xor_cli::say(tool.name() + ": " + state->note());
    }
    if (state->known() > 0) {
      xor_cli::say(tool.name() + ": z pliku stanu wczytano " + std::to_string(state->known()) +
                   " z " + std::to_string(total) + " komorek\n");
    }
  }

  // What each cell goes to, in grid order.
  const bool table_wanted = !as_rows && rows <= xor_grid::kTableRows && columns <= 100;
  std::vector<xor_grid::Cell> cells;  // for the table and the vector heatmap
  xor_grid::MapPictures maps(rates.values, betas.values, *limit, png_file.has_value(),
                             svg_file.has_value(), scale);
  xor_grid::Summary summary(rates.values, betas.values, *limit);
  Out out;
  // Rows for a spreadsheet are the CSV rows with its separators turned.
  auto add_row = [&](const std::string& row) {
    if (!as_sheet) {
      out.add(row);
      return;
    }
    std::string turned = row;
    xor_text::to_sheet(turned.data(), turned.data() + turned.size());
    out.add(turned);
  };
  if (as_rows) {
    add_row(xor_grid::csv_header());
  }

  std::function<void(std::size_t)> progress;
  if (xor_cli::progress_wanted(xor_console::is_terminal(stderr), xor_console::is_terminal(stdout),
                               as_rows)) {
    progress = xor_cli::ProgressBar(static_cast<std::size_t>(total), "komorek");
  }
  auto drawn = std::chrono::steady_clock::now();
  bool state_failed = false;

  xor_grid::SweepCalls calls;
  if (state) {
    calls.known = [&state] { return state->next_known(); };
    calls.finished = [&](const std::vector<xor_grid::IndexedCell>& done) {
      state_failed = state_failed || !state->record(done);
    };
  }
  calls.fewer_threads = [&](unsigned started) {
    xor_cli::say(tool.name() + ": system dal tylko " + std::to_string(started) + " z " +
                 std::to_string(threads) + " watkow; wynik jest ten sam\n");
  };
  calls.in_order = [&](const xor_grid::IndexedCell& c) {
    const auto r = static_cast<std::size_t>(c.index / columns);
    const auto b = static_cast<std::size_t>(c.index % columns);
    if (as_rows) {
      add_row(xor_grid::csv_row(rates.values[r], betas.values[b], c.cell));
    }
    if (table_wanted || maps.svg_from_cells()) {
      cells.push_back(c.cell);
    }
    maps.set(c);
    summary.add(c);
  };
  calls.keep_going = [&](std::uint64_t done) {
    // Rows and the bar a few times a second, not at every cell.
    const auto now = std::chrono::steady_clock::now();
    if (now - drawn >= std::chrono::milliseconds(100) || done == total) {
      if (progress) {
        progress(static_cast<std::size_t>(done));
      }
      drawn = now;
      (void)out.flush();
    }
    if (state) {
      state_failed = state_failed || !state->tick();
    }
    return stop_signal == 0 && !state_failed && out.ok();
  };
  // Under MPI the other ranks take --watki as given, or their own machine's cores.
  const bool all = job.sweep(values_of(rates.values), values_of(betas.values), *limit, threads,
                             app.count("--watki") > 0 ? threads : 0, calls);
  if (state && !state->close()) {
    state_failed = true;
  }
  if (state_failed) {
    (void)out.flush();
    return tool.failure(state->error());
  }
  if (!out.flush()) {
    return tool.failure("nie mozna wypisac wynikow");
  }
  if (!all) {
    if (progress) {
      xor_cli::say("\n");
    }
    if (state) {
      const std::string name = xor_cli::quote_to_type(state_path);
      xor_cli::say(tool.name() + ": przerwano; plik stanu " + name + " ma " +
                   std::to_string(state->recorded()) + " z " + std::to_string(total) +
                   " komorek. To samo polecenie (z --stan " + name + ") dokonczy obliczenia.\n");
    } else {
      xor_cli::say(tool.name() +
                   ": przerwano; nic nie zapisano. Z opcja --stan PLIK przerwane obliczenia "
                   "mozna wznowic.\n");
    }
    return kStopped;
  }

  int status = 0;
  const xor_grid::Grid grid{rates.values, betas.values, cells, *limit};
  if (!as_rows) {
    std::string text;
    if (table_wanted) {
      text = xor_grid::table(grid);
    }
    out.add(xor_grid::fits_a_terminal(text) && table_wanted ? text : summary.text());
  }
  if (svg_file) {
    const std::string text = maps.svg_from_cells() ? xor_grid::svg(grid) : maps.svg();
    if (!(!text.empty() && svg_file->write(text) && svg_file->finish())) {
      status = tool.failure(svg_file->error().empty() ? "nie mozna zapisac obrazu SVG"
                                                      : svg_file->error());
    }
  }
  if (png_file && !(xor_picture::write_png(maps.png(), *png_file) && png_file->finish())) {
    status = tool.failure(png_file->error().empty() ? "nie mozna zapisac obrazu PNG"
                                                    : png_file->error());
  }
  if (!out.flush()) {
    return tool.failure("nie mozna wypisac wynikow");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  xor_grid::Job job(argc, argv);
  if (!job.leads()) {
    return job.serve("xor_sweep");
  }
  xor_cli::Tool tool("xor_sweep",
                     "Trenuje siec XOR dla kazdej pary z siatki wspolczynnikow uczenia i bet "
                     "i pokazuje, po ilu epokach kazda para sie uczy.");
  tool.version_note([] { return "sciezka: " + xor_run::path().why; });
  try {
    const int status = run(tool, argc, argv, job);
    if (status == kStopped) {
      job.end();
      // Everything is put away; the default action of the signal ends the
      // program now.
      (void)std::signal(stop_signal, SIG_DFL);
      (void)std::raise(stop_signal);
      return 128 + static_cast<int>(stop_signal);
    }
    return status;
  } catch (const std::exception& e) {
    return tool.failure(std::string("nieoczekiwany blad: ") + e.what());
  }
}
