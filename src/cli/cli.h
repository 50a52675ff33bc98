// What every tool beside the trainer shares on its command line: CLI11 set up
// in Polish, usage errors (status 2) and failures (status 1), messages on
// standard error, whole-number options and the progress bar.
#pragma once

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace xor_cli {

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// A tool's command line, its help in Polish.
class Tool {
 public:
  Tool(std::string name, const std::string& description);

  CLI::App& app() { return app_; }
  const std::string& name() const { return name_; }

  // Parses the command line. Nothing when the tool may go on; otherwise the
  // status to end with, after the help or a usage error has been printed.
  std::optional<int> parse(int argc, char** argv);

  // "name: message" on standard error; kFailure.
  int failure(const std::string& message) const;
  // The same with a pointer to --help; kUsageError.
  int usage_error(const std::string& message) const;

 private:
  std::string name_;
  CLI::App app_;
};

// A message on standard error; nothing more can be done if that fails.
void say(const std::string& message);

// A whole number of at least 1, for the options that count.
std::optional<std::int64_t> positive(const std::string& text);

// Work done, of all, and the time so far, redrawn on one line of standard error.
class ProgressBar {
 public:
  ProgressBar(std::size_t total, std::string unit);
  void operator()(std::size_t done) const;

 private:
  std::size_t total_;
  std::string unit_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace xor_cli
