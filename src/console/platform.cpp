// The one place where the platforms differ.
#include "console/platform.h"

#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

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

// The console's width and output files.

int terminal_width(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (!GetConsoleScreenBufferInfo(handle, &info)) {
    return 0;
  }
  return info.srWindow.Right - info.srWindow.Left + 1;
}

int create_unique_file(std::string& name) {
  // Names from the process and a counter; _O_EXCL makes sure each is new.
  static unsigned counter = 0;
  constexpr const char* kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t at = name.size() - 6;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unsigned long n = GetCurrentProcessId() * 7919UL + GetTickCount() + counter++;
    for (std::size_t k = at; k < name.size(); ++k) {
      name[k] = kLetters[n % 36];
      n /= 36;
    }
    const int fd = _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

int open_existing_file(const std::string& path) {
  return _open(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
}

bool names_a_device(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const unsigned chunk = size > 1U << 30U ? 1U << 30U : static_cast<unsigned>(size);
    const int n = _write(fd, data, chunk);
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool may_write(const std::string& path) { return _access(path.c_str(), 2) == 0; }

// Windows files have only the read-only mark, and may_write() has refused those.
bool give_permissions(int /*fd*/, const std::string& /*like*/) { return true; }

bool sync_and_close(int fd) {
  const bool synced = _commit(fd) == 0;
  const int error = errno;
  if (!close_file(fd)) {
    return false;
  }
  errno = error;
  return synced;
}

bool close_file(int fd) { return _close(fd) == 0; }

namespace {

// The errno value for what Windows says went wrong, for the common causes.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    default:
      return EIO;
  }
}

}  // namespace

bool replace_file(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = errno_of(GetLastError());
  return false;
}

// MOVEFILE_WRITE_THROUGH has put the new name on the disk already.
void sync_folder(const std::string& /*folder*/) {}

namespace {

std::optional<FileIdentity> identity_of_handle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &info)) {
    return std::nullopt;
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32U) | info.nFileIndexLow};
}

std::wstring wide(const std::string& text) {
  const int size = static_cast<int>(text.size());
  std::wstring w(
      static_cast<std::size_t>(MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
      L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, text.data(), size, w.data(), static_cast<int>(w.size()));
  return w;
}

}  // namespace

std::optional<FileIdentity> identity_of(const std::string& path) {
  // Opened for no access at all: only to ask which file it is. Folders
  // open only with FILE_FLAG_BACKUP_SEMANTICS.
  const HANDLE file =
      CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> identity = identity_of_handle(file);
  CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> standard_output_file() {
  return identity_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout))));
}

// As the file system compares names: each character's case folded alone.
bool same_name(const std::string& a, const std::string& b) {
  const std::wstring wa = wide(a);
  const std::wstring wb = wide(b);
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(),
                              static_cast<int>(wb.size()), TRUE) == CSTR_EQUAL;
}

void remove_at_once(const char* name) { (void)DeleteFileA(name); }

namespace {

constexpr std::array<int, 3> kSignalsThatEnd = {SIGINT, SIGTERM, SIGBREAK};

void (*cleanup_on_signal)() = nullptr;

extern "C" void clean_up_and_reraise(int sig) {
  cleanup_on_signal();
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
}

}  // namespace

void on_ending_signal(void (*cleanup)()) {
  cleanup_on_signal = cleanup;
  for (const int sig : kSignalsThatEnd) {
    // Only over the default: an ignored signal stays ignored, and a handler
    // of the program's own (a sweep that stops in order) stays in charge.
    const auto previous = std::signal(sig, clean_up_and_reraise);
    if (previous != SIG_DFL && previous != SIG_ERR) {
      (void)std::signal(sig, previous);
    }
  }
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

// The C runtime's signals come one at a time on a thread of their own; there
// is nothing to hold back.
void hold_ending_signals(bool /*hold*/) {}

// A Windows process keeps running when its parent ends, and the MPI build is
// not made for Windows; one number that never changes will do.
std::uint64_t parent_process() { return 0; }

unsigned usable_cores() { return std::max(1U, std::thread::hardware_concurrency()); }

}  // namespace xor_console

#else

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace xor_console {

namespace {

// What the signal handlers need while the pause holds the terminal. They
// run with every signal below blocked, so they never interrupt each other.
int tty_fd = -1;
termios saved_settings{};
termios raw_settings{};
volatile std::sig_atomic_t raw_is_set = 0;

// Signals that would end the process (KILL cannot be caught), and those
// that stop it.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                              SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                              SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGPOLL
  signals.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    signals.push_back(sig);
  }
#endif
  return signals;
}
constexpr std::array<int, 3> kStopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};

