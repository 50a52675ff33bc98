#include "sweep_options.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "console/reasons.h"
#include "os/files.h"
#include "os/output_file.h"
#include "os/terminal.h"
#include "picture/png.h"
#include "plan/pair_list.h"
#include "plan/plan.h"
#include "reports/dimension_output.h"
#include "reports/heatmap.h"
#include "reports/map_pictures.h"
#include "run/arithmetics.h"
#include "text/quote.h"

namespace xor_sweep {
namespace {

// Values on one axis, and cells in a grid.
constexpr std::size_t kMaxValues = xor_grid::kMostValues;
constexpr std::size_t kMaxCells = xor_grid::kMostCells;
constexpr std::int64_t kMaxScale = 64;

// What the command line gives before it is turned into Options.
struct Given {
  std::string rates_text;
  std::string betas_text;
  std::string pairs_text;
  std::int64_t threads = 0;  // not given: all the cores
  std::int64_t scale = 0;    // not given: as the grid's size asks
  bool as_csv = false;
  bool as_sheet = false;
  bool arithmetics = false;
  bool results = false;
};

// Repeats said, at most this many, each with at most this many places.
constexpr std::size_t kRepeatsSaid = 10;

// Says on standard error which values or pairs were given more than once
// (`what` names one, "wartosc" or "para"), and where: at its places in the
// list, or `lines` of a file. The sweep trains each all the same.
void say_repeats(const xor_cli::Tool& tool, const std::string& option, const char* what,
                 const std::vector<xor_grid::Repeat>& repeats,
                 const std::vector<std::uint64_t>* lines) {
  const std::string start = tool.name() + ": uwaga: " + option + ": ";
  for (std::size_t k = 0; k < repeats.size() && k < kRepeatsSaid; ++k) {
    const xor_grid::Repeat& r = repeats[k];
    // For 0.5 at places 0 and 2 of --beta this builds "wartosc 0.5 podana 2 razy (pozycje 1, 3)".
    std::string line = start + what + " " + r.text + " podana " + std::to_string(r.at.size()) +
                       " razy (" + (lines != nullptr ? "wiersze " : "pozycje ");
    for (std::size_t p = 0; p < r.at.size() && p < kRepeatsSaid; ++p) {
      line += p == 0 ? "" : ", ";
      // `at` counts from 0. A place in a list is shown from 1, while `lines` is indexed by that
      // place and already holds the number to show.
      line += std::to_string(lines != nullptr ? (*lines)[r.at[p]] : r.at[p] + 1);
    }
    line += r.at.size() > kRepeatsSaid ? ", ..." : "";
    line += "); liczona jest za kazdym razem\n";
    xor_cli::say(line);
  }
  // With 13 repeated values, ten get a line of their own and this one says "i 3 innych powtorzen".
  if (repeats.size() > kRepeatsSaid) {
    xor_cli::say(start + "i " + std::to_string(repeats.size() - kRepeatsSaid) +
                 " innych powtorzen\n");
  }
}

// What kept the file of pairs `path` from giving its pairs, in words; empty
// when nothing did.
std::string pair_file_error(const std::string& path, const xor_grid::PairList& p) {
  using xor_grid::PairFileFault;
  const std::string name = xor_text::quote(path);
  const std::string line = std::to_string(p.line);
  switch (p.fault) {
    case PairFileFault::none:
      return p.error;
    case PairFileFault::unreadable:
      return "nie mozna czytac pliku par " + name + ": " +
             xor_console::file_read_reason(p.errno_value);
    case PairFileFault::closed_input:
      return "nie mozna czytac pliku par " + name + ": standardowe wejscie jest zamkniete";
    case PairFileFault::long_line:
      return "w pliku " + name + " wiersz " + line + " ma ponad " +
             std::to_string(xor_grid::kLongestPairLine) + " znakow";
    case PairFileFault::nul_byte:
      return "w pliku " + name + " wiersz " + line + " ma bajt zerowy";
    case PairFileFault::too_many:
      return "plik " + name + " ma ponad " + std::to_string(kMaxValues) + " par";
    case PairFileFault::bad_line:
      return "plik " + name + ", " + p.error;
    case PairFileFault::no_pairs:
      return "plik " + name + " nie ma zadnej pary WSP/BETA (para w wierszu, np. 5/1)";
  }
  return p.error;
}

// The pairs of --pary read into `o`: the file named, or the list written.
std::optional<int> read_pairs(const xor_cli::Tool& tool, const std::string& text, Options& o) {
  // Anything of that name is read as a file: a FIFO, /dev/stdin too, and
  // one whose status cannot be had, for its reading to say why. Anything
  // else is a list, whatever characters it has.
  std::error_code unknown;
  const bool file = std::filesystem::exists(text, unknown) || unknown;
  // The rows or the warnings would go into the file the pairs come from:
  // refused before it is read, as for --stan.
  for (const auto& [same, stream] :
       {std::pair<bool, const char*>{file && xor_os::is_standard_output(text), "wyjscie"},
        {file && xor_os::is_standard_error(text), "wyjscie bledow"}}) {
    if (same) {
      return tool.usage_error("--pary " + xor_text::quote(text) +
                              " to plik, do ktorego idzie standardowe " + stream +
                              " (pisaloby sie w pliku, z ktorego czytane sa pary); podaj "
                              "inna nazwe");
    }
  }
  xor_grid::PairList pairs =
      file ? xor_grid::read_pairs(text, kMaxValues) : xor_grid::parse_pairs(text, kMaxValues);
  const std::string error = pair_file_error(text, pairs);
  if (pairs.fault == xor_grid::PairFileFault::unreadable ||
      pairs.fault == xor_grid::PairFileFault::closed_input) {
    return tool.failure(error);
  }
  if (!error.empty()) {
    return tool.usage_error("--pary: " + error + (file ? "" : " (nie ma tez pliku o tej nazwie)"));
  }
  say_repeats(tool, "--pary", "para",
              xor_grid::repeated_pairs(pairs.rates.values, pairs.betas.values),
              file ? &pairs.at : nullptr);
  o.rates = std::move(pairs.rates);
  o.betas = std::move(pairs.betas);
  o.listed = true;
  return std::nullopt;
}

// What a list of pairs cannot go with: the outputs that need a grid.
std::optional<int> check_list(const xor_cli::Tool& tool, const Options& o, std::int64_t scale) {
  // The first entry spells out its type so that the braced ones after it can take it. The first
  // option found given is the one named in the message.
  for (const auto& [option, given] :
       {std::pair<const char*, bool>{"--svg", !o.outputs.svg_path.empty()},
        {"--png", !o.outputs.png_path.empty()},
        {"--skala", scale > 0},
        {"--stan", !o.outputs.state_path.empty()},
        {"--wymiar", o.outputs.dimension},
        {"--wymiar-svg", !o.outputs.dimension_svg_path.empty()}}) {
    if (given) {
      return tool.usage_error(std::string(option) +
                              " potrzebuje siatki par (--uczenie i --beta), a --pary podaje "
                              "liste");
    }
  }
  return std::nullopt;
}

// The values or pairs to train: --pary, or the lists of --uczenie and
// --beta, whose repeated values are said.
std::optional<int> check_pairs(const xor_cli::Tool& tool, const Given& given, Options& o) {
  // The parser already keeps --pary apart from --uczenie and --beta, so one branch is enough. A
  // list that cannot be read is reported before any option it conflicts with.
  if (!given.pairs_text.empty()) {
    if (const std::optional<int> status = read_pairs(tool, given.pairs_text, o)) {
      return status;
    }
    return check_list(tool, o, given.scale);
  }
  // Neither list can be marked as required in the parser, since --pary replaces both. When both
  // are absent, --uczenie is named.
  if (given.rates_text.empty() || given.betas_text.empty()) {
    return tool.usage_error(std::string("brak wymaganej opcji ") +
                            (given.rates_text.empty() ? "--uczenie" : "--beta") +
                            " (albo --pary z lista par)");
  }
  say_repeats(tool, "--uczenie", "wartosc", xor_grid::repeated_values(o.rates.values), nullptr);
  say_repeats(tool, "--beta", "wartosc", xor_grid::repeated_values(o.betas.values), nullptr);
  return std::nullopt;
}

// --arytmetyki: every arithmetic a lab runs, and what it cannot go with.
std::optional<int> check_arithmetics(const xor_cli::Tool& tool, Options& o) {
  struct OneArithmetic {
    const char* option;
    bool given;
    const char* holds;  // what it holds of one arithmetic
  };
  for (const OneArithmetic& one :
       {OneArithmetic{"--png", !o.outputs.png_path.empty(), "rysuje mape"},
        {"--stan", !o.outputs.state_path.empty(), "przechowuje komorki"},
        {"--wymiar", o.outputs.dimension, "liczy granice"},
        {"--wymiar-svg", !o.outputs.dimension_svg_path.empty(), "rysuje granice"}}) {
    if (one.given) {
      return tool.usage_error(std::string(one.option) + " " + one.holds +
                              " tylko jednej arytmetyki, a --arytmetyki liczy wszystkie");
    }
  }
  if (!o.outputs.svg_path.empty() &&
      !xor_grid::draws_cells(o.rates.values.size(), o.betas.values.size())) {
    return tool.usage_error("--svg z --arytmetyki rysuje kazda komorke osobno: najwyzej " +
                            std::to_string(xor_grid::kMaxVectorCells) +
                            " komorek i 360 wartosci na osi");
  }
  o.arithmetics = xor_run::lab_arithmetics();
  // Never a column dropped without a word.
  for (const std::string& missing : xor_run::lab_arithmetics_missing()) {
    xor_cli::say(tool.name() + ": uwaga: --arytmetyki " + missing + "\n");
  }
  if (o.arithmetics.empty()) {
    return tool.usage_error("ta kompilacja nie ma kopii zadnej arytmetyki");
  }
  return std::nullopt;
}

// --wyniki: a row's columns, so only where there are rows, and never from
// a state file, which keeps no outputs.
std::optional<int> check_results(const xor_cli::Tool& tool, Options& o) {
  if (!o.outputs.rows && !o.listed) {
    return tool.usage_error(
        "--wyniki dodaje kolumny do wierszy, a tabela siatki ich nie ma: podaj --csv albo "
        "--arkusz, albo liste par --pary");
  }
  if (!o.outputs.state_path.empty()) {
    return tool.usage_error(
        "--stan przechowuje tylko epoki i stany komorek, a --wyniki potrzebuje tez ich wyjsc");
  }
  o.outputs.results = true;
  return std::nullopt;
}

// Turns what was given into Options, refusing what cannot go together.
std::optional<int> check_options(xor_cli::Tool& tool, const Given& given, Options& o) {
  if (const std::optional<int> status = check_pairs(tool, given, o)) {
    return status;
  }
  if (o.outputs.dimension && (given.as_csv || given.as_sheet)) {
    return tool.usage_error(std::string("--wymiar i ") + (given.as_csv ? "--csv" : "--arkusz") +
                            " wykluczaja sie: wiersze zajmuja standardowe wyjscie");
  }
  if (given.arithmetics) {
    if (const std::optional<int> status = check_arithmetics(tool, o)) {
      return status;
    }
  }
  if (given.as_csv || given.as_sheet) {
    o.outputs.rows = given.as_csv ? xor_grid::RowFormat::csv : xor_grid::RowFormat::sheet;
  }
  if (given.results) {
    if (const std::optional<int> status = check_results(tool, o)) {
      return status;
    }
  }
  if (given.threads > 0) {
    o.threads = static_cast<unsigned>(given.threads);
    o.others_threads = o.threads;
  }
  if (const std::optional<std::string> problem =
          xor_cli::misnamed_output({{"--svg", o.outputs.svg_path},
                                    {"--png", o.outputs.png_path},
                                    {"--stan", o.outputs.state_path},
                                    {"--wymiar-svg", o.outputs.dimension_svg_path}})) {
    return tool.usage_error(*problem);
  }
  if (const std::optional<int> status =
          xor_cli::pictures_on_standard_output(tool,
                                               {{"--svg", o.outputs.svg_path},
                                                {"--png", o.outputs.png_path},
                                                {"--wymiar-svg", o.outputs.dimension_svg_path}},
                                               given.as_csv     ? "--csv"
                                               : given.as_sheet ? "--arkusz"
                                                                : nullptr,
                                               o.outputs.text_on_stderr)) {
    return status;
  }
  const std::uint64_t rows = o.rates.values.size();
  const std::uint64_t columns = o.betas.values.size();
  const std::string too_small = xor_grid::too_small_for_dimension(rows, columns);
  if (!too_small.empty() && !o.listed &&
      (o.outputs.dimension || !o.outputs.dimension_svg_path.empty())) {
    return tool.usage_error((o.outputs.dimension ? "--wymiar: " : "--wymiar-svg: ") + too_small);
  }
  o.outputs.scale =
      given.scale > 0 ? static_cast<int>(given.scale) : xor_grid::png_scale(rows, columns);
  std::FILE* const text = o.outputs.text_on_stderr ? stderr : stdout;
  o.outputs.width = xor_os::is_terminal(text) ? xor_os::terminal_width(text) : 0;
  const std::optional<std::size_t> cells =
      o.listed ? std::optional<std::size_t>(o.rates.values.size())
               : xor_grid::cell_count(o.rates.values.size(), o.betas.values.size(), kMaxCells);
  if (!cells) {
    // At most 2^40 with both axes at their longest: no overflow in 64 bits.
    return tool.usage_error("siatka ma " + std::to_string(rows * columns) +
                            " komorek, najwiecej wolno " + std::to_string(kMaxCells));
  }
  o.cells = *cells;
  o.outputs.progress = xor_cli::progress_wanted(
      xor_os::is_terminal(stderr), xor_os::is_terminal(stdout), given.as_csv || given.as_sheet);
  const auto side = static_cast<std::uint64_t>(o.outputs.scale);
  if (!o.outputs.png_path.empty() && rows * side * columns * side > xor_picture::kMaxPixels) {
    return tool.usage_error(
        "obraz --png mialby " + std::to_string(columns * side) + " x " +
        std::to_string(rows * side) + " pikseli, najwiecej wolno " +
        std::to_string(xor_picture::kMaxPixels) + " pikseli; zmniejsz siatke" +
        (side > 1 && o.cells <= xor_picture::kMaxPixels ? " albo --skala" : ""));
  }
  return std::nullopt;
}

}  // namespace

xor_grid::Plan Options::plan() const {
  return listed ? xor_grid::Plan::list(rates.values, betas.values, limit, arithmetics)
                : xor_grid::Plan::grid(rates.values, betas.values, limit, arithmetics);
}

std::optional<int> read_options(xor_cli::Tool& tool, int argc, char** argv, Options& o) {
  CLI::App& app = tool.app();
  Given given;
  CLI::Option* rates = tool.add_text("--uczenie", given.rates_text,
                                     "wspolczynniki uczenia, wymagane bez --pary: wartosci i "
                                     "zakresy OD:DO:KROK po przecinku",
                                     xor_grid::list_check("--uczenie", o.rates, kMaxValues))
                           ->type_name("LISTA");
  CLI::Option* betas =
      tool.add_text(
              "--beta", given.betas_text,
              "wspolczynniki beta, wymagane bez --pary: wartosci i zakresy OD:DO:KROK po przecinku",
              xor_grid::list_check("--beta", o.betas, kMaxValues))
          ->type_name("LISTA");
  CLI::Option* pairs =
      tool.add_text("--pary", given.pairs_text,
                    "zamiast siatki lista par WSP/BETA po przecinku (5/1,0.5/5) albo plik z para "
                    "w kazdym wierszu (# zaczyna komentarz), w podanej kolejnosci")
          ->type_name("PARY|PLIK");
  tool.exclusive(pairs, rates);
  tool.exclusive(pairs, betas);
  tool.add_count("--limit-epok", o.limit, 1, xor_cli::kMostCount,
                 "najwiecej epok na komorke (domyslnie 1000000)")
      ->type_name("N");
  tool.add_count("--watki", given.threads, 1, 1024, "liczba watkow (domyslnie: wszystkie rdzenie)")
      ->type_name("N");
  CLI::Option* csv = app.add_flag("--csv", given.as_csv, "wypisz wiersze CSV zamiast tabeli");
  tool.exclusive(csv, app.add_flag("--arkusz", given.as_sheet,
                                   "wypisz wiersze dla arkusza: sredniki, przecinek dziesietny"));
  tool.add_text("--svg", o.outputs.svg_path, "zapisz mape cieplna do pliku SVG")->type_name("PLIK");
  CLI::Option* png =
      tool.add_text("--png", o.outputs.png_path, "zapisz mape jako obraz PNG, piksel na komorke")
          ->type_name("PLIK");
  tool.needs(tool.add_count("--skala", given.scale, 1, kMaxScale,
                            "pikseli na bok komorki w --png (domyslnie tyle, by dluzszy bok mial "
                            "co najmniej 512)")
                 ->type_name("K"),
             png, "--skala dotyczy obrazu --png PLIK");
  tool.add_text("--stan", o.outputs.state_path,
                "zapisuj kazda policzona komorke do pliku stanu; to samo polecenie wznawia "
                "przerwane obliczenia")
      ->type_name("PLIK");
  app.add_flag("--arytmetyki", given.arithmetics,
               "kazda pare licz w kazdej arytmetyce komputerow w pracowni (exp glibc z FMA i bez, "
               "Windows) i pokaz, gdzie wyniki sie roznia");
  app.add_flag("--wyniki", given.results,
               "przy kazdej parze (i arytmetyce) to, co trener pokazuje pod \"Wyniki:\": epoka i "
               "wyjscia Y0..Y3 z trzema cyframi po kropce; z --pary albo --csv/--arkusz");
  app.add_flag("--wymiar", o.outputs.dimension,
               "po obliczeniach wypisz wymiar pudelkowy granicy miedzy komorkami nauczonymi a "
               "pozostalymi");
  tool.add_text("--wymiar-svg", o.outputs.dimension_svg_path,
                "narysuj wykres log-log liczby pudelek z nachyleniami do pliku SVG")
      ->type_name("PLIK");
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  return check_options(tool, given, o);
}

}  // namespace xor_sweep
