#include "cli/cli.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string_view>

#include "console/reasons.h"
#include "os/files.h"
#include "os/output_file.h"
#include "text/quote.h"

namespace xor_cli {

// name_ is declared before app_, so it is already filled when app_ is built from it; swapping the
// two members would hand CLI11 an unbuilt string.
Tool::Tool(std::string name, const std::string& description)
    : name_(std::move(name)), app_(description, name_) {
  // Options copy these defaults when they are created, so the group has to be set before the help
  // and version flags and before a tool adds its own.
  app_.option_defaults()->group("Opcje");
  app_.set_help_flag("-h,--help", "pokaz ten opis i zakoncz");
  app_.set_version_flag("--version", name_ + " " + XOR_VERSION, "pokaz wersje i zakoncz");
  const std::shared_ptr<CLI::FormatterBase> formatter = app_.get_formatter();
  formatter->label("Usage", "Uzycie");
  formatter->label("OPTIONS", "OPCJE");
  formatter->label("REQUIRED", "WYMAGANA");
  formatter->label("Needs", "wymaga");
  formatter->label("Excludes", "wyklucza");
  formatter->column_width(30);
  // The lambda keeps `this`, as the validators do, so the Tool must stay alive and in place for as
  // long as app_ can parse.
  app_.failure_message([this](const CLI::App*, const CLI::Error& error) {
    return name_ + ": " + misuse(error) + "\n(" + name_ + " --help opisuje sposob uzycia)\n";
  });
  // Left-over arguments are named by this tool's own message, in Polish.
  app_.allow_extras();
}

// Replaces the flag the constructor set. CLI11 calls the function only on meeting --version, so a
// costly or failing note does not touch ordinary runs.
void Tool::version_note(std::function<std::string()> note) {
  const std::string version = name_ + " " + XOR_VERSION;
  app_.set_version_flag(
      "--version", [version, note = std::move(note)] { return version + "\n" + note(); },
      "pokaz wersje i zakoncz");
}

namespace {

std::string empty_value(const std::string& option) {
  return "opcja " + option + " wymaga niepustej wartosci";
}

}  // namespace

// Turns a Check into a CLI11 validator, for which an empty string means accepted. The wording is
// also kept in refusal_, because CLI11 puts its own text around what a validator returns.
CLI::Validator Tool::refusing(Check check) {
  return CLI::Validator(
      [this, check = std::move(check)](std::string& value) {
        refusal_ = check(value).value_or("");
        return refusal_;
      },
      "", "");
}

CLI::Option* Tool::add_text(const std::string& option, std::string& value,
                            const std::string& description, Check check) {
  // check() rather than transform(): the text is only judged here and reaches `value` as it was
  // typed.
  return app_.add_option(option, value, description)
      ->check(refusing([option, check = std::move(check)](
                           const std::string& text) -> std::optional<std::string> {
        // Emptiness is settled first, so a Check may count on at least one character, and an
        // option without a Check still refuses "".
        if (text.empty()) {
          return empty_value(option);
        }
        return check ? check(text) : std::nullopt;
      }));
}

CLI::Option* Tool::add_count(const std::string& option, std::int64_t& value, std::int64_t least,
                             std::int64_t most, const std::string& description) {
  CLI::Validator count(
      [this, option, least, most](std::string& text) {
        // The same parser sets the syntax and the range, so text that is no number and a number
        // out of range get one message, which states the range.
        const std::optional<std::int64_t> n = count_of(text, least, most);
        if (!n) {
          refusal_ = text.empty()
                         ? empty_value(option)
                         : option + " wymaga liczby calkowitej od " + std::to_string(least) +
                               " do " + std::to_string(most) + ", nie " + xor_text::quote(text);
          return refusal_;
        }
        // Handed on in plain decimal: CLI11 itself would read "010" as octal.
        text = std::to_string(*n);
        return std::string();
      },
      "", "");
  // transform() lets the validator rewrite the text before CLI11 converts it; through check() the
  // rewritten decimal would be thrown away.
  return app_.add_option(option, value, description)->transform(count);
}

void Tool::exclusive(CLI::Option* one, CLI::Option* other) { one->excludes(other); }

// CLI11 enforces the dependency, while the message is stored beside it for misuse() to use in
// place of CLI11's wording.
void Tool::needs(CLI::Option* option, CLI::Option* needed, std::string message) {
  option->needs(needed);
  needs_.emplace_back(option, std::move(message));
}

std::optional<int> Tool::parse(int argc, char** argv) {
  // CLI11 takes the next argument as a value even when it names an option,
  // and the errors that would follow from that only mislead.
  if (const std::optional<std::string> problem = missing_value(argc, argv)) {
    return usage_error(*problem);
  }
  try {
    // CLI11 reports help, version and errors alike by throwing; the first two derive from
    // ParseError, so their handlers have to stand before the general one.
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return help();
  } catch (const CLI::CallForVersion& version) {
    // The flush is part of the test: buffered output to a full disk, for example, may fail only
    // when it is really written.
    if (std::printf("%s\n", version.what()) < 0 || std::fflush(stdout) != 0) {
      return failure("nie mozna wypisac wersji");
    }
    return 0;
  } catch (const CLI::ParseError& error) {
    (void)app_.exit(error);  // the message, through failure_message()
    return kUsageError;
  }
  // allow_extras() makes CLI11 accept unknown arguments silently, so a parse that succeeded can
  // still have leftovers to refuse.
  if (const std::optional<std::string> problem = unexpected()) {
    return usage_error(*problem);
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

// CLI11's error, said from its kind and the options as they were given.
std::string Tool::misuse(const CLI::Error& error) const {
  // What is left over misleads CLI11 first: "--UCZENIE 1" makes --uczenie
  // missing.
  if (const std::optional<std::string> problem = unexpected()) {
    return *problem;
  }
  const std::vector<const CLI::Option*> options = app_.get_options();
  // The first refused value ends the parse, so refusal_ still holds the words for that value. An
  // empty refusal_ falls through to the general message.
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr && !refusal_.empty()) {
    return refusal_;
  }
  // Gathers each required option that was not given, joined with commas, so the user can add them
  // all in one go.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    std::string missing;
    for (const CLI::Option* option : options) {
      if (option->get_required() && option->count() == 0) {
        missing += (missing.empty() ? "" : ", ") + option->get_name();
      }
    }
    return "brak wymaganej opcji " + missing;
  }
  for (const CLI::Option* option : options) {
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option->count() > 1) {
      return "opcja " + option->get_name() + " podana wiecej niz raz";
    }
    // Finds a pair that was really given together. The names come in the order of CLI11's option
    // list, not in the order typed.
    if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr && option->count() > 0) {
      for (const CLI::Option* other : option->get_excludes()) {
        if (other->count() > 0) {
          return option->get_name() + " i " + other->get_name() +
                 " wykluczaja sie: wybierz jedna z nich";
        }
      }
    }
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    for (const auto& [option, message] : needs_) {
      if (option->count() > 0) {
        return message;
      }
    }
  }
  return "niepoprawny wiersz polecen: kazda opcja oprocz przelacznikow wymaga jednej wartosci";
}

