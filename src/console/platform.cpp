// The one place where the platforms differ.
#include "console/platform.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace xor_console {

bool is_terminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// The C runtime's text mode turns LF into CR LF a couple of KiB at a time,
// one write each; turning them here keeps one write per block.
bool write_block(std::FILE* stream, const char* data, std::size_t size) {
  const int fd = _fileno(stream);
  const int mode = _setmode(fd, _O_BINARY);
  if (mode != _O_TEXT) {
    if (mode != -1) {
      _setmode(fd, mode);
    }
    return std::fwrite(data, 1, size, stream) == size;
  }
  std::string text;
  text.reserve(size + size / 8);
  for (std::size_t k = 0; k < size; ++k) {
    if (data[k] == '\n') {
      text += '\r';
    }
    text += data[k];
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  _setmode(fd, _O_TEXT);
  return written;
}

void closing_pause(Output& out, std::istream& /*in*/) {
  out.flush();
  std::system("PAUSE");  // NOLINT(cert-env33-c): the fixed text of the home console's own pause
}

bool seek(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool sync_to_disk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

void on_stop_signals(void (*handler)(int)) {
  for (const int sig : {SIGINT, SIGTERM, SIGBREAK}) {
    if (std::signal(sig, handler) == SIG_IGN) {
      (void)std::signal(sig, SIG_IGN);
    }
  }
}

}  // namespace xor_console

#else

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

namespace xor_console {

namespace {

// What a signal handler needs to give the terminal back its settings.
int tty_fd = -1;
termios saved_settings{};

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void restore_and_reraise(int sig) {
  // Nothing more can be done if these fail: the process is ending anyway.
  (void)tcsetattr(tty_fd, TCSANOW, &saved_settings);
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
}

// One new key press on the terminal itself, without Enter and without echo.
// Ctrl-C still interrupts; the terminal's settings are restored either way.
void wait_for_key() {
  tty_fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (tty_fd < 0 || tcgetattr(tty_fd, &saved_settings) != 0) {
    if (tty_fd >= 0) {
      close(tty_fd);
    }
    return;
  }
  std::array<struct sigaction, kEndingSignals.size()> previous{};
  struct sigaction restore {};
  restore.sa_handler = restore_and_reraise;
  sigemptyset(&restore.sa_mask);
  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    sigaction(kEndingSignals[k], &restore, &previous[k]);
  }

  termios raw = saved_settings;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty_fd, TCSANOW, &raw);
  tcflush(tty_fd, TCIFLUSH);  // keys typed before the pause do not end it
  char key = 0;
  while (read(tty_fd, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(tty_fd, TCSANOW, &saved_settings);

  for (std::size_t k = 0; k < kEndingSignals.size(); ++k) {
    sigaction(kEndingSignals[k], &previous[k], nullptr);
  }
  close(tty_fd);
  tty_fd = -1;
}

}  // namespace

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool write_block(std::FILE* stream, const char* data, std::size_t size) {
  return std::fwrite(data, 1, size, stream) == size;
}

void closing_pause(Output& out, std::istream& in) {
  out.text("Nacisnij dowolny klawisz, aby kontynuowac . . . ");
  out.flush();
  if (is_terminal(stdin)) {
    wait_for_key();
  } else {
    in.get();
  }
  out.text("\n");
  out.flush();
}

bool seek(std::FILE* file, std::uint64_t offset) {
  const auto at = static_cast<off_t>(offset);
  return static_cast<std::uint64_t>(at) == offset && fseeko(file, at, SEEK_SET) == 0;
}

bool sync_to_disk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

void on_stop_signals(void (*handler)(int)) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) {
      continue;
    }
    now.sa_handler = handler;
    sigemptyset(&now.sa_mask);
    now.sa_flags = SA_RESTART;
    (void)sigaction(sig, &now, nullptr);
  }
}

}  // namespace xor_console

#endif
