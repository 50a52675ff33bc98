// A local web server with a zoomable map of after how many epochs each pair
// of learning rate and beta trains the XOR network, its tiles computed on
// demand and kept.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "atlas/engine.h"
#include "atlas/pages.h"
#include "atlas/server.h"
#include "atlas/store.h"
#include "cli/cli.h"
#include "console/reasons.h"
#include "os/memory.h"
#include "os/process.h"
#include "os/signals.h"
#include "plan/arithmetic.h"
#include "text/quote.h"

namespace {

constexpr std::int64_t kMaxLimit = 100000000;  // fits the store's four bytes a cell
constexpr std::uint64_t kStoreCap = std::uint64_t{1} << 30;

struct Options {
  std::int64_t port = 8765;
  std::string address = "127.0.0.1";
  std::int64_t limit = 1000;
  std::int64_t threads = 0;  // not given: all the cores
  std::string store;
};

void add_options(xor_cli::Tool& tool, Options& o) {
  tool.add_count("--port", o.port, 0, 65535, "port serwera (domyslnie 8765; 0: dowolny wolny)")
      ->type_name("N");
  tool.add_text("--adres", o.address,
                "adres, na ktorym slucha serwer (domyslnie 127.0.0.1, tylko ten komputer)")
      ->type_name("ADRES");
  tool.add_count("--limit-epok", o.limit, 1, kMaxLimit,
                 "najwiecej epok na komorke, pierwszy limit strony (domyslnie 1000: z nim mapa "
                 "liczy sie najszybciej; strona oferuje tez 10000 i 100000)")
      ->type_name("N");
  tool.add_count("--watki", o.threads, 1, 1024, "liczba watkow (domyslnie: wszystkie rdzenie)")
      ->type_name("N");
  tool.add_text("--pamiec", o.store,
                "plik SQLite z policzonymi kafelkami (domyslnie "
                "$XDG_CACHE_HOME/xor_atlas/kafelki.sqlite albo ~/.cache/...)")
      ->type_name("PLIK");
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  // Answers of megabytes are built by many connection threads: each goes
  // back to the system once sent.
  xor_os::give_back_blocks_from(std::size_t{256} * 1024);
  Options o;
  add_options(tool, o);
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  const std::int64_t limit = o.limit;
  const unsigned threads =
      o.threads > 0 ? static_cast<unsigned>(o.threads) : xor_os::usable_cores();
  std::vector<std::int64_t> limits = {1000, 10000, 100000};
  if (std::find(limits.begin(), limits.end(), limit) == limits.end()) {
    limits.push_back(limit);
    std::sort(limits.begin(), limits.end());
  }
  const std::string path = o.store.empty() ? xor_atlas::default_store_path() : o.store;
  if (path.empty()) {
    return tool.usage_error("nie ustawiono ani XDG_CACHE_HOME, ani HOME: podaj --pamiec PLIK");
  }
  // The address is bound before the store is opened, so that a bad address
  // or a port in use leaves no new store file behind.
  xor_os::OwnLock lock;  // outlives the store
  xor_atlas::Store store;
  xor_atlas::Engine engine(store, threads);
  xor_atlas::Server server(engine, xor_atlas::built_in_pages(), {limits, limit},
                           xor_os::stop_asked());
  if (!server.listen(o.address, static_cast<int>(o.port))) {
    const std::string what = "--adres " + xor_text::quote(o.address) + ", --port " +
                             std::to_string(o.port) + ": " + server.error();
    return server.bad_address() ? tool.usage_error(what) : tool.failure(what);
  }
  const std::string named = "--pamiec " + xor_text::quote(path) + ": ";
  if (o.store.empty()) {
    if (const std::string problem = xor_atlas::make_default_store_folder(path); !problem.empty()) {
      return tool.failure(named + problem);
    }
  }
  if (const std::string problem = xor_atlas::store_path_problem(path); !problem.empty()) {
    return tool.failure(named + problem);
  }
  if (const std::string problem = xor_atlas::lock_store(lock, path); !problem.empty()) {
    return tool.failure(named + problem);
  }
  store.tell_with(
      [&tool](const std::string& line) { xor_cli::say(tool.name() + ": " + line + "\n"); });
  if (!store.open(path, xor_grid::arithmetic_fingerprint(), kStoreCap, lock.made())) {
    return tool.failure(named + store.error());
  }
  if (!store.note().empty()) {
    xor_cli::say(tool.name() + ": " + store.note() + "\n");
  }
  if (xor_atlas::is_any_address(o.address)) {
    xor_cli::say(tool.name() + ": uwaga: serwer slucha na wszystkich adresach tego komputera (" +
                 o.address + "), wiec kazdy w tej sieci moze z niego korzystac\n");
  } else if (!xor_atlas::is_loopback_address(o.address)) {
    xor_cli::say(tool.name() + ": uwaga: serwer slucha na " + o.address +
                 ", wiec kazdy w tej sieci moze z niego korzystac\n");
  }
  server.tell_with(
      [&tool](const std::string& line) { xor_cli::say(tool.name() + ": " + line + "\n"); });
  xor_os::stop_in_order_on_signals();
  std::printf("Atlas: otworz %s w przegladarce (Ctrl-C konczy)\n",
              xor_atlas::browser_address(o.address, server.port()).c_str());
  (void)std::fflush(stdout);
  server.serve();
  engine.stop();
  store.close();
  xor_cli::say(tool.name() + ": zakonczono; policzone kafelki zostaja w pliku " + path + "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!xor_os::start_program()) {
    xor_cli::say(std::string("xor_atlas: ") + xor_console::kNoNullDevice + "\n");
    return xor_cli::kFailure;
  }
  xor_cli::Tool tool("xor_atlas",
                     "Serwer mapy w przegladarce: po ilu epokach uczy sie siec XOR dla kazdej "
                     "pary wspolczynnika uczenia i bety, z kafelkami liczonymi na zadanie.");
  try {
    return run(tool, argc, argv);
  } catch (const std::exception& e) {
    return tool.unexpected(e);
  }
}
