// Connections the server has no slot (or no thread) for, answered by one
// thread of their own so that none is reset: each request's head is read
// for a moment, /zdrowie answered "ok" so that the health page stays
// reachable however busy the server is, anything else 503 with
// Retry-After, and the connection closed only once its client has closed
// its side or a moment has passed, the way that sends no reset.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "os/thread.h"

namespace xor_atlas {

class Refuser {
 public:
  // At most this many connections are being refused at once; one more is
  // closed at once.
  static constexpr std::size_t kMost = 1024;

  Refuser() = default;
  Refuser(const Refuser&) = delete;
  Refuser& operator=(const Refuser&) = delete;
  Refuser(Refuser&&) = delete;
  Refuser& operator=(Refuser&&) = delete;
  ~Refuser();

  // Starts its thread; false when it cannot, and then take() refuses in
  // the caller's thread without reading.
  bool start();
  // Takes the connection `fd` (non-blocking) over, and closes it in time;
  // `head_read`: its request was read already, so its 503 goes at once.
  void take(int fd, bool head_read = false);

 private:
  using Clock = std::chrono::steady_clock;
  struct Refused {
    int fd = -1;
    Clock::time_point until;  // when it is closed however far it got
    std::string head;
    bool answered = false;
  };
  void run();
  static bool step(Refused& r);

  std::mutex mutex_;
  std::vector<std::pair<int, bool>> incoming_;
  std::atomic<bool> stopping_{false};
  xor_os::Thread thread_;
};

}  // namespace xor_atlas
