#include "curve_options.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "os/files.h"
#include "text/quote.h"

namespace xor_curve_tool {
namespace {

// Bounds each list on its own and, in check_options, the number of pairs: two lists of 4 values
// pass singly but make 16 runs, which is refused.
constexpr std::size_t kMaxRuns = 12;

// What the command line gives before it is turned into Options.
struct Given {
  std::string rates_text;
  std::string betas_text;
  std::string epochs_text;
  bool as_csv = false;
  bool as_sheet = false;
  bool log_epochs = false;
};

// --epoki OD:DO, read into `o`.
xor_cli::Check epochs_check(Options& o) {
  // The lambda keeps a reference to `o`, so the Options must outlive the parse that uses it. An
  // empty result accepts the text; a string is the refusal to show.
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
    // Text without a colon leaves both numbers empty and ends here too. The comparison is strict,
    // so 5:5 is refused and 5:6 passes. `o` is written after this test, so refused text leaves it
    // unchanged.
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

void add_options(xor_cli::Tool& tool, Given& given, Options& o) {
  tool.add_text("--uczenie", given.rates_text,
                "wspolczynniki uczenia: wartosci i zakresy OD:DO:KROK po przecinku",
                xor_grid::list_check("--uczenie", o.rates, kMaxRuns))
      ->required()
      ->type_name("LISTA");
  tool.add_text("--beta", given.betas_text,
                "wspolczynniki beta: wartosci i zakresy OD:DO:KROK po przecinku",
                xor_grid::list_check("--beta", o.betas, kMaxRuns))
      ->required()
      ->type_name("LISTA");
  tool.add_count("--limit-epok", o.limit, 1, xor_cli::kMostCount,
                 "najwiecej epok na przebieg (domyslnie 1000000)")
      ->type_name("N");
  tool.add_text("--svg", o.curve_path, "zapisz krzywa uczenia do pliku SVG")->type_name("PLIK");
  tool.add_text("--powierzchnia", o.surface_path,
                "zapisz wyjscie nauczonej sieci nad plaszczyzna wejsc do pliku SVG (jeden "
                "przebieg)")
      ->type_name("PLIK");
  CLI::App& app = tool.app();
  CLI::Option* csv = app.add_flag("--csv", given.as_csv, "wypisz kazda epoke jako wiersz CSV");
  tool.exclusive(csv, app.add_flag("--arkusz", given.as_sheet,
                                   "wypisz kazda epoke jako wiersz dla arkusza: sredniki, "
                                   "przecinek dziesietny"));
  tool.add_text("--epoki", given.epochs_text, "na krzywej uczenia tylko epoki od OD do DO",
                epochs_check(o))
      ->type_name("OD:DO");
  app.add_flag("--log-epok", given.log_epochs, "os epok krzywej uczenia w skali logarytmicznej");
  tool.add_count("--co", o.every, 1, xor_cli::kMostCount,
                 "z --csv albo --arkusz: tylko co N-ta epoka i zawsze ostatnia")
      ->type_name("N");
}

// The epochs the learning curve shows, from --epoki OD:DO and --log-epok.
xor_curve::EpochAxis epoch_axis(const Given& given, const Options& o) {
  xor_curve::EpochAxis axis;
  axis.log = given.log_epochs;
  axis.last = o.limit;
  // An accepted --epoki starts at 1 or later, so 0 means it was not given and the axis runs to the
  // limit. With a limit of 1000, --epoki 1:5000 ends at 1000.
  if (o.first_epoch > 0) {
    axis.first = o.first_epoch;
    axis.last = std::min(o.last_epoch, o.limit);
  }
  return axis;
}

// Turns what was given into Options, refusing what cannot go together.
std::optional<int> check_options(xor_cli::Tool& tool, const Given& given, Options& o) {
  o.rows = given.as_csv || given.as_sheet;
  // CLI11 can say that an option needs each of others, not one of two.
  if (tool.app().count("--co") > 0 && !o.rows) {
    return tool.usage_error(
        "--co wybiera wiersze CSV, wiec dziala tylko razem z --csv albo --arkusz");
  }
  for (const char* axis_option : {"--epoki", "--log-epok"}) {
    if (tool.app().count(axis_option) > 0 && o.curve_path.empty()) {
      return tool.usage_error(std::string(axis_option) +
                              " wybiera os krzywej uczenia, wiec dziala tylko razem z --svg");
    }
  }
  o.form = given.as_sheet ? xor_curve::Form::sheet : xor_curve::Form::csv;
  o.axis = epoch_axis(given, o);
  o.runs = o.rates.values.size() * o.betas.values.size();
  if (o.runs > kMaxRuns) {
    return tool.usage_error("to " + std::to_string(o.runs) + " przebiegow, najwiecej wolno " +
                            std::to_string(kMaxRuns));
  }
  if (!o.surface_path.empty() && o.runs != 1) {
    return tool.usage_error("--powierzchnia pokazuje jeden przebieg, a podano " +
                            std::to_string(o.runs));
  }
  if (const std::optional<std::string> problem =
          xor_cli::misnamed_output({{"--svg", o.curve_path}, {"--powierzchnia", o.surface_path}})) {
    return tool.usage_error(*problem);
  }
  if (const std::optional<int> status = xor_cli::pictures_on_standard_output(
          tool, {{"--svg", o.curve_path}, {"--powierzchnia", o.surface_path}},
          !o.rows        ? nullptr
          : given.as_csv ? "--csv"
                         : "--arkusz",
          o.text_on_stderr)) {
    return status;
  }
  // A run that draws nothing and prints no epoch would leave a new user
  // with no hint of how to see it.
  if (!o.rows && o.curve_path.empty() && o.surface_path.empty()) {
    return tool.usage_error(
        "nic do narysowania: podaj --svg PLIK (krzywa uczenia), --powierzchnia PLIK (to, czego "
        "siec sie nauczyla) albo --csv lub --arkusz (kazda epoka jako wiersz)");
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> read_options(xor_cli::Tool& tool, int argc, char** argv, Options& o) {
  Given given;
  add_options(tool, given, o);
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  return check_options(tool, given, o);
}

}  // namespace xor_curve_tool
