#include "atlas/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <thread>

#include "atlas/responses.h"
#include "os/signals.h"
#include "os/thread.h"

namespace xor_atlas {

namespace {

// How long a write may stall before the connection is closed.
constexpr auto kIdle = std::chrono::seconds(10);
// Connections the system keeps waiting to be accepted: more than the slots,
// so that a burst of clients is answered (a 503 at worst) rather than left
// to send their SYN again a second later.
constexpr int kBacklog = 1024;

// Why an address and port cannot be listened on, in the program's words.
std::string listening_reason(int error) {
  switch (error) {
    case EADDRINUSE:
      return "port jest juz zajety (inny program albo drugi xor_atlas)";
    case EADDRNOTAVAIL:
      return "ten komputer nie ma takiego adresu";
    case EACCES:
    case EPERM:
      return "brak uprawnien (porty ponizej 1024 wymagaja uprawnien administratora)";
    case EAFNOSUPPORT:
      return "system nie obsluguje tego rodzaju adresow";
    default:
      return "blad systemu numer " + std::to_string(error);
  }
}

}  // namespace

bool is_any_address(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  return (inet_pton(AF_INET, address.c_str(), &v4) == 1 && v4.s_addr == htonl(INADDR_ANY)) ||
         (inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6));
}

bool is_loopback_address(const std::string& address) {
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  return inet_pton(AF_INET6, address.c_str(), &v6) == 1 &&
         (IN6_IS_ADDR_LOOPBACK(&v6) || (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127));
}

std::string browser_address(const std::string& address, int port) {
  std::string host = address;
  if (is_any_address(address)) {
    host = address.find(':') != std::string::npos ? "::1" : "127.0.0.1";
  }
  if (host.find(':') != std::string::npos) {
    host = "[" + host + "]";
  }
  return "http://" + host + ":" + std::to_string(port) + "/";
}

Server::Server(Engine& engine, std::vector<Page> pages, Offer offer, const std::atomic<bool>& stop,
               const Limits& limits)
    : engine_(engine),
      pages_(std::move(pages)),
      offer_(std::move(offer)),
      stop_(stop),
      limits_(limits) {
  std::transform(pages_.begin(), pages_.end(), std::back_inserter(page_names_),
                 [](const Page& p) { return p.name; });
}

Server::~Server() {
  if (listener_ >= 0) {
    (void)::close(listener_);
  }
}

bool Server::listen(const std::string& address, int port) {
  // Numeric addresses only: no name is looked up.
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
    error_ = "adres nie jest adresem IPv4 ani IPv6";
    bad_address_ = true;
    return false;
  }
  listener_ = socket(where.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  const bool bound = listener_ >= 0 &&
                     setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                     bind(listener_, reinterpret_cast<sockaddr*>(&where), length) == 0 &&
                     ::listen(listener_, kBacklog) == 0;
  if (!bound) {
    error_ = "nie mozna sluchac na tym adresie i porcie: " + listening_reason(errno);
    return false;
  }
  sockaddr_storage local{};
  socklen_t size = sizeof local;
  (void)getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &size);
  port_ = local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port);
  return true;
}

// With the lock held: whether a new connection may have a slot, making one
// free when clients still sending their heads, or else clients kept waiting
// for room or not reading their answers, hold them.
bool Server::take_slot() {
  if (slots_.size() - evicting_ < static_cast<std::size_t>(limits_.connections)) {
    return true;
  }
  // A connection just accepted or just answered is given a moment to send
  // its head before it counts as one that trickles it.
  const auto grace = std::min<Clock::duration>(limits_.head / 10, std::chrono::seconds(1));
  const auto now = Clock::now();
  const auto rank = [&](const Slot& s) {
    return s.reading ? (now - s.since >= grace ? 0 : 2) : s.stuck ? 1 : 2;
  };
  Slot* oldest = nullptr;
  for (Slot& s : slots_) {
    if (rank(s) == 2 || s.evicted.load()) {
      continue;
    }
    if (oldest == nullptr || rank(s) < rank(*oldest) ||
        (rank(s) == rank(*oldest) && s.since < oldest->since)) {
      oldest = &s;
    }
  }
  if (oldest == nullptr) {
    return false;
  }
  oldest->evicted.store(true);
  ++evicting_;
  return true;
}

void Server::set_stuck(Slot& slot, bool stuck) {
  const std::lock_guard<std::mutex> lock(mutex_);
  slot.stuck = stuck;
  slot.since = Clock::now();
}

// Waits until the answers being built and sent leave room for `room` more
// (or none are), then takes it; false when the client went, its slot was
// taken or the server stops.
bool Server::take_room(int fd, Slot& slot, const Room& room) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto fits = [this, &room] {
    return (answer_bytes_ == 0 || answer_bytes_ + room.bytes <= limits_.answer_bytes) &&
           (!room.view || view_bytes_ == 0 || view_bytes_ + room.bytes <= limits_.view_bytes);
  };
  while (!fits()) {
    if (!slot.stuck) {
      slot.stuck = true;
      slot.since = Clock::now();
    }
    (void)room_.wait_for(lock, std::chrono::milliseconds(kTickMs));
    if (stop_.load() || slot.evicted.load() || client_gone(fd)) {
      slot.stuck = false;
      slot.refused = slot.evicted.load();
      return false;
    }
  }
  slot.stuck = false;
  answer_bytes_ += room.bytes;
  view_bytes_ += room.view ? room.bytes : 0;
  return true;
}

