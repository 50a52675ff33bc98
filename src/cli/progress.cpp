// The progress line a tool draws on stderr while it works, fitted to the
// terminal's width.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "os/terminal.h"

namespace xor_cli {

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
  const int width = xor_os::terminal_width(stderr);
  const std::string line = progress_line(done, total_, unit_, seconds, width);
  const std::string text = redraw(line, shown_, width);
  shown_ = text.size() - 1;
  say(text + (done == total_ ? "\n" : ""));
}

}  // namespace xor_cli
