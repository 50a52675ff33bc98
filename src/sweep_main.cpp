// Trains the XOR network for every pair on a grid of learning rates and
// betas and shows how many epochs each pair needs.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/platform.h"
#include "sweep/grid_report.h"
#include "sweep/range.h"
#include "sweep/sweep.h"

namespace {

constexpr std::size_t kMaxCells = 1000000;
constexpr int kUsageError = 2;
constexpr int kFailure = 1;

// A message on standard error; nothing more can be done if that fails.
void say(const std::string& message) {
  (void)std::fputs(message.c_str(), stderr);
  (void)std::fflush(stderr);
}

int failure(const std::string& message) {
  say("xor_sweep: " + message + "\n");
  return kFailure;
}

int usage_error(const std::string& message) {
  say("xor_sweep: " + message + "\n(xor_sweep --help opisuje sposob uzycia)\n");
  return kUsageError;
}

// A whole number of at least 1, for the options that count.
std::optional<std::int64_t> positive(const std::string& text) {
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    n = n * 10 + (c - '0');
  }
  return n >= 1 ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::vector<double> values_of(const std::vector<xor_sweep::GridValue>& values) {
  std::vector<double> v(values.size());
  std::transform(values.begin(), values.end(), v.begin(),
                 [](const xor_sweep::GridValue& g) { return g.value; });
  return v;
}

// Cells done, of all, and the time so far, redrawn on one line.
class ProgressBar {
 public:
  explicit ProgressBar(std::size_t total) : total_(total) {}

  void operator()(std::size_t done) const {
    constexpr int kWidth = 30;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const auto filled = static_cast<int>(total_ == 0 ? kWidth : done * kWidth / total_);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '-');
    std::array<char, 16> time{};
    const auto end =
        std::to_chars(time.data(), time.data() + time.size(), seconds, std::chars_format::fixed, 1);
    say("\r[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total_) + " komorek, " +
        std::string(time.data(), end.ptr) + " s" + (done == total_ ? "\n" : ""));
  }

 private:
  std::size_t total_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Writes the picture beside its final name first, so that a failure leaves
// no half-written file under that name.
class PictureFile {
 public:
  explicit PictureFile(std::filesystem::path path)
      : path_(std::move(path)), temporary_(path_.string() + ".tmp") {}

  // Fails early, before any training, when the place cannot be written.
  bool open() {
    file_.open(temporary_, std::ios::binary | std::ios::trunc);
    return file_.is_open();
  }

  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  PictureFile(PictureFile&&) = delete;
  PictureFile& operator=(PictureFile&&) = delete;
  // Whatever ends the run early, no temporary file is left behind.
  ~PictureFile() {
    if (file_.is_open()) {
      file_.close();
    }
    std::error_code error;
    std::filesystem::remove(temporary_, error);
  }

  bool finish(const std::string& content) {
    file_ << content;
    file_.close();
    if (!file_) {
      return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    return !error;
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::ofstream file_;
};

}  // namespace

int run(int argc, char** argv) {
  CLI::App app{
      "Trenuje siec XOR dla kazdej pary z siatki wspolczynnikow uczenia i bet "
      "i pokazuje, po ilu epokach kazda para sie uczy.",
      "xor_sweep"};
  app.option_defaults()->group("Opcje");
  app.set_help_flag("-h,--help", "pokaz ten opis i zakoncz");
  app.get_formatter()->label("Usage", "Uzycie");
  app.get_formatter()->label("OPTIONS", "OPCJE");
  app.get_formatter()->label("REQUIRED", "WYMAGANA");
  app.get_formatter()->column_width(30);
  app.allow_extras();

  std::string rates_text;
  std::string betas_text;
  std::string limit_text = "1000000";
  std::string threads_text;
  bool as_csv = false;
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
  app.add_option("--svg", picture, "zapisz mape cieplna do pliku SVG")->type_name("PLIK");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::string help = app.help();
    return std::fputs(help.c_str(), stdout) < 0 ? kFailure : 0;
  } catch (const CLI::RequiredError&) {
    return usage_error("opcje --uczenie i --beta sa wymagane");
  } catch (const CLI::ParseError&) {
    return usage_error(
        "niepoprawny wiersz polecen: kazda opcja oprocz --csv wymaga jednej wartosci");
  }
  if (!app.remaining().empty()) {
    return usage_error("nieznany argument: " + app.remaining().front());
  }

  const std::optional<std::int64_t> limit = positive(limit_text);
  if (!limit) {
    return usage_error("--limit-epok wymaga liczby calkowitej od 1, nie \"" + limit_text + "\"");
  }
  unsigned threads = std::max(1U, std::thread::hardware_concurrency());
  if (!threads_text.empty()) {
    const std::optional<std::int64_t> n = positive(threads_text);
    if (!n || *n > 1024) {
      return usage_error("--watki wymaga liczby calkowitej od 1 do 1024, nie \"" + threads_text +
                         "\"");
    }
    threads = static_cast<unsigned>(*n);
  }
  const xor_sweep::Range rates = xor_sweep::parse_range(rates_text, kMaxCells);
  if (!rates.error.empty()) {
    return usage_error("--uczenie: " + rates.error);
  }
  const xor_sweep::Range betas = xor_sweep::parse_range(betas_text, kMaxCells);
  if (!betas.error.empty()) {
    return usage_error("--beta: " + betas.error);
  }
  const std::size_t total = rates.values.size() * betas.values.size();
  if (total > kMaxCells) {
    return usage_error("siatka ma " + std::to_string(total) + " komorek, najwiecej wolno " +
                       std::to_string(kMaxCells));
  }

  std::optional<PictureFile> file;
  if (!picture.empty()) {
    file.emplace(picture);
    if (!file->open()) {
      return failure("nie mozna zapisac pliku obok \"" + picture + "\"");
    }
  }

  std::function<void(std::size_t)> progress;
  if (xor_console::is_terminal(stderr)) {
    progress = ProgressBar(total);
  }
  const std::vector<xor_sweep::Cell> cells =
      xor_sweep::sweep(values_of(rates.values), values_of(betas.values), *limit, threads, progress);
  const xor_sweep::Grid grid{rates.values, betas.values, cells, *limit};

  if (file && !file->finish(xor_sweep::svg(grid))) {
    return failure("zapis pliku \"" + picture + "\" nie powiodl sie");
  }
  const std::string text = as_csv ? xor_sweep::csv(grid) : xor_sweep::table(grid);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return failure("nie mozna wypisac wynikow");
  }
  return 0;
}

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    return failure(std::string("nieoczekiwany blad: ") + e.what());
  }
}
