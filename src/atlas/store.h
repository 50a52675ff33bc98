// The tiles computed so far, kept across runs in one SQLite file: one row
// per tile and limit, as MBTiles keeps a map's tiles. SQLite's transactions
// in WAL mode make each row whole or absent, so a server killed at any
// moment never finds a half-written tile; a file filled by another
// arithmetic (another C library's exp) is emptied rather than mixed in.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "atlas/tile.h"

struct sqlite3;

namespace xor_atlas {

class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  Store(Store&&) = delete;
  Store& operator=(Store&&) = delete;
  ~Store();

  // Opens the file, or creates it in its folder, which must exist. False, with error()
  // saying why, when it cannot be used. `note()` then says whether tiles of
  // another arithmetic were dropped. At most `cap_bytes` of tiles are kept;
  // those used longest ago go first.
  bool open(const std::string& path, std::uint64_t arithmetic, std::uint64_t cap_bytes);

  std::optional<Cells> get(const TileKey& key);
  // False when the tile could not be kept (the server goes on without it).
  bool put(const TileKey& key, const Cells& cells);
  void close();

  std::uint64_t tiles();
  const std::string& error() const { return error_; }
  const std::string& note() const { return note_; }

 private:
  bool run(const char* sql);
  bool fail(const std::string& what);
  void drop_oldest();
  void close_db();

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::uint64_t cap_tiles_ = 0;
  std::int64_t clock_ = 0;  // order of use, for dropping the oldest
  std::string error_;
  std::string note_;
};

// Where the store lives by default: $XDG_CACHE_HOME/xor_atlas/kafelki.sqlite,
// or ~/.cache/... ; "" when neither is set.
std::string default_store_path();

// Whether `path` may be given to SQLite: its folder exists and the path is
// a regular file or nothing yet, so that no folder is made and no journal
// is laid beside a device. "" when it may; otherwise why not.
std::string store_path_problem(const std::string& path);

// Makes the default path's folder: the cache folder and xor_atlas in it.
void make_default_store_folder(const std::string& path);

}  // namespace xor_atlas
