// The atlas's HTTP server: a listening socket and a thread for each
// connection, at most Limits::connections at once. Each request's head is
// read within fixed bounds (request.h) and one deadline, and answered at
// once, or, for a tile still being trained, as soon as it is there; a client
// that closes its connection while it waits lets the tile go. When every
// slot is taken, the connection that has waited longest for a whole head
// gives its slot up, so clients that trickle bytes cannot lock others out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "atlas/engine.h"
#include "atlas/refuser.h"
#include "atlas/request.h"

namespace xor_atlas {

// A built-in file of the page.
struct Page {
  std::string name;  // as asked for, "index.html", "leaflet/leaflet.js"
  std::string type;  // its Content-Type
  std::string body;
};

struct Offer {
  std::vector<std::int64_t> limits;  // the limits the page offers
  std::int64_t first_limit;          // the one it starts with
};

struct Limits {
  int connections = 256;
  // From the first moment a request's head is awaited to its empty line.
  std::chrono::milliseconds head = std::chrono::seconds(10);
  // Bytes of the answers being built or sent, all connections together: a
  // request that would pass them waits for room (one bigger than all of it
  // waits to be alone).
  std::size_t answer_bytes = std::size_t{64} << 20;
  // Of them, what views may take together, so that clients that never read
  // the views they asked for leave room for tiles.
  std::size_t view_bytes = std::size_t{32} << 20;
};

// What to type in a browser for a server on `address`: for the address of
// every interface (0.0.0.0, ::) this machine's loopback one.
std::string browser_address(const std::string& address, int port);
bool is_any_address(const std::string& address);
// Whether it is one of this machine's loopback addresses: 127.0.0.0/8, ::1,
// or 127.x.y.z written as IPv6 (::ffff:127.0.0.1).
bool is_loopback_address(const std::string& address);

class Server {
 public:
  Server(Engine& engine, std::vector<Page> pages, Offer offer, const std::atomic<bool>& stop,
         const Limits& limits = {});
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  Server(Server&&) = delete;
  Server& operator=(Server&&) = delete;
  ~Server();

  // Binds the address (IPv4 or IPv6, numeric) and port (0: any free one).
  // False, with error() saying why, when it cannot.
  bool listen(const std::string& address, int port);
  int port() const { return port_; }
  // Serves until `stop` is set, then waits for every connection to end.
  void serve();

  const std::string& error() const { return error_; }
  // Where the server's lines for the user go (a thread that cannot be
  // made): each a sentence without its program's name.
  void tell_with(std::function<void(const std::string&)> tell) { tell_ = std::move(tell); }
  // Whether listen() failed on the address's form rather than on the system.
  bool bad_address() const { return bad_address_; }

 private:
  using Clock = std::chrono::steady_clock;
  // How often a waiting thread looks at its client and at `stop`.
  static constexpr int kTickMs = 25;
  struct Slot {
    Clock::time_point since;  // when it began to wait for a head
    bool reading = true;      // waiting for a head, so it may be evicted
    bool stuck = false;       // waiting for room or for its client to read; evicted after readers
    std::atomic<bool> evicted{false};
    bool refused = false;  // evicted with its request read: it gets its 503
  };

  bool take_slot();
  void start_connection(int fd);
  void connection(int fd, Slot& slot);
  int read_head(int fd, Slot& slot, std::string& buffer);
  bool begin_answer(Slot& slot);
  bool answer(int fd, Slot& slot, const Head& head, bool& keep_alive);
  bool send_all(int fd, const std::string& data, Slot* slot = nullptr, bool more = false);
  bool send_response(int fd, Slot& slot, const char* type, const std::string& body, bool keep_alive,
                     const char* cache = "no-store");
  void set_stuck(Slot& slot, bool stuck);
  // What an answer's room is counted against: the whole budget, and views
  // also against their share.
  struct Room {
    std::size_t bytes = 0;
    bool view = false;
  };
  // An answer ready to send: its status, type, body and Cache-Control.
  struct Built {
    int status = 200;
    const char* type = "";
    std::string own;
    const std::string* page = nullptr;  // a page's file, sent as it is
    const char* cache = "no-store";
    const std::string& body() const { return page != nullptr ? *page : own; }
  };
  bool take_room(int fd, Slot& slot, const Room& room);
  void resize_room(Room& room, std::size_t bytes);
  void give_room(const Room& room);
  Built build(int fd, const Route& r);
  bool client_gone(int fd) const;
  std::shared_ptr<const Cells> tile(int fd, const TileKey& key, bool sketch = false);
  std::shared_ptr<const PointAnswers> point(int fd, const PointKey& key);

  Engine& engine_;
  std::vector<Page> pages_;
  std::vector<std::string> page_names_;
  Offer offer_;
  const std::atomic<bool>& stop_;
  int listener_ = -1;
  int port_ = 0;
  std::string error_;
  bool bad_address_ = false;
  std::mutex mutex_;
  std::condition_variable ended_;
  Limits limits_;
  std::list<Slot> slots_;         // one a connection being served
  std::size_t evicting_ = 0;      // of them, those told to give their slot up
  std::size_t answer_bytes_ = 0;  // of Limits::answer_bytes, taken
  std::size_t view_bytes_ = 0;    // of them, by views
  std::condition_variable room_;
  Refuser refuser_;
  bool no_thread_told_ = false;  // since a connection's thread last started
  std::function<void(const std::string&)> tell_;
};

}  // namespace xor_atlas
