// xor_atlas as a client meets it over loopback: refusals at once, tiles
// equal to the sweep's own rows, a store that survives kill -9, and an end
// within a second of SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "atlas/store.h"
#include "atlas/tile.h"
#include "atlas_process.h"
#include "engine/sweep.h"
#include "plan/arithmetic.h"
#include "plan_cells.h"
#include "run_program.h"
#include "text/quote.h"

namespace {

using atlas_process::Atlas;
using atlas_process::Clock;
using atlas_process::status_of;
using atlas_process::store_path;

TEST(AtlasServer, RefusesWhatItDoesNotServeAtOnce) {
  const Atlas atlas(store_path());
  struct Case {
    std::string request;
    int status;
  };
  const std::string tls_hello("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11);
  const std::string long_path = "GET /" + std::string(600, 'a') + " HTTP/1.1\r\n\r\n";
  const std::string long_header = "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n";
  const std::vector<Case> cases = {
      {"GET /kafelki/1000/41/0/0.png HTTP/1.1\r\n\r\n", 400},  // deeper than the depth
      {"GET /kafelki/1000/1/2/0.png HTTP/1.1\r\n\r\n", 400},   // outside the square
      {"GET /kafelki/999/0/0/0.png HTTP/1.1\r\n\r\n", 400},    // a limit not offered
      {"GET /kafelki/1000/0/0/x.png HTTP/1.1\r\n\r\n", 400},   // not a number
      {"GET /kafelki/1000/0/0/00.png HTTP/1.1\r\n\r\n", 400},  // not written plainly
      {"GET /kafelki/1000/0/-0/0.png HTTP/1.1\r\n\r\n", 400},
      {"GET /kafelki/1000/0/0/0.gif HTTP/1.1\r\n\r\n", 404},
      {"GET /szkice/1000/41/0/0.png HTTP/1.1\r\n\r\n", 400},  // a sketch: as a tile
      {"GET /szkice/1000/0/0/0.csv HTTP/1.1\r\n\r\n", 404},   // only as PNG
      {"GET /punkt/1000/0/0/0/256/0.json HTTP/1.1\r\n\r\n", 400},
      {"GET /../etc/passwd HTTP/1.1\r\n\r\n", 400},
      {"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n\r\n", 400},
      {"GET /leaflet/../index.html HTTP/1.1\r\n\r\n", 400},
      {"GET /etc/passwd HTTP/1.1\r\n\r\n", 404},
      {"GET /index.html?x=1 HTTP/1.1\r\n\r\n", 400},
      {"GET http://127.0.0.1/ HTTP/1.1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", 405},
      {"DELETE /kafelki/1000/0/0/0.png HTTP/1.1\r\n\r\n", 405},
      {"GET / HTTP/2.0\r\n\r\n", 505},
      {"GET / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 400},
      {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"GET / HTTP/1.1\nHost: x\n\n\r\n\r\n", 400},
      {"GET /zdrowie HTTP/1.1\nHost: x\n\n", 400},  // bare LF, nothing after it
      {"GET /\r\n", 400},                           // HTTP/0.9: no version
      {"GET / HTTP/1.1\r\nHost: x\n", 400},
      {"GET / HTTP/3\r\n", 505},
      {"hello\r\n\r\n", 400},
      {std::string(100, '\0'), 400},  // no request at all, refused at its first byte
      {tls_hello, 400},
      {long_path, 414},
      {long_header, 431},
  };
  for (const Case& c : cases) {
    const auto start = Clock::now();
    const std::string answer = atlas.ask(c.request);
    EXPECT_EQ(status_of(answer), c.status) << c.request << "\n" << answer;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2)) << c.request;
  }
  EXPECT_EQ(atlas.body("/zdrowie"), "ok\n");
  EXPECT_NE(atlas.body("/").find("<title>Atlas uczenia sieci XOR</title>"), std::string::npos);
  EXPECT_NE(atlas.body("/leaflet/leaflet.js").find("Leaflet"), std::string::npos);
}

// The heads browsers and curl send, and requests at the edges of what is
// served: each answered as a browser would need. A request to close follows
// each, since browsers keep the connection.
TEST(AtlasServer, ServesWhatBrowsersSendUpToEachLimit) {
  const Atlas atlas(store_path());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(atlas.port()) + "\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      // Chromium's own, for the page and for a tile of it.
      {"GET / HTTP/1.1\r\n" + host +
           "Connection: keep-alive\r\n"
           "sec-ch-ua: \"Not_A Brand\";v=\"8\", \"Chromium\";v=\"120\"\r\n"
           "sec-ch-ua-mobile: ?0\r\n"
           "sec-ch-ua-platform: \"Linux\"\r\n"
           "Upgrade-Insecure-Requests: 1\r\n"
           "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/120.0.0.0 Safari/537.36\r\n"
           "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,"
           "image/apng,*/*;q=0.8,application/signed-exchange;v=b3;q=0.7\r\n"
           "Sec-Fetch-Site: none\r\n"
           "Sec-Fetch-Mode: navigate\r\n"
           "Sec-Fetch-User: ?1\r\n"
           "Sec-Fetch-Dest: document\r\n"
           "Accept-Encoding: gzip, deflate, br\r\n"
           "Accept-Language: pl-PL,pl;q=0.9,en-US;q=0.8,en;q=0.7\r\n\r\n",
       200},
      {"GET /kafelki/100/0/0/0.png HTTP/1.1\r\n" + host +
           "Connection: keep-alive\r\n"
           "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
           "Chrome/120.0.0.0 Safari/537.36\r\n"
           "Accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8\r\n"
           "Sec-Fetch-Site: same-origin\r\n"
           "Sec-Fetch-Mode: no-cors\r\n"
           "Sec-Fetch-Dest: image\r\n"
           "Referer: http://127.0.0.1:" +
           std::to_string(atlas.port()) +
           "/\r\n"
           "Accept-Encoding: gzip, deflate, br\r\n"
           "Accept-Language: pl-PL,pl;q=0.9\r\n\r\n",
       200},
      // Firefox's.
      {"GET / HTTP/1.1\r\n" + host +
           "User-Agent: Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0\r\n"
           "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,image/webp,"
           "*/*;q=0.8\r\n"
           "Accept-Language: pl,en-US;q=0.7,en;q=0.3\r\n"
           "Accept-Encoding: gzip, deflate, br\r\n"
           "DNT: 1\r\n"
           "Connection: keep-alive\r\n"
           "Upgrade-Insecure-Requests: 1\r\n"
           "Sec-Fetch-Dest: document\r\n"
           "Sec-Fetch-Mode: navigate\r\n"
           "Sec-Fetch-Site: none\r\n"
           "Sec-Fetch-User: ?1\r\n\r\n",
       200},
      {"GET /zdrowie HTTP/1.1\r\n" + host + "User-Agent: curl/7.88.1\r\nAccept: */*\r\n\r\n", 200},
      // A tab within a value, as HTTP allows.
      {"GET /zdrowie HTTP/1.1\r\nX-Lista: a,\tb\r\n\r\n", 200},
      // Views at the square's right and bottom edges, at zoom 0 and 3, and
      // one cell past them.
      {"GET /widok/100/0/250/0/6/2.svg HTTP/1.1\r\n\r\n", 200},
      {"GET /widok/100/0/250/0/7/2.svg HTTP/1.1\r\n\r\n", 400},
      {"GET /widok/100/0/0/250/2/6.svg HTTP/1.1\r\n\r\n", 200},
      {"GET /widok/100/0/0/250/2/7.svg HTTP/1.1\r\n\r\n", 400},
      {"GET /widok/100/3/2040/2046/8/2.svg HTTP/1.1\r\n\r\n", 200},
      {"GET /widok/100/3/2041/2046/8/2.svg HTTP/1.1\r\n\r\n", 400},
      {"GET /widok/100/3/2040/2047/8/2.svg HTTP/1.1\r\n\r\n", 400},
      // Targets of the longest length taken, and one more.
      {"GET /" + std::string(511, 'a') + " HTTP/1.1\r\n\r\n", 404},
      {"GET /" + std::string(512, 'a') + " HTTP/1.1\r\n\r\n", 414},
  };
  for (const Case& c : cases) {
    const std::string answer =
        atlas.ask(c.request + "GET /zdrowie HTTP/1.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(status_of(answer), c.status) << c.request << "\n" << answer.substr(0, 200);
  }
}

// The shortest text of the value of cell `k` along an axis at zoom `z`,
// worked out here as the scheme says, not by the server's code.
std::string value_list(int z, std::uint64_t tile) {
  std::string list;
  for (std::uint64_t k = 0; k < 256; ++k) {
    const double v = std::ldexp(static_cast<double>(256 * tile + k) + 0.5, -(5 + z));
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, v).ptr;
    list += (list.empty() ? "" : ",") + std::string(text, end);
  }
  return list;
}

