// A local web server with a zoomable map of after how many epochs each pair
// of learning rate and beta trains the XOR network, its tiles computed on
// demand and kept.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "atlas/engine.h"
#include "atlas/pages.h"
#include "atlas/server.h"
#include "atlas/store.h"
#include "cli/cli.h"
#include "grid/arithmetic.h"
#include "os/process.h"
#include "os/signals.h"
#include "text/quote.h"

namespace {

constexpr std::int64_t kMaxLimit = 100000000;  // fits the store's four bytes a cell
constexpr std::uint64_t kStoreCap = std::uint64_t{1} << 30;

struct Options {
  std::string port = "8765";
  std::string address = "127.0.0.1";
  std::string limit = "1000";
  std::string threads;
  std::string store;
};

void add_options(CLI::App& app, Options& o) {
  app.add_option("--port", o.port, "port serwera (domyslnie 8765; 0: dowolny wolny)")
      ->type_name("N");
  app.add_option("--adres", o.address,
                 "adres, na ktorym slucha serwer (domyslnie 127.0.0.1, tylko ten komputer)")
      ->type_name("ADRES");
  app.add_option("--limit-epok", o.limit,
                 "najwiecej epok na komorke, pierwszy limit strony (domyslnie 1000: z nim mapa "
                 "liczy sie najszybciej; strona oferuje tez 10000 i 100000)")
      ->type_name("N");
  app.add_option("--watki", o.threads, "liczba watkow (domyslnie: wszystkie rdzenie)")
      ->type_name("N");
  app.add_option("--pamiec", o.store,
                 "plik SQLite z policzonymi kafelkami (domyslnie "
                 "$XDG_CACHE_HOME/xor_atlas/kafelki.sqlite albo ~/.cache/...)")
      ->type_name("PLIK");
}

bool is_loopback(const std::string& address) {
  return address == "::1" || address.rfind("127.", 0) == 0;
}

int run(xor_cli::Tool& tool, int argc, char** argv) {
  Options o;
  add_options(tool.app(), o);
  if (const std::optional<int> status = tool.parse(argc, argv)) {
    return *status;
  }
  const std::optional<std::int64_t> port = o.port == "0" ? 0 : xor_cli::positive(o.port);
  if (!port || *port > 65535) {
    return tool.usage_error("--port wymaga liczby calkowitej od 0 do 65535, nie " +
                            xor_text::quote(o.port));
  }
  const std::optional<std::int64_t> limit = xor_cli::positive(o.limit);
  if (!limit || *limit > kMaxLimit) {
    return tool.usage_error("--limit-epok wymaga liczby calkowitej od 1 do " +
                            std::to_string(kMaxLimit) + ", nie " + xor_text::quote(o.limit));
  }
  unsigned threads = xor_os::usable_cores();
  if (tool.app().count("--watki") > 0) {
    const std::optional<std::int64_t> n = xor_cli::positive(o.threads);
    if (!n || *n > 1024) {
      return tool.usage_error("--watki wymaga liczby calkowitej od 1 do 1024, nie " +
                              xor_text::quote(o.threads));
    }
    threads = static_cast<unsigned>(*n);
  }
  std::vector<std::int64_t> limits = {1000, 10000, 100000};
  if (std::find(limits.begin(), limits.end(), *limit) == limits.end()) {
    limits.push_back(*limit);
    std::sort(limits.begin(), limits.end());
  }
  const std::string path = o.store.empty() ? xor_atlas::default_store_path() : o.store;
  if (path.empty()) {
    return tool.usage_error("nie ustawiono ani XDG_CACHE_HOME, ani HOME: podaj --pamiec PLIK");
  }

  xor_atlas::Store store;
  if (!store.open(path, xor_grid::arithmetic_fingerprint(), kStoreCap)) {
    return tool.failure(xor_text::quote(path) + ": " + store.error());
  }
  if (!store.note().empty()) {
    xor_cli::say(tool.name() + ": " + store.note() + "\n");
  }
  xor_atlas::Engine engine(store, threads);
  xor_atlas::Server server(engine, xor_atlas::built_in_pages(), {limits, *limit},
                           xor_os::stop_asked());
  if (!server.listen(o.address, static_cast<int>(*port))) {
    const std::string what =
        "--adres " + xor_text::quote(o.address) + ", --port " + o.port + ": " + server.error();
    return server.bad_address() ? tool.usage_error(what) : tool.failure(what);
  }
  if (!is_loopback(o.address)) {
    xor_cli::say(tool.name() + ": uwaga: serwer slucha na " + o.address +
                 ", wiec kazdy w tej sieci moze z niego korzystac\n");
  }
  xor_os::stop_in_order_on_signals();
  const std::string host =
      o.address.find(':') != std::string::npos ? "[" + o.address + "]" : o.address;
  std::printf("Atlas: otworz http://%s:%d/ w przegladarce (Ctrl-C konczy)\n", host.c_str(),
              server.port());
  (void)std::fflush(stdout);
  server.serve();
  engine.stop();
  store.close();
  xor_cli::say(tool.name() + ": zakonczono; kafelkow w pamieci: " + path + "\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  xor_cli::Tool tool("xor_atlas",
                     "Serwer mapy w przegladarce: po ilu epokach uczy sie siec XOR dla kazdej "
                     "pary wspolczynnika uczenia i bety, z kafelkami liczonymi na zadanie.");
  try {
    return run(tool, argc, argv);
  } catch (const std::exception& e) {
    return tool.failure(std::string("nieoczekiwany blad: ") + e.what());
  }
}