std::optional<std::string> Tool::missing_value(int argc, char** argv) const {
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--") {
      return std::nullopt;  // the rest are no options
    }
    // For "--out=a=b" only "--out" is looked up, since the first '=' splits name from value. A
    // lone "-" is too short to be an option and is passed over.
    const std::size_t equals = arg.find('=');
    const CLI::Option* option =
        arg.size() > 1 && arg[0] == '-' ? app_.get_option_no_throw(arg.substr(0, equals)) : nullptr;
    if (option == nullptr) {
      continue;
    }
    // A switch expects no values, so "=" after it is an error and the argument following it is
    // left to be examined by itself.
    const bool a_switch = option->get_expected_max() == 0;
    if (equals != std::string::npos) {
      if (a_switch) {
        return "przelacznik " + option->get_name() + " nie przyjmuje wartosci";
      }
      if (equals + 1 == arg.size()) {
        return empty_value(option->get_name());
      }
    } else if (!a_switch) {
      if (k + 1 == argc) {
        return "po opcji " + option->get_name() + " brak wartosci";
      }
      // Only a known option counts as a missing value: in "--x -5" the "-5" is taken as the value
      // unless an option of that name exists.
      if (names_an_option(argv[k + 1])) {
        return "po opcji " + option->get_name() + " brak wartosci (dalej jest " +
               xor_text::quote(argv[k + 1]) + ")";
      }
      ++k;
    }
  }
  return std::nullopt;
}

