#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "os/sockets.h"

namespace xor_os {

void send_and_end(int fd, const std::string& data) {
  (void)::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  (void)::shutdown(fd, SHUT_WR);
}

Read read_now(int fd, std::string* into) {
  char chunk[4096];
  Read got = Read::none_yet;
  for (;;) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      return Read::ended;
    }
    if (n < 0) {
      return got;
    }
    if (into != nullptr) {
      into->append(chunk, static_cast<std::size_t>(n));
    }
    got = Read::got;
  }
}

void wait_readable(const std::vector<int>& fds, int ms) {
  std::vector<pollfd> polled;
  polled.reserve(fds.size());
  for (const int fd : fds) {
    polled.push_back({fd, POLLIN, 0});
  }
  (void)::poll(polled.data(), polled.size(), ms);
}

void close_socket(int fd) { (void)::close(fd); }

}  // namespace xor_os
