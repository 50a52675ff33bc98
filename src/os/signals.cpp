/*
 * Keeps what a signal handler and the ordinary code share: a fixed table of functions to run at
 * the end, and the flags of an orderly stop. All of it is in lock-free atomics, because a handler
 * may interrupt the program at any point and must not wait for a lock.
 */
#include "os/signals.h"

#include <array>
#include <atomic>

#include "os/signals_shared.h"

namespace xor_os {

namespace {

constexpr std::size_t kActions = 8;
std::array<std::atomic<SignalAction>, kActions> actions{};
std::atomic<int> asked_to_stop{0};
std::atomic<bool> stopping_in_order{false};
std::atomic<bool> stop_was_asked{false};
static_assert(std::atomic<SignalAction>::is_always_lock_free, "a signal handler reads these");
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler writes this");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler writes this");

}  // namespace

namespace signal_handling {

void run_ending_actions() {
  for (const std::atomic<SignalAction>& action : actions) {
    // Loaded once into a local, so a removal between the test and the call cannot lead to calling
    // null.
    if (const SignalAction act = action.load()) {
      act();
    }
  }
}

bool stops_in_order(int sig) {
  if (!stopping_in_order.load()) {
    return false;
  }
  int none = 0;
  (void)asked_to_stop.compare_exchange_strong(none, sig);
  stop_was_asked.store(true);
  return true;
}

}  // namespace signal_handling

bool add_ending_action(SignalAction action) {
  signal_handling::install_once();
  // Looks for the action first, so adding it twice in turn takes one slot; with eight others in
  // place the result is false.
  for (std::atomic<SignalAction>& slot : actions) {
    if (slot.load() == action) {
      return true;
    }
  }
  for (std::atomic<SignalAction>& slot : actions) {
    SignalAction empty = nullptr;
    if (slot.compare_exchange_strong(empty, action)) {
      return true;
    }
  }
  return false;
}

void remove_ending_action(SignalAction action) {
  for (std::atomic<SignalAction>& slot : actions) {
    SignalAction mine = action;
    (void)slot.compare_exchange_strong(mine, nullptr);
  }
}

void stop_in_order_on_signals() {
  signal_handling::install_once();
  stopping_in_order.store(true);
}

int stop_signal() { return asked_to_stop.load(); }

const std::atomic<bool>& stop_asked() { return stop_was_asked; }

}  // namespace xor_os
