#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "os/sockets.h"

namespace xor_os {

AddressKind address_kind(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return v4.s_addr == htonl(INADDR_ANY)    ? AddressKind::any
           : (ntohl(v4.s_addr) >> 24) == 127 ? AddressKind::loopback
                                             : AddressKind::other;
  }
  if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) {
    return AddressKind::not_numeric;
  }
  if (IN6_IS_ADDR_UNSPECIFIED(&v6)) {
    return AddressKind::any;
  }
  return IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127)
             ? AddressKind::loopback
             : AddressKind::other;
}

Listening listen_on(const std::string& address, int port, int backlog) {
  sockaddr_storage where{};
  socklen_t length = 0;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
  if (inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    length = sizeof *v6;
  } else {
    return {-1, 0, EAFNOSUPPORT};
  }
  Listening l;
  l.fd = ::socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  const bool bound = l.fd >= 0 &&
                     ::setsockopt(l.fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                     ::bind(l.fd, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
                     ::listen(l.fd, backlog) == 0;
  if (!bound) {
    l.error = errno;
    if (l.fd >= 0) {
      (void)::close(l.fd);
    }
    l.fd = -1;
    return l;
  }
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  (void)::getsockname(l.fd, reinterpret_cast<sockaddr*>(&local), &size);
  l.port = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  return l;
}

Accepted accept_connection(int listener, int ms) {
  if (!wait_readable(listener, ms)) {
    return {};
  }
  Accepted a;
  a.fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (a.fd < 0) {
    a.no_more_fds = errno == EMFILE || errno == ENFILE;
    return a;
  }
  const int yes = 1;
  (void)::setsockopt(a.fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return a;
}

namespace {

bool wait_for(int fd, short events, int ms) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, ms) > 0;
}

}  // namespace

bool wait_writable(int fd, int ms) { return wait_for(fd, POLLOUT, ms); }

bool wait_readable(int fd, int ms) { return wait_for(fd, POLLIN, ms); }

void wait_readable(const std::vector<int>& fds, int ms) {
  std::vector<pollfd> polled;
  polled.reserve(fds.size());
  for (const int fd : fds) {
    polled.push_back({fd, POLLIN, 0});
  }
  (void)::poll(polled.data(), polled.size(), ms);
}

long send_some(int fd, const char* data, std::size_t size, bool more) {
  const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
  if (n < 0) {
    return errno == EINTR || errno == EAGAIN ? 0 : -1;
  }
  return static_cast<long>(n);
}

long receive_some(int fd, char* into, std::size_t size) {
  const ssize_t n = ::recv(fd, into, size, 0);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
    return 0;
  }
  return n <= 0 ? -1 : static_cast<long>(n);
}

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

bool peer_gone(int fd) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) <= 0) {
    return false;
  }
  if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
    return true;
  }
  char c = 0;
  return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void close_socket(int fd) { (void)::close(fd); }

}  // namespace xor_os