// Counts the answer, once built, at its real size instead of what was
// taken for it while it was built.
void Server::resize_room(Room& room, std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answer_bytes_ = answer_bytes_ - room.bytes + bytes;
  if (room.view) {
    view_bytes_ = view_bytes_ - room.bytes + bytes;
  }
  room.bytes = bytes;
  room_.notify_all();
}

void Server::give_room(const Room& room) {
  const std::lock_guard<std::mutex> lock(mutex_);
  answer_bytes_ -= room.bytes;
  view_bytes_ -= room.view ? room.bytes : 0;
  room_.notify_all();
}

void Server::serve() {
  (void)refuser_.start();  // without it, refusals are sent from here
  while (!stop_.load()) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, kTickMs) <= 0) {
      continue;
    }
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));  // no busy loop
      }
      continue;
    }
    const int yes = 1;
    (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    start_connection(fd);
  }
  (void)::close(listener_);
  listener_ = -1;
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return slots_.empty(); });
}

// A slot and a thread for the connection `fd`; without them, a 503 that
// sends no reset, and a line when no thread could be made.
void Server::start_connection(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!take_slot()) {
    lock.unlock();
    refuser_.take(fd);
    return;
  }
  Slot& slot = slots_.emplace_back();
  slot.since = Clock::now();
  lock.unlock();
  try {
    xor_os::start_thread([this, fd, &slot] { connection(fd, slot); }).detach();
    no_thread_told_ = false;
  } catch (const std::exception&) {
    lock.lock();
    slots_.pop_back();  // only this thread adds, so the last is this one
    lock.unlock();
    refuser_.take(fd);
    if (!no_thread_told_ && tell_) {
      tell_(
          "nie mozna uruchomic watku dla nowego polaczenia (system nie daje wiecej watkow "
          "albo pamieci): odpowiadam 503, dopoki watki znow nie ruszaja");
    }
    no_thread_told_ = true;
  }
}

// Sends `data` whole; false when the client stops taking bytes for kIdle,
// goes, or has its slot taken while it does not read. The sockets never
// block: a client that does not read holds its thread at most kIdle, and
// never past a stop. `more`: the rest of the answer follows at once.
bool Server::send_all(int fd, const std::string& data, Slot* slot, bool more) {
  std::size_t sent = 0;
  auto last = std::chrono::steady_clock::now();
  bool stalled = false;
  while (sent < data.size()) {
    if (stop_.load() || std::chrono::steady_clock::now() - last > kIdle ||
        (slot != nullptr && slot->evicted.load())) {
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, kTickMs) <= 0) {
      if (slot != nullptr && !stalled) {
        set_stuck(*slot, stalled = true);
      }
      continue;
    }
    const ssize_t n =
        ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    if (n < 0 && errno != EINTR && errno != EAGAIN) {
      break;
    }
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      last = std::chrono::steady_clock::now();
    }
  }
  if (stalled) {
    set_stuck(*slot, false);
  }
  return sent == data.size();
}

bool Server::send_response(int fd, Slot& slot, const char* type, const std::string& body,
                           bool keep_alive, const char* cache) {
  return send_all(fd, response_head(200, type, body.size(), keep_alive, cache), &slot, true) &&
         send_all(fd, body, &slot);
}

bool Server::client_gone(int fd) const {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  if (poll(&p, 1, 0) <= 0) {
    return false;
  }
  if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
    return true;
  }
  char c = 0;
  return recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Reads until `buffer` holds a whole head: 0 then; otherwise the status to
// refuse with, or -1 to close without a word (the client went, or sent
// nothing before its time ran out or its slot was taken).
int Server::read_head(int fd, Slot& slot, std::string& buffer) {
  const auto deadline = Clock::now() + limits_.head;
  for (;;) {
    if (buffer.find("\r\n\r\n") != std::string::npos) {
      return 0;
    }
    if (const int early = refusal_before_end(buffer); early != 0) {
      return early;
    }
    if (buffer.size() > kMaxHead) {
      return 431;
    }
    if (stop_.load()) {
      return -1;
    }
    if (slot.evicted.load() || Clock::now() >= deadline) {
      return buffer.empty() ? -1 : 408;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kTickMs) <= 0) {
      continue;
    }
    char chunk[4096];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      continue;
    }
    if (n <= 0) {
      return -1;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

bool Server::begin_answer(Slot& slot) {
  const std::lock_guard<std::mutex> lock(mutex_);
  slot.reading = false;
  return !slot.evicted.load();
}

void Server::connection(int fd, Slot& slot) {
  std::string buffer;
  bool keep_alive = true;
  while (keep_alive) {
    const int status = read_head(fd, slot, buffer);
    if (status != 0) {
      if (status > 0) {
        (void)send_all(fd, refusal(status));
      }
      break;
    }
    if (!begin_answer(slot)) {
      break;
    }
    const std::size_t end = buffer.find("\r\n\r\n");
    const Head head = parse_head(std::string_view(buffer).substr(0, end + 4));
    buffer.erase(0, end + 4);
    keep_alive = head.keep_alive;
    if (!answer(fd, slot, head, keep_alive)) {
      break;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    slot.reading = true;
    slot.since = Clock::now();
  }
  if (slot.refused) {
    refuser_.take(fd, true);
  } else {
    (void)::close(fd);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (slot.evicted.load()) {
    --evicting_;
  }
  slots_.remove_if([&slot](const Slot& s) { return &s == &slot; });
  ended_.notify_all();
}

}  // namespace xor_atlas