void give_back_settings() {
  if (raw_is_set != 0) {
    (void)tcsetattr(tty_fd, TCSANOW, &saved_settings);
    raw_is_set = 0;
  }
}

void set_default(int sig, struct sigaction* previous) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(sig, &default_action, previous);
}

// Whether the process may set the terminal: it is the terminal's foreground,
// or the terminal is not its controlling one and has no say.
bool in_foreground() {
  const pid_t foreground = tcgetpgrp(tty_fd);
  return foreground == -1 || foreground == getpgrp();
}

void set_raw() {
  if (in_foreground() && tcsetattr(tty_fd, TCSANOW, &raw_settings) == 0) {
    raw_is_set = 1;
  }
}

// The process is ending: the terminal first gets its settings back.
extern "C" void on_ending_signal(int sig) {
  give_back_settings();
  set_default(sig, nullptr);
  (void)std::raise(sig);  // delivered, now by default, as soon as this returns
}

// Stopped (Ctrl-Z) with the terminal as it was; handled again once continued.
extern "C" void on_stop_signal(int sig) {
  give_back_settings();
  struct sigaction mine {};
  set_default(sig, &mine);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)kill(getpid(), sig);
  (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
  (void)sigaction(sig, &mine, nullptr);
  // An orphaned process group is not stopped at all; the pause goes on.
  set_raw();
}

// Continued, in the foreground: the pause takes single keys again.
extern "C" void on_continue(int /*sig*/) { set_raw(); }

// The handlers, and what they replaced.
struct Handlers {
  std::vector<int> signals;
  std::vector<struct sigaction> previous;
  sigset_t all{};
};
Handlers handlers;

void handle(int sig, void (*handler)(int), bool only_if_default) {
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) != 0) {
    return;
  }
  // A signal the program was started with ignored stays ignored.
  if (only_if_default && current.sa_handler != SIG_DFL) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handlers.all;
  action.sa_flags = SA_RESTART;
  if (sigaction(sig, &action, nullptr) == 0) {
    handlers.signals.push_back(sig);
    handlers.previous.push_back(current);
  }
}

