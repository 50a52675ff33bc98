#include "atlas/refuser.h"

#include "atlas/request.h"
#include "atlas/responses.h"
#include "os/signals.h"
#include "os/sockets.h"
#include "os/thread.h"

namespace xor_atlas {

namespace {

// How long a refused client has to send its head, and then to close.
constexpr auto kMoment = std::chrono::seconds(1);

// Sends what fits at once (an answer of a few hundred bytes always does on
// a new connection), then says no more will come.
void answer_and_close_side(int fd, const std::string& answer) { xor_os::send_and_end(fd, answer); }

}  // namespace

Refuser::~Refuser() {
  stopping_.store(true);
  if (thread_.running()) {
    thread_.join();
  }
  for (const auto& [fd, head_read] : incoming_) {
    xor_os::close_socket(fd);
  }
}

bool Refuser::start() {
  try {
    thread_ = xor_os::start_thread([this] { run(); });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void Refuser::take(int fd, bool head_read) {
  if (!thread_.running()) {
    answer_and_close_side(fd, refusal(503));
    xor_os::close_socket(fd);
    return;
  }
  if (head_read) {
    answer_and_close_side(fd, refusal(503));
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  incoming_.emplace_back(fd, head_read);
}

// Moves `r` on as far as its client lets it; false once it may be closed.
bool Refuser::step(Refused& r) {
  if (xor_os::read_now(r.fd, r.answered ? nullptr : &r.head) == xor_os::Read::ended) {
    return false;  // the client closed its side, or went
  }
  const bool whole = r.head.find("\r\n\r\n") != std::string::npos;
  if (!r.answered && (whole || r.head.size() > kMaxHead || Clock::now() >= r.until)) {
    const bool health =
        whole && parse_head(r.head.substr(0, r.head.find("\r\n\r\n") + 4)).target == "/zdrowie";
    answer_and_close_side(
        r.fd, health ? response(200, "text/plain; charset=utf-8", "ok\n", false) : refusal(503));
    r.answered = true;
    r.head.clear();
    r.until = Clock::now() + kMoment;
    return true;
  }
  return Clock::now() < r.until;
}

void Refuser::run() {
  std::vector<Refused> refused;
  std::vector<int> polled;
  while (!stopping_.load()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& [fd, head_read] : incoming_) {
        if (refused.size() >= kMost) {
          if (!head_read) {
            answer_and_close_side(fd, refusal(503));
          }
          xor_os::close_socket(fd);
          continue;
        }
        refused.push_back({fd, Clock::now() + kMoment, {}, head_read});
      }
      incoming_.clear();
    }
    polled.clear();
    for (const Refused& r : refused) {
      polled.push_back(r.fd);
    }
    xor_os::wait_readable(polled, 25);
    for (std::size_t k = 0; k < refused.size();) {
      if (step(refused[k])) {
        ++k;
        continue;
      }
      xor_os::close_socket(refused[k].fd);
      refused[k] = std::move(refused.back());
      refused.pop_back();
    }
  }
  for (const Refused& r : refused) {
    xor_os::close_socket(r.fd);
  }
}

}  // namespace xor_atlas
