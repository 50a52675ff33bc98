#include "atlas/server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <thread>

#include "atlas/responses.h"
#include "os/signals.h"
#include "os/sockets.h"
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
  return xor_os::address_kind(address) == xor_os::AddressKind::any;
}

bool is_loopback_address(const std::string& address) {
  return xor_os::address_kind(address) == xor_os::AddressKind::loopback;
}

std::string browser_address(const std::string& address, int port) {
  std::string host = address;
  // A wildcard can be listened on but is no place to browse to, so the loopback of the same family
  // stands in for it.
  if (is_any_address(address)) {
    host = address.find(':') != std::string::npos ? "::1" : "127.0.0.1";
  }
  // An IPv6 host needs brackets in a URL, or its colons would run into the port's.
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
    xor_os::close_socket(listener_);
  }
}

bool Server::listen(const std::string& address, int port) {
  // Numeric addresses only: no name is looked up.
  if (xor_os::address_kind(address) == xor_os::AddressKind::not_numeric) {
    error_ = "adres nie jest adresem IPv4 ani IPv6";
    bad_address_ = true;
    return false;
  }
  const xor_os::Listening listening = xor_os::listen_on(address, port, kBacklog);
  if (listening.fd < 0) {
    error_ = "nie mozna sluchac na tym adresie i porcie: " + listening_reason(listening.error);
    return false;
  }
  listener_ = listening.fd;
  port_ = listening.port;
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

// Takes mutex_ itself, so it must not be called with the lock held. Resetting `since` makes the
// age count from this change.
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
    const xor_os::Accepted accepted = xor_os::accept_connection(listener_, kTickMs);
    if (accepted.no_more_fds) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));  // no busy loop
    }
    if (accepted.fd >= 0) {
      start_connection(accepted.fd);
    }
  }
  xor_os::close_socket(listener_);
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
    if (!xor_os::wait_writable(fd, kTickMs)) {
      if (slot != nullptr && !stalled) {
        set_stuck(*slot, stalled = true);
      }
      continue;
    }
    const long n = xor_os::send_some(fd, data.data() + sent, data.size() - sent, more);
    if (n < 0) {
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

bool Server::client_gone(int fd) const { return xor_os::peer_gone(fd); }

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
    if (!xor_os::wait_readable(fd, kTickMs)) {
      continue;
    }
    char chunk[4096];
    const long n = xor_os::receive_some(fd, chunk, sizeof chunk);
    if (n == 0) {
      continue;
    }
    if (n < 0) {
      return -1;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

// Both steps share the lock take_slot runs under, so a slot is either seen here as evicted or no
// longer ranks as reading; it cannot be evicted in between.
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
    xor_os::close_socket(fd);
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (slot.evicted.load()) {
    --evicting_;
  }
  slots_.remove_if([&slot](const Slot& s) { return &s == &slot; });
  ended_.notify_all();
}

}  // namespace xor_atlas
