// xor_atlas against clients that attack it, over loopback: clients that
// never read, a second server on the same store, damaged rows in the store,
// abandoned point requests, more clients than slots, and rough edges of
// the disk and of what arrives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "atlas_process.h"
#include "run_program.h"

namespace {

using atlas_process::Atlas;
using atlas_process::Clock;
using atlas_process::connect_to;
using atlas_process::status_of;
using atlas_process::store_path;

// A figure of /proc/PID/status in kB (VmHWM: the peak of resident memory).
std::uint64_t status_kb(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      return std::stoull(line.substr(name.size() + 1));
    }
  }
  return 0;
}

void send_text(int fd, const std::string& text) {
  ASSERT_EQ(send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// 40 clients with a 4 KiB receive buffer ask a view whose SVG is 10 MB and
// never read it: a tile asked meanwhile is answered, memory stays near the
// answers' budget, and SIGTERM ends the server within a second.
TEST(AtlasAttack, ClientsThatNeverReadHoldNeitherTilesNorTheEnd) {
  Atlas atlas(store_path(), "100");
  const std::string view = "/widok/100/0/0/0/256/256.svg";
  ASSERT_EQ(status_of(atlas.get(view)), 200);  // its tile computed and stored first
  const std::uint64_t before = status_kb(atlas.pid(), "VmHWM");
  std::vector<int> idle;
  for (int k = 0; k < 40; ++k) {
    idle.push_back(connect_to(atlas.port(), 4096));
    ASSERT_GE(idle.back(), 0);
    send_text(idle.back(), "GET " + view + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the views built and stalled
  const auto asked = Clock::now();
  const std::string tile = atlas.get("/kafelki/100/1/0/0.csv");
  EXPECT_EQ(status_of(tile), 200) << tile.substr(0, 200);
  EXPECT_LT(Clock::now() - asked, std::chrono::duration<double>(5 * time_factor()));
  const std::uint64_t peak = status_kb(atlas.pid(), "VmHWM");
  std::printf("peak memory %llu kB (%llu kB before the 40 clients)\n",
              static_cast<unsigned long long>(peak), static_cast<unsigned long long>(before));
  // The answers' budget is 64 MiB; 40 views held would be 400 MB.
  EXPECT_LT(peak, before + 100 * 1024);
  EXPECT_EQ(atlas.end(SIGTERM, 1.0 * time_factor()), 0);
  for (const int fd : idle) {
    close(fd);
  }
}

}  // namespace
