#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string_view>

#include "os/signals.h"
#include "os/terminal.h"

namespace xor_os {

namespace {

// What the signal handlers need while the pause holds the terminal.
int tty_fd = -1;
termios saved_settings{};
termios raw_settings{};
std::atomic<bool> raw_is_set{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads this");

// Run by a signal that ends or stops the program, too.
void give_back_settings() {
  if (raw_is_set.exchange(false)) {
    (void)tcsetattr(tty_fd, TCSANOW, &saved_settings);
  }
}

// Whether the process may set the terminal: it is the terminal's foreground,
// or the terminal is not its controlling one and has no say.
bool in_foreground() {
  const pid_t foreground = tcgetpgrp(tty_fd);
  return foreground == -1 || foreground == getpgrp();
}

// Run once the program goes on after a stop, too.
void set_raw() {
  if (in_foreground() && tcsetattr(tty_fd, TCSANOW, &raw_settings) == 0) {
    raw_is_set.store(true);
  }
}

// Sets the terminal to give single keys without echo and drops keys typed
// before now. Signals that end or stop the process give it back first.
void take_terminal(int fd) {
  const SignalsHeld held;
  tty_fd = fd;
  if (tcgetattr(tty_fd, &saved_settings) != 0) {
    return;
  }
  raw_settings = saved_settings;
  raw_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw_settings.c_cc[VMIN] = 1;
  raw_settings.c_cc[VTIME] = 0;
  (void)add_ending_action(give_back_settings);
  on_terminal_stop(give_back_settings, set_raw);
  set_raw();
  if (raw_is_set.load()) {
    tcflush(tty_fd, TCIFLUSH);  // keys typed before the pause do not end it
  }
}

void give_back_terminal() {
  const SignalsHeld held;
  on_terminal_stop(nullptr, nullptr);
  give_back_settings();
  remove_ending_action(give_back_settings);
}

// One more byte of a key already pressed. A terminal sends all of a key's
// bytes at once, so they are there within a moment; an Escape key alone
// has none.
std::optional<unsigned char> next_byte(int fd) {
  constexpr int kMoment = 100;  // milliseconds
  pollfd ready{fd, POLLIN, 0};
  unsigned char c = 0;
  if (poll(&ready, 1, kMoment) != 1 || read(fd, &c, 1) != 1) {
    return std::nullopt;
  }
  return c;
}

// The bytes that follow a UTF-8 lead byte.
int continuation_bytes(unsigned char lead) {
  if ((lead & 0xE0U) == 0xC0U) {
    return 1;
  }
  if ((lead & 0xF0U) == 0xE0U) {
    return 2;
  }
  if ((lead & 0xF8U) == 0xF0U) {
    return 3;
  }
  return 0;
}

void read_character_rest(int fd, unsigned char lead) {
  for (int k = continuation_bytes(lead); k > 0; --k) {
    if (!next_byte(fd)) {
      return;
    }
  }
}

// What an arrow, function or Alt key sends after its Escape: CSI (ESC [,
// parameters, a final byte; the Linux console's F1-F5 are ESC [ [ and a
// letter), SS3 (ESC O and a letter), or Alt's one character.
void read_escape_rest(int fd) {
  constexpr int kLongest = 32;  // a longer "sequence" is typing, not one key
  const std::optional<unsigned char> second = next_byte(fd);
  if (!second) {
    return;
  }
  if (*second == '[') {
    std::optional<unsigned char> c = next_byte(fd);
    if (c && *c == '[') {
      (void)next_byte(fd);
      return;
    }
    for (int k = 0; c && !(*c >= 0x40 && *c <= 0x7E) && k < kLongest; ++k) {
      c = next_byte(fd);
    }
  } else if (*second == 'O') {
    (void)next_byte(fd);
  } else {
    read_character_rest(fd, *second);
  }
}

// Reads one key press whole, so that none of its bytes are left for the
// shell to read after the program ends.
void read_key(int fd) {
  unsigned char first = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &first, 1);
  } while (got < 0 && errno == EINTR);
  if (got != 1) {
    return;
  }
  if (first == 0x1B) {
    read_escape_rest(fd);
  } else {
    read_character_rest(fd, first);
  }
}

}  // namespace

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool write_block(std::FILE* stream, const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, stream) == size;
}

void pause_for_key(const std::function<void(std::string_view)>& say, std::istream& in,
                   std::string_view prompt, bool prompt_on_err) {
  if (is_terminal(stdin)) {
    // The terminal is set before the prompt shows, so that no key pressed
    // after the prompt is dropped.
    take_terminal(STDIN_FILENO);
    say(prompt);
    if (prompt_on_err) {
      (void)std::fwrite(prompt.data(), 1, prompt.size(), stderr);
      (void)std::fflush(stderr);
    }
    read_key(STDIN_FILENO);
    give_back_terminal();
    if (prompt_on_err) {
      (void)std::fputs("\n", stderr);
    }
  } else {
    say(prompt);
    in.get();
  }
  say("\n");
}

int terminal_width(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

}  // namespace xor_os
