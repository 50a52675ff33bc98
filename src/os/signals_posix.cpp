#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

#include "os/signals.h"
#include "os/signals_shared.h"

namespace xor_os {

namespace {

// Every signal whose default is to end the program, but KILL, which cannot
// be caught, and XFSZ, which start_program() ignores. Those from outside (a user, a terminal, a
// timer) may land in any thread; the others are the program's own doing (a fault, a write to a
// closed pipe) and are handled in the thread that caused them.
struct EndingSignal {
  int number;
  bool from_outside;
};

std::vector<EndingSignal> list_ending_signals() {
  std::vector<EndingSignal> signals = {
      {SIGHUP, true},   {SIGINT, true},   {SIGQUIT, true},  {SIGUSR1, true},   {SIGUSR2, true},
      {SIGALRM, true},  {SIGTERM, true},  {SIGXCPU, true},  {SIGVTALRM, true}, {SIGPROF, true},
      {SIGILL, false},  {SIGTRAP, false}, {SIGABRT, false}, {SIGBUS, false},   {SIGFPE, false},
      {SIGSEGV, false}, {SIGSYS, false},  {SIGPIPE, false}};
#ifdef SIGSTKFLT
  signals.push_back({SIGSTKFLT, true});
#endif
#ifdef SIGPOLL
  signals.push_back({SIGPOLL, true});
#endif
#ifdef SIGPWR
  signals.push_back({SIGPWR, true});
#endif
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    signals.push_back({sig, true});
  }
#endif
  return signals;
}

const std::vector<EndingSignal>& ending_signals() {
  static const std::vector<EndingSignal> signals = list_ending_signals();
  return signals;
}

// The signals that stop a program at the terminal.
constexpr std::array<int, 3> kTerminalStops = {SIGTSTP, SIGTTIN, SIGTTOU};

struct SignalSets {
  sigset_t from_outside{};
  sigset_t handled{};  // every ending or stopping signal: none interrupts another's handler
};

SignalSets make_sets() {
  SignalSets made;
  sigemptyset(&made.from_outside);
  sigemptyset(&made.handled);
  for (const EndingSignal& s : ending_signals()) {
    if (s.from_outside) {
      sigaddset(&made.from_outside, s.number);
    }
    sigaddset(&made.handled, s.number);
  }
  for (const int sig : kTerminalStops) {
    sigaddset(&made.handled, sig);
  }
  sigaddset(&made.handled, SIGCONT);
  return made;
}

const SignalSets& sets() {
  static const SignalSets made = make_sets();
  return made;
}

std::atomic<SignalAction> before_terminal_stop{nullptr};
std::atomic<SignalAction> after_continuing{nullptr};
pthread_t handling_thread;

bool asks_to_stop(int sig) { return sig == SIGINT || sig == SIGTERM || sig == SIGHUP; }

void set_default(int sig, struct sigaction* previous) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  (void)sigaction(sig, &default_action, previous);
}

extern "C" void on_ending_signal_received(int sig) {
  const int saved = errno;
  if (sigismember(&sets().from_outside, sig) == 1 &&
      pthread_equal(pthread_self(), handling_thread) == 0) {
    // A thread that does not block it (one the MPI library started): the
    // handling thread takes it, once it lets it through.
    (void)pthread_kill(handling_thread, sig);
  } else if (!(asks_to_stop(sig) && signal_handling::stops_in_order(sig))) {
    signal_handling::run_ending_actions();
    set_default(sig, nullptr);
    (void)raise(sig);  // delivered, now by default, as soon as this returns
  }
  errno = saved;
}

void handle(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = sets().handled;
  action.sa_flags = SA_RESTART;
  (void)sigaction(sig, &action, previous);
}

bool is_default(int sig) {
  struct sigaction current {};
  return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
         (current.sa_flags & SA_SIGINFO) == 0;
}

}  // namespace

void signal_handling::install_once() {
  static const bool installed = [] {
    handling_thread = pthread_self();
    for (const EndingSignal& s : ending_signals()) {
      if (is_default(s.number)) {
        handle(s.number, on_ending_signal_received, nullptr);
      }
    }
    return true;
  }();
  (void)installed;
}

namespace {

// Stopped (Ctrl-Z) with the terminal as it was; handled again once continued.
extern "C" void on_terminal_stop_received(int sig) {
  const int saved = errno;
  if (const SignalAction before = before_terminal_stop.load()) {
    before();
  }
  struct sigaction mine {};
  set_default(sig, &mine);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)kill(getpid(), sig);
  (void)pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
  (void)sigaction(sig, &mine, nullptr);
  // An orphaned process group is not stopped at all; the work goes on.
  if (const SignalAction after = after_continuing.load()) {
    after();
  }
  errno = saved;
}

extern "C" void on_continue_received(int /*sig*/) {
  const int saved = errno;
  if (const SignalAction after = after_continuing.load()) {
    after();
  }
  errno = saved;
}

// What the terminal stops and SIGCONT did before on_terminal_stop().
struct Replaced {
  std::vector<int> signals;
  std::vector<struct sigaction> previous;
};
Replaced replaced;

thread_local int held_depth = 0;
thread_local sigset_t mask_before_held;

}  // namespace

int end_by_signal(int sig) {
  set_default(sig, nullptr);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, sig);
  (void)pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  (void)raise(sig);
  return 128 + sig;
}

SignalsHeld::SignalsHeld() {
  if (held_depth++ == 0) {
    (void)pthread_sigmask(SIG_BLOCK, &sets().from_outside, &mask_before_held);
  }
}

SignalsHeld::~SignalsHeld() {
  if (--held_depth == 0) {
    (void)pthread_sigmask(SIG_SETMASK, &mask_before_held, nullptr);
  }
}

void block_signals_in_this_thread() {
  (void)pthread_sigmask(SIG_BLOCK, &sets().from_outside, nullptr);
}

void on_terminal_stop(SignalAction before_stop, SignalAction after_continue) {
  const SignalsHeld held;
  for (std::size_t k = 0; k < replaced.signals.size(); ++k) {
    (void)sigaction(replaced.signals[k], &replaced.previous[k], nullptr);
  }
  replaced.signals.clear();
  replaced.previous.clear();
  before_terminal_stop.store(before_stop);
  after_continuing.store(after_continue);
  if (before_stop == nullptr && after_continue == nullptr) {
    return;
  }
  auto replace = [](int sig, void (*handler)(int)) {
    struct sigaction previous {};
    handle(sig, handler, &previous);
    replaced.signals.push_back(sig);
    replaced.previous.push_back(previous);
  };
  for (const int sig : kTerminalStops) {
    // A stop the program was started with ignored stays ignored.
    if (is_default(sig)) {
      replace(sig, on_terminal_stop_received);
    }
  }
  replace(SIGCONT, on_continue_received);
}

}  // namespace xor_os
