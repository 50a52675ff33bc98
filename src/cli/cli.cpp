#include "cli/cli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "console/terminal.h"
#include "os/output_file.h"
#include "text/quote.h"

namespace xor_cli {

Tool::Tool(std::string name, const std::string& description)
    : name_(std::move(name)), app_(description, name_) {
  app_.option_defaults()->group("Opcje");
  app_.set_help_flag("-h,--help", "pokaz ten opis i zakoncz");
  app_.set_version_flag("--version", name_ + " " + XOR_VERSION, "pokaz wersje i zakoncz");
  app_.get_formatter()->label("Usage", "Uzycie");
  app_.get_formatter()->label("OPTIONS", "OPCJE");
  app_.get_formatter()->label("REQUIRED", "WYMAGANA");
  app_.get_formatter()->column_width(30);
  // Left-over arguments are named by this tool's own message, in Polish.
  app_.allow_extras();
}

void Tool::version_note(std::function<std::string()> note) {
  const std::string version = name_ + " " + XOR_VERSION;
  app_.set_version_flag(
      "--version", [version, note = std::move(note)] { return version + "\n" + note(); },
      "pokaz wersje i zakoncz");
}

std::optional<int> Tool::parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return help();
  } catch (const CLI::CallForVersion& version) {
    if (std::printf("%s\n", version.what()) < 0 || std::fflush(stdout) != 0) {
      return failure("nie mozna wypisac wersji");
    }
    return 0;
  } catch (const CLI::ParseError& error) {
    return usage_error(misuse(error, argc, argv));
  }
  if (std::optional<std::string> problem = misuse_of_values()) {
    return usage_error(*problem);
  }
  if (std::optional<std::string> problem = unexpected()) {
    return usage_error(*problem);
  }
  for (const CLI::Option* option : app_.get_options()) {
    const std::vector<std::string>& values = option->results();
    if (option->get_expected_max() > 0 &&
        std::any_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); })) {
      return usage_error("opcja " + option->get_name() + " wymaga niepustej wartosci");
    }
  }
  return std::nullopt;
}

int Tool::help() const {
  const std::string text = app_.help();
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
    return failure("nie mozna wypisac opisu");
  }
  return 0;
}

// CLI11's own complaint, said in the words of what the user typed.
std::string Tool::misuse(const CLI::ParseError& error, int argc, char** argv) {
  // A missing value makes the next option the value, and the errors that
  // follow from that would only mislead.
  if (std::optional<std::string> problem = misuse_of_values()) {
    return *problem;
  }
  if (std::optional<std::string> problem = unexpected()) {
    return *problem;
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    std::string missing;
    for (const CLI::Option* option : app_.get_options()) {
      if (option->get_required() && option->count() == 0) {
        missing += (missing.empty() ? "" : ", ") + option->get_name();
      }
    }
    return "brak wymaganej opcji " + missing;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // CLI11 starts this message with the option's name.
    const std::string what = error.what();
    const CLI::Option* option = app_.get_option_no_throw(what.substr(0, what.find(':')));
    if (option != nullptr) {
      return option->count() > 1 ? "opcja " + option->get_name() + " podana wiecej niz raz"
                                 : "po opcji " + option->get_name() + " brak wartosci";
    }
  }
  if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    for (int k = 1; k < argc; ++k) {
      const std::string arg = argv[k];
      const CLI::Option* option = app_.get_option_no_throw(arg.substr(0, arg.find('=')));
      if (option != nullptr && option->get_expected_max() == 0 &&
          arg.find('=') != std::string::npos) {
        return "przelacznik " + option->get_name() + " nie przyjmuje wartosci";
      }
    }
  }
  return "niepoprawny wiersz polecen: kazda opcja oprocz przelacznikow wymaga jednej wartosci";
}

std::optional<std::string> Tool::misuse_of_values() {
  for (const CLI::Option* option : app_.get_options()) {
    if (option->get_expected_max() == 0) {
      continue;
    }
    const std::vector<std::string>& values = option->results();
    const auto taken = std::find_if(values.begin(), values.end(),
                                    [this](const std::string& v) { return names_an_option(v); });
    if (taken != values.end()) {
      return "po opcji " + option->get_name() + " brak wartosci (dalej jest " +
             xor_text::quote(*taken) + ")";
    }
  }
  return std::nullopt;
}

std::optional<std::string> Tool::unexpected() {
  const std::vector<std::string> left = app_.remaining();
  if (left.empty()) {
    return std::nullopt;
  }
  const std::string& first = left.front();
  if (first.size() > 1 && first[0] == '-') {
    return "nieznana opcja " + xor_text::quote(first);
  }
  return "nieoczekiwany argument " + xor_text::quote(first);
}

bool Tool::names_an_option(const std::string& text) {
  return text.size() > 1 && text[0] == '-' &&
         app_.get_option_no_throw(text.substr(0, text.find('='))) != nullptr;
}