std::optional<std::string> Tool::unexpected() const {
  bool past_options = false;  // after "--" every argument is a plain one
  for (const std::string& left : app_.remaining()) {
    if (left == "--" && !past_options) {
      past_options = true;
      continue;
    }
    // The first leftover decides the message. A dash makes it an unknown option only before "--"
    // and only with something after it; a lone "-" is a plain argument.
    if (!past_options && left.size() > 1 && left[0] == '-') {
      return "nieznana opcja " + xor_text::quote(left);
    }
    return "nieoczekiwany argument " + xor_text::quote(left);
  }
  return std::nullopt;
}

bool Tool::names_an_option(const std::string& text) const {
  // The text is cut at '=' so that "--out=x" is recognised too; without '=' find() gives npos and
  // substr() keeps the whole text.
  return text == "--" || (text.size() > 1 && text[0] == '-' &&
                          app_.get_option_no_throw(text.substr(0, text.find('='))) != nullptr);
}

int Tool::failure(const std::string& message) const {
  say(name_ + ": " + message + "\n");
  return kFailure;
}

int Tool::usage_error(const std::string& message) const {
  say(name_ + ": " + message + "\n(" + name_ + " --help opisuje sposob uzycia)\n");
  return kUsageError;
}

int Tool::unexpected(const std::exception& error) const {
  if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    return failure(xor_console::kOutOfMemory);
  }
  return failure(std::string("nieoczekiwany blad: ") + error.what());
}

void say(const std::string& message) {
  (void)std::fputs(message.c_str(), stderr);
  (void)std::fflush(stderr);
}

std::optional<std::string> misnamed_output(const std::vector<OutputName>& outputs) {
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const OutputName& file = outputs[k];
    // An empty path means the option was not given. It is skipped here and again in the inner
    // loop, so two absent outputs do not count as one file.
    if (file.path.empty()) {
      continue;
    }
    if (file.path == "-") {
      // /dev/stdout is there for whoever sends the picture alone through a
      // pipe.
      return file.option + " - : standardowe wyjscie jest na wyniki; podaj nazwe pliku";
    }
    if (xor_os::is_standard_output(file.path)) {
      // The file would replace what is printed to it.
      return file.option + " " + xor_text::quote(file.path) +
             " to plik, do ktorego idzie standardowe wyjscie; podaj inna nazwe";
    }
    if (xor_os::is_standard_error(file.path)) {
      return file.option + " " + xor_text::quote(file.path) +
             " to plik, do ktorego idzie standardowe wyjscie bledow; podaj inna nazwe";
    }
    // Comparing only with earlier entries takes each pair once and names the options in list
    // order.
    for (std::size_t j = 0; j < k; ++j) {
      if (!outputs[j].path.empty() && xor_os::same_file(outputs[j].path, file.path)) {
        return outputs[j].option + " i " + file.option + " wskazuja ten sam plik";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> count_of(const std::string& text, std::int64_t least,
                                     std::int64_t most) {
  constexpr std::size_t kMostDigits = 18;  // below 2^63, so no sum can overflow
  std::string_view digits = text;
  // One sign at most: "++5" fails the digit test below, "+" alone leaves nothing, and "-5" is
  // refused whatever the range.
  if (!digits.empty() && digits[0] == '+') {
    digits.remove_prefix(1);
  }
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // Zeros go before the length test, so a long "000...07" still passes. For "000"
  // find_first_not_of() gives npos, min() turns that into the whole length, and the empty rest
  // yields 0.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > kMostDigits) {
    return std::nullopt;
  }
  std::int64_t n = 0;
  for (const char c : digits) {
    n = n * 10 + (c - '0');
  }
  return n >= least && n <= most ? std::optional<std::int64_t>(n) : std::nullopt;
}

std::optional<int> pictures_on_standard_output(
    const Tool& tool, const std::vector<std::pair<std::string, std::string>>& pictures,
    const char* rows, bool& text_on_stderr) {
  std::string taken;
  for (const auto& [option, path] : pictures) {
    if (path.empty() || !xor_os::reaches_standard_output(path)) {
      continue;
    }
    if (rows != nullptr) {
      return tool.usage_error(option + " " + xor_text::quote(path) +
                              " idzie na standardowe wyjscie, a " + rows +
                              " wypisuje tam wiersze; podaj inna nazwe pliku");
    }
    if (!taken.empty()) {
      taken += " i ";
      taken += option;
      taken += " ida na standardowe wyjscie";
      return tool.usage_error(taken);
    }
    taken = option;
    text_on_stderr = true;
  }
  return std::nullopt;
}

}  // namespace xor_cli
