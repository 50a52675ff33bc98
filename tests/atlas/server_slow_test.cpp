// The atlas's server against clients that trickle their heads in, in this
// process with small limits: each head has one deadline however often bytes
// come, and the page stays reachable while slow clients hold every slot.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "atlas/engine.h"
#include "atlas/server.h"
#include "atlas/store.h"
#include "plan/arithmetic.h"
#include "run_program.h"

namespace {

int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const timeval most{5, 0};  // no read in this test waits longer
  (void)setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

std::string get(int port, const std::string& path) {
  const int fd = connect_to(port);
  const std::string request = "GET " + path + " HTTP/1.1\r\nConnection: close\r\n\r\n";
  std::string answer;
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request.size())) {
    char chunk[4096];
    ssize_t n = 0;
    while ((n = recv(fd, chunk, sizeof chunk, 0)) > 0) {
      answer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  return answer.substr(0, answer.find("\r\n"));
}

// A client sending one byte of a head that never ends at each call of
// trickle(); what the server answered once it closed.
struct Slow {
  int fd = -1;
  std::size_t sent = 0;
  bool ended = false;
  std::string answer;

  void trickle() {
    if (ended) {
      return;
    }
    const std::string head = "GET / HTTP/1.1\r\nX-Slow: ";
    const char c = sent < head.size() ? head[sent] : 'a';
    if (send(fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
      ++sent;
    }
    char chunk[512];
    ssize_t n = 0;
    while ((n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT)) > 0) {
      answer.append(chunk, static_cast<std::size_t>(n));
    }
    ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }
};

class SlowClients : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string folder = run_program_detail::run_files() + ".slow";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(store_.open(folder + "/kafelki.sqlite", xor_grid::arithmetic_fingerprint(),
                            std::uint64_t{1} << 26))
        << store_.error();
    ASSERT_TRUE(server_.listen("127.0.0.1", 0)) << server_.error();
    serving_ = std::thread([this] { server_.serve(); });
  }
  void TearDown() override {
    stop_.store(true);
    if (serving_.joinable()) {
      serving_.join();
    }
    engine_.stop();
  }

  static constexpr int kSlots = 8;
  static constexpr auto kDeadline = std::chrono::milliseconds(600);
  std::atomic<bool> stop_{false};
  xor_atlas::Store store_;
  xor_atlas::Engine engine_{store_, 1};
  xor_atlas::Server server_{engine_,
                            {{"index.html", "text/html; charset=utf-8", "<p>atlas</p>\n"}},
                            {{100}, 100},
                            stop_,
                            {kSlots, kDeadline}};
  std::thread serving_;
};

TEST_F(SlowClients, GetTheirHeadsDeadlineAndLockNobodyOut) {
  // More slow clients than slots, a byte from each every 50 ms; the page and
  // the health check asked for while they hold every slot.
  std::vector<Slow> slow(kSlots + 4);
  for (Slow& s : slow) {
    s.fd = connect_to(server_.port());
  }
  const auto start = std::chrono::steady_clock::now();
  const auto most = std::chrono::duration<double>(3 * time_factor());
  bool all_ended = false;
  for (int step = 0; !all_ended && std::chrono::steady_clock::now() - start < most; ++step) {
    all_ended = true;
    for (Slow& s : slow) {
      s.trickle();
      all_ended = all_ended && s.ended;
    }
    if (step == 4) {
      EXPECT_EQ(get(server_.port(), "/zdrowie"), "HTTP/1.1 200 OK");
      EXPECT_EQ(get(server_.port(), "/"), "HTTP/1.1 200 OK");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Every one was ended by the server, well before the bytes stopped: each
  // that had a slot and sent part of a head with a 408 (one whose slot was
  // taken before the server read a byte is closed without a word), each
  // that came while every slot was new with a 503 that says when to retry.
  EXPECT_TRUE(all_ended);
  int timed_out = 0;
  for (const Slow& s : slow) {
    const bool busy = s.answer.rfind("HTTP/1.1 503 Service Unavailable\r\n", 0) == 0 &&
                      s.answer.find("\r\nRetry-After: 1\r\n") != std::string::npos;
    EXPECT_TRUE(s.answer.empty() || busy ||
                s.answer.rfind("HTTP/1.1 408 Request Timeout\r\n", 0) == 0)
        << s.answer;
    timed_out += s.answer.rfind("HTTP/1.1 408 ", 0) == 0 ? 1 : 0;
    close(s.fd);
  }
  EXPECT_GE(timed_out, kSlots);
  EXPECT_EQ(get(server_.port(), "/zdrowie"), "HTTP/1.1 200 OK");
}

TEST(BrowserAddress, IsOneToTypeEvenForEveryInterface) {
  struct Case {
    const char* listening;
    const char* open;
  };
  for (const Case& c :
       {Case{"127.0.0.1", "http://127.0.0.1:8765/"}, Case{"0.0.0.0", "http://127.0.0.1:8765/"},
        Case{"::", "http://[::1]:8765/"}, Case{"::0", "http://[::1]:8765/"},
        Case{"::1", "http://[::1]:8765/"}, Case{"192.168.1.5", "http://192.168.1.5:8765/"}}) {
    EXPECT_EQ(xor_atlas::browser_address(c.listening, 8765), c.open) << c.listening;
  }
}

TEST(LoopbackAddress, IsThisMachineOnlyInEveryForm) {
  struct Case {
    const char* address;
    bool loopback;
  };
  for (const Case& c : {Case{"127.0.0.1", true}, Case{"127.255.0.9", true}, Case{"::1", true},
                        Case{"::ffff:127.0.0.1", true}, Case{"0:0:0:0:0:0:0:1", true},
                        Case{"128.0.0.1", false}, Case{"::ffff:192.168.1.5", false},
                        Case{"0.0.0.0", false}, Case{"::", false}, Case{"fe80::1", false}}) {
    EXPECT_EQ(xor_atlas::is_loopback_address(c.address), c.loopback) << c.address;
  }
}

}  // namespace
