// What every tool beside the trainer shares on its command line: CLI11 set up
// in Polish, usage errors (status 2) and failures (status 1), messages on
// standard error, text and whole-number options and the progress bar. User text in
// messages goes through xor_text::quote() (text/quote.h).
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xor_cli {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// The largest whole number an option takes: 18 digits.
constexpr std::int64_t kMostCount = 999999999999999999;

// What is wrong with an option's value, in the words of the usage error, or
// nothing when the value is sound.
using Check = std::function<std::optional<std::string>(const std::string& value)>;

// A tool's command line through CLI11: its help and its usage errors in
// Polish, each error said from what CLI11 found (the kind of error and the
// options as given), never from CLI11's own English text.
class Tool {
 public:
  Tool(std::string name, const std::string& description);

  CLI::App& app() { return app_; }
  const std::string& name() const { return name_; }

  // A line --version prints below the name and version, worked out only
  // when it is asked for.
  void version_note(std::function<std::string()> note);

  // An option whose value is text (a file's name, a list): `check` judges
  // it, after an empty value has been refused.
  CLI::Option* add_text(const std::string& option, std::string& value,
                        const std::string& description, Check check = nullptr);
  // A whole number from `least` to `most`, written in decimal: "+10" and
  // "010" are ten, "1e3", "0x10" and "1.5" are refused with the range.
  CLI::Option* add_count(const std::string& option, std::int64_t& value, std::int64_t least,
                         std::int64_t most, const std::string& description);
  // Options that cannot be given together.
  void exclusive(CLI::Option* one, CLI::Option* other);
  // An option that means nothing without `needed`; `message` says so.
  void needs(CLI::Option* option, CLI::Option* needed, std::string message);

  // Parses the command line. Nothing when the tool may go on; otherwise the
  // status to end with, after the help or a usage error has been printed:
  // the message names the unknown option, the option without its value or
  // the missing one, or says what is wrong with a value.
  std::optional<int> parse(int argc, char** argv);

  // "name: message" on standard error; kFailure.
  int failure(const std::string& message) const;
  // The same with a pointer to --help; kUsageError.
  int usage_error(const std::string& message) const;
  // A failure no check foresaw, said as plainly as it can be: memory the
  // system refused in words; kFailure.
  int unexpected(const std::exception& error) const;

 private:
  int help() const;
  CLI::Validator refusing(Check check);
  std::string misuse(const CLI::Error& error) const;
  std::optional<std::string> missing_value(int argc, char** argv) const;
  std::optional<std::string> unexpected() const;
  bool names_an_option(const std::string& text) const;

  std::string name_;
  CLI::App app_;
  std::string refusal_;  // what the check that refused a value said
  std::vector<std::pair<const CLI::Option*, std::string>> needs_;
};

// A message on standard error; nothing more can be done if that fails.
void say(const std::string& message);

// An output file's option and the name it was given ("" when not given).
struct OutputName {
  std::string option;
  std::string path;
};

// What is wrong with a tool's output file names, as its usage error says
// it: "-" (standard output carries the results), the very regular file
// standard output goes to, or one file named by two options. Nothing when
// they are sound.
std::optional<std::string> misnamed_output(const std::vector<OutputName>& outputs);

// The whole number `text` writes in decimal (a sign "+" and leading zeros
// taken, at most 18 digits), if it lies from `least` to `most`.
std::optional<std::int64_t> count_of(const std::string& text, std::int64_t least,
                                     std::int64_t most);

// The progress line "[####----] 12/40 komorek, 3.5 s, jeszcze ok. 8 s" in
// fewer than `width` characters (so that the terminal never wraps it): the
// estimate of the time left is dropped first, then the bar is shortened or
// dropped and, last, the text is cut to fit. A width of 0 is taken as 80.
std::string progress_line(std::size_t done, std::size_t total, const std::string& unit,
                          double seconds, int width);

// What redraws the line over one of `shown` characters drawn before: a
// carriage return, the line and blanks over the rest of the old one, never
// reaching the last of `width` columns.
std::string redraw(std::string line, std::size_t shown, int width);

// Whether a tool draws its progress bar: only on a terminal, and not while its
// rows stream to that terminal too, where the bar's line would run into them
// (the rows coming show the progress there).
bool progress_wanted(bool errors_on_terminal, bool output_on_terminal, bool rows_stream);

// Work done, of all, the time so far and the time left, redrawn on one line of standard
// error as wide as the terminal.
class ProgressBar {
 public:
  ProgressBar(std::size_t total, std::string unit);
  void operator()(std::size_t done);

 private:
  std::size_t total_;
  std::string unit_;
  std::size_t shown_ = 0;  // length of the line drawn last
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// A picture written where standard output goes (--svg /dev/stdout through
// a pipe) must be all that arrives there. `pictures` are the options and
// the files they name (empty where not given); `rows` the option that
// prints rows on standard output, or nullptr. Refuses a picture beside
// those rows, or two pictures there, as a usage error; otherwise sets
// `text_on_stderr` where a picture goes there, so that what would be
// printed goes to standard error instead.
std::optional<int> pictures_on_standard_output(
    const Tool& tool, const std::vector<std::pair<std::string, std::string>>& pictures,
    const char* rows, bool& text_on_stderr);

}  // namespace xor_cli
