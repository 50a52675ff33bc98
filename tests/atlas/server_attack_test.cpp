// xor_atlas against clients that attack it, over loopback: clients that
// never read, a second server on the same store, damaged rows in the store,
// abandoned point requests, more clients than slots, and rough edges of
// the disk and of what arrives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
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

// The server's counts of tiles and points, without those of cells and time
// that follow them.
std::string tile_counts(const Atlas& atlas) {
  const std::string counts = atlas.body("/liczniki.json");
  return counts.substr(0, counts.find(",\"komorki\""));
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
  // The answers' budget is 64 MiB; 40 views held would be 400 MB. A
  // sanitizer's own memory grows with the program's, so only a plain build
  // is held to it.
  if (time_factor() == 1) {
    EXPECT_LT(peak, before + std::uint64_t{100} * 1024);
  }
  EXPECT_EQ(atlas.end(SIGTERM, 1.0 * time_factor()), 0);
  for (const int fd : idle) {
    close(fd);
  }
}

// The CSV of tiles (100, 3, x, 2) for x from 0 to `count` - 1, as `atlas`
// answers them.
std::vector<std::string> row_of_tiles(const Atlas& atlas, int count) {
  std::vector<std::string> csv;
  for (int x = 0; x < count; ++x) {
    csv.push_back(atlas.body("/kafelki/100/3/" + std::to_string(x) + "/2.csv"));
    EXPECT_NE(csv.back(), "") << x;
  }
  return csv;
}

// A second server on the store of one running is refused, whatever name
// it is given (a hard link in another folder too) and with the note beside
// the store removed, saying which process holds it; the first goes on with
// its tiles, and once it ends the store is free again.
TEST(AtlasAttack, OneServerPerStore) {
  const std::string path = store_path();
  const std::string folder = std::filesystem::path(path).parent_path().string();
  std::optional<Atlas> first(std::in_place, path);
  const std::vector<std::string> kept = row_of_tiles(*first, 1);
  const std::string other = folder + ".links";
  std::filesystem::remove_all(other);
  std::filesystem::create_directories(other);
  std::filesystem::create_hard_link(path, other + "/twardy.sqlite");
  struct Case {
    std::string name;
    bool note_removed;  // the note PATH.lock taken away first
  };
  const std::vector<Case> cases = {
      {path, false},
      {folder + "/../" + std::filesystem::path(folder).filename().string() + "/kafelki.sqlite",
       false},
      {other + "/twardy.sqlite", false},
      {path, true},
  };
  for (const Case& c : cases) {
    if (c.note_removed) {
      ASSERT_TRUE(std::filesystem::remove(path + ".lock"));
    }
    const Result r = run_shell("", "\"$ATLAS\" --port 0 --pamiec \"$P\" > \"$OUT\" 2> \"$ERR\"",
                               "ATLAS='" XOR_ATLAS_PATH "' P='" + c.name + "'");
    expect_refusal(r, BadCall{"", 1, "uzywa jej inny xor_atlas (proces numer "});
    EXPECT_NE(r.err.find("numer " + std::to_string(first->pid()) + ","), std::string::npos)
        << c.name << ": " << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(path + ".lock"));  // a refused one writes none
  EXPECT_EQ(row_of_tiles(*first, 1), kept);
  EXPECT_EQ(tile_counts(*first),
            "{\"policzone\":1,\"porzucone\":0,\"liczy\":false,\"punkty\":0,\"punkty_porzucone\":0");
  // A note put in the place of its own is someone else's: the first leaves it.
  std::ofstream(path + ".lock") << "1\n";
  EXPECT_EQ(first->end(SIGTERM, 2 * time_factor()), 0);
  first.reset();
  EXPECT_EQ(read_file(path + ".lock"), "1\n");
  const Atlas second(path);
  EXPECT_EQ(row_of_tiles(second, 1), kept);
  EXPECT_EQ(tile_counts(second),
            "{\"policzone\":0,\"porzucone\":0,\"liczy\":false,\"punkty\":0,\"punkty_porzucone\":0");
}

