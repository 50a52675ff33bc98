// The closing pause as a user at a terminal meets it: the trainer runs on a
// pseudo-terminal, started by a small stand-in for a shell that makes it
// the terminal's foreground job and reports when it stops, goes on or ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace {

const std::string kPrompt = "Nacisnij dowolny klawisz, aby kontynuowac . . . ";

// How the trainer is started.
struct Start {
  bool controlling = true;   // the terminal is its session's controlling terminal
  std::vector<int> ignored;  // signals it inherits as ignored
  std::string output;        // a file for its standard output instead of the terminal
};

// A trainer on a pseudo-terminal. Its parent, the stand-in shell, reports
// the trainer's process id and then every change of its state on a pipe.
class Session {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  explicit Session(const Start& start) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0 || pipe(states_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
      return;
    }
    tcgetattr(slave_, &before_);
    shell_ = fork();
    if (shell_ == 0) {
      be_the_shell(start);
    }
    close(states_[1]);
    int pid = 0;
    if (next_state(pid)) {
      trainer_ = pid;
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) = delete;
  Session& operator=(Session&&) = delete;
  ~Session() {
    if (trainer_ > 0 && !ended_) {
      kill(trainer_, SIGKILL);
    }
    if (shell_ > 0) {
      waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, slave_, states_[0]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void signal(int sig) const { kill(trainer_, sig); }

  // Reads what the terminal shows until `text` appears, at `from` or later.
  // False when it has not within one patience, however much a run that
  // never ends prints meanwhile, or once the screen holds more than any
  // run that ends can print.
  bool wait_for(const std::string& text, std::size_t from = 0) {
    const Deadline deadline = patience_from_now();
    while (shown_.find(text, from) == std::string::npos) {
      if (shown_.size() > kMostShown || !pump(nullptr, deadline)) {
        return false;
      }
    }
    return true;
  }
  // The trainer's next change of state: a wait status.
  std::optional<int> next_change() {
    int status = 0;
    if (!next_state(status)) {
      return std::nullopt;
    }
    ended_ = WIFEXITED(status) || WIFSIGNALED(status);
    return status;
  }
  // Waits for the terminal's settings to be what `done` wants.
  template <typename Done>
  bool wait_for_settings(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + patience();
    while (!done(settings())) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  termios settings() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& before() const { return before_; }
  const std::string& shown() const { return shown_; }
  // The end of it, short enough for a failure's message.
  std::string last_shown() const {
    constexpr std::size_t kLast = 2000;
    return shown_.size() <= kLast ? shown_ : "[...]" + shown_.substr(shown_.size() - kLast);
  }

  // What was typed and nobody read: after the trainer has ended, it would
  // be the shell's.
  std::string left_unread() const {
    termios raw = settings();
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string left;
    char buffer[256];
    for (ssize_t got = read(slave_, buffer, sizeof buffer); got > 0;
         got = read(slave_, buffer, sizeof buffer)) {
      left.append(buffer, static_cast<std::size_t>(got));
    }
    return left;
  }

 private:
  // The longest whole run of the trainer (learning rate 5, beta 1) prints
  // 1.2 MB; a terminal adds a CR to each line.
  static constexpr std::size_t kMostShown = std::size_t{4} << 20;

  static std::chrono::duration<double> patience() {
    return std::chrono::duration<double>(10 * time_factor());
  }
  static Deadline patience_from_now() {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(patience());
  }

  [[noreturn]] void be_the_shell(const Start& start) {
    close(master_);
    close(states_[0]);
    setsid();
    if (start.controlling) {
      ioctl(slave_, TIOCSCTTY, 0);
    }
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const pid_t pid = fork();
    if (pid == 0) {
      // A job of its own, in the foreground, as a shell with job control
      // starts it.
      setpgid(0, 0);
      std::signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(slave_, getpgrp());
      std::signal(SIGTTOU, SIG_DFL);
      for (const int sig : start.ignored) {
        std::signal(sig, SIG_IGN);
      }
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      if (!start.output.empty()) {
        const int file = open(start.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, 1);
        close(file);
      }
      close(slave_);
      close(states_[1]);
      execl("/bin/sh", "sh", "-c", ("exec " + trainer()).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave_);
    report(pid);
    int status = 0;
    while (waitpid(pid, &status, WUNTRACED | WCONTINUED) == pid) {
      report(status);
      if (WIFEXITED(status) || WIFSIGNALED(status)) {
        break;
      }
    }
    _exit(0);
  }
  void report(int value) const {
    if (write(states_[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
      _exit(1);
    }
  }

  // Shows what the terminal prints meanwhile; false at the deadline.
  bool pump(int* state, Deadline deadline) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return false;
      }
      pollfd ready[2] = {{master_, POLLIN, 0}, {states_[0], POLLIN, 0}};
      if (poll(ready, state != nullptr ? 2 : 1, static_cast<int>(left.count())) < 0) {
        continue;
      }
      if ((ready[0].revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
          shown_.append(buffer, static_cast<std::size_t>(got));
          if (state == nullptr) {
            return true;
          }
        }
      }
      if (state != nullptr && (ready[1].revents & (POLLIN | POLLHUP)) != 0) {
        return read(states_[0], state, sizeof *state) == sizeof *state;
      }
    }
  }
  bool next_state(int& state) { return pump(&state, patience_from_now()); }

  int master_ = -1;
  int slave_ = -1;
  int states_[2] = {-1, -1};
  pid_t shell_ = -1;
  pid_t trainer_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string shown_;
};

bool canonical_with_echo(const termios& t) {
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Starts a short run and waits for its pause. An extra Enter typed with the
// answers waits in the terminal when the pause begins.
void reach_the_pause(Session& s) {
  s.type("0.5\n5\n\n");
  ASSERT_TRUE(s.wait_for("SIEC NAUCZONA")) << s.last_shown();
  ASSERT_TRUE(s.wait_for(kPrompt)) << s.last_shown();
}

// Ends the pause with a key and checks that it was all it took.
void press_and_end(Session& s, const std::string& key) {
  s.type(key);
  const std::optional<int> status = s.next_change();
  ASSERT_TRUE(status) << "still waiting after the key; terminal shows: " << s.last_shown();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(same_settings(s.settings(), s.before())) << "terminal not given back";
  const std::size_t after_prompt = s.shown().rfind(kPrompt) + kPrompt.size();
  s.wait_for("\r\n", after_prompt);
  EXPECT_EQ(s.shown().substr(after_prompt), "\r\n")
      << "the key is not echoed; the pause ends its line";
  EXPECT_EQ(s.left_unread(), "") << "left for the shell";
}

struct Key {
  const char* name;
  const char* bytes;
};

void PrintTo(const Key& k, std::ostream* os) { *os << k.name; }

class PauseKey : public testing::TestWithParam<Key> {};

TEST_P(PauseKey, IsReadWholeAndOnlyAfterThePrompt) {
  const Key& key = GetParam();
  Session s(Start{});
  reach_the_pause(s);
  press_and_end(s, key.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, PauseKey,
                         testing::Values(Key{"Letter", "k"}, Key{"Enter", "\r"}, Key{"Space", " "},
                                         Key{"Arrow", "\x1b[A"}, Key{"ApplicationArrow", "\x1bOA"},
                                         Key{"F1", "\x1bOP"}, Key{"F5", "\x1b[15~"},
                                         Key{"ShiftF5", "\x1b[15;2~"},
                                         Key{"LinuxConsoleF1", "\x1b[[A"}, Key{"Escape", "\x1b"},
                                         Key{"AltX", "\x1bx"}, Key{"LetterWithOgonek", "\xc4\x85"},
                                         Key{"Euro", "\xe2\x82\xac"},
                                         Key{"Emoji", "\xf0\x9f\x98\x80"}),
                         [](const testing::TestParamInfo<Key>& info) { return info.param.name; });

struct Signal {
  const char* name;
  int number;
};

void PrintTo(const Signal& s, std::ostream* os) { *os << s.name; }

class PauseSignal : public testing::TestWithParam<Signal> {};

TEST_P(PauseSignal, EndsWithTheTerminalGivenBack) {
  const Signal& param = GetParam();
  const int sig = param.number;
  Session s(Start{});
  reach_the_pause(s);
  s.signal(sig);
  const std::optional<int> status = s.next_change();
  ASSERT_TRUE(status) << "still running";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig) << *status;
  EXPECT_TRUE(same_settings(s.settings(), s.before())) << "terminal not given back";
}

INSTANTIATE_TEST_SUITE_P(Table, PauseSignal,
                         testing::Values(Signal{"INT", SIGINT}, Signal{"QUIT", SIGQUIT},
                                         Signal{"TERM", SIGTERM}, Signal{"HUP", SIGHUP},
                                         Signal{"USR1", SIGUSR1}, Signal{"USR2", SIGUSR2},
                                         Signal{"ALRM", SIGALRM}, Signal{"PIPE", SIGPIPE}),
                         [](const testing::TestParamInfo<Signal>& info) {
                           return info.param.name;
                         });

TEST(Pause, SignalStartedIgnoredStaysIgnored) {
  Session s(Start{true, {SIGINT}, ""});
  reach_the_pause(s);
  s.type("\x03");  // Ctrl-C
  s.signal(SIGINT);
  press_and_end(s, "k");
}

TEST(Pause, GivesTheTerminalBackWhileStopped) {
  Session s(Start{});
  reach_the_pause(s);
  s.type("\x1a");  // Ctrl-Z
  const std::optional<int> stopped = s.next_change();
  ASSERT_TRUE(stopped && WIFSTOPPED(*stopped)) << "not stopped";
  EXPECT_TRUE(same_settings(s.settings(), s.before())) << "terminal not given back when stopped";
  s.signal(SIGCONT);  // fg
  const std::optional<int> going_on = s.next_change();
  ASSERT_TRUE(going_on && WIFCONTINUED(*going_on));
  ASSERT_TRUE(s.wait_for_settings([](const termios& t) { return !canonical_with_echo(t); }))
      << "single keys again once continued";
  press_and_end(s, "k");
}

// A short run typed at the terminal with its output going to `file`.
void type_with_output_to(const std::string& file) {
  Session s(Start{true, {}, file});
  ASSERT_TRUE(s.wait_for("Podaj wspolczynnik uczenia: ")) << s.last_shown();
  s.type("0.5\n");
  ASSERT_TRUE(s.wait_for("Podaj wspolczynnik beta: ")) << s.last_shown();
  s.type("5\n");
  ASSERT_TRUE(s.wait_for("SIEC NAUCZONA -> KONIEC!")) << s.last_shown();
  ASSERT_TRUE(s.wait_for(kPrompt)) << s.last_shown();
  EXPECT_EQ(s.shown().find("epoka"), std::string::npos) << "the epochs go to the file only";
  s.type("k");
  const std::optional<int> status = s.next_change();
  ASSERT_TRUE(status) << "still waiting after the key; terminal shows: " << s.last_shown();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(same_settings(s.settings(), s.before())) << "terminal not given back";
}

// Typed at the terminal, written to a file: the questions, the end and the
// pause are shown where the person is, and the file holds the transcript.
TEST(Pause, ShowsTheQuestionsOnTheTerminalWhileOutputGoesToAFile) {
  const std::string file = "pause_output_" + std::to_string(getpid()) + ".txt";
  type_with_output_to(file);
  const std::string written = read_file(file);
  std::remove(file.c_str());
  EXPECT_EQ(written.rfind("UCZENIE SIECI TRZECH NEURONOW", 0), 0u) << written.substr(0, 200);
  EXPECT_NE(written.find("Podaj wspolczynnik uczenia: Podaj wspolczynnik beta: \n\nepoka: 1 \n"),
            std::string::npos);
  const std::string end = "\nY3: 0.004\n\n" + kPrompt + "\n";
  EXPECT_EQ(written.substr(written.size() - std::min(written.size(), end.size())), end);
}

TEST(Pause, WaitsWithoutAControllingTerminal) {
  Session s(Start{false, {}, ""});
  reach_the_pause(s);
  press_and_end(s, "k");
}

}  // namespace