TEST(AtlasServer, TileCsvIsTheSweepsOwnRows) {
  const Atlas atlas(store_path());
  struct Tile {
    int z;
    std::uint64_t x, y;
  };
  // The whole square; beta about 5.5 and rate 0.75 further in; the deepest.
  for (const Tile& t : {Tile{0, 0, 0}, Tile{9, 352, 48}, Tile{40, 755914244096, 103079215104}}) {
    const std::string path = "/kafelki/100/" + std::to_string(t.z) + "/" + std::to_string(t.x) +
                             "/" + std::to_string(t.y) + ".csv";
    const std::string csv = atlas.body(path);
    const Result sweep = run_shell(
        "",
        "\"$SWEEP\" --csv --limit-epok 100 --uczenie \"$R\" --beta \"$B\" > \"$OUT\" 2> \"$ERR\"",
        "SWEEP='" XOR_SWEEP_PATH "' R='" + value_list(t.z, t.y) + "' B='" + value_list(t.z, t.x) +
            "'",
        Bounds{std::uint64_t{16} << 20, 120});
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(csv.size(), sweep.out.size()) << path;
    EXPECT_TRUE(csv == sweep.out) << path;
  }
}

// Every tile the store holds, read back and compared with a fresh sweep.
void expect_whole_and_right(const std::string& path, std::uint64_t at_least) {
  xor_atlas::Store store;
  ASSERT_TRUE(store.open(path, xor_grid::arithmetic_fingerprint(), std::uint64_t{1} << 30))
      << store.error();
  std::uint64_t checked = 0;
  for (std::uint64_t x = 0; x < 8; ++x) {
    const xor_atlas::TileKey key{100, 3, x, 2};
    const std::optional<xor_atlas::Cells> kept = store.get(key);
    if (!kept) {
      continue;
    }
    const std::vector<xor_grid::Cell> fresh = xor_test::cells_of(xor_atlas::tile_plan(key), 4);
    ASSERT_EQ(kept->size(), fresh.size());
    for (std::size_t k = 0; k < fresh.size(); ++k) {
      ASSERT_TRUE((*kept)[k].state == fresh[k].state && (*kept)[k].epochs == fresh[k].epochs)
          << "tile " << x << ", cell " << k;
    }
    ++checked;
  }
  EXPECT_GE(checked, at_least);
}

