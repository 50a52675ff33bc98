#include "cli/cli.h"

#include <array>
#include <charconv>
#include <cstdio>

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
  app_.allow_extras();
}

std::optional<int> Tool::parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::string help = app_.help();
    return std::fputs(help.c_str(), stdout) < 0 ? kFailure : 0;
  } catch (const CLI::CallForVersion& version) {
    return std::printf("%s\n", version.what()) < 0 ? kFailure : 0;
  } catch (const CLI::RequiredError&) {
    return usage_error("brak wymaganej opcji");
  } catch (const CLI::ParseError&) {
    return usage_error(
        "niepoprawny wiersz polecen: kazda opcja oprocz przelacznikow wymaga jednej wartosci");
  }
  if (!app_.remaining().empty()) {
    return usage_error("nieznany argument: " + app_.remaining().front());
  }
  return std::nullopt;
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

ProgressBar::ProgressBar(std::size_t total, std::string unit)
    : total_(total), unit_(std::move(unit)) {}

void ProgressBar::operator()(std::size_t done) const {
  constexpr int kWidth = 30;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const auto filled = static_cast<int>(total_ == 0 ? kWidth : done * kWidth / total_);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kWidth - filled), '-');
  std::array<char, 16> time{};
  const auto end =
      std::to_chars(time.data(), time.data() + time.size(), seconds, std::chars_format::fixed, 1);
  say("\r[" + bar + "] " + std::to_string(done) + "/" + std::to_string(total_) + " " + unit_ +
      ", " + std::string(time.data(), end.ptr) + " s" + (done == total_ ? "\n" : ""));
}

}  // namespace xor_cli