// Bits flipped in the stored rows (24 of them, in cells and in a row's
// check): no damaged tile is served; each is dropped, computed anew and
// counted on standard error.
TEST(AtlasAttack, DamagedRowsAreDroppedAndComputedAgain) {
  const std::string path = store_path();
  std::vector<std::string> fresh;
  {
    Atlas atlas(path);
    fresh = row_of_tiles(atlas, 4);
    EXPECT_EQ(atlas.end(SIGTERM, 2 * time_factor()), 0);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  struct Flip {
    int x;           // the tile's column
    std::size_t at;  // byte of its row
    int bit;
  };
  std::vector<Flip> flips;
  for (int k = 0; k < 8; ++k) {
    flips.push_back({0, 4 * (1000 + 997 * static_cast<std::size_t>(k)) + 1, k});  // epochs
    flips.push_back({1, 4 * (3000 + 5 * static_cast<std::size_t>(k)), 0});  // a state's low bit
  }
  for (int k = 0; k < 8; ++k) {
    flips.push_back(
        {2, std::size_t{4} * 65536 + static_cast<std::size_t>(k), 7 - k});  // the row's check
  }
  for (const Flip& f : flips) {
    const std::string where =
        " FROM tiles WHERE limit_epochs=100 AND zoom=3 AND y=2 AND x=" + std::to_string(f.x);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT cells" + where).c_str(), -1, &read, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
    std::string blob(static_cast<const char*>(sqlite3_column_blob(read, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(read, 0)));
    sqlite3_finalize(read);
    ASSERT_LT(f.at, blob.size());
    blob[f.at] = static_cast<char>(blob[f.at] ^ (1 << f.bit));
    sqlite3_stmt* write = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("UPDATE tiles SET cells=?" + where.substr(11)).c_str(), -1,
                                 &write, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(write, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(write), SQLITE_DONE);
    sqlite3_finalize(write);
  }
  sqlite3_close(db);
  const std::string err = path + ".err";
  {
    const Atlas atlas(path, "100", {}, err);
    EXPECT_EQ(row_of_tiles(atlas, 4), fresh);
    EXPECT_EQ(row_of_tiles(atlas, 4), fresh);  // now from the store, whole again
    EXPECT_EQ(
        tile_counts(atlas),
        "{\"policzone\":3,\"porzucone\":0,\"liczy\":false,\"punkty\":0,\"punkty_porzucone\":0");
  }
  const std::string said = read_file(err);
  for (const char* line :
       {"xor_atlas: uszkodzony kafelek w pamieci kafelkow (limit 100, 3/0/2) "
        "usuniety i liczony od nowa; uszkodzonych dotad: 1\n",
        "(limit 100, 3/1/2) usuniety i liczony od nowa; uszkodzonych dotad: 2\n",
        "(limit 100, 3/2/2) usuniety i liczony od nowa; uszkodzonych dotad: 3\n"}) {
    EXPECT_NE(said.find(line), std::string::npos) << said;
  }
  EXPECT_EQ(said.find("3/3/2"), std::string::npos) << said;
}

// Rough edges of the disk and of the folders: a disk that fills while
// serving is told once and the tiles go on being served; one full at start
// leaves no empty store; a home that does not exist is told as it is.
TEST(AtlasAttack, DiskThatFillsAndHomeThatIsNot) {
  {
    const std::string path = store_path();
    const std::string err = path + ".err";
    {
      // Room for two tiles' rows (260 KiB each) in the store's log, not three.
      const Atlas atlas(path, "100", {}, err, std::uint64_t{600} * 1024);
      row_of_tiles(atlas, 6);
    }
    const std::string said = read_file(err);
    const std::string told = "kafelki nie sa odtad zapisywane";
    EXPECT_NE(said.find(told), std::string::npos) << said;
    EXPECT_EQ(said.find(told), said.rfind(told)) << said;
  }
  {
    const std::string path = store_path();
    const Result r = run_shell("",
                               // Its errors through a pipe, which no file size limits.
                               "exec bash -c 'set -o pipefail; (ulimit -f 0; trap \"\" XFSZ; exec "
                               "\"$0\" --port 0 --pamiec \"$1\" > "
                               "\"$2\") 2>&1 | cat > \"$3\"' \"$ATLAS\" \"$P\" \"$OUT\" \"$ERR\"",
                               "ATLAS='" XOR_ATLAS_PATH "' P='" + path + "'");
    expect_refusal(r, BadCall{"", 1, "nie mozna zapisac pamieci kafelkow"});
    for (const char* beside : {"", "-wal", "-shm", "-journal", ".lock"}) {
      EXPECT_FALSE(std::filesystem::exists(path + beside)) << beside;
    }
  }
  const Result r = run_shell(
      "", "env -u XDG_CACHE_HOME HOME=/nonexistent \"$ATLAS\" --port 0 > \"$OUT\" 2> \"$ERR\"",
      "ATLAS='" XOR_ATLAS_PATH "'");
  expect_refusal(r, BadCall{"", 1, "nie mozna utworzyc folderu \"/nonexistent/.cache\""});
  EXPECT_EQ(r.err.find("nie jest tworzony"), std::string::npos) << r.err;
}

// What one client met over its requests: answers by status, and
// connections that ended without one (reset, or closed with no word).
struct Met {
  std::map<int, int> statuses;
  int unanswered = 0;
  int without_retry_after = 0;  // 503s that say no time to come back
};

// A server that cannot make threads any more (its address space held to
// what it has, by prlimit) answers each new connection 503 with
// Retry-After, says so once on standard error, and serves again once it
// can.
TEST(AtlasAttack, NoThreadForAConnectionIsA503AndALine) {
  if (time_factor() > 1) {
    GTEST_SKIP() << "sanitizers reserve address space as they go";
  }
  const std::string path = store_path();
  const std::string err = path + ".err";
  Atlas atlas(path, "100", {}, err);
  const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
  const rlimit held{(status_kb(atlas.pid(), "VmSize") + std::uint64_t{8} * 1024) * 1024,
                    RLIM_INFINITY};
  ASSERT_EQ(prlimit(atlas.pid(), RLIMIT_AS, &held, nullptr), 0);
  // Each kept open, so that its thread stays; a thread's stack alone is 8 MiB.
  std::map<int, int> statuses;
  std::vector<int> kept;
  for (int k = 0; k < 12; ++k) {
    kept.push_back(connect_to(atlas.port()));
    send_text(kept.back(), "GET /ustawienia.json HTTP/1.1\r\nHost: x\r\n\r\n");
    char head[4096];
    const ssize_t n = recv(kept.back(), head, sizeof head, 0);
    const std::string answer(head, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    ++statuses[status_of(answer)];
    if (status_of(answer) == 503) {
      EXPECT_NE(answer.find("\r\nRetry-After: 1\r\n"), std::string::npos) << answer;
    }
  }
  ASSERT_EQ(prlimit(atlas.pid(), RLIMIT_AS, &none, nullptr), 0);
  EXPECT_EQ(statuses[200] + statuses[503], 12);
  EXPECT_GE(statuses[503], 1);
  EXPECT_EQ(status_of(atlas.get("/ustawienia.json")), 200);
  for (const int fd : kept) {
    close(fd);
  }
  EXPECT_EQ(atlas.end(SIGTERM, 2 * time_factor()), 0);
  const std::string said = read_file(err);
  const std::string told = "nie mozna uruchomic watku dla nowego polaczenia";
  EXPECT_NE(said.find(told), std::string::npos) << said;
  EXPECT_EQ(said.find(told), said.rfind(told)) << said;
}

// Seconds of processor time the process has used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream after_name(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int k = 3; k <= 15 && after_name >> field; ++k) {
    ticks += k == 14 || k == 15 ? std::stod(field) : 0;  // utime, stime
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Six point requests at a limit of 10^8 epochs, abandoned after 0.3 s: the
// runs are stopped (the counts say so) and keep no processor busy; then a
// point's three answers come from one run.
TEST(AtlasAttack, AbandonedPointRunsStopAndAPointIsTrainedOnce) {
  const Atlas atlas(store_path(), "100000000");
  std::vector<int> askers;
  for (const char* path :
       {"/punkt/100000000/3/0/0/0/0.json", "/krzywa/100000000/3/0/0/0/0.svg",
        "/powierzchnia/100000000/3/0/0/1/1.svg", "/punkt/100000000/3/0/0/2/2.json",
        "/krzywa/100000000/3/0/0/3/3.svg", "/powierzchnia/100000000/3/0/0/4/4.svg"}) {
    askers.push_back(connect_to(atlas.port()));
    ASSERT_GE(askers.back(), 0);
    send_text(askers.back(), "GET " + std::string(path) + " HTTP/1.1\r\nHost: x\r\n\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const int fd : askers) {
    close(fd);
  }
  const auto gone = Clock::now();
  const std::string stopped = "\"punkty\":0,\"punkty_porzucone\":";
  std::string counts;
  while ((counts = atlas.body("/liczniki.json")).find(stopped) == std::string::npos ||
         counts.find(stopped + "0") != std::string::npos) {
    ASSERT_LT(Clock::now() - gone, std::chrono::duration<double>(2 * time_factor())) << counts;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double before = cpu_seconds(atlas.pid());
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double used = cpu_seconds(atlas.pid()) - before;
  std::printf("%s processor seconds in the second after: %.2f\n", counts.c_str(), used);
  EXPECT_LT(used, 0.3);
  for (const char* path : {"/punkt/1000/3/0/2/5/7.json", "/krzywa/1000/3/0/2/5/7.svg",
                           "/powierzchnia/1000/3/0/2/5/7.svg"}) {
    EXPECT_NE(atlas.body(path), "") << path;
  }
  EXPECT_NE(atlas.body("/liczniki.json").find("\"punkty\":1,"), std::string::npos)
      << atlas.body("/liczniki.json");
}

// 300 clients, 10 requests each (1 in a build with sanitizers, several
// times slower), a connection each, over a stored tile,
// against 256 slots, while /zdrowie is asked every 20 ms: every connection
// gets a status (200, or 503 with Retry-After, never a reset), and every
// health probe its 200.
TEST(AtlasAttack, MoreClientsThanSlotsGetStatusesAndHealthAnswers) {
  const Atlas atlas(store_path(), "100");
  const std::string tile = "/kafelki/100/0/0/0.png";
  ASSERT_EQ(status_of(atlas.get(tile)), 200);
  const auto ask = [&atlas](const std::string& path, Met& met) {
    const std::string answer = atlas.get(path);
    const int status = status_of(answer);
    if (status == 0) {
      ++met.unanswered;
    } else {
      ++met.statuses[status];
      met.without_retry_after +=
          status == 503 && answer.find("\r\nRetry-After: ") == std::string::npos ? 1 : 0;
    }
  };
  const int each = time_factor() > 1 ? 1 : 10;
  std::vector<Met> met(300);
  std::atomic<int> running{static_cast<int>(met.size())};
  std::vector<std::thread> clients;
  for (Met& m : met) {
    clients.emplace_back([&ask, &tile, &m, &running, each] {
      for (int k = 0; k < each; ++k) {
        ask(tile, m);
      }
      --running;
    });
  }
  Met health;
  int probes = 0;
  double slowest = 0;
  while (running.load() > 0 || probes < 10) {
    const auto start = Clock::now();
    ask("/zdrowie", health);
    slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - start).count());
    ++probes;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (std::thread& t : clients) {
    t.join();
  }
  Met all;
  for (const Met& m : met) {
    for (const auto& [status, count] : m.statuses) {
      all.statuses[status] += count;
    }
    all.unanswered += m.unanswered;
    all.without_retry_after += m.without_retry_after;
  }
  std::printf("200: %d, 503: %d, unanswered: %d; health %d of %d, slowest %.3f s\n",
              all.statuses[200], all.statuses[503], all.unanswered, health.statuses[200], probes,
              slowest);
  EXPECT_EQ(all.unanswered, 0);
  EXPECT_EQ(all.without_retry_after, 0);
  EXPECT_EQ(all.statuses[200] + all.statuses[503], 300 * each);
  EXPECT_EQ(health.statuses[200], probes);
}

}  // namespace