TEST(AtlasServer, StoreLosesNoCommittedTileToKillNine) {
  const std::string path = store_path();
  {
    Atlas atlas(path);
    // Eight tiles asked at once; the server is killed once the third is in.
    std::vector<std::thread> askers;
    std::atomic<int> answered{0};
    for (int x = 0; x < 8; ++x) {
      askers.emplace_back([&atlas, &answered, x] {
        if (!atlas.body("/kafelki/100/3/" + std::to_string(x) + "/2.png").empty()) {
          ++answered;
        }
      });
    }
    while (answered.load() < 3) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(atlas.end(SIGKILL, 5), 128 + SIGKILL);
    for (std::thread& t : askers) {
      t.join();
    }
  }
  expect_whole_and_right(path, 3);
  // The server starts on that store again and serves what it kept.
  const Atlas again(path);
  EXPECT_FALSE(again.body("/kafelki/100/3/0/2.png").empty());
}

// A tile asked for by a client that then goes away is dropped, its training
// stopped: the engine says so well within a second.
TEST(AtlasServer, DropsATileNobodyWaitsFor) {
  const Atlas atlas(store_path(), "100000");
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(atlas.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const std::string request = "GET /kafelki/100000/12/1000/300.png HTTP/1.1\r\n\r\n";
  ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
  while (atlas.body("/liczniki.json").find("\"liczy\":true") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(fd);
  const auto gone = Clock::now();
  while (
      atlas.body("/liczniki.json").rfind("{\"policzone\":0,\"porzucone\":1,\"liczy\":false,", 0) !=
      0) {
    ASSERT_LT(Clock::now() - gone, std::chrono::duration<double>(time_factor()))
        << atlas.body("/liczniki.json");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::printf("dropped %.3f s after its client went\n",
              std::chrono::duration<double>(Clock::now() - gone).count());
}

// Tiles of another arithmetic are never served; a store over the cap
// keeps the tiles used last.
TEST(AtlasStore, DropsAnotherArithmeticsTilesAndTheLeastRecentlyUsed) {
  const std::string path = store_path();
  const xor_atlas::Cells cells(xor_atlas::kCells, xor_grid::Cell{xor_grid::State::trained, 7});
  const auto key = [](std::uint64_t x) { return xor_atlas::TileKey{1000, 3, x, 0}; };
  {
    xor_atlas::Store store;
    ASSERT_TRUE(store.open(path, 1, std::uint64_t{3} * xor_atlas::kCells * 4)) << store.error();
    for (std::uint64_t x = 0; x < 3; ++x) {
      ASSERT_TRUE(store.put(key(x), cells));
    }
    ASSERT_TRUE(store.get(key(0)));  // 0 used again: 1 is now the oldest
    ASSERT_TRUE(store.put(key(3), cells));
    EXPECT_FALSE(store.get(key(1)));
    for (const std::uint64_t x : {0, 2, 3}) {
      const std::optional<xor_atlas::Cells> kept = store.get(key(x));
      ASSERT_TRUE(kept) << x;
      EXPECT_EQ((*kept)[12345].epochs, 7);
    }
  }
  xor_atlas::Store other;
  ASSERT_TRUE(other.open(path, 2, std::uint64_t{1} << 30)) << other.error();
  EXPECT_NE(other.note(), "");
  EXPECT_EQ(other.tiles(), 0U);
}

// Another program's SQLite database is refused as it is: not a byte of it
// changed, no journal beside it, the table that is not a store's named.
TEST(AtlasStore, LeavesAnotherProgramsDatabaseUntouched) {
  struct Case {
    const char* sql;
    const char* named;
  };
  for (const Case& c : {
           Case{"CREATE TABLE t(a)", "(ma tabele t)"},
           Case{"CREATE TABLE metadata(name, value); CREATE TABLE tiles(zoom_level, tile_column, "
                "tile_row, tile_data)",
                "(ma tabele metadata)"},
           Case{"CREATE TABLE tiles(zoom_level, tile_column, tile_row, tile_data)",
                "(ma tabele tiles)"},
       }) {
    const std::string path = store_path();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.sql;
    (void)sqlite3_close(db);
    const std::string before = read_file(path);
    xor_atlas::Store store;
    EXPECT_FALSE(store.open(path, 1, std::uint64_t{1} << 30)) << c.sql;
    EXPECT_NE(store.error().find("innego programu " + std::string(c.named)), std::string::npos)
        << store.error();
    EXPECT_EQ(read_file(path), before) << c.sql;
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << c.sql;
  }
}

// A store it cannot use is refused before SQLite touches anything: no folder
// made, nothing laid beside a device, and the reason in the program's words.
TEST(AtlasServer, RefusesAStoreItCannotUse) {
  const std::string folder = run_program_detail::run_files() + ".bad";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/tekst.sqlite") << "to nie jest baza\n";
  struct Case {
    std::string path;
    const char* says;
  };
  const std::vector<Case> cases = {
      {folder + "/brak/kafelki.sqlite", "nie ma folderu"},
      {"/dev/null", "to nie jest zwykly plik"},
      {"/dev/full", "to nie jest zwykly plik"},
      {folder, "to folder, a nie plik"},
      {folder + "/tekst.sqlite", "plik nie jest baza SQLite"},
  };
  for (const Case& c : cases) {
    const Result r = run_shell("", "\"$ATLAS\" --port 0 --pamiec \"$P\" > \"$OUT\" 2> \"$ERR\"",
                               "ATLAS='" XOR_ATLAS_PATH "' P='" + c.path + "'");
    expect_refusal(r, BadCall{"", 1, c.says});
    EXPECT_NE(r.err.find("--pamiec " + xor_text::quote(c.path) + ": "), std::string::npos) << r.err;
    for (const char* english : {"database", "unable", "disk", "file is"}) {
      EXPECT_EQ(r.err.find(english), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/brak"));
  EXPECT_FALSE(std::filesystem::exists("/dev/null-journal"));
  EXPECT_FALSE(std::filesystem::exists("/dev/full-journal"));
}

// The address is checked and bound before the store is opened: a usage
// error comes before the store's, and no refusal leaves a new store behind.
TEST(AtlasServer, RefusesAnAddressBeforeMakingTheStore) {
  const std::string folder = run_program_detail::run_files() + ".address";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // A port taken by this test, on loopback.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t size = sizeof a;
  ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&a), &size), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  struct Case {
    std::string args;
    std::string store;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"--adres foo", folder + "/nowa.sqlite", 2, "adres nie jest adresem IPv4 ani IPv6"},
      {"--adres foo", folder + "/brak/nowa.sqlite", 2, "adres nie jest adresem IPv4 ani IPv6"},
      {"--port " + port, folder + "/nowa.sqlite", 1, "port jest juz zajety"},
  };
  for (const Case& c : cases) {
    const Result r =
        run_shell("", "\"$ATLAS\" " + c.args + " --pamiec \"$P\" > \"$OUT\" 2> \"$ERR\"",
                  "ATLAS='" XOR_ATLAS_PATH "' P='" + c.store + "'");
    expect_refusal(r, BadCall{"", c.status, c.says});
    EXPECT_EQ(r.err.find("Address"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(c.store)) << c.args;
  }
  close(taken);
}

TEST(AtlasServer, EndsWithinASecondOfSigterm) {
  Atlas atlas(store_path(), "100000");
  // A tile that takes long, being trained when the signal comes.
  std::thread asker([&atlas] { (void)atlas.get("/kafelki/100000/12/1000/300.png"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(atlas.end(SIGTERM, 1.0 * time_factor()), 0);
  asker.join();
}

}  // namespace
