#include <windows.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "os/signals.h"
#include "os/signals_shared.h"

namespace xor_os {

namespace {

// The C runtime's signals that end a program: Ctrl-C, termination, and
// Ctrl-Break. Ctrl-C and Ctrl-Break come on a thread of their own.
constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGBREAK};

// Threads inside a SignalsHeld: the handler, on a thread of its own, waits
// for them instead of being held back.
std::atomic<int> holding{0};
thread_local int held_depth = 0;

extern "C" void on_ending_signal_received(int sig) {
  const int saved = errno;
  if (signal_handling::stops_in_order(sig)) {
    (void)std::signal(sig, on_ending_signal_received);  // the runtime has set the default
    errno = saved;
    return;
  }
  while (held_depth == 0 && holding.load() > 0) {
    Sleep(1);
  }
  signal_handling::run_ending_actions();
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
  // cppcheck-suppress unreachableCode ; raise() returns when the signal is held or ignored
  errno = saved;
}

}  // namespace

void signal_handling::install_once() {
  static const bool installed = [] {
    for (const int sig : kEndingSignals) {
      // Only over the default: an ignored signal stays ignored.
      const auto previous = std::signal(sig, on_ending_signal_received);
      if (previous != SIG_DFL && previous != SIG_ERR) {
        (void)std::signal(sig, previous);
      }
    }
    return true;
  }();
  (void)installed;
}

int end_by_signal(int sig) {
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
  return 128 + sig;
}

SignalsHeld::SignalsHeld() {
  if (held_depth++ == 0) {
    holding.fetch_add(1);
  }
}

SignalsHeld::~SignalsHeld() {
  if (--held_depth == 0) {
    holding.fetch_sub(1);
  }
}

// The runtime's signals do not land in the program's threads.
void block_signals_in_this_thread() {}

// A console has no terminal stops.
void on_terminal_stop(SignalAction /*before_stop*/, SignalAction /*after_continue*/) {}

}  // namespace xor_os