// Sets the terminal to give single keys without echo and drops keys typed
// before now. Signals that end or stop the process give it back first.
void take_terminal(int fd) {
  const std::vector<int> ending = ending_signals();
  sigemptyset(&handlers.all);
  for (const int sig : ending) {
    sigaddset(&handlers.all, sig);
  }
  for (const int sig : kStopSignals) {
    sigaddset(&handlers.all, sig);
  }
  sigaddset(&handlers.all, SIGCONT);
  sigset_t before{};
  sigprocmask(SIG_BLOCK, &handlers.all, &before);

  tty_fd = fd;
  if (tcgetattr(tty_fd, &saved_settings) == 0) {
    raw_settings = saved_settings;
    raw_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_settings.c_cc[VMIN] = 1;
    raw_settings.c_cc[VTIME] = 0;
    for (const int sig : ending) {
      handle(sig, on_ending_signal, true);
    }
    for (const int sig : kStopSignals) {
      handle(sig, on_stop_signal, true);
    }
    handle(SIGCONT, on_continue, false);
    set_raw();
    if (raw_is_set != 0) {
      tcflush(tty_fd, TCIFLUSH);  // keys typed before the pause do not end it
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void give_back_terminal() {
  sigset_t before{};
  sigprocmask(SIG_BLOCK, &handlers.all, &before);
  give_back_settings();
  for (std::size_t k = 0; k < handlers.signals.size(); ++k) {
    sigaction(handlers.signals[k], &handlers.previous[k], nullptr);
  }
  handlers.signals.clear();
  handlers.previous.clear();
  sigprocmask(SIG_SETMASK, &before, nullptr);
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

void closing_pause(Output& out, std::istream& in) {
  constexpr std::string_view kPrompt = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";
  if (is_terminal(stdin)) {
    // The terminal is set before the prompt shows, so that no key pressed
    // after the prompt is dropped.
    take_terminal(STDIN_FILENO);
    out.text(kPrompt);
    out.flush();
    read_key(STDIN_FILENO);
    give_back_terminal();
  } else {
    out.text(kPrompt);
    out.flush();
    in.get();
  }
  out.text("\n");
  out.flush();
}

// The terminal's width and output files.

int terminal_width(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) {
    return 0;
  }
  return size.ws_col;
}

int create_unique_file(std::string& name) {
  // mkstemp opens with O_CREAT | O_EXCL, which never follows a link.
  const int fd = mkstemp(name.data());
  if (fd >= 0) {
    (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return fd;
}

int open_existing_file(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Every device is in a folder here.
bool names_a_device(const std::string& /*path*/) { return false; }

bool write_all(int fd, const char* data, std::size_t size) {
  // A pipe whose reader has gone is a failed write, not the end of the
  // program: the caller still has its table to print. SIGPIPE is held back
  // meanwhile, and one it caused is taken off again.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  (void)pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  sigset_t pending;
  const bool was_pending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      written = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  const int error = errno;
  if (!written && error == EPIPE && !was_pending) {
    const timespec now{};
    while (sigtimedwait(&pipe_signal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  (void)pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

bool may_write(const std::string& path) { return access(path.c_str(), W_OK) == 0; }

bool give_permissions(int fd, const std::string& like) {
  if (like.empty()) {
    // What open(..., 0666) would have given: the user's umask applies.
    const mode_t mask = umask(0);
    (void)umask(mask);
    return fchmod(fd, static_cast<mode_t>(0666U & ~mask)) == 0;
  }
  struct stat old {};
  if (stat(like.c_str(), &old) != 0) {
    return false;
  }
  // Only root may give a file away, so failing here is usual; the file
  // then stays this user's, with the old permissions all the same.
  (void)fchown(fd, old.st_uid, old.st_gid);
  return fchmod(fd, old.st_mode & 0777U) == 0;
}

bool sync_and_close(int fd) {
  const bool synced = fsync(fd) == 0;
  const int error = errno;
  if (!close_file(fd)) {
    return false;
  }
  errno = error;
  return synced;
}

bool close_file(int fd) { return close(fd) == 0 || errno == EINTR; }

bool replace_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

void sync_folder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // The file is whole under its name already; this only hastens the disk.
    (void)fsync(fd);
    (void)close(fd);
  }
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || !(S_ISREG(file.st_mode) || S_ISDIR(file.st_mode))) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                      static_cast<std::uint64_t>(file.st_ino)};
}

std::optional<FileIdentity> standard_output_file() {
  struct stat file {};
  if (fstat(STDOUT_FILENO, &file) != 0 || !S_ISREG(file.st_mode)) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(file.st_dev),
                      static_cast<std::uint64_t>(file.st_ino)};
}

bool same_name(const std::string& a, const std::string& b) { return a == b; }

void remove_at_once(const char* name) { (void)unlink(name); }

namespace {

// Every signal whose default is to end the program.
constexpr std::array<int, 11> kSignalsThatEnd = {SIGHUP,  SIGINT,  SIGQUIT,  SIGPIPE,
                                                 SIGALRM, SIGTERM, SIGUSR1,  SIGUSR2,
                                                 SIGXCPU, SIGXFSZ, SIGVTALRM};

void (*cleanup_on_signal)() = nullptr;

extern "C" void clean_up_and_reraise(int sig) {
  cleanup_on_signal();
  // SA_RESETHAND has put the default back: once this handler returns, the
  // signal raised again ends the program as it would have.
  (void)raise(sig);
}

}  // namespace

void on_ending_signal(void (*cleanup)()) {
  cleanup_on_signal = cleanup;
  struct sigaction handler {};
  handler.sa_handler = clean_up_and_reraise;
  handler.sa_flags = SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  for (const int sig : kSignalsThatEnd) {
    sigaddset(&handler.sa_mask, sig);
  }
  for (const int sig : kSignalsThatEnd) {
    struct sigaction previous {};
    if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL &&
        (previous.sa_flags & SA_SIGINFO) == 0) {
      (void)sigaction(sig, &handler, nullptr);
    }
  }
}

namespace {
sigset_t mask_before_hold;
}  // namespace

void hold_ending_signals(bool hold) {
  if (!hold) {
    (void)pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
    return;
  }
  sigset_t set;
  sigemptyset(&set);
  for (const int sig : kSignalsThatEnd) {
    sigaddset(&set, sig);
  }
  (void)pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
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

std::uint64_t parent_process() { return static_cast<std::uint64_t>(getppid()); }

unsigned usable_cores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  }
#endif
  return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace xor_console

#endif
