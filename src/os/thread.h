// The programs' threads. Each starts with the ending signals blocked from
// its first instruction, so that their handler runs on the main thread
// alone; every thread the programs start is one of these.
#pragma once

#include <thread>
#include <utility>

#include "os/signals.h"

namespace xor_os {

class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  Thread(Thread&&) noexcept = default;
  Thread& operator=(Thread&& other) noexcept {
    join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  // A thread still running is waited for, unless it was let go by detach():
  // that one runs on, and must end by itself before what it uses.
  ~Thread() { join(); }

  bool running() const { return thread_.joinable(); }
  // Waits for the thread to end; nothing when it was never started, or
  // was joined or let go already.
  void join() {
    if (thread_.joinable()) {
      thread_.join();
    }
  }
  // Lets the thread run on its own: it must end by itself before anything
  // it uses does.
  void detach() { thread_.detach(); }

  // Starts `function(arguments...)`; throws std::system_error when the
  // system gives no thread (std::bad_alloc when its state cannot be made).
  template <class Function, class... Arguments>
  static Thread start(Function&& function, Arguments&&... arguments) {
    const SignalsHeld held;  // a new thread starts with its creator's mask
    Thread t;
    t.thread_ =
        std::thread(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
    return t;
  }

 private:
  std::thread thread_;
};

// Starts a thread of the programs (see Thread).
template <class Function, class... Arguments>
Thread start_thread(Function&& function, Arguments&&... arguments) {
  return Thread::start(std::forward<Function>(function), std::forward<Arguments>(arguments)...);
}

}  // namespace xor_os