int Tool::failure(const std::string& message) const {
  say(name_ + ": " + message + "\n");
  return kFailure;
}

int Tool::usage_error(const std::string& message) const {
  say(name_ + ": " + message + "\n(" + name_ + " --help opisuje sposob uzycia)\n");
  return kUsageError;
}

void say(const std::string& message) {
  (void)std::fputs(message.c_str(), stderr);
  (void)std::fflush(stderr);
}

std::optional<std::string> misnamed_output(const std::vector<OutputName>& outputs) {
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const OutputName& file = outputs[k];
    if (file.path.empty()) {
      continue;
    }
    if (file.path == "-") {
      // /dev/stdout is there for whoever wants a picture mixed into the
      // results all the same.
      return file.option + " - : standardowe wyjscie jest na wyniki; podaj nazwe pliku";
    }
    if (xor_os::is_standard_output(file.path)) {
      // The file would replace what is printed to it.
      return file.option + " " + xor_text::quote(file.path) +
             " to plik, do ktorego idzie standardowe wyjscie; podaj inna nazwe";
    }
    for (std::size_t j = 0; j < k; ++j) {
      if (!outputs[j].path.empty() && xor_os::same_file(outputs[j].path, file.path)) {
        return outputs[j].option + " i " + file.option + " wskazuja ten sam plik";
      }
    }
  }
  return std::nullopt;
}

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

namespace {

// Columns a line may take: the last one is left free, since a line that
// fills it wraps on some terminals. An unknown width is taken as 80.
std::size_t room_of(int width) {
  constexpr int kUnknownWidth = 80;
  return static_cast<std::size_t>(width > 0 ? width : kUnknownWidth) - 1;
}

std::string fixed(double value) {
  std::array<char, 32> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 1);
  return std::string(text.data(), end.ptr);
}

// "jeszcze ok. 8 s" (or min, or h) at the rate so far; empty until some of
// the work is done, and once all of it is.
std::string time_left(std::size_t done, std::size_t total, double seconds) {
  if (done == 0 || done >= total || !(seconds >= 0)) {
    return "";
  }
  constexpr double kMostHours = 1e6;  // beyond any sweep, and keeps the cast defined
  const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
  double amount = left;
  const char* unit = " s";
  if (left >= 3570) {  // rounds to an hour or more
    amount = std::min(left / 3600, kMostHours);
    unit = " h";
  } else if (left >= 59.5) {  // rounds to a minute or more
    amount = left / 60;
    unit = " min";
  }
  const long shown = std::max(1L, std::lround(amount));
  return "jeszcze ok. " + std::to_string(shown) + unit;
}

}  // namespace

std::string progress_line(std::size_t done, std::size_t total, const std::string& unit,
                          double seconds, int width) {
  constexpr std::size_t kLongestBar = 30;
  constexpr std::size_t kShortestBar = 5;
  const std::size_t room = room_of(width);
  const std::string counts = std::to_string(done) + "/" + std::to_string(total) + " " + unit +
                             ", " + fixed(seconds) + " s";
  const std::string left = time_left(done, total, seconds);
  const std::string with_left = left.empty() ? counts : counts + ", " + left;
  // The estimate goes first when the line is short of room, then the bar.
  for (const std::string* text : {&with_left, &counts}) {
    const std::size_t frame = text->size() + 3;  // "[", "] "
    if (room >= frame + kShortestBar) {
      const std::size_t length = std::min(kLongestBar, room - frame);
      // In floating point, since done * length may not fit in size_t.
      const std::size_t filled =
          done >= total
              ? length
              : static_cast<std::size_t>(static_cast<double>(done) / static_cast<double>(total) *
                                         static_cast<double>(length));
      return "[" + std::string(filled, '#') + std::string(length - filled, '-') + "] " + *text;
    }
  }
  return counts.substr(0, room);
}

std::string redraw(std::string line, std::size_t shown, int width) {
  const std::size_t room = room_of(width);
  line.resize(std::min(line.size(), room));
  // Blanks over what is left of a longer line drawn before, within the room.
  line.resize(std::max(line.size(), std::min(shown, room)), ' ');
  return "\r" + line;
}

bool progress_wanted(bool errors_on_terminal, bool output_on_terminal, bool rows_stream) {
  return errors_on_terminal && !(output_on_terminal && rows_stream);
}

ProgressBar::ProgressBar(std::size_t total, std::string unit)
    : total_(total), unit_(std::move(unit)) {}

void ProgressBar::operator()(std::size_t done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const int width = xor_console::terminal_width(stderr);
  const std::string line = progress_line(done, total_, unit_, seconds, width);
  const std::string text = redraw(line, shown_, width);
  shown_ = text.size() - 1;
  say(text + (done == total_ ? "\n" : ""));
}

}  // namespace xor_cli
